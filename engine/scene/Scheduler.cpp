/*
 * Runs timed callbacks from update() and queues functions handed over for
 * runFunctionsFromOtherThreads(). timers_ owns the timers, and its order is the firing order;
 * byTarget_ indexes the live ones for lookups. Removal marks a timer and drops it from the index,
 * and compact() frees it later, because update() may still be walking the list or running that
 * very callback. Pausing is kept per target, not per timer.
 */
#include "scene/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "scene/Node.h"

namespace engine {

namespace {
// Frame times are summed in double; this absorbs the rounding of sums like 12 x (1/60).
constexpr double kTimeEpsilon = 1e-6;

// Negative, infinite and NaN values become 0: such a frame time adds nothing, and such an interval
// is due on every frame.
double sanitizedTime(float seconds) {
    return std::isfinite(seconds) && seconds > 0 ? double(seconds) : 0.0;
}
}  // namespace

Scheduler::~Scheduler() = default;

Scheduler::Timer* Scheduler::find(const Ref* target, TimerMethod method,
                                  const std::string& key) const {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return nullptr;
    for (Timer* timer : it->second) {
        // A null method asks for a keyed timer. Method timers are compared by method alone, so an
        // empty key never matches one.
        if (method ? timer->method == method : (!timer->method && timer->key == key)) return timer;
    }
    return nullptr;
}

void Scheduler::add(std::unique_ptr<Timer> timer, bool paused) {
    // Scheduling the same method or key again replaces the old timer: its elapsed time and count
    // are lost, and the new one goes to the end of the order.
    if (Timer* old = find(timer->target, timer->method, timer->key)) remove(old);
    // This halts the target's other timers too; passing false does not lift a pause already in
    // force.
    if (paused) pausedTargets_.insert(timer->target);
    timer->addedFrame = currentFrame_;
    timer->useDelay = timer->delay > 0;
    byTarget_[timer->target].push_back(timer.get());
    timers_.push_back(std::move(timer));
}

void Scheduler::schedule(TimerMethod method, Ref* target, float interval, unsigned repeat,
                         float delay, bool paused) {
    if (!method || !target) return;
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->method = method;
    timer->interval = sanitizedTime(interval);
    timer->repeat = repeat;
    timer->delay = sanitizedTime(delay);
    add(std::move(timer), paused);
}

void Scheduler::schedule(std::function<void(float)> callback, Ref* target, const std::string& key,
                         float interval, unsigned repeat, float delay, bool paused) {
    if (!callback || !target) return;
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->interval = sanitizedTime(interval);
    timer->repeat = repeat;
    timer->delay = sanitizedTime(delay);
    add(std::move(timer), paused);
}

void Scheduler::remove(Timer* timer) {
    if (timer->removed) return;
    timer->removed = true;
    ++removedCount_;
    auto it = byTarget_.find(timer->target);
    if (it != byTarget_.end()) {
        std::vector<Timer*>& own = it->second;
        // The find cannot miss: a timer leaves the index at the same time as it is marked, and
        // marked ones returned above.
        own.erase(std::find(own.begin(), own.end(), timer));
        if (own.empty()) byTarget_.erase(it);
    }
    if (!updating_) compact(false);
}

void Scheduler::compact(bool always) {
    // Unless forced, sweep when more than half are marked: of 10 timers, 5 marked ones wait and a
    // sixth triggers it.
    if (removedCount_ == 0 || (!always && removedCount_ * 2 <= timers_.size())) return;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const std::unique_ptr<Timer>& t) { return t->removed; }),
                  timers_.end());
    removedCount_ = 0;
}

void Scheduler::unschedule(TimerMethod method, Ref* target) {
    if (Timer* timer = find(target, method, std::string())) remove(timer);
}

void Scheduler::unschedule(const std::string& key, Ref* target) {
    if (Timer* timer = find(target, nullptr, key)) remove(timer);
}

void Scheduler::unscheduleAllForTarget(Ref* target) {
    auto it = byTarget_.find(target);
    if (it != byTarget_.end()) {
        // Marked directly, since remove() would erase from the vector this loop is walking.
        for (Timer* timer : it->second) timer->removed = true;
        removedCount_ += it->second.size();
        byTarget_.erase(it);
    }
    pausedTargets_.erase(target);
    if (!updating_) compact(false);
}

bool Scheduler::isScheduled(TimerMethod method, const Ref* target) const {
    return method && find(target, method, std::string()) != nullptr;
}

bool Scheduler::isScheduled(const std::string& key, const Ref* target) const {
    return find(target, nullptr, key) != nullptr;
}

size_t Scheduler::timerCount(const Ref* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? 0 : it->second.size();
}

void Scheduler::pauseTarget(Ref* target) {
    if (target) pausedTargets_.insert(target);
}

void Scheduler::resumeTarget(Ref* target) {
    pausedTargets_.erase(target);
}

bool Scheduler::isTargetPaused(const Ref* target) const {
    return pausedTargets_.count(target) != 0;
}

void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(handOverMutex_);
    handedOver_.push_back(std::move(function));
}

void Scheduler::runFunctionsFromOtherThreads() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(handOverMutex_);
        // Taking the whole batch lets the functions run without the lock, so one may hand over
        // another; that one waits for the next call.
        batch.swap(handedOver_);
    }
    for (auto& function : batch) function();
}

void Scheduler::update(float dt) {
    const uint64_t frame = currentFrame_;
    const double step = sanitizedTime(dt);
    // While this is set, removals only mark, so indices and the running timer stay valid.
    updating_ = true;
    // Index loop: callbacks may schedule (appending) or unschedule (marking) while we walk.
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer* timer = timers_[i].get();
        if (timer->removed || timer->addedFrame == frame) continue;
        if (pausedTargets_.count(timer->target)) continue;
        // The first walk that reaches a timer only starts it; that frame's step is not counted.
        if (!timer->started) {
            timer->started = true;
            continue;
        }
        timer->elapsed += step;
        const double due = timer->useDelay ? timer->delay : timer->interval;
        if (timer->elapsed + kTimeEpsilon < due) continue;
        // Time past the due point is dropped: an interval of 0.1 with steps of 0.06 fires every
        // 0.12.
        timer->elapsed = 0;
        timer->useDelay = false;
        // The count is of repeats after the first firing: repeat 2, delay 3 and interval 1 fire at
        // 3, 4 and 5 seconds from the start, given one-second steps.
        const bool last = timer->repeat != kRepeatForever && timer->fired >= timer->repeat;
        ++timer->fired;
        // Removed before the call, so a callback that schedules the same method or key again gets
        // a fresh timer that stays.
        if (last) remove(timer);

        Ref* target = timer->target;
        target->retain();
        {
            auto* node = dynamic_cast<Node*>(target);
            std::optional<AncestorHold> hold;
            if (node) hold.emplace(node);
            if (timer->method) {
                (target->*(timer->method))(float(step));
            } else {
                // Safe even if the callback unschedules itself: removed timers live until
                // compact().
                timer->callback(float(step));
            }
        }
        // Released after the block, once the AncestorHold is gone, because this may destroy the
        // target.
        target->release();
    }
    updating_ = false;
    // Every frame's walk is linear anyway: sweep what it left behind.
    compact(true);
}

}  // namespace engine
