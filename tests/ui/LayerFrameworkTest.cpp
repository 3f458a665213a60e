#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/Value.h"
#include "data/TovaData.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/LoopbackPeers.h"
#include "support/NetFixtures.h"
#include "support/TestEnv.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/GlobeLayer.h"
#include "ui/MotaiDialog.h"
#include "ui/TouchDispatcher.h"
#include "ui/WaitLayer.h"

using namespace tova;

namespace {

int childrenWithTag(engine::Node* node, int tag) {
    int n = 0;
    for (engine::Node* child : node->getChildren()) n += child->getTag() == tag ? 1 : 0;
    return n;
}

// Frames of `frames` × 1/60 s.
void step(int frames) {
    engine::Director::getInstance()->stepFrames(frames);
}

class LayerFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestEnv::freshUserDefaults("layers");
        TovaDataTestAccess::rebuild();
        loadTexts();
        engine::Director::getInstance()->reset();
        engine::TouchDispatcher::getInstance()->reset();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        step(1);
        engine::NotificationCenter::getInstance()->addObserver(&observer, "to_root_scene",
                                                               [this](engine::Ref*) { ++toRoot; });
    }
    void TearDown() override {
        engine::NotificationCenter::getInstance()->removeAllObservers(&observer);
        SocketProtocolManager::setPopUpHook(nullptr);
        SocketManager::getInstance()->stopSocket();
        engine::Director::getInstance()->reset();
    }
    static void loadTexts();

    // Links to a peer that accepts and never answers, with the wait layer and pop-up hooks the
    // shell sets, and sends one loading request (211) to it.
    void sendToASilentPeer(test::TcpPeer& peer) {
        SocketManager* sockets = SocketManager::getInstance();
        sockets->setWaitLayerHook(&WaitLayer::addToRunningScene);
        SocketProtocolManager::setPopUpHook(&CustomPop::show);
        sockets->startSocket("127.0.0.1", peer.port());
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(test::waitUntil(
            [&] { return sockets->client()->state() == SocketClient::kConnected; }));
        scene->addChild(SocketProtocolManager::create());
        sockets->sendMessage("{}", 211);
    }

    engine::Scene* scene = nullptr;
    engine::Integer observer{0};
    int toRoot = 0;
};

void LayerFrameworkTest::loadTexts() {
    TovaData* data = TovaData::getCData();
    data->tables.language->removeAllObjects();
    for (int id : {1007, 1009, 1010, 1012, 1013}) {
        engine::Dictionary* row = engine::Dictionary::create();
        row->setObject(engine::String::create(std::to_string(id)), "id");
        row->setObject(engine::String::create("text " + std::to_string(id)), "Chinese");
        data->tables.language->addObject(row);
    }
}

bool tapConfirm() {
    return engine::TouchDispatcher::getInstance()->tap("img_zhong/Button_queding");
}

}  // namespace

TEST_F(LayerFrameworkTest, TwoFailuresLeaveOnePopUpWithTheSecondTextAndCode) {
    CustomPop::show("", -1006);
    CustomPop::show("", -1005);
    step(1);
    EXPECT_EQ(childrenWithTag(scene, CustomPop::kTag), 1);
    ASSERT_NE(CustomPop::currentPop, nullptr);
    EXPECT_EQ(CustomPop::currentPop->getZOrder(), CustomPop::kZOrder);
    EXPECT_EQ(CustomPop::currentPop->shownText(), "text 1010");
    EXPECT_EQ(CustomPop::currentCode, -1005);

    ASSERT_TRUE(tapConfirm());
    EXPECT_EQ(toRoot, 1);  // a connection error: the socket stops and the game goes back
    EXPECT_EQ(CustomPop::currentPop, nullptr);
    step(1);
    EXPECT_EQ(childrenWithTag(scene, CustomPop::kTag), 0);
}

TEST_F(LayerFrameworkTest, CodeChoosesTheTextAndWhatClosingDoes) {
    struct Case {
        const char* text;
        long code;
        const char* shown;
        int toRootAfterClose;
    } cases[] = {
        {"x", -1009, "text 1013", 1},    // a connection error shows its own text
        {"", -1011, "", 0},              // outside the range: plain message, socket left alone
        {"余额不足", 0, "余额不足", 0},  // a refusal of the server
    };
    for (const Case& c : cases) {
        toRoot = 0;
        CustomPop::show(c.text, c.code);
        step(1);
        ASSERT_NE(CustomPop::currentPop, nullptr) << c.code;
        EXPECT_EQ(CustomPop::currentPop->shownText(), c.shown) << c.code;
        ASSERT_TRUE(tapConfirm()) << c.code;
        EXPECT_EQ(toRoot, c.toRootAfterClose) << c.code;
        step(1);
    }
}

TEST_F(LayerFrameworkTest, APopUpThatLeftWithItsSceneIsNotReused) {
    CustomPop::show("a", 0);
    step(1);
    engine::Scene* next = engine::Scene::create();
    engine::Director::getInstance()->replaceScene(next);
    step(2);
    EXPECT_EQ(CustomPop::currentPop, nullptr);
    CustomPop::show("b", 0);
    step(1);
    ASSERT_NE(CustomPop::currentPop, nullptr);
    EXPECT_EQ(CustomPop::currentPop->getParent(), next);
    EXPECT_EQ(CustomPop::currentPop->shownText(), "b");
}

TEST_F(LayerFrameworkTest, APopUpUnderAPushedScenePopsBackWorkingAndAlone) {
    CustomPop::show("a", 0);
    step(1);
    CustomPop* first = CustomPop::currentPop;
    engine::Director::getInstance()->pushScene(engine::Scene::create());
    step(1);
    EXPECT_EQ(CustomPop::currentPop, nullptr);  // nothing to write into on the battle scene
    CustomPop::show("b", 0);  // a message on the pushed scene gets a pop-up of its own
    step(1);
    ASSERT_NE(CustomPop::currentPop, nullptr);
    EXPECT_NE(CustomPop::currentPop, first);
    engine::Director::getInstance()->popScene();
    step(1);
    EXPECT_EQ(CustomPop::currentPop, first);
    CustomPop::show("c", 0);
    step(1);
    EXPECT_EQ(childrenWithTag(scene, CustomPop::kTag), 1);
    EXPECT_EQ(first->shownText(), "c");
    ASSERT_TRUE(tapConfirm());
    EXPECT_EQ(CustomPop::currentPop, nullptr);
    step(1);
    EXPECT_EQ(childrenWithTag(scene, CustomPop::kTag), 0);

    // Closing a pop-up that is not the current one leaves the current one alone.
    CustomPop::show("d", 0);
    step(1);
    CustomPop* stale = CustomPop::create();
    scene->addChild(stale, CustomPop::kZOrder + 1);  // drawn on top: it takes the tap
    step(1);
    ASSERT_NE(CustomPop::currentPop, stale);
    CustomPop* current = CustomPop::currentPop;
    ASSERT_TRUE(tapConfirm());
    EXPECT_EQ(CustomPop::currentPop, current);
    step(1);
    EXPECT_EQ(childrenWithTag(scene, CustomPop::kTag), 1);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

namespace {

struct DialogOwner : engine::Layer {
    std::vector<int> pressedTags;
    void onDialog(engine::Node* button) { pressedTags.push_back(button->getTag()); }
};

}  // namespace

TEST_F(LayerFrameworkTest, DialogCallsBackOnceAfterItsClosingAnimation) {
    auto* owner = new DialogOwner();
    owner->init();
    owner->autorelease();
    scene->addChild(owner);
    MotaiDialog* dialog = MotaiDialog::create();
    ASSERT_NE(dialog, nullptr);
    dialog->setCallbackFunc(owner, &DialogOwner::onDialog);
    dialog->setContentText("确定要退出登录吗？");
    owner->addChild(dialog, 0, 161);
    step(30);  // the entrance plays

    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    ASSERT_TRUE(touches->tap("img_di/btn_queding"));
    touches->tap("img_di/btn_quxiao");  // a second press while it closes changes nothing
    // "dialogover" lasts 0.3 s: 18 frames.
    step(17);
    EXPECT_TRUE(owner->pressedTags.empty());
    EXPECT_NE(owner->getChildByTag(161), nullptr);
    step(2);
    EXPECT_EQ(owner->pressedTags, std::vector<int>{111});
    EXPECT_EQ(owner->getChildByTag(161), nullptr);
    step(60);
    EXPECT_EQ(owner->pressedTags.size(), 1u);
}

TEST_F(LayerFrameworkTest, EachRequestWithTheWaitLayerAddsOneAndEachTickWithMailTakesOne) {
    test::TcpPeer peer;
    SocketManager* sockets = SocketManager::getInstance();
    sockets->setWaitLayerHook(&WaitLayer::addToRunningScene);
    sockets->startSocket("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    sockets->sendMessage("{\"gonggaoid\":1}", 218);
    sockets->sendMessage("{}", 211);
    step(1);
    EXPECT_EQ(childrenWithTag(scene, WaitLayer::kTag), 2);

    // Add the dispatcher; one answer arrives. Its tick takes one wait layer, whatever the answer.
    scene->addChild(SocketProtocolManager::create());
    int posted = 0;
    engine::NotificationCenter::getInstance()->addObserver(&observer, "MSG_GETGONGGAO_218",
                                                           [&](engine::Ref*) { ++posted; });
    ASSERT_TRUE(peer.write(test::encodedFrame(218, "{\"result\":1,\"content\":\"公告\"}")));
    ASSERT_TRUE(test::waitUntil([] { return test::mailboxHas(218); }));
    step(13);  // one 0.2 s tick
    EXPECT_EQ(childrenWithTag(scene, WaitLayer::kTag), 1);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(TovaData::getCData()->gonggaoContent, "公告");
    step(60);  // nothing more arrived: the second wait layer stays
    EXPECT_EQ(childrenWithTag(scene, WaitLayer::kTag), 1);
}

TEST_F(LayerFrameworkTest, ARequestIsNotGivenUpBeforeItsTimeOutHasPassedOnBothClocks) {
    test::ScopedSetting timeout("TOVA_ANSWER_TIMEOUT", "20");
    test::TcpPeer peer;  // accepts and never answers
    SocketManager* sockets = SocketManager::getInstance();
    ASSERT_NO_FATAL_FAILURE(sendToASilentPeer(peer));
    step(60 * 20 - 6);  // 19.9 s on the game's clock: still waiting
    EXPECT_EQ(childrenWithTag(scene, WaitLayer::kTag), 1);
    EXPECT_EQ(CustomPop::currentPop, nullptr);
    EXPECT_EQ(sockets->client()->state(), SocketClient::kConnected);

    // Past 20 s on the game's clock, but not on the wall clock: a host that runs frames faster
    // than real time still waits.
    step(60 * 5);
    EXPECT_EQ(sockets->client()->state(), SocketClient::kConnected);
    EXPECT_EQ(CustomPop::currentPop, nullptr);
    EXPECT_EQ(childrenWithTag(scene, WaitLayer::kTag), 1);
}

TEST_F(LayerFrameworkTest, ARequestWithoutAnAnswerEndsInTheConnectionErrorOnceBothClocksPass) {
    test::ScopedSetting timeout("TOVA_ANSWER_TIMEOUT", "0.5");
    test::TcpPeer peer;  // accepts and never answers
    SocketManager* sockets = SocketManager::getInstance();
    ASSERT_NO_FATAL_FAILURE(sendToASilentPeer(peer));
    // The wall clock passes first; the game's clock (stopped, as in the background) has not.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    step(24);  // 0.4 s
    EXPECT_EQ(sockets->client()->state(), SocketClient::kConnected);

    step(12 + 13);  // past 0.5 s, then one dispatcher tick
    EXPECT_EQ(sockets->client()->state(), SocketClient::kStopped);
    EXPECT_EQ(childrenWithTag(scene, WaitLayer::kTag), 0);
    ASSERT_NE(CustomPop::currentPop, nullptr);
    EXPECT_EQ(CustomPop::currentCode, -1007);
    EXPECT_EQ(CustomPop::currentPop->shownText(), "text 1012");
    step(1);
    EXPECT_TRUE(tapConfirm());
    EXPECT_EQ(toRoot, 1);  // back to the start scene
}

TEST_F(LayerFrameworkTest, HeartbeatEveryFifteenSecondsWhileItsSceneRuns) {
    test::TcpPeer peer;
    SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    const std::string beat = test::encodedFrame(666, "{\"6\":666}");
    std::string got;

    auto* layer = new HeartbeatLayer();  // scheduled at construction, before it enters a scene
    layer->init();
    layer->autorelease();
    scene->addChild(layer);
    step(60 * 15 - 6);  // 14.9 s
    EXPECT_FALSE(peer.readExactly(1, got, 200));
    step(12);  // 15.1 s
    ASSERT_TRUE(peer.readExactly(beat.size(), got));
    EXPECT_EQ(got, beat);
    step(60 * 15);
    ASSERT_TRUE(peer.readExactly(beat.size(), got));

    // A scene pushed over it: no heartbeat from the paused layer.
    engine::Director::getInstance()->pushScene(engine::Scene::create());
    step(60 * 40);
    EXPECT_FALSE(peer.readExactly(1, got, 200));
    engine::Director::getInstance()->popScene();
    step(60 * 15 + 6);
    ASSERT_TRUE(peer.readExactly(beat.size(), got));
    EXPECT_EQ(got, beat);
}
