#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tova {
namespace test {

// Waits until `condition` holds or `limit` has passed (wall clock); returns the last result.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(5));

// A TCP peer on loopback for the socket client: listens on an ephemeral port, accepts one
// connection and reads and writes raw bytes. Used from the test's own thread.
class TcpPeer {
public:
    TcpPeer();
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    int port() const { return port_; }
    bool accept(int timeoutMs = 5000);
    bool write(const std::string& bytes);
    // Exactly `n` bytes, or false on close or time-out.
    bool readExactly(size_t n, std::string& out, int timeoutMs = 5000);
    // Everything until the client closes its side or `timeoutMs` passes.
    std::string readUntilClosed(int timeoutMs = 5000);
    void closeClient();
    // Closes the connection with a reset instead of an orderly close.
    void resetClient();

    // A loopback port on which nothing listens (taken and given back at once).
    static int unusedPort();

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

// A loopback port on which connection attempts neither succeed nor fail: a listener whose accept
// queue is kept full, so the kernel leaves new handshakes unanswered (as a dead route does).
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// A tiny HTTP/1.1 server on loopback for the account-service client: one thread, one request per
// connection, answered by the handler.
class HttpTestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        bool closeWithoutReply = false;
        // Called on the server's thread once half the body has gone out; the rest follows when
        // it returns (a test holds a download in mid-transfer with it).
        std::function<void()> halfway;
    };
    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit HttpTestServer(Handler handler);
    ~HttpTestServer();

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Request> requests() const;

private:
    void serve();
    void answer(int fd);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace test
}  // namespace tova
