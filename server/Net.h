#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace devserver {

// Writes all of `data`; false when the peer has gone.
bool sendAll(int fd, const std::string& data);

// A listening TCP socket with one thread per accepted connection. stop() wakes the acceptor,
// shuts every open connection down (their threads see the end of the stream) and joins them all.
class Listener {
public:
    static constexpr size_t kMaxConnections = 1024;  // more at once are turned away

    using Handler = std::function<void(int fd, const std::string& peer)>;

    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds host:port (port 0 picks a free one). False with `error` set when the address cannot
    // be had.
    bool bind(const std::string& host, int port, std::string& error);
    // Starts accepting; each connection runs `handler` on a thread of its own.
    void run(Handler handler);
    int port() const { return port_; }
    void stop();

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void reap(bool all);

    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    Handler handler_;
    std::thread acceptor_;
    std::mutex mutex_;  // guards connections_; never held while a handler runs
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace devserver
