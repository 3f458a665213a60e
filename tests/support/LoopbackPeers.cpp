/*
 * Plain blocking POSIX sockets on loopback play the far end of a connection, so network code can
 * be tested without a real host. Each peer gets its listener from one helper, which lets the
 * kernel choose the port, and a constructor that gets no listener aborts the process. The raw peer
 * runs on the caller's thread and bounds its waits with poll. The HTTP server runs accept, read,
 * record, handler and reply in turn on its own thread, sharing the request list under a mutex and
 * a stop flag with the test.
 */
#include "support/LoopbackPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tova {
namespace test {

namespace {

// Returns the listening descriptor, or -1 with `port` untouched. The zeroed address asks bind for
// port 0, so the kernel picks a free one and getsockname has to read it back afterwards.
int listenLoopback(int& port, int backlog = 8) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// True also when the other side has hung up or the socket has failed, so the recv or accept that
// follows is what tells data from an end. A signal restarts the wait with the full time-out.
bool waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return; without it SIGPIPE would end the test process.
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// --- TcpPeer -------------------------------------------------------------------------------------

TcpPeer::TcpPeer() {
    listener_ = listenLoopback(port_);
    if (listener_ < 0) std::abort();
}

TcpPeer::~TcpPeer() {
    closeClient();
    if (listener_ >= 0) close(listener_);
}

bool TcpPeer::accept(int timeoutMs) {
    if (!waitReadable(listener_, timeoutMs)) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
}

bool TcpPeer::write(const std::string& bytes) {
    return client_ >= 0 && writeAll(client_, bytes.data(), bytes.size());
}

// The deadline covers the whole call, not each chunk. On false, `out` keeps the bytes that did
// arrive.
bool TcpPeer::readExactly(size_t n, std::string& out, int timeoutMs) {
    out.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[65536];
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !waitReadable(client_, static_cast<int>(left))) return false;
        // Asking for no more than is missing leaves later bytes in the socket for the next call:
        // with n = 10 and 4 bytes read, at most 6 are taken.
        const ssize_t got = recv(client_, chunk, std::min(sizeof chunk, n - out.size()), 0);
        if (got <= 0) return false;
        out.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

std::string TcpPeer::readUntilClosed(int timeoutMs) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[65536];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !waitReadable(client_, static_cast<int>(left))) return out;
        const ssize_t got = recv(client_, chunk, sizeof chunk, 0);
        if (got <= 0) return out;
        out.append(chunk, static_cast<size_t>(got));
    }
}

void TcpPeer::closeClient() {
    if (client_ >= 0) close(client_);
    client_ = -1;
}

void TcpPeer::resetClient() {
    if (client_ < 0) return;
    // Lingering switched on with zero seconds makes close drop unsent data and send a reset.
    const linger abort{1, 0};
    setsockopt(client_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    closeClient();
}

int TcpPeer::unusedPort() {
    int port = 0;
    const int fd = listenLoopback(port);
    if (fd >= 0) close(fd);
    return port;
}

// --- UnansweredPort -----------------------------------------------------------------------------

UnansweredPort::UnansweredPort() {
    // With a backlog of 0 Linux still queues one finished connection, so the three connects below
    // are more than enough to fill it.
    listener_ = listenLoopback(port_, 0);
    if (listener_ < 0) std::abort();
    // Connections nobody accepts fill the accept queue; from then on the kernel drops the
    // handshakes of new ones.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because a connect whose handshake is dropped would otherwise hang the
        // constructor.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) std::abort();
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the handshakes settle
}

UnansweredPort::~UnansweredPort() {
    for (int fd : fillers_) close(fd);
    close(listener_);
}

// --- HttpTestServer ------------------------------------------------------------------------------

HttpTestServer::HttpTestServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = listenLoopback(port_);
    if (listener_ < 0) std::abort();
    // Started last: the thread uses the listener at once.
    thread_ = std::thread(&HttpTestServer::serve, this);
}

HttpTestServer::~HttpTestServer() {
    // The flag must be set before the join, and the listener closed only after it, since the
    // thread still polls that descriptor. The join also waits for a handler or `halfway` call in
    // progress.
    stopping_.store(true);
    thread_.join();
    close(listener_);
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void HttpTestServer::serve() {
    while (!stopping_.load()) {
        // The short time-out bounds how long an idle server takes to notice the stop flag.
        if (!waitReadable(listener_, 20)) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        answer(fd);
        close(fd);
    }
}

// Reads until the header and the announced body are complete, then records the request and
// replies. A client that closes or stays silent for 5 s before that is dropped and leaves no
// record.
void HttpTestServer::answer(int fd) {
    std::string text;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    while (true) {
        if (headerEnd == std::string::npos) {
            headerEnd = text.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string lower = text.substr(0, headerEnd);
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // Searched in a lowered copy because header names are case-insensitive. Without
                // the header the length stays 0 and the request ends at the blank line.
                const size_t at = lower.find("content-length:");
                if (at != std::string::npos)
                    contentLength = std::strtoul(lower.c_str() + at + 15, nullptr, 10);
            }
        }
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a length of 5, the request
        // is complete at 69 bytes.
        if (headerEnd != std::string::npos && text.size() >= headerEnd + 4 + contentLength) break;
        if (!waitReadable(fd, 5000)) return;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return;
        text.append(chunk, static_cast<size_t>(got));
    }
    Request request;
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
    const size_t space = text.find(' ');
    const size_t space2 = text.find(' ', space + 1);
    request.method = text.substr(0, space);
    request.path = text.substr(space + 1, space2 - space - 1);
    request.body = text.substr(headerEnd + 4, contentLength);
    {
        // Recorded before the handler runs, and unlocked again by then, so a handler or `halfway`
        // can call requests() without deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    const Reply reply = handler_(request);
    if (reply.closeWithoutReply) return;
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                             (reply.status == 200 ? " OK" : " Error") +
                             "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    writeAll(fd, head.data(), head.size());
    // A HEAD reply announces the body's length but carries no body, so `halfway` is not called
    // either.
    if (request.method == "HEAD") return;
    // A 5-byte body goes out as 2 bytes, then 3 after the callback.
    const size_t half = reply.halfway ? reply.body.size() / 2 : reply.body.size();
    if (!writeAll(fd, reply.body.data(), half)) return;
    if (reply.halfway) {
        reply.halfway();
        writeAll(fd, reply.body.data() + half, reply.body.size() - half);
    }
}

}  // namespace test
}  // namespace tova
