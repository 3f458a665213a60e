/*
 * Moves a node by random offsets around the point where it stood when the action began, and
 * restores that point on stop. Each update turns progress into a factor, and jolt() scales a fresh
 * random pair by it. One class lets the factor follow the progress, so the shaking grows; the
 * other derives it from the time left, so the shaking dies down.
 */
#include "battle/TovaShake.h"

#include <cstdlib>

#include "base/Ref.h"
#include "scene/Node.h"

namespace tova {

float randomBetween(float lo, float hi) {
    // The largest draws round up to 2^31 as a float, so r can be exactly 1 and hi itself can come
    // out.
    const float r = static_cast<float>(lrand48()) * 0x1p-31f;
    const float span = hi - lo;
    return lo + r * span;
}

// --- TovaShake ------------------------------------------------------------------------------

TovaShake* TovaShake::create(float duration, float strength) {
    return createWithStrength(duration, 0.0f, strength);
}

TovaShake* TovaShake::createWithStrength(float duration, float strengthX, float strengthY) {
    auto* shake = new TovaShake();
    return engine::autoreleasedOrNull(shake,
                                      shake->initWithDuration(duration, strengthX, strengthY));
}

bool TovaShake::initWithDuration(float duration, float x, float y) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    strengthX = x;
    strengthY = y;
    return true;
}

TovaShake::~TovaShake() = default;

void TovaShake::update(float t) {
    jolt(t);
}

void TovaShake::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    // Kept for the whole run: offsets are added to this point, not to the current position, so the
    // node can't drift.
    startPosition = target->getPosition();
}

void TovaShake::stop() {
    if (target_) target_->setPosition(startPosition);
    ActionInterval::stop();
}

void TovaShake::jolt(float factor) {
    // Two statements: x must be drawn before y.
    const float dx = randomBetween(-strengthX, strengthX) * factor;
    const float dy = randomBetween(-strengthY, strengthY) * factor;
    if (target_) target_->setPosition(startPosition + engine::Vec2(dx, dy));
}

// --- FallOffShake ---------------------------------------------------------------------------

FallOffShake* FallOffShake::create(float duration, float strength) {
    return createWithStrength(duration, strength, strength);
}

FallOffShake* FallOffShake::createWithStrength(float duration, float strengthX, float strengthY) {
    auto* shake = new FallOffShake();
    return engine::autoreleasedOrNull(shake,
                                      shake->initWithDuration(duration, strengthX, strengthY));
}

FallOffShake::~FallOffShake() = default;

void FallOffShake::update(float /*t*/) {
    const float duration = getDuration();
    // With a duration of 0.4 and 0.1 elapsed the factor is 0.3 / 0.4 = 0.75.
    float factor = (duration - getElapsed()) / duration;
    // Past the end, and for a shake of no duration (0 / 0), the node stands still.
    if (!(factor > 0.0f)) factor = 0.0f;
    jolt(factor);
}

}  // namespace tova
