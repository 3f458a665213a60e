/*
 * Checks timers by counting frames: the fixture steps the director, a timer method notes the
 * number of the frame it ran in, and the test compares the list with one worked out by hand. The
 * clock advances 1/60 s a frame, and a timer's first frame starts it without adding time, so a
 * firing falls one frame later than the interval alone suggests. Expectations are relative to a
 * frame number read beforehand, because the director's count runs on. Functions handed to the
 * scheduler run inside a frame too, even while the director is paused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/scene/EngineFixture.h"
#include "scene/Scheduler.h"

using namespace engine;
using namespace engine::test;

namespace {

using SchedulerTest = EngineTest;

// Records the frame of every call of its timer methods.
class Ticker : public Node {
public:
    static Ticker* create() { return createAutoreleased<Ticker>(); }
    void tick(float) { ticks.push_back(Director::getInstance()->getTotalFrames()); }
    void other(float) { others.push_back(Director::getInstance()->getTotalFrames()); }
    std::vector<uint64_t> ticks;
    std::vector<uint64_t> others;
};

// Frames relative to `base`, for readable expectations.
std::vector<uint64_t> since(uint64_t base, const std::vector<uint64_t>& frames) {
    // No frame in the list may be earlier than base: the subtraction is unsigned and would wrap to
    // a huge number.
    std::vector<uint64_t> out;
    for (uint64_t f : frames) out.push_back(f - base);
    return out;
}

}  // namespace

// Elapsed time goes back to zero at a firing. For 0.02 s, frames 2 and 3 add up to 0.0333 s, so it
// fires in frame 3; were the 0.0133 s left over kept, frame 4 would reach 0.03 s and fire too.
// With a delay of 0.1 s (6 frames) and an interval of 0.5 s (30 frames) the firings fall at 1 + 6
// = 7 and 7 + 30 = 37.
TEST_F(SchedulerTest, FiresWhenTheIntervalIsReachedDroppingTheRemainder) {
    struct Case {
        float interval;
        unsigned repeat;
        float delay;
        int frames;
        std::vector<uint64_t> expected;  // frames after scheduling
    } cases[] = {
        // The first frame only starts the timer; at 1/60 s a 0.02 s timer fires every other frame.
        {0.02f, kRepeatForever, 0, 7, {3, 5, 7}},
        {0.0f, kRepeatForever, 0, 4, {2, 3, 4}},
        {0.2f, kRepeatForever, 0, 26, {13, 25}},
        {1.0f, 2, 0, 300, {61, 121, 181}},  // repeat counts the firings after the first
        {0.0f, 0, 2.0f, 300, {121}},        // one-shot after a delay
        {0.5f, 1, 0.1f, 60, {7, 37}},       // delay first, then the interval
    };
    Scene* scene = runScene();
    for (const Case& c : cases) {
        Ticker* ticker = Ticker::create();
        scene->addChild(ticker);
        const uint64_t base = director()->getTotalFrames();
        ticker->schedule(&Ticker::tick, c.interval, c.repeat, c.delay);
        frames(c.frames);
        EXPECT_EQ(since(base, ticker->ticks), c.expected) << "interval " << c.interval;
        ticker->removeFromParent();
    }
}

TEST_F(SchedulerTest, HeartbeatComesOneIntervalAfterTheSceneRunsAndOnlyWhileItRuns) {
    // Scheduled in a constructor, before the node is in any scene: it waits, paused.
    Ticker* ticker = Ticker::create();
    ticker->retain();  // nothing else holds it until it joins the scene
    ticker->schedule(&Ticker::tick, 15.0f);
    EXPECT_TRUE(director()->getScheduler()->isTargetPaused(ticker));
    frames(100);
    EXPECT_TRUE(ticker->ticks.empty());

    Scene* scene = Scene::create();
    scene->addChild(ticker);
    director()->runWithScene(scene);
    frames(1);  // the scene enters; the timer's first frame
    const uint64_t entered = director()->getTotalFrames();
    frames(900);
    // 15 s is 900 frames, counted from the timer's first frame in the scene. Had the 100 paused
    // frames counted, the firing would have come earlier.
    EXPECT_EQ(since(entered, ticker->ticks), (std::vector<uint64_t>{900}));
    ticker->release();
}

TEST_F(SchedulerTest, UnscheduleIsHarmlessAndReschedulingStartsAfresh) {
    Scene* scene = runScene();
    Ticker* ticker = Ticker::create();
    scene->addChild(ticker);
    ticker->unschedule(&Ticker::tick);  // nothing scheduled yet
    ticker->unschedule("nothing");

    const uint64_t base = director()->getTotalFrames();
    ticker->schedule(&Ticker::tick, 1.0f);
    ticker->schedule(&Ticker::other, 1.0f);
    frames(50);
    ticker->unschedule(&Ticker::tick);
    ticker->unschedule(&Ticker::tick);
    EXPECT_FALSE(ticker->isScheduled(&Ticker::tick));
    EXPECT_TRUE(ticker->isScheduled(&Ticker::other));
    ticker->schedule(&Ticker::tick, 1.0f);  // a fresh interval from now (frame 50)
    frames(120);
    // The second schedule starts in frame 51 and fires 60 frames later, at 111; the next firing
    // would be 171, past the 170 frames run. The other timer keeps its own count throughout.
    EXPECT_EQ(since(base, ticker->ticks), (std::vector<uint64_t>{111}));
    EXPECT_EQ(since(base, ticker->others), (std::vector<uint64_t>{61, 121}));
}

TEST_F(SchedulerTest, ATimerMayUnscheduleItselfAndScheduleOthersDuringItsCall) {
    Scene* scene = runScene();
    Ticker* ticker = Ticker::create();
    scene->addChild(ticker);
    int calls = 0;
    ticker->schedule(
        [&](float) {
            ++calls;
            ticker->unschedule("self");
            ticker->schedule(&Ticker::other, 0);  // first seen next frame: starts, then fires
        },
        "self", 0);
    // Frame 1 starts the timer, frame 2 calls it, frame 3 starts the new one and frames 4 and 5
    // fire it: one call and two entries.
    frames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ticker->others.size(), 2u);
}

TEST_F(SchedulerTest, ScheduleUpdateCallsTheVirtualUpdate) {
    struct Updating : Node {
        void update(float dt) override {
            ++calls;
            last = dt;
        }
        int calls = 0;
        float last = 0;
    };
    Scene* scene = runScene();
    auto* node = new Updating();
    node->autorelease();
    scene->addChild(node);
    node->scheduleUpdate();
    frames(4);
    // Four frames give three updates, as the first one only starts the timer.
    EXPECT_EQ(node->calls, 3);
    EXPECT_FLOAT_EQ(node->last, 1.0f / 60);
    node->unscheduleUpdate();
    frames(2);
    EXPECT_EQ(node->calls, 3);
}

TEST_F(SchedulerTest, DirectorPauseStopsTimersButNotHandOvers) {
    Scene* scene = runScene();
    Ticker* ticker = Ticker::create();
    scene->addChild(ticker);
    ticker->schedule(&Ticker::tick, 0);
    frames(3);
    ASSERT_EQ(ticker->ticks.size(), 2u);
    director()->pause();
    bool ran = false;
    director()->getScheduler()->performFunctionInMainThread([&ran] { ran = true; });
    frames(10);
    EXPECT_EQ(ticker->ticks.size(), 2u);
    EXPECT_TRUE(ran);
    director()->resume();
    // One frame is enough: the timer was started before the pause and needs no second starting
    // frame.
    frames(1);
    EXPECT_EQ(ticker->ticks.size(), 3u);

    // A stopped animation runs no frame at all.
    director()->stopAnimation();
    const uint64_t stoppedAt = director()->getTotalFrames();
    frames(5);
    EXPECT_EQ(director()->getTotalFrames(), stoppedAt);
    director()->startAnimation();
}

TEST_F(SchedulerTest, FunctionsFromAnotherThreadRunOnTheMainThreadAtTheNextFrame) {
    runScene();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable handedOver;
    int queued = 0;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) {
            // i is copied because the function runs after the loop has moved on; the vectors are
            // captured by reference and must live until the frame that runs it.
            director()->getScheduler()->performFunctionInMainThread([&order, &threads, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        std::lock_guard<std::mutex> lock(mutex);
        queued = 100;
        handedOver.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate reads queued under the mutex, so a notice sent before the wait begins is
        // not lost.
        ASSERT_TRUE(handedOver.wait_for(lock, std::chrono::seconds(10), [&] { return queued; }));
    }
    other.join();
    EXPECT_TRUE(order.empty());  // nothing runs before the next frame
    frames(1);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[size_t(i)], i);
    for (const auto& id : threads) EXPECT_EQ(id, mainThread);
}
