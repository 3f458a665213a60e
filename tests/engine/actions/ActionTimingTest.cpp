/*
 * Plays timed actions on a node frame by frame and compares the outcome with exact values. The
 * fixture sets up a running scene with one node; probes and marked calls write to a shared log,
 * which frame() empties, fills by stepping one frame and hands back, so the checks of a test
 * depend on their order. An action's first frame updates it with 0 and advances no time: after n
 * frames it stands at (n - 1)/60 s, and the frame counts below follow from that. Other tests read
 * the node's properties, the action manager's state, or the null that a creator returns for
 * arguments it refuses.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "actions/ActionManager.h"
#include "actions/Eases.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "engine/scene/EngineFixture.h"
#include "scene/ProgressTimer.h"

using namespace engine;
using namespace engine::test;

namespace {

// Every test runs on a node in a running scene; one frame is 1/60 s.
class ActionTimingTest : public EngineTest {
protected:
    // The node joins a scene that already runs; outside one, its actions would stay paused and the
    // frames would log nothing.
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = Node::create();
        scene->addChild(node);
    }

    // The log lines written during the next frame.
    std::vector<std::string> frame() {
        // Lines written before this call are dropped, among them the "start" a probe logs inside
        // runAction; a test that wants those reads log first.
        log.clear();
        frames(1);
        return log;
    }

    // The text is captured by value because the call runs frames later, when the argument may be
    // gone.
    CallFunc* mark(const std::string& text) {
        return CallFunc::create([this, text] { log.push_back(text); });
    }

    // Plain pointers that hold no reference: once an action has removed the node from the scene, a
    // test asks the scene and leaves the node alone.
    Scene* scene = nullptr;
    Node* node = nullptr;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(ActionTimingTest, IntervalActionStartsWithoutAdvancingAndEndsWithExactlyOne) {
    // 0.05 s is three frames, so each frame after the first adds 0.333. The start is logged by
    // runAction itself, before any frame.
    node->runAction(ProbeAction::create(0.05f, &log, "a"));
    EXPECT_EQ(log, Lines{"a:start"});
    EXPECT_EQ(frame(), Lines{"a:0.000"});
    EXPECT_EQ(frame(), Lines{"a:0.333"});
    EXPECT_EQ(frame(), Lines{"a:0.667"});
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(frame(), (Lines{"a:1.000", "a:stop"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(frame().empty());
}

TEST_F(ActionTimingTest, SequencePartsEndBeforeTheNextStartsWithTheTimeLeftOver) {
    // One frame is 0.417 of a's 0.04 s, so a passes its end in the third step, at 0.05 s.
    node->runAction(Sequence::create({ProbeAction::create(0.04f, &log, "a"), mark("call"),
                                      ProbeAction::create(0.05f, &log, "b"), mark("end")}));
    EXPECT_TRUE(log.empty());  // parts start when the sequence reaches them
    EXPECT_EQ(frame(), (Lines{"a:start", "a:0.000"}));
    EXPECT_EQ(frame(), Lines{"a:0.417"});
    EXPECT_EQ(frame(), Lines{"a:0.833"});
    // 0.05 s have passed: a ends, the call runs, b starts with the 0.01 s left over.
    EXPECT_EQ(frame(), (Lines{"a:1.000", "a:stop", "call", "b:start", "b:0.200"}));
    // b stands at 0.01 + 0.0167 = 0.0267 s, which is 0.533 of its 0.05 s. Had the time left over
    // been lost, this would read 0.333.
    EXPECT_EQ(frame(), Lines{"b:0.533"});
    EXPECT_EQ(frame(), Lines{"b:0.867"});
    EXPECT_EQ(frame(), (Lines{"b:1.000", "b:stop", "end"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, InstantPartsRunInTheFrameTheSequenceReachesThem) {
    // A delay of 0 costs no frame: the sequence passes through it and reaches the second call in
    // the same update.
    node->runAction(Sequence::create({mark("first"), DelayTime::create(0), mark("second")}));
    EXPECT_TRUE(log.empty());  // not when it is run
    EXPECT_EQ(frame(), (Lines{"first", "second"}));

    // A lone call runs in the first frame after it is run.
    node->runAction(mark("alone"));
    // The log still holds "first" and "second" from the last frame, so its last line is what shows
    // that the call has not run yet.
    EXPECT_TRUE(log.empty() || log.back() != "alone");
    EXPECT_EQ(frame(), Lines{"alone"});
}

TEST_F(ActionTimingTest, DelaysEndInTheFrameThatReachesThem) {
    // Delays the game uses; the call after each runs `frames` frames after it was started.
    struct Case {
        float delay;
        // The delay in frames, rounded up, plus the first frame that advances nothing: 0.01 s is
        // 0.6 frames, so 1 + 1 = 2; 1.1 s is 66 frames, so 67. Delays that are whole numbers of
        // frames also catch rounding in the summed time, which would make the call one frame late.
        int frames;
    } cases[] = {{0.01f, 2}, {0.05f, 4},      {0.2f, 13},  {1.0f / 3, 21}, {5.0f / 12, 26},
                 {1.1f, 67}, {5.0f / 3, 101}, {2.0f, 121}, {1.0f / 6, 11}, {2.0f / 6, 21}};
    for (const Case& c : cases) {
        // 0 means not called yet; frames are counted from 1, so a real call cannot store it.
        int calledAt = 0;
        int frame = 0;
        // The call writes to this round's locals by reference, so the loop below has to reach it
        // before they go out of scope.
        node->runAction(Sequence::create(
            {DelayTime::create(c.delay), CallFunc::create([&] { calledAt = frame; })}));
        // The limit ends the loop if the call never comes; the check then reports 0. The count
        // goes up before the step so that the call sees the number of the frame it runs in.
        while (calledAt == 0 && frame < 1000) {
            ++frame;
            frames(1);
        }
        EXPECT_EQ(calledAt, c.frames) << "delay " << c.delay;
    }
}

TEST_F(ActionTimingTest, SpawnRunsPartsTogetherAndEndsEachOnItsOwnTime) {
    // The spawn lasts as long as its longest part, 0.05 s, so "after" waits for "long". "short" is
    // at 0.0167 / 0.02 = 0.833 after one step, ends in the next, and gets no update in the last
    // frame.
    node->runAction(Sequence::create(
        {Spawn::create({ProbeAction::create(0.05f, &log, "long"),
                        ProbeAction::create(0.02f, &log, "short"), mark("instant")}),
         mark("after")}));
    // Both probes start before either is updated; the instant part then takes its turn in the
    // order of the list.
    EXPECT_EQ(frame(),
              (Lines{"long:start", "short:start", "long:0.000", "short:0.000", "instant"}));
    EXPECT_EQ(frame(), (Lines{"long:0.333", "short:0.833"}));
    EXPECT_EQ(frame(), (Lines{"long:0.667", "short:1.000", "short:stop"}));
    EXPECT_EQ(frame(), (Lines{"long:1.000", "long:stop", "after"}));
}

TEST_F(ActionTimingTest, RepeatEndsEveryRoundAndRepeatForeverCarriesTheOvershoot) {
    node->runAction(Repeat::create(ProbeAction::create(0.05f, &log, "r"), 2));
    EXPECT_EQ(log, Lines{"r:start"});
    frames(3);
    // Three steps fill the 0.05 s round exactly, so the second round starts in the same frame with
    // nothing left over.
    EXPECT_EQ(frame(), (Lines{"r:1.000", "r:stop", "r:start", "r:0.000"}));
    frames(2);
    EXPECT_EQ(frame(), (Lines{"r:1.000", "r:stop"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    log.clear();
    Action* forever = node->runAction(RepeatForever::create(ProbeAction::create(0.04f, &log, "f")));
    EXPECT_EQ(frame(), Lines{"f:0.000"});
    EXPECT_EQ(frame(), Lines{"f:0.417"});
    EXPECT_EQ(frame(), Lines{"f:0.833"});
    // 0.05 s have passed in a round of 0.04 s; the extra 0.01 s goes to the next round, which
    // opens at 0.01 / 0.04 = 0.25.
    EXPECT_EQ(frame(), (Lines{"f:1.000", "f:stop", "f:start", "f:0.250"}));
    EXPECT_FALSE(forever->isDone());
    node->stopAction(forever);
    // Stopping the outer action also stops the round running inside it.
    EXPECT_EQ(log.back(), "f:stop");
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimingTest, TheHintArrowJumpsBackEveryRoundWithoutDrifting) {
    node->setPosition(100, 100);
    // Place puts the node back before the next round starts, because MoveBy counts from where the
    // node stands then.
    node->runAction(RepeatForever::create(Sequence::create(
        {MoveBy::create(0.99f, Vec2(-3.74f, 15)), Place::create(Vec2(100, 100))})));
    // 180 steps are 3 s, three rounds take 2.97 s, so the fourth is 0.03 s in and the node is
    // about 0.45 above 100. If every round dropped its overshoot, each would take 60 frames and
    // the node would be at 100 now.
    frames(1 + 60 * 3);  // a little over three rounds
    EXPECT_NEAR(node->getPositionY(), 100 + 15 * (0.03 / 0.99), 1e-3);
}

TEST_F(ActionTimingTest, StoppingEarlyCallsStopOnTheRunningPart) {
    node->runAction(Sequence::create(
        {ProbeAction::create(0.1f, &log, "a"), ProbeAction::create(0.1f, &log, "b")}));
    // Two steps bring a to a third of its 0.1 s. b has not started, so it must not get a stop
    // either.
    frames(3);
    log.clear();
    node->stopAllActions();
    EXPECT_EQ(log, Lines{"a:stop"});
    EXPECT_TRUE(frame().empty());
}

TEST_F(ActionTimingTest, ActiveActionsAreThoseOfTargetsThatAreNotPaused) {
    ActionManager* actions = director()->getActionManager();
    EXPECT_FALSE(actions->hasActiveActions());
    node->runAction(DelayTime::create(0.05f));
    EXPECT_TRUE(actions->hasActiveActions());
    // A node outside the running scene keeps its action paused: nothing moves on screen.
    Node* offstage = Node::create();
    // No parent holds this node, so the test's own reference keeps it alive across the frames.
    offstage->retain();
    frames(4);
    EXPECT_FALSE(actions->hasActiveActions());
    offstage->runAction(DelayTime::create(1.0f));
    EXPECT_FALSE(actions->hasActiveActions());
    offstage->release();

    // A blink that repeats forever is active but never ends; a finite action beside it does.
    node->runAction(
        RepeatForever::create(Sequence::create({FadeOut::create(0.5f), FadeIn::create(0.5f)})));
    EXPECT_TRUE(actions->hasActiveActions());
    EXPECT_FALSE(actions->hasFiniteActions());
    node->runAction(DelayTime::create(0.05f));
    EXPECT_TRUE(actions->hasFiniteActions());
    // The delay ends in the fourth frame. After that the endless blink alone is left, which counts
    // as active but not as finite.
    frames(5);
    EXPECT_FALSE(actions->hasFiniteActions());
    EXPECT_TRUE(actions->hasActiveActions());
}

TEST_F(ActionTimingTest, ARetainedActionRunAgainStartsAfresh) {
    Sequence* flip = Sequence::create({ProbeAction::create(0.02f, &log, "half"), mark("end")});
    // The manager lets go of an action that has ended; this reference keeps the sequence for its
    // later runs.
    flip->retain();
    node->runAction(flip);
    frames(3);
    EXPECT_EQ(log.back(), "end");

    log.clear();
    node->runAction(flip);
    EXPECT_EQ(frame(), (Lines{"half:start", "half:0.000"}));
    // Run again while it still runs: the first run stops, the new one starts over.
    node->runAction(flip);
    // The stop is logged inside runAction, before another frame, and the count below stays at one:
    // the new run replaces the old one.
    EXPECT_EQ(log.back(), "half:stop");
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(frame(), (Lines{"half:start", "half:0.000"}));
    flip->release();
}

TEST_F(ActionTimingTest, ClonesRunIndependently) {
    FadeOut* fade = FadeOut::create(0.2f);
    fade->retain();  // kept as a model across frames
    std::vector<Node*> children;
    // The children start six frames apart, so at the end they have had 18, 12 and 6 frames of a
    // fade that needs 13: the first is done, the second has 1/12 of its opacity left.
    for (int i = 0; i < 3; ++i) {
        Node* child = Node::create();
        scene->addChild(child);
        child->runAction(fade->clone());
        children.push_back(child);
        frames(6);
    }
    EXPECT_EQ(children[0]->getOpacity(), 0);
    EXPECT_GT(children[1]->getOpacity(), 0);
    EXPECT_LT(children[1]->getOpacity(), children[2]->getOpacity());
    EXPECT_EQ(children[2]->getOpacity(), 148);  // 255 x (1 - 5/12), five frames in
    EXPECT_EQ(fade->getTarget(), nullptr);      // the model itself never ran
    fade->release();

    Sequence* chain = Sequence::create({MoveBy::create(0.1f, Vec2(10, 0)), mark("done")});
    auto* copy = chain->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.1f);
    // Actions of the game's own have no copy; neither has a sequence holding one.
    struct NoCopy : ActionInterval {};
    // The type has no create(), so the test does its work: autorelease hands over the reference
    // from new, and initWithDuration must succeed before the action is used.
    auto* own = new NoCopy();
    own->autorelease();
    ASSERT_TRUE(own->initWithDuration(1));
    // One part without a copy makes the whole clone null, instead of a sequence that silently
    // lacks a step.
    EXPECT_EQ(Sequence::create({DelayTime::create(1), own})->clone(), nullptr);
}

TEST_F(ActionTimingTest, ActionsOfANodeOutsideTheRunningSceneWaitForItToEnter) {
    Node* outside = Node::create();
    outside->retain();
    outside->runAction(ProbeAction::create(0.05f, &log, "w"));
    EXPECT_TRUE(director()->getActionManager()->isTargetPaused(outside));
    frames(10);
    // The one line comes from runAction; ten frames added nothing. The wait does not count as
    // elapsed time either, so the probe begins at 0 once the node enters the scene.
    EXPECT_EQ(log, Lines{"w:start"});
    scene->addChild(outside);
    EXPECT_EQ(frame(), Lines{"w:0.000"});
    outside->release();
}

TEST_F(ActionTimingTest, TagsFindAndStopOneAction) {
    Action* blink = RepeatForever::create(Blink::create(1, 1));
    blink->setTag(131);
    node->runAction(blink);
    node->runAction(DelayTime::create(5));
    EXPECT_EQ(node->getActionByTag(131), blink);
    EXPECT_EQ(node->getActionByTag(132), nullptr);
    node->stopActionByTag(131);
    EXPECT_EQ(node->getActionByTag(131), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(node->isVisible());  // the blink put the node back as it found it
}

TEST_F(ActionTimingTest, AnActionMayStopEveryActionOfItsNodeOrRemoveIt) {
    // The call comes in the third frame and stops the very sequence that is being updated, which
    // must then not go on to its next part.
    node->runAction(
        Sequence::create({DelayTime::create(0.02f),
                          CallFunc::create([this] { node->stopAllActions(); }), mark("never")}));
    node->runAction(ProbeAction::create(1, &log, "other"));
    frames(3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "never"), 0);
    // "other" was added later, so its turn in this frame was still to come; a stop as the last
    // line shows that it got no further update.
    EXPECT_EQ(log.back(), "other:stop");

    // A sequence whose last step removes its own node.
    node->runAction(Sequence::create({DelayTime::create(0.02f), RemoveSelf::create()}));
    frames(3);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ActionTimingTest, ForeverRotationsOfOneNodeAddUp) {
    // Both rounds last 24 frames, so the result is 30 - 14 = 16. Each rotation has to add its own
    // change; if each set an angle counted from its own start, the last one to run would win.
    node->runAction(RepeatForever::create(RotateBy::create(0.4f, 30)));
    node->runAction(RepeatForever::create(RotateBy::create(0.4f, -14)));
    frames(1 + 24);
    EXPECT_NEAR(node->getRotation(), 16, 1e-3);
}

// A shake as the game writes one: the fall-off factor comes from the elapsed time.
class FallOffProbe : public ActionInterval {
public:
    // The vector is borrowed and must outlive the action. A duration that initWithDuration
    // refuses, such as -1, gives null.
    static FallOffProbe* create(float duration, std::vector<float>* factors) {
        auto* probe = new FallOffProbe();
        probe->factors_ = factors;
        return autoreleasedOrNull(probe, probe->initWithDuration(duration));
    }
    // The progress passed in is ignored. The elapsed time must already include this frame, and in
    // the last one it can exceed the duration, so a negative factor becomes 0.
    void update(float) override {
        const float f = (getDuration() - getElapsed()) / getDuration();
        factors_->push_back(f < 0 ? 0 : f);
    }

private:
    std::vector<float>* factors_ = nullptr;
};

TEST_F(ActionTimingTest, AFallOffShakeSeesItsElapsedTimeAndEndsAtZero) {
    std::vector<float> factors;
    node->runAction(FallOffProbe::create(0.2f, &factors));
    // Seven frames more than the action needs, so an update after its end would show in the count.
    frames(20);
    ASSERT_EQ(factors.size(), 13u);  // update(0) and twelve frames
    EXPECT_FLOAT_EQ(factors.front(), 1);
    EXPECT_EQ(factors.back(), 0);
    EXPECT_NEAR(factors[6], 0.5, 1e-5);
    EXPECT_EQ(FallOffProbe::create(-1, &factors), nullptr);
}

TEST_F(ActionTimingTest, EasesKeepTheEndsAndShapeTheMiddle) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        ActionInterval* (*make)(ActionInterval*);
        float atHalf;  // eased progress at t = 0.5
    } cases[] = {
        {"in 2", [](ActionInterval* a) -> ActionInterval* { return EaseIn::create(a, 2); }, 0.25f},
        {"out 2", [](ActionInterval* a) -> ActionInterval* { return EaseOut::create(a, 2); },
         std::sqrt(0.5f)},
        {"in-out 2", [](ActionInterval* a) -> ActionInterval* { return EaseInOut::create(a, 2); },
         0.5f},
        {"exp in",
         [](ActionInterval* a) -> ActionInterval* { return EaseExponentialIn::create(a); },
         std::pow(2.0f, -5.0f)},
        {"exp out",
         [](ActionInterval* a) -> ActionInterval* { return EaseExponentialOut::create(a); },
         1 - std::pow(2.0f, -5.0f)},
        {"back in", [](ActionInterval* a) -> ActionInterval* { return EaseBackIn::create(a); },
         -0.0876975f},
        {"back out", [](ActionInterval* a) -> ActionInterval* { return EaseBackOut::create(a); },
         1.0876975f},
        {"back in-out",
         [](ActionInterval* a) -> ActionInterval* { return EaseBackInOut::create(a); }, 0.5f},
        {"bounce in-out",
         [](ActionInterval* a) -> ActionInterval* { return EaseBounceInOut::create(a); }, 0.5f},
    };
    for (const Case& c : cases) {
        // MoveTo starts from where the node stands; left at 100 by the case before, it would not
        // move at all.
        node->setPosition(0, 0);
        node->runAction(c.make(MoveTo::create(0.2f, Vec2(100, 0))));
        frames(7);  // update(0), then six frames: t = 0.5
        // The move covers 100, so the position reads as the eased progress in percent: 0.5 squared
        // gives 25 for "in 2", and "back in" first swings below the start, to about -8.77.
        EXPECT_NEAR(node->getPositionX(), 100 * c.atHalf, 1e-2) << c.name;
        frames(6);
        EXPECT_FLOAT_EQ(node->getPositionX(), 100) << c.name;
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << c.name;
    }
}

TEST_F(ActionTimingTest, AnEasedSpawnEndsExactlyOnItsTargets) {
    node->setScale(1.5f);
    node->setOpacity(0);
    node->runAction(
        EaseIn::create(Spawn::create({FadeIn::create(0.5f), ScaleTo::create(0.5f, 1.0f)}), 1.5f));
    // 15 of 30 steps: 0.5 to the power 1.5 is about 0.354, so the scale is near 1.32, where an
    // even pace would give 1.25.
    frames(16);
    EXPECT_GT(node->getScale(), 1.25f);  // eased in: slow at first
    frames(20);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FLOAT_EQ(node->getScale(), 1.0f);
}

TEST_F(ActionTimingTest, EachActionReachesItsEnd) {
    node->setPosition(10, 20);
    node->setRotation(-180);
    node->setOpacity(100);
    node->runAction(Spawn::create({JumpBy::create(0.8f, Vec2(120, 0), 130, 1),
                                   RotateTo::create(1.0f, -360), TintTo::create(0.5f, 255, 0, 0),
                                   FadeIn::create(0.3f), ScaleBy::create(0.4f, 2, 3),
                                   OrbitCamera::create(0.5f, 1, 0, 270, 90, 0, 0)}));
    // 24 of the jump's 48 steps.
    frames(25);  // the jump is at its middle: highest
    EXPECT_NEAR(node->getPositionY(), 20 + 130, 1.0);
    // 64 steps in all, past the 60 of the longest part, the rotation.
    frames(40);
    EXPECT_FLOAT_EQ(node->getPositionX(), 130);
    EXPECT_FLOAT_EQ(node->getPositionY(), 20);
    // The angle stays as it was given and is not reduced to the equal 0.
    EXPECT_FLOAT_EQ(node->getRotation(), -360);
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    // The start angle of 270 plus the sweep of 90.
    EXPECT_FLOAT_EQ(node->getOrbitCamera().angleZ, 360);

    // Show and hide in a flip; blink hides for the second half of each blink.
    node->runAction(Sequence::create({Hide::create(), DelayTime::create(0.1f), Show::create()}));
    frames(1);
    EXPECT_FALSE(node->isVisible());
    frames(6);
    EXPECT_TRUE(node->isVisible());
    node->runAction(Blink::create(0.1f, 1));
    // One sixth into the blink the node is hidden; at four sixths, three frames later, it shows
    // again, and it stays visible after the end.
    frames(2);
    EXPECT_FALSE(node->isVisible());
    frames(3);
    EXPECT_TRUE(node->isVisible());
    frames(2);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTimingTest, ProgressToDrivesAProgressTimer) {
    auto* timer = ProgressTimer::create(Sprite::createWithSpriteFrameName("tt_exp.png"));
    scene->addChild(timer);
    timer->setPercentage(20);
    timer->runAction(ProgressTo::create(0.1f, 80));
    // Three of six steps, half of the way from 20 to 80.
    frames(4);
    EXPECT_NEAR(timer->getPercentage(), 20 + 60 * 0.5f, 1e-3);
    frames(3);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80);
}

TEST_F(ActionTimingTest, BadArgumentsGiveNoAction) {
    EXPECT_EQ(MoveTo::create(-0.1f, Vec2()), nullptr);
    // NaN compares false with everything, so a test for negative durations alone would let it
    // through.
    EXPECT_EQ(DelayTime::create(NAN), nullptr);
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    // A null is not taken as the end of the list: it makes the whole sequence fail.
    EXPECT_EQ(Sequence::create({DelayTime::create(1), nullptr}), nullptr);
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    // A forever action never ends, so nothing can wait for it or reshape it.
    auto* forever = RepeatForever::create(RotateBy::create(1, 90));
    EXPECT_EQ(Sequence::create({DelayTime::create(1), forever}), nullptr);
    EXPECT_EQ(Spawn::create({forever}), nullptr);
    EXPECT_EQ(Repeat::create(forever, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(forever), nullptr);
    EXPECT_EQ(EaseIn::create(forever, 2), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    // An empty function is refused here, when the action is made, and not in the frame that would
    // call it.
    EXPECT_EQ(CallFunc::create(nullptr), nullptr);
    EXPECT_EQ(node->runAction(nullptr), nullptr);
}
