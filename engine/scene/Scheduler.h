#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Ref.h"

namespace engine {

// A member function of a Ref-derived class taking the frame time; the game's timer callbacks.
using TimerMethod = void (Ref::*)(float);

// Repeat count meaning "until unscheduled".
constexpr unsigned kRepeatForever = 0xfffffffeu;

// The engine's timers, advanced once per frame by the director on the main thread.
//
// Timing rules (the game's animations and network polling are tuned to them):
// - A timer's first frame only starts it; from the next frame on each frame adds its dt.
// - It fires when the accumulated time reaches the interval (or the initial delay), then starts
//   again from zero: the remainder is dropped, so at 1/60 s a 0.02 s timer fires every second
//   frame. An interval of 0 fires every frame.
// - A timer added during a frame is first seen in the next frame.
// - `repeat` counts the firings after the first: 0 fires once, kRepeatForever never stops.
// - Timers of a paused target do not advance. A target is paused while its node is not in the
//   running scene.
// - Scheduling a key that is already scheduled replaces the timer (it starts afresh);
//   unscheduling something not scheduled does nothing.
// - The target is retained for the length of each call, so a callback may release the last
//   other reference to its own target.
//
// Scheduling, finding and unscheduling look at the target's own timers only, so their cost does
// not grow with the number of targets; removed timers leave the frame's list in one sweep.
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    void schedule(TimerMethod method, Ref* target, float interval, unsigned repeat, float delay,
                  bool paused);
    void schedule(std::function<void(float)> callback, Ref* target, const std::string& key,
                  float interval, unsigned repeat, float delay, bool paused);
    void unschedule(TimerMethod method, Ref* target);
    void unschedule(const std::string& key, Ref* target);
    // Also forgets the target's paused state; called when a target dies.
    void unscheduleAllForTarget(Ref* target);
    bool isScheduled(TimerMethod method, const Ref* target) const;
    bool isScheduled(const std::string& key, const Ref* target) const;
    size_t timerCount(const Ref* target) const;

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    // Thread-safe: may be called from any thread. The function runs on the main thread at the
    // start of the next frame (functions handed over during that run wait for the frame after).
    void performFunctionInMainThread(std::function<void()> function);
    // Main thread: runs what other threads handed over. The director calls it each frame.
    void runFunctionsFromOtherThreads();

    // Main thread: the director announces each frame's number before anything of the frame runs,
    // so that timers added during the frame are recognised and left for the next one.
    void beginFrame(uint64_t frame) { currentFrame_ = frame; }
    void update(float dt);

private:
    struct Timer {
        Ref* target = nullptr;
        TimerMethod method = nullptr;
        std::string key;
        std::function<void(float)> callback;
        double interval = 0;
        double delay = 0;
        bool useDelay = false;
        unsigned repeat = 0;
        unsigned fired = 0;
        double elapsed = 0;
        bool started = false;
        bool removed = false;
        uint64_t addedFrame = 0;
    };

    Timer* find(const Ref* target, TimerMethod method, const std::string& key) const;
    void add(std::unique_ptr<Timer> timer, bool paused);
    void remove(Timer* timer);
    // Sweeps the removed timers out of timers_ once they are half of it (or `always`).
    void compact(bool always);

    std::vector<std::unique_ptr<Timer>> timers_;  // in order of scheduling; some removed
    size_t removedCount_ = 0;
    // Each target's live timers, in order of scheduling.
    std::unordered_map<const Ref*, std::vector<Timer*>> byTarget_;
    std::unordered_set<const Ref*> pausedTargets_;
    bool updating_ = false;
    uint64_t currentFrame_ = 0;

    std::mutex handOverMutex_;
    std::vector<std::function<void()>> handedOver_;
};

}  // namespace engine
