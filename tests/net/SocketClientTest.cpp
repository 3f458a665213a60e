#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Dictionary.h"
#include "data/TovaData.h"
#include "net/SocketClient.h"
#include "net/SocketManager.h"
#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/LoopbackPeers.h"
#include "support/NetFixtures.h"
#include "support/TestEnv.h"

using namespace tova;
using tova::test::LogCapture;
using tova::test::TcpPeer;
using tova::test::waitUntil;

namespace {

std::string frame(int command, const std::string& body) {
    return tova::test::encodedFrame(command, body);
}

class SocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { TovaDataTestAccess::rebuild(); }
    // The socket is stopped first: a thread still running could otherwise put a message into the
    // mailbox after it had been emptied.
    void TearDown() override {
        SocketManager::getInstance()->stopSocket();
        SocketManager::getInstance()->setWaitLayerHook(nullptr);
        SocketManager::getInstance()->takeMessages();
    }

    static bool mailboxHas(int id) { return tova::test::mailboxHas(id); }
    // Taking the messages empties the mailbox, so a second call returns only what has arrived
    // since. The ids keep their arrival order.
    static std::vector<int> mailboxIds() {
        std::vector<int> ids;
        for (auto& [id, message] : SocketManager::getInstance()->takeMessages()) ids.push_back(id);
        return ids;
    }
};

}  // namespace

TEST_F(SocketClientTest, RequestQueuedBeforeTheConnectionGoesOutOnceConnected) {
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    // Queued before start(), while the state is already kConnecting, so the request is kept and
    // not dropped. The client takes over the Message; the test does not release it.
    client.sendMessage_(SocketClient::constructMessage("{\"skey\":\"k\"}", 999));
    EXPECT_EQ(client.state(), SocketClient::kConnecting);
    client.start();
    ASSERT_TRUE(peer.accept());
    std::string got;
    const std::string expected = frame(999, "{\"skey\":\"k\"}");
    ASSERT_TRUE(peer.readExactly(expected.size(), got));
    EXPECT_EQ(got, expected);
    // The state is set by another thread, so it is waited for instead of read once.
    EXPECT_TRUE(waitUntil([&] { return client.state() == SocketClient::kConnected; }));
    EXPECT_TRUE(client.isConnect());

    // Later requests wake the send thread at once (well before its five-second wait ends).
    client.sendMessage_(SocketClient::constructMessage("{\"6\":666}", 666));
    // The limit of 2000 ms lies below the five-second wait, so a thread that merely woke up at the
    // end of its wait would fail here.
    ASSERT_TRUE(peer.readExactly(frame(666, "{\"6\":666}").size(), got, 2000));
    EXPECT_EQ(got, frame(666, "{\"6\":666}"));
}

TEST_F(SocketClientTest, UnreachableServerGivesExactlyOneConnectErrorAndNoRetry) {
    LogCapture log;
    SocketClient client("127.0.0.1", TcpPeer::unusedPort());
    client.start();
    ASSERT_TRUE(waitUntil([] { return mailboxHas(-1010); }));
    EXPECT_EQ(client.state(), SocketClient::kStopped);
    EXPECT_FALSE(client.isConnect());
    client.stop();  // joins the send thread: no attempt can follow
    // The log is counted besides the mailbox because the mailbox keeps one message per id: a
    // second -1010 would replace the first unseen.
    EXPECT_EQ(log.count("local error -1010"), 1);
    auto taken = SocketManager::getInstance()->takeMessages();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, -1010);
    EXPECT_EQ(taken[0].second->errorText(), "net connect failed,check net connect");

    // A host that is not a dotted IPv4 address is never looked up: the same error.
    SocketClient named("localhost", 80);
    named.start();
    // The first error was taken out above, so the -1010 found here can only come from this second
    // client.
    EXPECT_TRUE(waitUntil([] { return mailboxHas(-1010); }));
}

TEST_F(SocketClientTest, ServerCloseRaisesClosedErrorAndTheProcessLivesOn) {
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.write(frame(218, "{\"result\":1}")));
    // The answer has to be in before the peer closes, so that the test can show that the closing
    // does not remove it.
    ASSERT_TRUE(waitUntil([] { return mailboxHas(218); }));
    peer.closeClient();
    ASSERT_TRUE(waitUntil([] { return mailboxHas(-1008); }));
    EXPECT_EQ(client.state(), SocketClient::kStopped);
    // The received queue was cleared; the mailbox still hands over the earlier answer.
    EXPECT_EQ(client.receivedQueueSize(), 1u);
    EXPECT_EQ(mailboxIds(), (std::vector<int>{218, -1008}));
    // A request to the dead connection is dropped.
    client.sendMessage_(SocketClient::constructMessage("{}", 211));
}

TEST_F(SocketClientTest, LargestFrameArrivesWholeAndALongerOneEndsTheConnection) {
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    // A frame needs 17 bytes besides its body, so this one fills kBufferSize to the last byte.
    const std::string body(SocketClient::kBufferSize - 17, 'b');
    ASSERT_TRUE(peer.write(frame(214, body)));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(214); }));
    {
        // Empties the mailbox before the second frame, so that the final check sees only what that
        // frame caused.
        auto taken = SocketManager::getInstance()->takeMessages();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(std::string(taken[0].second->body()), body);
    }
    // One byte more than the buffer can hold. Such a frame could never be completed, so the
    // connection ends with -1009 and no answer 214 is delivered.
    ASSERT_TRUE(peer.write(frame(214, body + "b")));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(-1009); }));
    EXPECT_EQ(client.state(), SocketClient::kStopped);
    EXPECT_EQ(mailboxIds(), (std::vector<int>{-1009}));
}

TEST_F(SocketClientTest, FrameTooBigForTheSendBufferGivesCacheFull) {
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    const std::string body(SocketClient::kBufferSize - 16, 'c');  // a frame of 61441 bytes
    client.sendMessage_(SocketClient::constructMessage(body.c_str(), 402));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(-1002); }));
    EXPECT_EQ(client.state(), SocketClient::kStopped);
    client.stop();
    // Reads until the connection closes. An empty result means that not even the beginning of the
    // oversized frame was sent.
    EXPECT_EQ(peer.readUntilClosed(2000), "");
}

TEST_F(SocketClientTest, NothingIsWrittenAfterStop) {
    TcpPeer peer;
    // Counted before the client exists. The inner block destroys the client before the second
    // count, so anything it failed to release would show as a difference.
    const long before = engine::Ref::liveObjects();
    {
        SocketClient client("127.0.0.1", peer.port());
        client.start();
        ASSERT_TRUE(peer.accept());
        // Waits for the open connection, so that stop() meets a connected client; stopping during
        // the connect has its own test.
        ASSERT_TRUE(waitUntil([&] { return client.state() == SocketClient::kConnected; }));
        client.stop();
        EXPECT_EQ(client.state(), SocketClient::kStopped);
        // The client takes over the Message even when it cannot send it, so it has to release it;
        // the object count below checks this.
        client.sendMessage_(SocketClient::constructMessage("{\"6\":666}", 666));
        EXPECT_EQ(peer.readUntilClosed(2000), "");
        client.stop();  // a second stop is harmless
    }
    // The Message given after stop() was destroyed, and stop() raised no error.
    EXPECT_EQ(engine::Ref::liveObjects(), before);
    EXPECT_TRUE(mailboxIds().empty());
}

TEST_F(SocketClientTest, MailboxKeepsOnlyTheLatestAnswerPerIdInArrivalOrder) {
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.write(frame(211, "{\"n\":1}") + frame(212, "{\"n\":2}") +
                           frame(211, "{\"n\":3}") + frame(999, "{}")));
    // 999 is sent last. Frames are handled in order, so once it is in the mailbox the other three
    // have been dealt with.
    ASSERT_TRUE(waitUntil([] { return mailboxHas(999); }));
    auto taken = SocketManager::getInstance()->takeMessages();
    ASSERT_EQ(taken.size(), 3u);
    // Four frames leave three entries. The second 211 replaces the first and takes the later
    // place, so 212 now comes before it.
    EXPECT_EQ(taken[0].first, 212);
    EXPECT_EQ(taken[1].first, 211);
    EXPECT_STREQ(taken[1].second->body(), "{\"n\":3}");
    EXPECT_EQ(taken[2].first, 999);
    taken.clear();

    // Answers already handed over are let go at the next arrival: the queue stays small.
    ASSERT_TRUE(peer.write(frame(666, "{}")));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(666); }));
    EXPECT_EQ(client.receivedQueueSize(), 1u);

    // Answers replaced in the mailbox before any tick are let go as well.
    std::string burst;
    // 300 answers with one id and no tick in between: the mailbox keeps only the last, but each of
    // them passes through the received queue.
    for (int i = 0; i < 300; ++i) burst += frame(211, "{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(peer.write(burst + frame(998, "{}")));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(998); }));
    // The bound is loose because replaced answers need not go at once; it only has to be far below
    // the 300 that were sent.
    EXPECT_LE(client.receivedQueueSize(), 70u);
    taken = SocketManager::getInstance()->takeMessages();
    // The three are 666, which was not taken above, then 211 and 998. Index 1 is therefore the
    // last answer of the burst.
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_STREQ(taken[1].second->body(), "{\"n\":299}");
}

// The first argument is the current time; the other two are earlier moments, and the distances to
// them are compared. The third must lie more than 9000000 s back before the second counts at all.
TEST(IdleWatch, FiresOnlyAfterItsLongThresholds) {
    const long start = 1000;
    EXPECT_EQ(idleWatchCode(start + 5, start, start), 0);
    // The notice gap must pass 9 000 000 s before anything is raised.
    EXPECT_EQ(idleWatchCode(start + 3600001, start, start), 0);
    // With the third argument far enough back, the second decides, and a limit must be exceeded,
    // not just reached: 1800000 gives 0, 1800001 gives -1006 and 3600001 gives -1005. The last gap
    // exceeds both limits, so the larger one has to win.
    const long late = start + 9000001;
    EXPECT_EQ(idleWatchCode(late, late - 1800000, start), 0);
    EXPECT_EQ(idleWatchCode(late, late - 1800001, start), -1006);
    EXPECT_EQ(idleWatchCode(late, late - 3600001, start), -1005);
}

TEST_F(SocketClientTest, ManagerShowsTheWaitLayerOnlyForRequestsThatGoOut) {
    int waitLayers = 0;
    SocketManager* manager = SocketManager::getInstance();
    manager->setWaitLayerHook([&] { ++waitLayers; });
    manager->sendMessage("{}", 218);  // no client yet: dropped
    EXPECT_EQ(waitLayers, 0);

    TcpPeer peer;
    manager->startSocket("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    manager->sendMessage("{\"gonggaoid\":1}", 218);
    manager->sendMessageNoWaitingLayer("{\"6\":666}", 666);
    // Checked without waiting, because the hook has already run when sendMessage returns. The call
    // without a waiting layer adds nothing.
    EXPECT_EQ(waitLayers, 1);
    // Both ways of sending keep the order of the calls on the wire.
    const std::string expected = frame(218, "{\"gonggaoid\":1}") + frame(666, "{\"6\":666}");
    std::string got;
    ASSERT_TRUE(peer.readExactly(expected.size(), got));
    EXPECT_EQ(got, expected);

    manager->stopSocket();
    manager->sendMessage("{}", 218);
    // After stopSocket the manager behaves as it did before the first start: the request is
    // dropped and the counter stays at 1.
    EXPECT_EQ(waitLayers, 1);
}

// --- failures of the peer and of the system ------------------------------------------------------

namespace {

// Replaces the client's system calls for one test; the real ones come back at the end.
struct SystemCallsScope {
    // The calls are static and apply to every client, so the scope must be declared before the
    // client. Locals are destroyed in reverse order, which ends the client and its threads while
    // the replacements are still in place.
    explicit SystemCallsScope(const SocketClient::SystemCalls& calls) {
        SocketClient::setSystemCalls(calls);
    }
    ~SystemCallsScope() { SocketClient::setSystemCalls(SocketClient::SystemCalls()); }
};

// Atomic, because the replaced calls run on the client's threads while the test reads or resets
// the values from its own.
std::atomic<int> g_sendCalls{0};
std::atomic<bool> g_inSend{false};
std::atomic<long> g_sendStartedMs{0};

// Uses the steady clock, so a change of the system time cannot distort a measured wait.
long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ssize_t failingSend(int, const void*, size_t, int) {
    ++g_sendCalls;
    errno = EPIPE;
    return -1;
}

// The first write goes out in half, every later one fails.
ssize_t halfThenFailingSend(int fd, const void* bytes, size_t size, int flags) {
    // The old value of the counter decides, so only call number 0 writes anything. A test must set
    // the counter to 0 before its client starts.
    if (g_sendCalls++ == 0) return ::send(fd, bytes, size / 2, flags);
    errno = ECONNRESET;
    return -1;
}

// The real write, with a note of when the one in progress began.
ssize_t watchedSend(int fd, const void* bytes, size_t size, int flags) {
    ++g_sendCalls;
    // The time is noted before the flag is raised; a test that sees the flag set would otherwise
    // measure from the previous write.
    g_sendStartedMs = nowMs();
    g_inSend = true;
    const ssize_t sent = ::send(fd, bytes, size, flags);
    g_inSend = false;
    return sent;
}

// The receive thread's wait for data fails; the connect's wait (for writability) works.
int failingPoll(pollfd* fds, nfds_t count, int timeoutMs) {
    // The two waits are told apart by the events they ask for. Failing them all would already
    // break the connect and raise a different error.
    if (count == 1 && fds[0].events == POLLIN) {
        errno = ENOMEM;
        return -1;
    }
    return ::poll(fds, count, timeoutMs);
}

// Fails the `failing`-th thread start (0-based) as a system out of threads does.
std::function<std::thread(std::function<void()>)> threadsFailingAt(int failing) {
    // std::function may be copied, and the shared counter makes the copies count together. A
    // number captured by value would start again in each copy.
    auto started = std::make_shared<int>(0);
    return [started, failing](std::function<void()> body) {
        // The old value is compared: with failing = 1, the first start sees 0 and succeeds, the
        // second sees 1 and throws.
        if ((*started)++ == failing)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
}

}  // namespace

TEST_F(SocketClientTest, ServerFramesWithIdsOfZeroOrBelowAreRefused) {
    // A server frame must never pass for a local error (-1009 would read as "received bad data").
    LogCapture log;
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    // Five of the seven frames have ids of zero or below. 211 stands among them to show that
    // reading goes on after a refusal, and 998 marks the end.
    ASSERT_TRUE(peer.write(frame(-1009, "{}") + frame(0, "{}") + frame(-1, "{}") +
                           frame(-1999, "{}") + frame(211, "{}") + frame(-2000, "{}") +
                           frame(998, "{}")));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(998); }));
    EXPECT_EQ(mailboxIds(), (std::vector<int>{211, 998}));
    EXPECT_EQ(client.state(), SocketClient::kConnected);
    EXPECT_EQ(log.count("refused"), 5);
    EXPECT_EQ(log.count("a frame with command id -1009 refused"), 1);
}

TEST_F(SocketClientTest, AConnectionThatNeverOpensEndsInTheConnectErrorAfterItsTimeOut) {
    // Set before the client is made, so that its connect already uses the short limit; 0.3 s
    // appears as 300 ms in the log.
    test::ScopedSetting shortWait("TOVA_CONNECT_TIMEOUT", "0.3");
    test::UnansweredPort port;
    LogCapture log;
    SocketClient client("127.0.0.1", port.port());
    client.start();
    ASSERT_TRUE(waitUntil([] { return mailboxHas(-1010); }));
    EXPECT_EQ(client.state(), SocketClient::kStopped);
    EXPECT_EQ(log.count("no connection within 300 ms"), 1);
}

TEST_F(SocketClientTest, StopDuringAPendingConnectEndsAtOnceAndRaisesNothing) {
    test::UnansweredPort port;  // the connect waits out its ten seconds unless stopped
    SocketClient client("127.0.0.1", port.port());
    client.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the send thread is connecting
    const auto before = std::chrono::steady_clock::now();
    client.stop();
    // Half of the ten-second limit: a stop() that waited for the connect to run out would miss it
    // clearly, while a slow machine still passes.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(client.state(), SocketClient::kStopped);
    // A stop that was asked for is not an error, so the broken-off connect must not show up in the
    // mailbox.
    EXPECT_TRUE(mailboxIds().empty());
}

TEST_F(SocketClientTest, StopDuringABlockedSendEndsAtOnceAndRaisesNothing) {
    SocketClient::SystemCalls calls;
    calls.send = &watchedSend;
    SystemCallsScope scope(calls);
    g_sendCalls = 0;
    TcpPeer peer;  // accepts and never reads
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    // 400 frames of this size make about 24 MB, meant to be more than the socket buffers take
    // while the peer reads nothing.
    const std::string body(60000, 'x');
    for (int i = 0; i < 400; ++i)
        client.sendMessage_(SocketClient::constructMessage(body.c_str(), 214));
    // Blocked: one write has been under way for a while, the socket's buffers being full.
    ASSERT_TRUE(waitUntil([] { return g_inSend && nowMs() - g_sendStartedMs > 200; },
                          std::chrono::seconds(20)));
    client.stop();
    // Once stop() has returned, the send thread has ended, so the blocked write must have come
    // back as well.
    EXPECT_FALSE(g_inSend);
    EXPECT_EQ(client.state(), SocketClient::kStopped);
    EXPECT_TRUE(mailboxIds().empty());
}

TEST_F(SocketClientTest, SendAndWaitFailuresRaiseTheirCodes) {
    // Each case replaces one call and leaves the other real, so that exactly one step fails and
    // its own code can be expected.
    struct Case {
        const char* what;
        ssize_t (*send)(int, const void*, size_t, int);
        int (*poll)(pollfd*, nfds_t, int);
        int code;
    } cases[] = {
        {"a new frame cannot be written", &failingSend, ::poll, NetError::kSendFrame},
        {"the rest of a frame cannot be written", &halfThenFailingSend, ::poll,
         NetError::kSendRest},
        {"waiting for data fails", ::send, &failingPoll, NetError::kSelect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SocketClient::SystemCalls calls;
        calls.send = c.send;
        calls.poll = c.poll;
        SystemCallsScope scope(calls);
        g_sendCalls = 0;
        TcpPeer peer;
        SocketClient client("127.0.0.1", peer.port());
        client.start();
        ASSERT_TRUE(peer.accept());
        const std::string body = "{\"gonggaoid\":1}";
        client.sendMessage_(SocketClient::constructMessage(body.c_str(), 218));
        if (c.code == NetError::kSendRest) {
            // Half of the first frame went out. The next frame fits the buffer, but not beside
            // the rest: the rest is written first, and fails.
            std::string half;
            // Reading the half first proves that the first write is over. If the large frame were
            // queued earlier, both might not meet the buffer in the state this case needs.
            ASSERT_TRUE(peer.readExactly(frame(218, body).size() / 2, half));
            EXPECT_EQ(half, frame(218, body).substr(0, half.size()));
            // The first frame has 15 + 17 = 32 bytes, of which 16 are still unsent. The large
            // frame takes kBufferSize - 10, leaving room for only 10 beside it, so the 16 have to
            // be written first.
            const std::string large(SocketClient::kBufferSize - 17 - 10, 'l');
            client.sendMessage_(SocketClient::constructMessage(large.c_str(), 211));
        }
        ASSERT_TRUE(waitUntil([&] { return mailboxHas(c.code); }));
        EXPECT_EQ(client.state(), SocketClient::kStopped);
        client.stop();
        // Compared as a whole list: the thread that did not fail must not add an error of its own
        // while the client shuts down.
        EXPECT_EQ(mailboxIds(), (std::vector<int>{c.code}));
    }
}

TEST_F(SocketClientTest, AResetDuringASendEndsInOneLocalError) {
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    // The peer's accept can come before the client's connect has returned; a reset in between
    // is a failed connect (-1010), which is not the case here.
    ASSERT_TRUE(waitUntil([&] { return client.state() == SocketClient::kConnected; }));
    const std::string body(60000, 'r');
    for (int i = 0; i < 200; ++i)
        client.sendMessage_(SocketClient::constructMessage(body.c_str(), 214));
    peer.resetClient();
    ASSERT_TRUE(waitUntil([&] { return client.state() == SocketClient::kStopped; }));
    client.stop();
    // Whichever thread notices first reports it; the other stays quiet.
    const std::vector<int> ids = mailboxIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(ids[0] == NetError::kSendFrame || ids[0] == NetError::kSendRest ||
                ids[0] == NetError::kClosed)
        << ids[0];
}

TEST_F(SocketClientTest, NoThreadForTheClientIsALocalErrorNotTheEndOfTheProcess) {
    for (int failing : {0, 1}) {  // the send thread, then the receive thread
        SCOPED_TRACE(failing == 0 ? "send thread" : "receive thread");
        SocketClient::SystemCalls calls;
        // 0 fails the very first start, 1 lets the send thread run and fails the receive thread.
        // In the second case a running thread has to be ended as well.
        calls.startThread = threadsFailingAt(failing);
        SystemCallsScope scope(calls);
        LogCapture log;
        TcpPeer peer;
        SocketClient client("127.0.0.1", peer.port());
        client.start();
        // Reported under the same code as a failed connection; only the log line tells the two
        // apart.
        ASSERT_TRUE(waitUntil([] { return mailboxHas(NetError::kConnect); }));
        EXPECT_EQ(client.state(), SocketClient::kStopped);
        EXPECT_FALSE(client.isConnect());
        // stop() has to cope with a client of which one thread, or both, never started.
        client.stop();
        EXPECT_EQ(log.count("cannot start a thread"), 1);
        EXPECT_EQ(mailboxIds(), (std::vector<int>{NetError::kConnect}));
    }
}
