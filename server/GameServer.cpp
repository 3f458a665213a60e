#include "GameServer.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <memory>

#include "Frame.h"
#include "Net.h"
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

void GameService::serve(int fd, const std::string& peer) const {
    timeval timeout{kIdleSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // A peer that stops reading its answers is dropped rather than holding the thread forever.
    timeval sendTimeout{kSendSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    std::unique_ptr<Db> db;
    try {
        db = std::make_unique<Db>(dbPath_);
    } catch (const DbError& e) {
        logLine("game " + peer + " no database: " + e.what());
        return;
    }
    logLine("game " + peer + " connected");
    Session session;
    FrameReader reader;
    char buf[16384];
    while (true) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        reader.feed(buf, static_cast<size_t>(n));
        int32_t command = 0;
        std::string body;
        FrameReader::Next next;
        while ((next = reader.next(command, body)) == FrameReader::Next::Frame) {
            Json::Value request, answer;
            if (!parseJsonObject(body, request)) {
                answer = failure("请求格式错误");
            } else {
                answer = game_.handle(*db, session, command, request);
            }
            std::string text = writeJson(answer);
            if (text.size() + kFrameHeader > kMaxFrame) {
                answer = failure("回复过长");
                text = writeJson(answer);
            }
            logLine("game " + peer + " player=" + std::to_string(session.accountId) +
                    " cmd=" + std::to_string(command) + " result=" + answer["result"].asString());
            if (!sendAll(fd, encodeFrame(command, text))) {
                logLine("game " + peer + " gone");
                return;
            }
        }
        if (next == FrameReader::Next::Bad) {
            // Nothing after a broken header can be framed again: the connection ends here.
            logLine("game " + peer + " bad frame header, closing");
            break;
        }
    }
    logLine("game " + peer + " disconnected");
}

}  // namespace devserver
