/*
 * Accepts TCP connections and looks after them: each gets a strand of its own, a place in the
 * listener's list and a deadline that one shared timer checks. bind() comes first, then run(),
 * which keeps accepting and sweeping until stop(). A connection's socket is either with asio or,
 * between detach() and attach(), a bare descriptor that a worker reads and writes directly.
 * socketMutex_ covers that switch and the close, as a worker may be using the socket while the
 * strand closes it. The list holds weak pointers, so pending handlers and jobs keep a connection
 * alive, not the listener.
 */
#include "Net.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Util.h"

namespace devserver {

// fd_ keeps the descriptor's number because socket_ no longer knows it after detach(). A failure
// here throws, and accepted() catches it and logs the refusal.
Connection::Connection(tcp::socket socket, std::string peer, const char* kind)
    : socket_(std::move(socket)),
      fd_(socket_.native_handle()),
      peer_(std::move(peer)),
      kind_(kind) {
    // The synchronous reads and writes of writeNow() and readNow() must never wait; the
    // asynchronous ones do not mind.
    boost::system::error_code ec;
    socket_.non_blocking(true, ec);
    if (ec) throw boost::system::system_error(ec);
}

Connection::~Connection() {
    if (detached_ >= 0) ::close(detached_);
}

void Connection::close(std::string reason) {
    auto self = shared_from_this();
    asio::post(socket_.get_executor(), [self, reason] { self->closeNow(reason); });
}

// The first call wins: later ones find closed_ set and return, so one reason is logged. The
// descriptor is closed through whichever side owns it at the moment. The listener is told after
// the lock is released, so socketMutex_ is not held while remove() takes the listener's mutex.
void Connection::closeNow(const std::string& reason) {
    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        if (closed_) return;
        closed_ = true;
        if (detached_ >= 0) {
            ::shutdown(detached_, SHUT_RDWR);
            ::close(detached_);
            detached_ = -1;
        } else {
            boost::system::error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_both, ignored);
            socket_.close(ignored);
        }
    }
    clearDeadline();
    if (listener_) listener_->remove(*this);
    logLine(std::string(kind_) + " " + peer_ + " closed: " + reason);
}

// Only the address of the reason is stored, so the text must live as long as the deadline may
// fire. It is stored before the time, whose release order makes it visible to a reader that
// acquires the new time.
void Connection::deadlineAt(std::chrono::steady_clock::time_point at, const std::string& reason) {
    deadlineReason_.store(&reason, std::memory_order_relaxed);
    deadline_.store(ticks(at), std::memory_order_release);
}

// Checks again on the strand, because the deadline may have been moved or cleared since the sweep
// saw it as due.
void Connection::closeIfDue() {
    const std::string* reason = deadlineReason_.load(std::memory_order_relaxed);
    if (due(ticks(std::chrono::steady_clock::now())) && reason) closeNow(*reason);
}

void Connection::onStrand(std::function<void()> f) {
    asio::post(socket_.get_executor(), std::move(f));
}

// Returns how many bytes the socket took; 0 stands for closed, full and failed alike. If 60 of 100
// bytes go out, the caller still has to send the other 40.
size_t Connection::writeNow(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (closed_) return 0;
    if (detached_ >= 0) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        ssize_t n = ::send(detached_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    boost::system::error_code ec;
    size_t n = socket_.write_some(asio::buffer(bytes), ec);
    return ec ? 0 : n;
}

// As in writeNow(), 0 does not tell the cases apart: no data yet, end of stream, error or closed.
// A later asynchronous read reports which it was.
size_t Connection::readNow(char* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (closed_) return 0;
    if (detached_ >= 0) {
        ssize_t n = ::recv(detached_, buffer, size, 0);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    boost::system::error_code ec;
    size_t n = socket_.read_some(asio::buffer(buffer, size), ec);
    return ec ? 0 : n;
}

// Releasing the socket cancels its pending asynchronous operations, so call this only when none is
// under way. If it fails, the connection stays with asio and works on as before.
void Connection::detach() {
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (closed_ || detached_ >= 0) return;
    boost::system::error_code ec;
    const int fd = socket_.release(ec);
    if (!ec) detached_ = fd;
}

bool Connection::attach() {
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (closed_) return false;
    if (detached_ < 0) return true;
    boost::system::error_code ec;
    // Assigning as v4 fits because bind() takes IPv4 addresses only. Once this succeeds socket_
    // owns the descriptor, so detached_ is cleared before the next step can fail; non-blocking
    // mode is set again for the newly assigned socket.
    socket_.assign(tcp::v4(), detached_, ec);
    if (ec) return false;  // still detached: the close takes the descriptor
    detached_ = -1;
    socket_.non_blocking(true, ec);
    return !ec;
}

// ppoll() takes nanoseconds, so 500 microseconds become {0, 500000}, which the whole milliseconds
// of poll() could not express. A hang-up or an error also counts as readable; a timeout or a
// signal gives false. The lock is not held, so a close need not wait for this.
bool Connection::waitReadable(std::chrono::microseconds most) const {
    pollfd p{fd_, POLLIN, 0};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(most).count();
    timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    return ::ppoll(&p, 1, &wait, nullptr) > 0;
}

std::string Connection::why(const boost::system::error_code& ec) {
    if (ec == asio::error::eof) return "closed by the client";
    if (ec == asio::error::connection_reset) return "reset by the client";
    return ec.message();
}

Listener::Listener(asio::io_context& io, const char* kind, size_t maxConnections)
    : io_(io),
      kind_(kind),
      maxConnections_(maxConnections),
      acceptor_(asio::make_strand(io)),
      retry_(acceptor_.get_executor()),
      sweep_(acceptor_.get_executor()) {}

Listener::~Listener() {
    stop();
}

// The range is checked before the cast, which would turn 65536 into 0. Port 0 is allowed: the
// system picks a port, and port_ gets the real one from the bound endpoint.
bool Listener::bind(const std::string& host, int port, std::string& error) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address_v4(host, ec);
    if (ec || port < 0 || port > 65535) {
        error = "not an IPv4 address and port: " + host + ":" + std::to_string(port);
        return false;
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(1024, ec);
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        acceptor_.close(ec);
        return false;
    }
    port_ = acceptor_.local_endpoint(ec).port();
    return true;
}

void Listener::run(Factory factory) {
    factory_ = std::move(factory);
    asio::post(acceptor_.get_executor(), [this] {
        accept();
        sweep();
    });
}

// Due connections are gathered under the lock, but each is closed on its own strand. With a round
// every 250 ms, a deadline takes effect up to about that much late.
void Listener::sweep() {
    std::vector<std::shared_ptr<Connection>> due;
    {
        const int64_t now = Connection::ticks(std::chrono::steady_clock::now());
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& w : open_) {
            std::shared_ptr<Connection> c = w.lock();
            if (c && c->due(now)) due.push_back(std::move(c));
        }
    }
    for (auto& c : due) asio::post(c->socket_.get_executor(), [c] { c->closeIfDue(); });
    sweep_.expires_after(std::chrono::milliseconds(250));
    sweep_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec && !stopped_) sweep();
    });
}

void Listener::accept() {
    // Each connection gets a strand of its own, which its socket and timer then use.
    acceptor_.async_accept(
        asio::make_strand(io_), [this](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || stopped_) return;
            if (!ec) {
                accepted(std::move(socket));
                accept();
                return;
            }
            const int code = ec.value();
            if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM) {
                // The waiting connection stays queued; freeing a descriptor lets it in.
                bool freed = evictOne("closed to make room (out of descriptors)");
                logLine(std::string(kind_) + " accept failed: " + ec.message() +
                        (freed ? "" : "; nothing to close, retrying"));
            } else {
                logLine(std::string(kind_) + " accept failed: " + ec.message());
            }
            // The pause keeps a lasting failure, such as having no free descriptors, from turning
            // into a busy loop.
            retry_.expires_after(std::chrono::milliseconds(20));
            retry_.async_wait([this](const boost::system::error_code& e) {
                if (!e && !stopped_) accept();
            });
        });
}

void Listener::accepted(tcp::socket socket) {
    boost::system::error_code ec;
    tcp::endpoint remote = socket.remote_endpoint(ec);
    std::string peer =
        ec ? std::string("?") : remote.address().to_string() + ":" + std::to_string(remote.port());
    socket.set_option(tcp::no_delay(true), ec);
    bool full;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Connections are added only on this strand, so after the check the count can fall but not
        // rise before the insertion below.
        full = open_.size() >= maxConnections_;
    }
    if (full && !evictOne("closed to make room for a new connection at the limit")) {
        logLine(std::string(kind_) + " " + peer + " refused: " + std::to_string(maxConnections_) +
                " connections, all logged in");
        socket.close(ec);
        return;
    }
    try {
        std::shared_ptr<Connection> c = factory_(std::move(socket), peer);
        {
            // The list entry is set up before start() is posted, so a connection that closes at
            // once can already be removed. List iterators stay valid when other entries come and
            // go, which lets slot_ be kept.
            std::lock_guard<std::mutex> lock(mutex_);
            c->listener_ = this;
            c->slot_ = open_.insert(open_.end(), c);
            c->listed_ = true;
        }
        c->onStrand([c] { c->start(); });
    } catch (const std::exception& e) {
        // The socket went with the failed connection object and is closed by now.
        logLine(std::string(kind_) + " " + peer + " refused: " + e.what());
    }
}

// Entries are added at the end, so the victim is the oldest connection not logged in. It leaves
// the list here, not when its close runs, so its place is free at once.
bool Listener::evictOne(const char* reason) {
    std::shared_ptr<Connection> victim;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = open_.begin(); it != open_.end();) {
            std::shared_ptr<Connection> c = it->lock();
            if (!c) {
                it = open_.erase(it);  // gone without closing (never started)
                continue;
            }
            if (c->loggedIn()) {
                ++it;
                continue;
            }
            c->listed_ = false;
            open_.erase(it);
            victim = std::move(c);
            break;
        }
    }
    if (!victim) return false;
    victim->close(reason);
    return true;
}

// listed_ guards slot_: after evictOne() or stop() the iterator no longer belongs to open_, and
// erasing through it would be undefined.
void Listener::remove(Connection& c) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!c.listed_) return;
    open_.erase(c.slot_);
    c.listed_ = false;
}

void Listener::stop() {
    std::list<std::weak_ptr<Connection>> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        open.swap(open_);
        for (auto& w : open) {
            if (auto c = w.lock()) c->listed_ = false;
        }
    }
    // The acceptor belongs to its strand; an accept handler may be running on another thread.
    asio::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
        sweep_.cancel();
    });
    for (auto& w : open) {
        if (auto c = w.lock()) c->close("server stopping");
    }
}

}  // namespace devserver
