#include "GameServer.h"

#include <array>

#include "Frame.h"
#include "Util.h"

namespace devserver {

namespace {

Json::Value failure(const char* message) {
    Json::Value a(Json::objectValue);
    a["result"] = 0;
    a["message"] = message;
    return a;
}

}  // namespace

class GameConnection : public Connection {
public:
    GameConnection(tcp::socket socket, std::string peer, const GameService& service)
        : Connection(std::move(socket), std::move(peer), "game"), service_(service) {}

    void start() override {
        logLine("game " + peer_ + " connected");
        linkBy_ = std::chrono::steady_clock::now() + service_.deadlines_.firstLink;
        waitForFrames();
        read();
    }

private:
    std::shared_ptr<GameConnection> self() {
        return std::static_pointer_cast<GameConnection>(shared_from_this());
    }

    // Before the first link the deadline counts from the connection; after it, from the last
    // frame (or the last answer: the server's own time never counts against the client).
    void waitForFrames() {
        if (loggedIn() && session_.hasCharacter) {
            deadline(3 * service_.deadlines_.heartbeat, service_.idle_);
        } else if (loggedIn()) {
            deadline(service_.deadlines_.creation, service_.creationIdle_);
        } else {
            deadlineAt(linkBy_, service_.linkMissed_);
        }
    }

    // From the strand, or from the worker that holds the connection.
    void read() {
        auto me = self();
        readSome(asio::buffer(buffer_), [me](const boost::system::error_code& ec, size_t n) {
            if (me->closed_) return;
            if (ec) return me->closeNow(why(ec));
            me->reader_.feed(me->buffer_.data(), n);
            me->next();
        });
    }

    // Answers the next whole frame, or reads on.
    void next() {
        int32_t command = 0;
        std::string body;
        switch (reader_.next(command, body)) {
            case FrameReader::Next::NeedMore:
                return read();
            case FrameReader::Next::Bad:
                // Nothing after a broken header can be framed again: the connection ends here.
                return closeNow("bad frame header");
            case FrameReader::Next::Frame:
                break;
        }
        clearDeadline();
        // Nothing before it is outstanding (the next frame is only read once the last answer
        // is out), so an answer given here keeps the connection's order.
        if (Game::needsNoDatabase(command)) return send(answer(nullptr, command, body));
        auto me = self();
        service_.workers_.post([me, command, body = std::move(body)](Db& db) mutable {
            me->serve(db, command, std::move(body));
        });
    }

    // On a worker thread, while the connection waits for it. The answer goes out from here when
    // the socket takes it at once (the usual case), and while no other client waits for a worker
    // this one's next request is looked for a moment and answered here too: a player's requests
    // then cost no hand-over between threads at all. Otherwise the next read starts from here.
    void serve(Db& db, int32_t command, std::string body) {
        auto me = self();
        FrameReader::Next next = FrameReader::Next::NeedMore;
        try {
            while (true) {
                std::string frame =
                    answer(Game::needsNoDatabase(command) ? nullptr : &db, command, body);
                if (!service_.workers_.fileStillThere()) return;
                if (session_.accountId != 0) markLoggedIn();
                // This worker is about to wait for the client's next request itself: out of the
                // event loop, that request wakes no network thread as well.
                if (service_.workers_.idle()) detach();
                const size_t sent = writeNow(frame);
                if (sent < frame.size()) {
                    if (!attach()) return closeLater("cannot send the answer");
                    frame.erase(0, sent);
                    return onStrand(
                        [me, frame = std::move(frame)]() mutable { me->send(std::move(frame)); });
                }
                next = nextOnWorker(command, body);
                if (next != FrameReader::Next::Frame) break;
            }
        } catch (const std::exception& e) {
            logLine("game " + peer_ + " request failed: " + e.what());
            return closeLater("the request failed");
        }
        if (next == FrameReader::Next::Bad) return closeLater("bad frame header");
        if (!attach()) return closeLater("cannot wait for the next request");
        waitForFrames();
        read();  // the last thing here: the next request may be on another worker at once
    }

    // From a worker: closes on the strand (`reason` is a constant text).
    void closeLater(const char* reason) {
        auto me = self();
        onStrand([me, reason] { me->closeNow(reason); });
    }

    // The next whole frame, from what was read already or from the socket within a moment;
    // NeedMore leaves the rest (the end of the stream among it) to the next read.
    FrameReader::Next nextOnWorker(int32_t& command, std::string& body) {
        const FrameReader::Next next = reader_.next(command, body);
        if (next != FrameReader::Next::NeedMore) return next;
        if (!service_.workers_.idle() || !waitReadable(kLinger)) return next;
        const size_t n = readNow(buffer_.data(), buffer_.size());
        if (n == 0) return next;
        reader_.feed(buffer_.data(), n);
        return reader_.next(command, body);
    }

    // On a worker thread with its database, or where the request arrived for one that needs
    // none; the connection waits for it, so nothing else touches the session.
    std::string answer(Db* db, int32_t command, const std::string& body) {
        Json::Value request, answer;
        if (!parseJsonObject(body, request)) {
            answer = failure("请求格式错误");
        } else if (!db) {
            answer = service_.game_.answerWithoutDatabase(command);
        } else {
            answer = service_.game_.handle(*db, session_, command, request);
        }
        std::string text = writeJson(answer);
        if (text.size() + kFrameHeader > kMaxFrame) {
            answer = failure("回复过长");
            text = writeJson(answer);
        }
        logLine("game " + peer_ + " player=" + std::to_string(session_.accountId) +
                " cmd=" + std::to_string(command) + " result=" + answer["result"].asString());
        return encodeFrame(command, text);
    }

    void send(std::string frame) {
        if (closed_) return;
        if (frame.empty()) return closeNow("the request failed");
        if (session_.accountId != 0) markLoggedIn();
        out_ = std::move(frame);
        deadline(service_.deadlines_.send, service_.sendStalled_);
        auto me = self();
        asio::async_write(socket_, asio::buffer(out_),
                          [me](const boost::system::error_code& ec, size_t) {
                              if (me->closed_) return;
                              if (ec) return me->closeNow(why(ec));
                              me->waitForFrames();
                              me->next();
                          });
    }

    static constexpr std::chrono::microseconds kLinger{500};

    const GameService& service_;
    Session session_;
    FrameReader reader_;
    std::array<char, 16384> buffer_{};
    std::string out_;
    std::chrono::steady_clock::time_point linkBy_;
};

GameService::GameService(const Game& game, Workers& workers, Deadlines deadlines)
    : game_(game),
      workers_(workers),
      deadlines_(deadlines),
      linkMissed_("no first link within " + std::to_string(deadlines.firstLink.count()) + " s"),
      idle_("no frame for " + std::to_string(3 * deadlines.heartbeat.count()) + " s"),
      sendStalled_("the client took no answer for " + std::to_string(deadlines.send.count()) +
                   " s"),
      creationIdle_("no frame for " + std::to_string(deadlines.creation.count()) +
                    " s before the character was made") {}

std::shared_ptr<Connection> GameService::connection(tcp::socket socket, std::string peer) const {
    return std::make_shared<GameConnection>(std::move(socket), std::move(peer), *this);
}

}  // namespace devserver
