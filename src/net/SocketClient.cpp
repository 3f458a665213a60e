#include "net/SocketClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "base/Dictionary.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "net/JsonRead.h"
#include "platform/Log.h"

namespace tova {

namespace {

const unsigned char kMarker[5] = {78, 37, 38, 48, 9};
// Marker 5, reserved 4, length 4 and command 4 bytes.
constexpr int kHeaderSize = 17;

long wallSeconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return now.tv_sec;
}

}  // namespace

// --- frame operations --------------------------------------------------------------------------

int SocketClient::bytesToInt(const unsigned char* bytes) {
    // The shifts are done unsigned because the top byte may reach the sign bit; FF FF FF FE comes
    // out as -2.
    return static_cast<int>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                            (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]});
}

std::array<unsigned char, 4> SocketClient::intToByte(int value) {
    // 300 becomes 0, 0, 1, 44, whatever the byte order of the machine.
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// Builds the header fields and the encoded frame in `data`, which is what the send thread writes.
// The body ends at its first NUL, and null counts as empty. The caller owns the new Message until
// it hands it to sendMessage_.
Message* SocketClient::constructMessage(const char* body, int commandId) {
    auto* message = new Message();
    std::memcpy(message->marker, kMarker, sizeof kMarker);
    const size_t n = body ? std::strlen(body) : 0;
    // The length word counts the command and the body: a 10-byte body gives 14, and the frame
    // takes 27 bytes.
    const auto length = intToByte(static_cast<int>(n + 4));
    const auto command = intToByte(commandId);
    std::memcpy(message->length, length.data(), 4);
    std::memcpy(message->command, command.data(), 4);
    message->data.resize(n + kHeaderSize);
    char* out = message->data.data();
    std::memcpy(out, message->marker, 5);
    std::memcpy(out + 5, message->reserved, 4);
    std::memcpy(out + 9, message->length, 4);
    std::memcpy(out + 13, message->command, 4);
    if (n > 0) std::memcpy(out + kHeaderSize, body, n);
    return message;
}

// Only the command and `data` are filled, since this Message goes to the mailbox and not onto the
// wire. Two of the 1024 bytes hold the text length, so a text has to fit in 1022.
Message* SocketClient::constructErrorMessage(int code, const char* text) {
    auto* message = new Message();
    const auto command = intToByte(code);
    std::memcpy(message->command, command.data(), 4);
    ByteBuffer buffer(1024);
    buffer.putUTF(text);
    message->data = buffer.toByteArray();
    return message;
}

// --- frame extraction --------------------------------------------------------------------------

FrameStatus extractFrames(ByteBuffer& buffer, int bytesRead,
                          const std::function<void(Message*)>& deliver) {
    // On entry the position is the count of bytes kept from earlier reads, and the new bytes lie
    // just behind it. Moving past them and flipping makes old and new bytes one readable range.
    buffer.setPosition(buffer.getPosition() + bytesRead);
    buffer.flip();
    FrameStatus status = FrameStatus::Ok;
    // A header alone (an empty body) is a whole frame too, so 17 bytes are enough to look at.
    while (buffer.remaining() >= kHeaderSize) {
        // The length word lies behind the marker and reserved bytes (5 + 4), counted from the
        // start of the current frame.
        const int32_t length = buffer.getLength(9);
        // A length word below 4 would give a body of negative size: the stream cannot be framed.
        if (length < 4 || int64_t{length} + 13 > buffer.getCapacity()) {
            // The sum is made in 64 bits because a length near INT_MAX would overflow an int. No
            // later frame boundary can be found once a length is unusable, so the loop ends.
            status = FrameStatus::TooLong;
            break;
        }
        // An incomplete frame waits for the next read. It has passed the capacity test, so what is
        // kept is shorter than the buffer and there is room to receive more.
        if (buffer.remaining() < length + 13) break;
        auto* message = new Message();
        for (unsigned char& byte : message->marker)
            byte = static_cast<unsigned char>(buffer.getByte());
        buffer.getAsBytes(message->reserved);
        buffer.getAsBytes(message->length);
        buffer.getAsBytes(message->command);
        // The body and its NUL, copied once (the whole frame is known to be present).
        const char* body = buffer.getBuffer() + buffer.getPosition();
        // A length of 14 means a 10-byte body, so 11 bytes are reserved to include the NUL.
        message->data.reserve(static_cast<size_t>(length) - 3);
        message->data.assign(body, body + (length - 4));
        message->data.push_back('\0');
        buffer.setPosition(buffer.getPosition() + length - 4);
        // `deliver` takes over the new Message's reference and must store or release it.
        deliver(message);
    }
    // Moves a partial frame to the start and sets the position behind it, which is the state the
    // next call expects.
    buffer.compact();
    return status;
}

int idleWatchCode(long now, long lastReceive, long lastNotice) {
    const long idle = now - lastReceive;
    if (now - lastNotice <= 9000000) return 0;
    if (idle > 3600000) return NetError::kIdleLong;
    if (idle > 1800000) return NetError::kIdleShort;
    return 0;
}

// --- client ------------------------------------------------------------------------------------

std::mutex& SocketClient::queueMutex() {
    // One mutex serves all clients, because they share the data store's mailbox as well as having
    // queues of their own.
    static std::mutex mutex;
    return mutex;
}

SocketClient::SocketClient(const std::string& host, int port)
    : host_(host),
      port_(port),
      connectTimeoutMs_(Settings::get().connectTimeoutMs),
      mailbox_(TovaData::getCData()->messageMailbox) {}

SocketClient::~SocketClient() {
    stop();
}

// Starts the send thread once; later calls just report the state. The connection is made on that
// thread, so the result can be false while connecting is still under way.
bool SocketClient::start() {
    if (!sendThreadStarted_) {
        sendThreadStarted_ = true;
        if (!launch(sendThread_, &SocketClient::threadSendMessage))
            raiseError(NetError::kConnect, "net connect failed,no send thread", true, false);
    }
    return isConnect();
}

SocketClient::SystemCalls& SocketClient::systemCalls() {
    static SystemCalls calls;
    return calls;
}

// The assignment takes no lock, so the calls must be set before any client thread runs.
void SocketClient::setSystemCalls(const SystemCalls& calls) {
    systemCalls() = calls;
}

bool SocketClient::launch(std::thread& thread, void (SocketClient::*body)()) {
    // A system out of threads throws std::system_error; it becomes a local error, not the end of
    // the process.
    try {
        std::function<void()> run = [this, body] { (this->*body)(); };
        const auto& start = systemCalls().startThread;
        thread = start ? start(std::move(run)) : std::thread(std::move(run));
        return true;
    } catch (const std::system_error& e) {
        engine::log("SocketClient: cannot start a thread: %s", e.what());
        return false;
    }
}

// Takes over the caller's reference, so the caller must not use the message afterwards: it is
// released at once when stopped, otherwise after its bytes are in sendBuffer_. A message queued
// while connecting needs no wake-up, because the send thread looks at the queue as soon as it is
// connected.
void SocketClient::sendMessage_(Message* message) {
    if (!message) return;
    if (state_.load() == kStopped) {
        message->release();
        return;
    }
    {
        MyLock lock(queueMutex());
        sendQueue_.push_back(message);
    }
    if (state_.load() == kConnected) {
        MyLock lock(wakeMutex_);
        wakeRequested_ = true;
        wakeCondition_.notify_one();
    }
}

// Must not be called from either of the client's own threads, which would then join itself. A
// second call finds nothing left to join, close or release.
void SocketClient::stop() {
    state_.store(kStopped);
    // Unblocks a send or receive that waits on the peer, so the joins below end promptly.
    const int fd = socket_.load();
    // The descriptor is shut down here but closed only after the joins, so its number cannot be
    // reused while a thread still works with it.
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    {
        MyLock lock(wakeMutex_);
        // The flag also covers a send thread that has checked the state but is not yet waiting; a
        // notification alone would be lost.
        wakeRequested_ = true;
        wakeCondition_.notify_all();
    }
    // The send thread starts the receive thread, so it is joined first.
    if (sendThread_.joinable()) sendThread_.join();
    if (receiveThread_.joinable()) receiveThread_.join();
    const int old = socket_.exchange(-1);
    if (old >= 0) close(old);
    connected_.store(false);
    MyLock lock(queueMutex());
    for (Message* message : sendQueue_) message->release();
    sendQueue_.clear();
    clearReceivedLocked();
}

// Ends the connection but keeps the answers already received.
void SocketClient::answerOverdue() {
    raiseError(NetError::kNoAnswer, "no answer in time", true, false);
}

size_t SocketClient::receivedQueueSize() const {
    MyLock lock(queueMutex());
    return receivedQueue_.size();
}

bool SocketClient::connectServer() {
    if (host_.empty() || port_ <= 0 || port_ > 65535) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    // Accepts a numeric IPv4 address only; inet_pton looks up no host names.
    if (inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1) return false;
    const int old = socket_.exchange(-1);
    if (old >= 0) close(old);

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Stored before connecting so that stop can shut it down. After a failure it stays here until
    // stop or another connect closes it.
    socket_.store(fd);
    // The connect runs non-blocking and looks at the state between short waits, so that stop()
    // is never kept waiting, and gives up after the connect time-out (the kernel's own retries
    // would take minutes).
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!ok && (errno == EINPROGRESS || errno == EINTR)) {
        pollfd waiting{fd, POLLOUT, 0};
        int ready = 0;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs_);
        while (state_.load() == kConnecting) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                engine::log("SocketClient: no connection within %d ms", connectTimeoutMs_);
                break;
            }
            // Each wait is at most 100 ms, so a stop is seen soon; with 250 ms left the waits are
            // 100, 100 and about 50. Zero means the slice passed without an event, and the loop
            // goes on.
            ready = poll(&waiting, 1, static_cast<int>(std::min<long>(left.count(), 100)));
            if (ready != 0 && !(ready < 0 && errno == EINTR)) break;
        }
        int error = 0;
        socklen_t size = sizeof error;
        // A refused connection also makes the socket ready, so SO_ERROR decides. After a time-out
        // or a stop `ready` is still 0 and the attempt fails.
        ok = ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Sends rely on a blocking socket; the receive side asks for non-blocking reads call by call.
    fcntl(fd, F_SETFL, flags);
    if (!ok) {
        connected_.store(false);
        return false;
    }
    // The receive thread idles while the state is connecting, so it can be started before the
    // state changes.
    if (!launch(receiveThread_, &SocketClient::threadReceiveMessage)) return false;
    connected_.store(true);
    int expected = kConnecting;
    // A plain store could overwrite a stop that came during the connect. The exchange leaves
    // kStopped in place and returns false, and raiseError then stays silent.
    return state_.compare_exchange_strong(expected, kConnected);
}

// Sends what has been put into sendBuffer_ and moves any unsent rest to the start. With 100 bytes
// waiting and 60 sent, 40 remain and the position is 40. After a failure the buffer is still
// flipped, so the callers end the thread.
bool SocketClient::flushSendBuffer() {
    sendBuffer_.flip();
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE, which would end the process by default.
        sent = systemCalls().send(socket_.load(), sendBuffer_.getBuffer(),
                                  static_cast<size_t>(sendBuffer_.getLimit()), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return false;
    sendBuffer_.setPosition(static_cast<int>(sent));
    sendBuffer_.compact();
    return true;
}

// Connects, then alternates between draining the queue and sleeping. Any failure raises one local
// error and ends the thread.
void SocketClient::threadSendMessage() {
    if (state_.load() == kConnecting && !connectServer()) {
        raiseError(NetError::kConnect, "net connect failed,check net connect", true, false);
        return;
    }
    while (state_.load() != kStopped) {
        // Bytes left by a partial send go first, or the next frame would cut into them.
        if (sendBuffer_.getPosition() > 0 && !flushSendBuffer()) {
            raiseError(NetError::kSendRest, "send message net error", true, false);
            return;
        }
        while (state_.load() != kStopped) {
            Message* message = nullptr;
            {
                // The lock covers only taking the message, so queuing from other threads does not
                // wait on the network.
                MyLock lock(queueMutex());
                if (sendQueue_.empty()) break;
                message = sendQueue_.front();
                sendQueue_.pop_front();
            }
            const int size = static_cast<int>(message->data.size());
            // The rest of a partly written frame goes out first when the next one needs its room:
            // only a frame larger than the whole buffer is "cache full".
            while (size > sendBuffer_.getLimit() - sendBuffer_.getPosition() &&
                   sendBuffer_.getPosition() > 0) {
                if (!flushSendBuffer()) {
                    message->release();
                    raiseError(NetError::kSendRest, "send message net error", true, false);
                    return;
                }
            }
            if (size > sendBuffer_.getLimit() - sendBuffer_.getPosition()) {
                message->release();
                raiseError(NetError::kCacheFull, "cache full ,net evr error", true, false);
                return;
            }
            sendBuffer_.put(message->data.data(), 0, size);
            // The frame's bytes are in sendBuffer_ now, so the Message can go before the send is
            // complete.
            message->release();
            if (!flushSendBuffer()) {
                raiseError(NetError::kSendFrame, "send message net error", true, false);
                return;
            }
        }
        if (state_.load() == kStopped) break;
        {
            MyLock lock(queueMutex());
            // Catches a message queued, or a rest left, since the last pass without going to sleep
            // first.
            if (!sendQueue_.empty()) continue;
        }
        MyLock lock(wakeMutex_);
        // A message queued after the check above has set wakeRequested_, so the wait is skipped
        // and nothing is missed.
        if (!wakeRequested_ && state_.load() != kStopped) {
            const auto deadline =
                std::chrono::system_clock::time_point(std::chrono::seconds(wallSeconds() + 5));
            // wallSeconds drops the fraction, so the wait lasts between 4 and 5 seconds. Waking
            // early is harmless, as the loop looks at the queue again.
            wakeCondition_.wait_until(lock.get(), deadline);
        }
        wakeRequested_ = false;
    }
}

// Waits for data, reads it, cuts it into frames and delivers them until the state is stopped or an
// error ends it.
void SocketClient::threadReceiveMessage() {
    long lastReceive = wallSeconds();
    long lastNotice = lastReceive;
    // The frames of one read are handed over under one lock, in order.
    std::vector<Message*> batch;
    const auto collect = [&batch](Message* message) {
        // Server messages have positive ids; 0 and below (the local error codes among them) would
        // be taken for something the client raised itself, so such a frame is dropped.
        if (const int id = message->commandId(); id <= 0) {
            engine::log("SocketClient: a frame with command id %d refused", id);
            message->release();
            return;
        }
        batch.push_back(message);
    };
    const auto handOver = [this, &batch] {
        if (batch.empty()) return;
        MyLock lock(queueMutex());
        for (Message* message : batch) deliverLocked(message);
        batch.clear();
    };
    bool mayRead = false;
    while (true) {
        const int state = state_.load();
        if (state == kStopped) return;
        if (state == kConnecting) {
            usleep(1000);
            continue;
        }
        const int fd = socket_.load();
        // Wait for data only when the last read found none: under load every read takes what
        // has arrived without a wait in between.
        if (!mayRead) {
            pollfd readable{fd, POLLIN, 0};
            // The one-second limit lets the thread notice a stop and run the idle check on a
            // silent connection.
            const int ready = systemCalls().poll(&readable, 1, 1000);
            if (ready < 0) {
                if (errno == EINTR) continue;
                raiseError(NetError::kSelect, "net connect error", true, false);
                return;
            }
            if (ready == 0) {
                const long now = wallSeconds();
                const int code = idleWatchCode(now, lastReceive, lastNotice);
                if (code == NetError::kIdleLong)
                    raiseError(code, "zuida duoshao miao tishi chongxin lianjie", false, true);
                else if (code == NetError::kIdleShort)
                    raiseError(code, "zuida duoshao miao lianjie bu shang xuanze chonglian", false,
                               true);
                // Without this the same notice would be raised again at the next poll time-out.
                if (code != 0) lastNotice = now;
                continue;
            }
            mayRead = true;
        }
        ssize_t k = 0;
        if (receiveBuffer_.remaining() > 0) {
            k = recv(fd, receiveBuffer_.getBuffer() + receiveBuffer_.getPosition(),
                     static_cast<size_t>(receiveBuffer_.remaining()), MSG_DONTWAIT);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // The data has run out, which is no error; the next round goes back to poll.
                mayRead = false;
                continue;
            }
            if (k < 0) {
                raiseError(NetError::kClosed, "receive message net error", true, true);
                return;
            }
            // A read of 0 bytes into a non-empty space means the peer has closed its side.
            if (k == 0) {
                raiseError(NetError::kClosed, "the server closed the connection", true, true);
                return;
            }
        }
        lastReceive = wallSeconds();
        const FrameStatus status = extractFrames(receiveBuffer_, static_cast<int>(k), collect);
        // Complete frames that came before an unusable length are delivered before the error is
        // raised.
        handOver();
        if (status == FrameStatus::TooLong) {
            raiseError(NetError::kFrameTooLong, "shuju bao taida lianjie zhongduan", true, true);
            return;
        }
    }
}

// Gives up the queue's references only; a Message the mailbox still holds lives on. The caller
// holds queueMutex.
void SocketClient::clearReceivedLocked() {
    for (Message* message : receivedQueue_) message->release();
    receivedQueue_.clear();
}

namespace {

constexpr int kChannelPayment = 351;

// Receive thread. Whether a channel payment's answer credits diamonds.
bool creditsDiamonds(const Message* message) {
    Json::Value answer;
    return json::parseObject(message->body(), answer) && json::intAt(answer, "result") == 1 &&
           json::intAt(answer, "diamond") > 0;
}

}  // namespace

void SocketClient::deliverLocked(Message* message) {
    // A refused payment report never replaces a credit the game has not taken yet: the balance
    // it sets would be lost, and the refusal only repeats what the credit settled.
    if (message->commandId() == kChannelPayment) {
        const auto* waiting = dynamic_cast<const Message*>(mailbox_->objectForKey(kChannelPayment));
        if (waiting && creditsDiamonds(waiting) && !creditsDiamonds(message)) {
            engine::log("SocketClient: a refused payment answer after a credit dropped");
            message->release();
            return;
        }
    }
    // The queue keeps every handed-over Message alive until it is cleared. A Message that only
    // the queue still holds (taken by the dispatcher, or replaced in the mailbox) is let go here,
    // so a long session does not pile up every answer it ever received: at the front at each
    // arrival, and over the whole queue whenever it has grown by another sweep's worth.
    while (!receivedQueue_.empty() && receivedQueue_.front()->getReferenceCount() == 1) {
        receivedQueue_.front()->release();
        receivedQueue_.pop_front();
    }
    if (receivedQueue_.size() >= sweepAt_) {
        for (auto it = receivedQueue_.begin(); it != receivedQueue_.end();) {
            if ((*it)->getReferenceCount() == 1) {
                (*it)->release();
                it = receivedQueue_.erase(it);
            } else {
                ++it;
            }
        }
        sweepAt_ = receivedQueue_.size() + kSweepStep;
    }
    receivedQueue_.push_back(message);
    mailbox_->setObject(message, static_cast<long>(message->commandId()));
}

// Reports a local error through the mailbox as if it were a received Message. It locks queueMutex
// itself, so it must not be called with that lock held.
void SocketClient::raiseError(int code, const char* text, bool stopConnection, bool clearReceived) {
    if (stopConnection) {
        // The exchange lets only the first stopping error through: when both threads fail on one
        // broken connection, one is reported. After stop none is.
        if (state_.exchange(kStopped) == kStopped) return;
    } else if (state_.load() == kStopped) {
        return;
    }
    engine::log("SocketClient: local error %d (%s)", code, text);
    Message* message = constructErrorMessage(code, text);
    MyLock lock(queueMutex());
    // Clearing comes before delivery, otherwise the error's own Message would lose the queue's
    // reference.
    if (clearReceived) clearReceivedLocked();
    deliverLocked(message);
}

}  // namespace tova
