/*
 * Reads one HTTP request per connection within fixed limits, routes it by its path, answers and
 * closes. Control runs from start() through onHeader() and, when there is a body, readBody() to
 * route(); read errors go to refuse() instead. Account actions leave the strand for a worker,
 * which runs account() and posts the reply back, while the update files are answered at once.
 * Replies end in respond(), whose write() repeats until all is sent and finish() closes.
 */
#include "Http.h"

#include <algorithm>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>
#include <optional>

#include "Util.h"

namespace devserver {

namespace http = boost::beast::http;

namespace {

const char* const kText = "text/plain; charset=utf-8";

}  // namespace

// Each handler holds the pointer from self(), so the object and its buffers outlive the pending
// operation. A close can come in between, for instance at a deadline, so the socket handlers test
// closed_ first.
class HttpConnection : public Connection {
public:
    // The buffer may grow to 16384 + 65536 + 4096 = 86016 bytes, which holds the largest header
    // and body together.
    HttpConnection(tcp::socket socket, std::string peer, const HttpService& service)
        : Connection(std::move(socket), std::move(peer), "http"),
          service_(service),
          buffer_(HttpService::kMaxHeader + HttpService::kMaxBody + 4096) {}

    void start() override {
        // Set once for header and body together: later reads do not renew it, so sending a byte at
        // a time wins a client nothing. route() clears it, and a refusal's reply replaces it with
        // the send deadline.
        deadline(service_.deadlines_.request, service_.requestLate_);
        parser_.emplace();
        parser_->header_limit(HttpService::kMaxHeader);
        parser_->body_limit(HttpService::kMaxBody);
        auto me = self();
        http::async_read_header(socket_, buffer_, *parser_,
                                [me](const boost::system::error_code& ec, size_t) {
                                    if (me->closed_) return;
                                    if (ec) return me->refuse(ec);
                                    me->onHeader();
                                });
    }

private:
    using Head = http::request_parser<http::string_body>;

    std::shared_ptr<HttpConnection> self() {
        return std::static_pointer_cast<HttpConnection>(shared_from_this());
    }

    std::string what() const {
        const auto& req = parser_->get();
        return printable(std::string(req.method_string())) + " " + printable(path());
    }

    std::string path() const {
        // Without a '?', find() gives npos and the whole target stays; "/versionAndroid.txt?v=2"
        // becomes "/versionAndroid.txt".
        boost::beast::string_view target = parser_->get().target();
        return std::string(target.substr(0, target.find('?')));
    }

    // A request the parser could not take: answered with its status where one fits.
    void refuse(const boost::system::error_code& ec) {
        if (ec == http::error::header_limit)
            return reply(431, "", kText, false, "header too large");
        if (ec == http::error::body_limit) return reply(413, "", kText, false, "body too large");
        if (ec == http::error::bad_content_length)
            return reply(400, "", kText, false, "bad length");
        if (ec == http::error::bad_transfer_encoding)
            return reply(411, "", kText, false, "chunked body refused");
        // The client has broken off, so no reply is tried; the log line of closeNow() is all that
        // remains.
        if (ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == http::error::partial_message || ec == asio::error::connection_reset)
            return closeNow("closed by the client before the request was whole");
        reply(400, "", kText, false, "bad request: " + ec.message());
    }

    void onHeader() {
        const auto& req = parser_->get();
        // Bodies come with a length only; a chunked one could not be bounded before it is read.
        if (req.find(http::field::transfer_encoding) != req.end())
            return reply(411, "", kText, false, what() + " chunked body refused");
        if (parser_->is_done()) return route();
        // Such a client may hold its body back until it sees the interim 100 answer, so that goes
        // out before the body is read. The request deadline keeps running meanwhile.
        if (boost::beast::iequals(req[http::field::expect], "100-continue")) {
            auto go =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            auto me = self();
            auto sr = std::make_shared<http::response_serializer<http::empty_body>>(*go);
            return http::async_write(socket_, *sr,
                                     [me, go, sr](const boost::system::error_code& ec, size_t) {
                                         if (me->closed_) return;
                                         if (ec) return me->closeNow(why(ec));
                                         me->readBody();
                                     });
        }
        readBody();
    }

    // Goes on with the parser and buffer of the header read: buffer_ may already hold the first
    // bytes of the body, which a fresh one would lose.
    void readBody() {
        auto me = self();
        http::async_read(socket_, buffer_, *parser_,
                         [me](const boost::system::error_code& ec, size_t) {
                             if (me->closed_) return;
                             if (ec) return me->refuse(ec);
                             me->route();
                         });
    }

    void route() {
        // From here the time is the server's own, so waiting for a worker is not charged to the
        // client. write() sets the next deadline.
        clearDeadline();
        const auto& req = parser_->get();
        const std::string method(req.method_string());
        const std::string p = path();
        const std::string prefix = "/tova-account/";
        // A path shorter than the prefix simply compares as different. "/tova-account/login"
        // leaves "login", while "/tova-account/login/" leaves "login/", which is not in the list
        // and gets 404.
        if (p.compare(0, prefix.size(), prefix) == 0) {
            if (req.method() != http::verb::post)
                return reply(405, "", kText, false, what() + " 405");
            std::string action = p.substr(prefix.size());
            static const char* actions[] = {"login", "fastlogin", "reg", "channelreg",
                                            "createPayOrder"};
            if (std::find(std::begin(actions), std::end(actions), action) == std::end(actions))
                return reply(404, "", kText, false, what() + " 404");
            auto me = self();
            // No read or write is pending while the job runs, so the worker has the parser,
            // status_ and summary_ to itself without a lock. The reply goes back through the
            // strand, where the asynchronous operations and closeNow() run. When fileStillThere()
            // says no, the job ends without a reply.
            service_.workers_.post([me, action](Db& db) {
                std::string answer = me->account(db, action);
                if (!me->service_.workers_.fileStillThere()) return;
                me->onStrand([me, answer = std::move(answer)] {
                    me->reply(me->status_, answer, kText, false, me->summary_);
                });
            });
            return;
        }
        if (p == "/versionAndroid.txt" || p == "/ResourcesAndroid.zip") {
            const bool head = req.method() == http::verb::head;
            const UpdatePackage* update = service_.update_;
            if (req.method() != http::verb::get && !head)
                return reply(405, "", kText, false, what() + " 405");
            if (!update) return reply(404, "", kText, head, what() + " 404");
            // The update's texts live as long as the server: they go out without a copy.
            if (p == "/versionAndroid.txt")
                return respond(200, update->version, kText, head, what() + " 200");
            return respond(200, update->zip, "application/zip", head, what() + " 200");
        }
        reply(404, "", kText, false, what() + " 404");
    }

    // On a worker thread. A failure of the database is not a refusal of the player: it has a
    // status of its own and a body the client reads as a refusal, so it never passes for an
    // accepted request.
    std::string account(Db& db, const std::string& action) {
        std::string answer;
        try {
            answer = service_.accounts_.handle(db, action, parser_->get().body(), summary_);
            status_ = 200;
        } catch (const DbError& e) {
            summary_ = action + " database failure: " + e.what();
            status_ = 503;
            answer = "0";
        } catch (const std::exception& e) {
            summary_ = action + " failed: " + e.what();
            status_ = 500;
            answer = "0";
        }
        // With status 200 the log gets at most the first two characters of the answer, and the
        // rest stays out of it; an empty answer is fine for substr(). A database failure ends in "
        // -> 503".
        summary_ =
            summary_ + " -> " + (status_ == 200 ? answer.substr(0, 2) : std::to_string(status_));
        return answer;
    }

    // Sends the reply, then closes.
    void reply(int status, std::string body, const char* type, bool headOnly,
               const std::string& summary) {
        // respond() passes on only a pointer to the text, and the write outlasts this call, so the
        // text moves into the connection first. A second reply would replace the bytes while they
        // are being sent.
        body_ = std::move(body);
        respond(status, body_, type, headOnly, summary);
    }

    // As reply(), with a body that outlives the connection.
    void respond(int status, const std::string& body, const char* type, bool headOnly,
                 const std::string& summary) {
        logLine("http " + peer_ + " " + summary);
        auto res = std::make_shared<http::response<http::span_body<const char>>>();
        res->result(static_cast<unsigned>(status));
        res->version(11);
        res->set(http::field::content_type, type);
        res->set(http::field::connection, "close");
        // A HEAD reply announces the length that a GET would bring, though no body is attached to
        // it.
        res->content_length(body.size());
        if (!headOnly)
            res->body() = http::span_body<const char>::value_type(body.data(), body.size());
        auto sr = std::make_shared<http::response_serializer<http::span_body<const char>>>(*res);
        if (headOnly) sr->split(true);
        write(res, sr, headOnly);
    }

    // Each piece sent renews the deadline, so with 30 s a download may take many minutes as long
    // as some bytes go out in every period. The handler carries res along with sr because the
    // serializer refers to the response.
    template <class Response, class Serializer>
    void write(std::shared_ptr<Response> res, std::shared_ptr<Serializer> sr, bool headOnly) {
        deadline(service_.deadlines_.send, service_.sendStalled_);
        auto me = self();
        auto done = [me, res, sr, headOnly](const boost::system::error_code& ec, size_t) {
            if (me->closed_) return;
            if (ec) return me->closeNow(why(ec));
            if (sr->is_done() || (headOnly && sr->is_header_done())) return me->finish();
            me->write(res, sr, headOnly);
        };
        if (headOnly) {
            http::async_write_header(socket_, *sr, std::move(done));
        } else {
            http::async_write_some(socket_, *sr, std::move(done));
        }
    }

    void finish() {
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        closeNow("answered");
    }

    const HttpService& service_;
    boost::beast::flat_buffer buffer_;
    std::optional<Head> parser_;
    std::string body_;
    int status_ = 200;
    std::string summary_;
};

// The accounts, the workers and the update are not owned and must outlive the service, as the
// service must its connections. The reason texts are members because deadlineAt() stores the
// address of a reason, not a copy.
HttpService::HttpService(const Accounts& accounts, Workers& workers, const UpdatePackage* update,
                         Deadlines deadlines)
    : accounts_(accounts),
      workers_(workers),
      update_(update),
      deadlines_(deadlines),
      requestLate_("request not whole within " + std::to_string(deadlines.request.count()) + " s"),
      sendStalled_("the client took none of the reply for " +
                   std::to_string(deadlines.send.count()) + " s") {}

std::shared_ptr<Connection> HttpService::connection(tcp::socket socket, std::string peer) const {
    return std::make_shared<HttpConnection>(std::move(socket), std::move(peer), *this);
}

}  // namespace devserver
