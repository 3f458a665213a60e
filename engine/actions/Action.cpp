/*
 * Turns frame time into progress for actions. Starting resets the timing state, step() converts
 * elapsed seconds into a value from 0 to 1, and the virtual update() applies it. updateAtElapsed()
 * skips that clock and takes time and progress from the caller.
 */
#include "actions/Action.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-6;
}

Action::~Action() = default;

Action* Action::clone() const {
    return nullptr;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    ++generation_;
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() {
    ++generation_;
    target_ = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

void FiniteTimeAction::updateAtElapsed(double, float t) {
    update(t);
}

bool ActionInterval::initWithDuration(float duration) {
    if (!std::isfinite(duration) || duration < 0) return false;
    duration_ = duration;
    return true;
}

bool ActionInterval::reaches(double elapsed, double duration) {
    return elapsed + kTimeEpsilon >= duration;
}

bool ActionInterval::isDone() const {
    // Without the firstTick_ test, a zero-length action would count as done before update(1) ran.
    return !firstTick_ && reaches(elapsed_, duration_);
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0;
    } else if (std::isfinite(dt) && dt > 0) {
        elapsed_ += dt;
    }
    if (reaches(elapsed_, duration_)) {
        // The tolerance can end the action slightly early: 1.9999995 of 2 seconds is lifted to 2.
        elapsed_ = std::max(elapsed_, double(duration_));
        update(1.0f);
    } else {
        // The duration is nonzero here, because reaches() already accepts zero; 0.5 of 2 seconds
        // gives 0.25.
        update(float(elapsed_ / duration_));
    }
}

void ActionInterval::updateAtElapsed(double elapsed, float t) {
    firstTick_ = false;
    elapsed_ = elapsed;
    update(t);
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // Lets the same object fire again when rerun.
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1.0f);
}

void ActionInstant::updateAtElapsed(double, float) {
    done_ = true;
    update(1.0f);
}

}  // namespace engine
