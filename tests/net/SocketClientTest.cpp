#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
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
    void TearDown() override {
        SocketManager::getInstance()->stopSocket();
        SocketManager::getInstance()->setWaitLayerHook(nullptr);
        SocketManager::getInstance()->takeMessages();
    }

    static bool mailboxHas(int id) { return tova::test::mailboxHas(id); }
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
    client.sendMessage_(SocketClient::constructMessage("{\"skey\":\"k\"}", 999));
    EXPECT_EQ(client.state(), SocketClient::kConnecting);
    client.start();
    ASSERT_TRUE(peer.accept());
    std::string got;
    const std::string expected = frame(999, "{\"skey\":\"k\"}");
    ASSERT_TRUE(peer.readExactly(expected.size(), got));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(waitUntil([&] { return client.state() == SocketClient::kConnected; }));
    EXPECT_TRUE(client.isConnect());

    // Later requests wake the send thread at once (well before its five-second wait ends).
    client.sendMessage_(SocketClient::constructMessage("{\"6\":666}", 666));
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
    EXPECT_EQ(log.count("local error -1010"), 1);
    auto taken = SocketManager::getInstance()->takeMessages();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, -1010);
    EXPECT_EQ(taken[0].second->errorText(), "net connect failed,check net connect");

    // A host that is not a dotted IPv4 address is never looked up: the same error.
    SocketClient named("localhost", 80);
    named.start();
    EXPECT_TRUE(waitUntil([] { return mailboxHas(-1010); }));
}

TEST_F(SocketClientTest, ServerCloseRaisesClosedErrorAndTheProcessLivesOn) {
    TcpPeer peer;
    SocketClient client("127.0.0.1", peer.port());
    client.start();
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(peer.write(frame(218, "{\"result\":1}")));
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
    const std::string body(SocketClient::kBufferSize - 17, 'b');
    ASSERT_TRUE(peer.write(frame(214, body)));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(214); }));
    {
        auto taken = SocketManager::getInstance()->takeMessages();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(std::string(taken[0].second->body()), body);
    }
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
    EXPECT_EQ(peer.readUntilClosed(2000), "");
}

TEST_F(SocketClientTest, NothingIsWrittenAfterStop) {
    TcpPeer peer;
    const long before = engine::Ref::liveObjects();
    {
        SocketClient client("127.0.0.1", peer.port());
        client.start();
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(waitUntil([&] { return client.state() == SocketClient::kConnected; }));
        client.stop();
        EXPECT_EQ(client.state(), SocketClient::kStopped);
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
    ASSERT_TRUE(waitUntil([] { return mailboxHas(999); }));
    auto taken = SocketManager::getInstance()->takeMessages();
    ASSERT_EQ(taken.size(), 3u);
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
    for (int i = 0; i < 300; ++i) burst += frame(211, "{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(peer.write(burst + frame(998, "{}")));
    ASSERT_TRUE(waitUntil([] { return mailboxHas(998); }));
    EXPECT_LE(client.receivedQueueSize(), 70u);
    taken = SocketManager::getInstance()->takeMessages();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_STREQ(taken[1].second->body(), "{\"n\":299}");
}

TEST(IdleWatch, FiresOnlyAfterItsLongThresholds) {
    const long start = 1000;
    EXPECT_EQ(idleWatchCode(start + 5, start, start), 0);
    // The notice gap must pass 9 000 000 s before anything is raised.
    EXPECT_EQ(idleWatchCode(start + 3600001, start, start), 0);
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
    EXPECT_EQ(waitLayers, 1);
    const std::string expected = frame(218, "{\"gonggaoid\":1}") + frame(666, "{\"6\":666}");
    std::string got;
    ASSERT_TRUE(peer.readExactly(expected.size(), got));
    EXPECT_EQ(got, expected);

    manager->stopSocket();
    manager->sendMessage("{}", 218);
    EXPECT_EQ(waitLayers, 1);
}
