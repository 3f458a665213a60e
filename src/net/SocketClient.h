#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "data/MessageMailbox.h"
#include "net/ByteBuffer.h"
#include "net/Message.h"

namespace tova {

// Scoped lock: locks in the constructor, unlocks in the destructor. All socket locking goes
// through it; `get()` hands the held lock to a condition wait.
class MyLock {
public:
    explicit MyLock(std::mutex& mutex) : lock_(mutex) {}
    std::unique_lock<std::mutex>& get() { return lock_; }

private:
    std::unique_lock<std::mutex> lock_;
};

// Local error codes that the network threads put into the mailbox in place of an answer.
namespace NetError {
constexpr int kSendRest = -1001;      // writing the unsent rest failed
constexpr int kCacheFull = -1002;     // the next frame does not fit the send buffer
constexpr int kSendFrame = -1003;     // writing a new frame failed
constexpr int kSelect = -1004;        // waiting for data failed
constexpr int kIdleLong = -1005;      // idle watch, second level
constexpr int kIdleShort = -1006;     // idle watch, first level
constexpr int kNoAnswer = -1007;      // a request covered by the wait layer got no answer in time
constexpr int kClosed = -1008;        // the server closed the connection, or a read failed
constexpr int kFrameTooLong = -1009;  // a frame longer than the receive buffer
// An answer that is not what its command needs ("result" or a field the game acts on missing or
// of another type): the same pop-up as a frame that cannot be read.
constexpr int kBadAnswer = kFrameTooLong;
constexpr int kConnect = -1010;  // opening the connection failed
}  // namespace NetError

// Result of cutting frames out of the receive buffer.
enum class FrameStatus {
    Ok,       // every complete frame was handed over; an incomplete rest waits for more bytes
    TooLong,  // the next frame can never fit the buffer (or its length word is invalid)
};

// Frame extraction over the receive buffer, which is in write mode (position = bytes held) and
// has just received `bytesRead` more bytes at its position. Each complete frame becomes a new
// Message given to `deliver`, which takes over its reference. Afterwards the buffer is compacted
// so that an incomplete frame waits at its start. Receive thread.
FrameStatus extractFrames(ByteBuffer& buffer, int bytesRead,
                          const std::function<void(Message*)>& deliver);

// The idle watch after a quiet second: the local error to raise (-1005, -1006) or 0. Times are
// whole wall-clock seconds.
int idleWatchCode(long now, long lastReceive, long lastNotice);

// One connection to the game server with its send and receive threads. Created and stopped on the
// main thread; never reused after stop().
class SocketClient {
public:
    static constexpr int kBufferSize = 61440;
    enum State { kConnecting = 0, kConnected = 1, kStopped = 2 };

    SocketClient(const std::string& host, int port);
    ~SocketClient();  // stops the connection
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Starts the send thread once (it opens the connection); true only when already connected.
    bool start();
    // Queues a Message for the send thread, taking over its reference; when stopped, destroys it.
    void sendMessage_(Message* message);
    bool isConnect() const { return connected_.load(); }
    int state() const { return state_.load(); }
    // Ends both threads, closes the socket and empties the queues. Main thread; idempotent.
    void stop();
    // The wait layer's time-out: the connection is given up with -1007 (nothing when it is
    // stopped already). Main thread.
    void answerOverdue();

    // --- frame operations -----------------------------------------------------------------------
    static int bytesToInt(const unsigned char* bytes);
    static std::array<unsigned char, 4> intToByte(int value);
    // A new Message holding the whole frame of `body` (cut at its first NUL).
    static Message* constructMessage(const char* body, int commandId);
    // A new local error Message: the code as command, the text in UTF form as data.
    static Message* constructErrorMessage(int code, const char* text);

    // Guards every client's send and received queues and the message mailbox. The dispatcher
    // takes the mailbox entries out under it.
    static std::mutex& queueMutex();

    // Number of Messages the received queue still holds (tests check that it is bounded).
    size_t receivedQueueSize() const;

    // The system calls through which the client's threads start, write and wait for data. Tests
    // put in failing ones (a system out of threads, a send or a poll that fails); set them only
    // while no client runs.
    struct SystemCalls {
        std::function<std::thread(std::function<void()>)> startThread;  // empty: std::thread
        ssize_t (*send)(int, const void*, size_t, int) = ::send;
        int (*poll)(pollfd*, nfds_t, int) = ::poll;
    };
    static void setSystemCalls(const SystemCalls& calls);

private:
    static SystemCalls& systemCalls();
    // Starts `body` on `thread`; false (logged) when no thread could be made.
    bool launch(std::thread& thread, void (SocketClient::*body)());
    bool connectServer();         // send thread
    void threadSendMessage();     // send thread
    void threadReceiveMessage();  // receive thread
    // Writes what the send buffer holds; false when the socket refused it. Send thread.
    bool flushSendBuffer();
    // Puts a Message into the received queue and the mailbox; the queue mutex must be held.
    void deliverLocked(Message* message);
    // Raises a local error. With `stopConnection` the state becomes 2 first, and the error is
    // raised only by whoever stopped it (after stop() the threads report nothing more).
    void raiseError(int code, const char* text, bool stopConnection, bool clearReceived);
    void clearReceivedLocked();

    const std::string host_;
    const int port_;
    const int connectTimeoutMs_;  // the setting when the client was made
    std::atomic<int> socket_{-1};
    ByteBuffer receiveBuffer_{kBufferSize};
    ByteBuffer sendBuffer_{kBufferSize};
    std::deque<Message*> receivedQueue_;
    static constexpr size_t kSweepStep = 64;
    size_t sweepAt_ = kSweepStep;  // under the queue mutex
    std::deque<Message*> sendQueue_;
    std::atomic<int> state_{kConnecting};
    std::thread receiveThread_;
    std::thread sendThread_;
    bool sendThreadStarted_ = false;  // main thread only
    std::mutex wakeMutex_;
    std::condition_variable wakeCondition_;
    bool wakeRequested_ = false;  // under wakeMutex_
    std::atomic<bool> connected_{false};
    MessageMailbox* mailbox_;
};

}  // namespace tova
