#pragma once

#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace devserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class Listener;

// One client connection of either port. Its handlers run on a strand of its own, so they never
// run at the same time; close() may be called from any thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::string peer, const char* kind);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual void start() = 0;
    // Closes the connection on its strand and logs `reason`; a closed connection stays closed.
    void close(std::string reason);
    // A logged-in connection is never closed to make room for a new one.
    bool loggedIn() const { return loggedIn_; }

protected:
    // These run on the strand.
    void closeNow(const std::string& reason);
    // The connection's one deadline: once it has passed, the connection closes with `reason` (a
    // text that outlives it). Setting one is a store; the listener looks for passed deadlines
    // four times a second, so requests never re-arm a timer.
    void deadline(std::chrono::steady_clock::duration after, const std::string& reason) {
        deadlineAt(std::chrono::steady_clock::now() + after, reason);
    }
    void deadlineAt(std::chrono::steady_clock::time_point at, const std::string& reason);
    void clearDeadline() { deadline_ = kNever; }
    // Runs `f` on the strand (from a worker thread).
    void onStrand(std::function<void()> f);
    // From a worker while the connection waits for its answer (nothing but a close can touch the
    // socket then): writes what the socket takes at once, and returns how much that was.
    size_t writeNow(const std::string& bytes);
    // Likewise: what can be read at once (0 when nothing is there, at the end or on an error,
    // which the strand's next read then meets).
    size_t readNow(char* buffer, size_t size);
    // Starts an asynchronous read (its handler runs on the strand), from the strand or from the
    // worker that holds the connection; nothing once the connection is closed.
    template <class Handler>
    void readSome(asio::mutable_buffer buffer, Handler&& handler) {
        std::lock_guard<std::mutex> lock(socketMutex_);
        if (closed_) return;
        socket_.async_read_some(buffer, std::forward<Handler>(handler));
    }
    // From a worker likewise: waits up to `most` for something to read (or the end).
    bool waitReadable(std::chrono::microseconds most) const;
    // From the worker that holds the connection: takes the socket out of the event loop while
    // the worker waits on it itself, so that the client's next request wakes only that worker
    // (left in when the loop will not let it go). attach() puts it back before the strand uses
    // the socket again; false when it cannot, and the connection is then to be closed.
    void detach();
    bool attach();
    void markLoggedIn() { loggedIn_ = true; }
    // A failed read or write, in words for the log.
    static std::string why(const boost::system::error_code& ec);

    tcp::socket socket_;
    // Its descriptor, for waiting on it from a worker; a close meanwhile is harmless there, as
    // readNow() looks under the socket's mutex.
    const int fd_;
    const std::string peer_;
    const char* const kind_;  // "game" or "http", as the log names it
    std::atomic<bool> closed_{false};

private:
    friend class Listener;

    static constexpr int64_t kNever = INT64_MAX;
    static int64_t ticks(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    }
    bool due(int64_t now) const { return deadline_.load(std::memory_order_acquire) <= now; }
    // On the strand: closes when the deadline is still passed (it may have moved meanwhile).
    void closeIfDue();

    std::mutex socketMutex_;  // a worker's use of the socket against a close
    int detached_ = -1;       // the descriptor while out of the event loop (under socketMutex_)
    std::atomic<int64_t> deadline_{kNever};
    std::atomic<const std::string*> deadlineReason_{nullptr};
    std::atomic<bool> loggedIn_{false};
    // The listener's record of it (guarded by the listener's mutex).
    Listener* listener_ = nullptr;
    std::list<std::weak_ptr<Connection>>::iterator slot_;
    bool listed_ = false;
};

// A listening TCP socket on the shared event loop. It keeps at most `maxConnections` open: at the
// limit a new connection closes the oldest one that has not logged in yet (idle or slow clients
// can never keep a player out), or is refused when every one has. Running out of descriptors or
// memory refuses one connection and never ends the process.
class Listener {
public:
    using Factory = std::function<std::shared_ptr<Connection>(tcp::socket, std::string peer)>;

    Listener(asio::io_context& io, const char* kind, size_t maxConnections);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds host:port (port 0 picks a free one). False with `error` set when the address cannot
    // be had.
    bool bind(const std::string& host, int port, std::string& error);
    void run(Factory factory);
    int port() const { return port_; }
    // Stops accepting and closes every open connection.
    void stop();
    // Leaves the listener's record (the connection closed).
    void remove(Connection& c);

private:
    void accept();
    void accepted(tcp::socket socket);
    // Closes the connections whose deadline has passed, then looks again a little later.
    void sweep();
    // Closes the oldest connection not logged in yet; false when there is none.
    bool evictOne(const char* reason);

    asio::io_context& io_;
    const char* const kind_;
    // The acceptor and the retry timer share a strand of their own.
    const size_t maxConnections_;
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    asio::steady_timer sweep_;
    int port_ = 0;
    Factory factory_;
    std::mutex mutex_;                           // guards open_ and the connections' slots
    std::list<std::weak_ptr<Connection>> open_;  // in the order they were accepted
    std::atomic<bool> stopped_{false};
};

}  // namespace devserver
