#include "Net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devserver {

bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

Listener::~Listener() {
    stop();
}

bool Listener::bind(const std::string& host, int port, std::string& error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (port < 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        error = "not an IPv4 address and port: " + host + ":" + std::to_string(port);
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 256) != 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    return true;
}

void Listener::run(Handler handler) {
    handler_ = std::move(handler);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void Listener::acceptLoop() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char text[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        std::string who = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
        reap(false);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (connections_.size() >= kMaxConnections) {
                ::close(fd);
                continue;
            }
        }
        auto conn = std::make_unique<Connection>();
        Connection* c = conn.get();
        c->fd = fd;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(std::move(conn));
        c->thread = std::thread([this, c, who] {
            handler_(c->fd, who);
            // The peer sees the end now; the descriptor itself is closed when the thread is
            // reaped, so its number cannot be reused while stop() might still shut it down.
            ::shutdown(c->fd, SHUT_RDWR);
            c->done = true;
        });
    }
}

void Listener::reap(bool all) {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || (*it)->done) {
                if (all) ::shutdown((*it)->fd, SHUT_RDWR);
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) {
        if (c->thread.joinable()) c->thread.join();
        ::close(c->fd);
    }
}

void Listener::stop() {
    if (listenFd_ < 0) return;
    char byte = 1;
    if (::write(wakePipe_[1], &byte, 1) < 0) {
        // The acceptor would then stay in poll; closing the listening socket still ends it.
        ::shutdown(listenFd_, SHUT_RDWR);
    }
    if (acceptor_.joinable()) acceptor_.join();
    reap(true);
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    listenFd_ = -1;
}

}  // namespace devserver
