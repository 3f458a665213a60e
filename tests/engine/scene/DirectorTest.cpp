/*
 * Drives the shared director frame by frame and checks which scene runs, in what order scenes
 * enter, leave and die, and which layer gets the back key. Many tests use scenes that write their
 * life into the fixture's log, step some frames, then compare the log or a layer's counters. A
 * scene change is queued by the call and applied at the start of a later frame, so it matters on
 * which side of frames() a check stands. The log is cleared between phases to keep a comparison to
 * one of them. Scenes are held here by plain pointers, so they may be read only while the director
 * or the autorelease pool owns them.
 */
#include <gtest/gtest.h>

#include "actions/IntervalActions.h"
#include "engine/scene/EngineFixture.h"
#include "scene/Transition.h"

using namespace engine;
using namespace engine::test;

namespace {

using DirectorTest = EngineTest;

// Drops the clean-up lines: these tests are about entering, leaving and dying.
std::vector<std::string> lifeOnly(std::vector<std::string> log) {
    // Works on a copy, so the fixture's log keeps its clean-up lines. remove_if only moves the
    // kept lines forward, in their order; without the erase the leftovers would stay at the end
    // and spoil the comparison.
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& line) {
                                 return line.find(":cleanup") != std::string::npos;
                             }),
              log.end());
    return log;
}

// A layer that counts its timer's ticks and the back key.
class CountingLayer : public Layer {
public:
    static CountingLayer* create() { return createAutoreleased<CountingLayer>(); }
    bool init() override {
        if (!Layer::init()) return false;
        // Interval 0 fires once a frame, but the frame that starts the timer gives no tick: 11
        // frames from a queued scene give 10. The key "tick" is what a later test asks
        // isScheduled() about.
        schedule([this](float) { ++ticks; }, "tick", 0);
        return true;
    }
    void keyBackClicked() override { ++backKeys; }
    int ticks = 0;
    int backKeys = 0;
};

}  // namespace

TEST_F(DirectorTest, SceneChangesWaitForTheNextFrameAndTheOldSceneDiesBeforeTheNewEnters) {
    director()->runWithScene(LoggingScene::create(&log, "first"));
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_TRUE(log.empty());
    // The first frame applies the queued scene; with no transition both enter and enterDone come
    // in that one frame.
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first:enter", "first:enterDone"}));

    log.clear();
    Scene* second = LoggingScene::create(&log, "second");
    director()->replaceScene(second);
    EXPECT_TRUE(log.empty());
    EXPECT_NE(director()->getRunningScene(), second);
    frames(1);
    // The old scene dies inside the change because the pool of its own frame has long drained and
    // the director held the last reference. The new scene's onEnter therefore cannot count on the
    // old one being there.
    EXPECT_EQ(lifeOnly(log),
              (std::vector<std::string>{"first:exitStart", "first:exit", "first:destroyed",
                                        "second:enter", "second:enterDone"}));
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_EQ(director()->getSceneCount(), 1u);
}

TEST_F(DirectorTest, TransitionIsTheRunningSceneForItsDurationThenHandsOver) {
    Scene* first = LoggingScene::create(&log, "first");
    director()->runWithScene(first);
    frames(1);
    log.clear();

    // Timeline of the one-second fade: frame 1 begins it, frame 2 starts its clock at 0, frames 3
    // to 62 run it to 1, and frame 63 hands over to the second scene.
    Scene* second = LoggingScene::create(&log, "second");
    TransitionCrossFade* fade = TransitionCrossFade::create(1.0f, second);
    EXPECT_FLOAT_EQ(fade->getProgress(), 0.0f);
    director()->replaceScene(fade);
    frames(1);
    // The new scene entered and runs, the old one was told it is leaving; neither is "running".
    EXPECT_EQ(director()->getRunningScene(), fade);
    EXPECT_TRUE(director()->isInTransition());
    // create() was given only the incoming scene; the outgoing one is known once the transition
    // has begun.
    EXPECT_EQ(fade->getOutScene(), first);
    EXPECT_EQ(lifeOnly(log), (std::vector<std::string>{"first:exitStart", "second:enter"}));
    EXPECT_TRUE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(director()->dispatchBackKey());

    // Its clock starts the frame after it begins; at 1/60 s one second is 60 more frames, and
    // the hand-over is applied at the start of the frame after that.
    log.clear();
    EXPECT_FLOAT_EQ(fade->getProgress(), 0.0f);
    // One frame starts the clock and the other 30 advance it: 30/60 = 0.5.
    frames(31);
    EXPECT_NEAR(fade->getProgress(), 0.5f, 1e-4f);
    frames(30);
    // At full progress the transition is still the running scene and neither scene has heard
    // anything new; code that waits for the new scene must wait one frame more.
    EXPECT_EQ(director()->getRunningScene(), fade);
    EXPECT_TRUE(log.empty());
    EXPECT_FLOAT_EQ(fade->getProgress(), 1.0f);
    frames(1);
    // Unlike in a plain replace, the old scene is still alive when the new one gets enterDone. Its
    // exitStart is absent because it was logged when the fade began, before the clear.
    EXPECT_EQ(lifeOnly(log),
              (std::vector<std::string>{"first:exit", "second:enterDone", "first:destroyed"}));
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_FALSE(director()->isInTransition());
}

TEST_F(DirectorTest, FadeKeepsItsColourAndRefusesNoScene) {
    // A refused create() returns null, and it must leak nothing either: TearDown compares the
    // number of live objects with the count taken in SetUp.
    EXPECT_EQ(TransitionFade::create(2.0f, nullptr), nullptr);
    EXPECT_EQ(TransitionFade::create(-1.0f, Scene::create()), nullptr);
    TransitionFade* fade = TransitionFade::create(1.5f, Scene::create(), Color3B(255, 255, 255));
    // ASSERT rather than EXPECT, as the lines below dereference the pointer.
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getFadeColor(), Color3B::white());
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.5f);
}

TEST_F(DirectorTest, PushPausesTheSceneBelowAndPopResumesIt) {
    Scene* main = Scene::create();
    CountingLayer* mainLayer = CountingLayer::create();
    main->addChild(mainLayer);
    Node* mover = Node::create();
    main->addChild(mover);
    // 600 points in 10 s is 60 a second, so one point a frame. That gives the mover the same pace
    // as the layer's tick count.
    mover->runAction(MoveBy::create(10, Vec2(600, 0)));
    director()->runWithScene(main);
    frames(11);
    const int ticksBefore = mainLayer->ticks;
    const float xBefore = mover->getPositionX();
    EXPECT_EQ(ticksBefore, 10);

    Scene* battle = LoggingScene::create(&log, "battle");
    director()->pushScene(battle);
    // Long enough to show a leak in the pause: a scene still running below would gain 30 ticks and
    // 30 points.
    frames(30);
    EXPECT_EQ(director()->getRunningScene(), battle);
    EXPECT_EQ(director()->getSceneCount(), 2u);
    // The scene below has exited but was not destroyed; the director's stack still owns it, which
    // keeps main, mainLayer and mover valid here.
    EXPECT_FALSE(main->isRunning());
    EXPECT_EQ(mainLayer->ticks, ticksBefore);
    EXPECT_FLOAT_EQ(mover->getPositionX(), xBefore);

    director()->popScene();
    frames(1);  // applied: the battle leaves and dies, the main scene enters again
    // The log was not cleared since the push, so this is the battle's whole life, without its
    // clean-up.
    EXPECT_EQ(lifeOnly(log),
              (std::vector<std::string>{"battle:enter", "battle:enterDone", "battle:exitStart",
                                        "battle:exit", "battle:destroyed"}));
    EXPECT_EQ(director()->getRunningScene(), main);
    // The scene entered at the start of that frame: its timer goes on where it stopped (it had
    // started long before) and fires in the same frame, as does the move.
    EXPECT_EQ(mainLayer->ticks, ticksBefore + 1);
    EXPECT_NEAR(mover->getPositionX(), xBefore + 1, 1e-3);
    frames(2);
    EXPECT_EQ(mainLayer->ticks, ticksBefore + 3);
}

// Back to the bottom scene at once: the scene in between dies cleaned up when asked, the running
// one at the next frame; a replace in the same frame then replaces the bottom one too.
TEST_F(DirectorTest, PopToRootLeavesOnlyTheBottomSceneAndAReplaceTakesItsPlace) {
    director()->runWithScene(LoggingScene::create(&log, "root"));
    director()->pushScene(LoggingScene::create(&log, "middle"));
    // This frame also drains the pool that held "middle" since its creation. Without it the scene
    // would outlive popToRootScene() and its destroyed line would come late.
    frames(1);
    director()->pushScene(LoggingScene::create(&log, "top"));
    frames(1);
    ASSERT_EQ(director()->getSceneCount(), 3u);
    log.clear();
    director()->popToRootScene();
    EXPECT_EQ(log, (std::vector<std::string>{"middle:cleanup", "middle:destroyed"}));
    // The stack shrinks at the call, while "top" goes on as the running scene until the next
    // frame.
    EXPECT_EQ(director()->getSceneCount(), 1u);
    log.clear();
    director()->replaceScene(LoggingScene::create(&log, "start"));
    // Compared unfiltered. The bottom scene is not the running one, so the replace drops it at
    // once instead of waiting for the frame.
    EXPECT_EQ(log, (std::vector<std::string>{"root:destroyed"}));  // never ran again
    frames(1);
    // "root:destroyed" is left from the check above; the lines after it are what the frame added,
    // with "top" gone before "start" enters.
    EXPECT_EQ(lifeOnly(log),
              (std::vector<std::string>{"root:destroyed", "top:exitStart", "top:exit",
                                        "top:destroyed", "start:enter", "start:enterDone"}));
    EXPECT_EQ(director()->getSceneCount(), 1u);
    director()->popToRootScene();  // one scene: nothing to do
    frames(1);
    EXPECT_EQ(director()->getSceneCount(), 1u);
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheLoop) {
    runScene();
    director()->popScene();
    // The end shows at once, with no frame stepped in between. The director is one shared
    // instance, so this state would reach the next test if the fixture's reset() did not undo it.
    EXPECT_TRUE(director()->hasEnded());
    const uint64_t at = director()->getTotalFrames();
    frames(3);
    EXPECT_EQ(director()->getTotalFrames(), at);
}

TEST_F(DirectorTest, BackKeyGoesOnlyToTheTopmostKeypadLayer) {
    Scene* scene = runScene();
    CountingLayer* below = CountingLayer::create();
    CountingLayer* above = CountingLayer::create();
    CountingLayer* deaf = CountingLayer::create();
    below->setKeypadEnabled(true);
    above->setKeypadEnabled(true);
    scene->addChild(above, 5);
    scene->addChild(below, 1);
    // The highest layer never enabled its keypad, so it is passed over, not allowed to block the
    // key. Among the others z decides (5 over 1), not the order in which they were added.
    scene->addChild(deaf, 10);
    EXPECT_TRUE(director()->dispatchBackKey());
    EXPECT_EQ(above->backKeys, 1);
    EXPECT_EQ(below->backKeys, 0);
    EXPECT_EQ(deaf->backKeys, 0);
    above->removeFromParent();
    // With the upper layer gone, the key falls to the next enabled one.
    EXPECT_TRUE(director()->dispatchBackKey());
    EXPECT_EQ(below->backKeys, 1);
}

TEST_F(DirectorTest, WindowSizeFollowsTheFixedWidthPolicy) {
    EXPECT_EQ(director()->getWinSize(), Size(640, 960));
    director()->setDesignResolutionSize(640, 960, ResolutionPolicy::FixedWidth);
    director()->setFrameSize(1080, 2340);
    // The width stays 640 and the height follows the frame's shape: 640 * 2340 / 1080 = 1386.67.
    // The float literal matters, as whole numbers would cut it to 1386.
    EXPECT_EQ(director()->getWinSize(), Size(640, 640.0f * 2340 / 1080));
    director()->setFrameSize(768, 1024);
    // A squatter frame gives a lower window: 640 * 1024 / 768 = 853.33.
    EXPECT_EQ(director()->getWinSize(), Size(640, 640.0f * 1024 / 768));
    EXPECT_EQ(director()->getVisibleOrigin(), Vec2(0, 0));
    // Scenes and layers fill the window.
    EXPECT_EQ(Layer::create()->getContentSize(), director()->getWinSize());
}

TEST_F(DirectorTest, AReplaceDuringATransitionLeavesNeitherOfItsScenesRunning) {
    Scene* first = LoggingScene::create(&log, "first");
    director()->runWithScene(first);
    frames(1);
    director()->replaceScene(TransitionFade::create(2.0f, LoggingScene::create(&log, "second")));
    // Ten frames into a fade of 120, so both scenes are running when the replace comes.
    frames(10);
    log.clear();
    Scene* third = LoggingScene::create(&log, "third");
    director()->replaceScene(third);
    frames(1);
    // "first" already had its exitStart when the fade began. "second" leaves without ever getting
    // enterDone, so a scene must not rely on that call to balance its exit.
    EXPECT_EQ(lifeOnly(log),
              (std::vector<std::string>{"first:exit", "second:exitStart", "second:exit",
                                        "second:destroyed", "first:destroyed", "third:enter",
                                        "third:enterDone"}));
    EXPECT_EQ(director()->getRunningScene(), third);
}

TEST_F(DirectorTest, ATransitionReplacedByAnotherStopsAndItsNewSceneGoesWithIt) {
    director()->runWithScene(LoggingScene::create(&log, "a"));
    frames(1);
    director()->replaceScene(TransitionFade::create(0.5f, LoggingScene::create(&log, "b")));
    frames(10);
    log.clear();
    Scene* c = LoggingScene::create(&log, "c");
    director()->replaceScene(TransitionCrossFade::create(1.0f, c));
    frames(1);
    // Unfiltered, so neither old scene gets a line when the second transition begins; both leave
    // later.
    EXPECT_EQ(log, (std::vector<std::string>{"c:enter"}));
    frames(30);  // the first transition's clock would have run out by now
    EXPECT_TRUE(director()->isInTransition());
    // 71 frames since the replace, where the one-second transition needs 63: one to begin, one to
    // start its clock, 60 to run and one to hand over.
    frames(40);
    EXPECT_EQ(director()->getRunningScene(), c);
    EXPECT_FALSE(director()->isInTransition());
    // Exactly one of each: a 0 would mean a scene was forgotten, a 2 that both transitions let it
    // go. The order is left open here.
    for (const char* line : {"a:exit", "a:cleanup", "a:destroyed", "b:exit", "b:cleanup",
                             "b:destroyed", "c:enterDone"})
        EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:enterDone"), 0);
}

TEST_F(DirectorTest, ASceneReplacedInTheFrameItsTransitionHandsOverIsExitedAndCleanedUp) {
    director()->runWithScene(LoggingScene::create(&log, "a"));
    frames(1);
    director()->replaceScene(TransitionCrossFade::create(1.0f, LoggingScene::create(&log, "b")));
    frames(62);  // the transition's clock has run out; the hand-over waits for the next frame
    // The case depends on this exact moment, so the test stops if it was missed: one frame to
    // begin, one at 0 and 60 of running make 62.
    ASSERT_TRUE(director()->isInTransition());
    ASSERT_TRUE(director()->hasPendingScene());
    log.clear();
    Scene* c = LoggingScene::create(&log, "c");
    director()->replaceScene(c);
    frames(1);
    EXPECT_EQ(director()->getRunningScene(), c);
    // The replace takes the place of the waiting hand-over, so "b" leaves without enterDone. Both
    // scenes exit before either is cleaned up, and both are gone before "c" enters.
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:exit", "b:exitStart", "b:exit", "b:cleanup", "a:cleanup",
                                        "b:destroyed", "a:destroyed", "c:enter", "c:enterDone"}));
}

TEST_F(DirectorTest, ResetDuringATransitionExitsAndDropsEverything) {
    director()->runWithScene(LoggingScene::create(&log, "first"));
    frames(1);
    director()->replaceScene(TransitionCrossFade::create(1.0f, LoggingScene::create(&log, "next")));
    frames(5);
    // Takes effect inside the call, with no frame stepped. "next" is exited as well, though its
    // entrance never finished.
    director()->reset();
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), "first:destroyed"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "next:destroyed"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "next:exit"), 1);
}

TEST_F(DirectorTest, APushAndAPopInOneFrameLeaveTheSceneUntouched) {
    Scene* main = Scene::create();
    CountingLayer* layer = CountingLayer::create();
    main->addChild(layer);
    director()->runWithScene(main);
    frames(3);
    director()->pushScene(LoggingScene::create(&log, "battle"));
    director()->popScene();
    frames(1);
    EXPECT_EQ(director()->getRunningScene(), main);
    // The layer's timer is the witness here.
    EXPECT_TRUE(layer->isScheduled("tick"));  // not cleaned up as a popped scene would be
    // The pushed scene never became the running one, so it has no enter or exit line.
    EXPECT_EQ(lifeOnly(log), (std::vector<std::string>{"battle:destroyed"}));
}

TEST_F(DirectorTest, AReplacedSceneGoesWithEveryActionAndTimerItRan) {
    const long before = Ref::liveObjects();
    Scene* old = Scene::create();
    for (int i = 0; i < 10; ++i) {
        Node* child = Node::create();
        old->addChild(child);
        child->runAction(RepeatForever::create(
            Sequence::create({RotateBy::create(0.2f, 80), DelayTime::create(0.1f)})));
        // The captured pointer takes no reference, so the timer's function does not itself keep
        // its node alive.
        child->schedule([child](float) { child->setVisible(!child->isVisible()); }, "blink", 0.1f);
    }
    director()->runWithScene(old);
    // One frame to enter and 29 of running, about 0.48 s: past the first 0.3 s round of the
    // sequence and several blinks, so the scene is dropped in mid-action.
    frames(30);
    EXPECT_GT(Ref::liveObjects(), before + 10);

    director()->replaceScene(Scene::create());
    frames(1);
    // An exact count: one action, timer target or child still held somewhere would raise it.
    EXPECT_EQ(Ref::liveObjects(), before + 1);  // only the new scene is left
}
