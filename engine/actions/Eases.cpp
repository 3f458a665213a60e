/*
 * Wraps an interval action so that it runs with its progress bent by a curve. The create functions
 * check and retain the inner action, and starting and stopping are passed on to it. On an update
 * the base class turns plain progress into eased progress through the virtual ease(), then drives
 * the inner action with the matching elapsed time. A clone copies the inner action first, so it
 * does not share it with the original.
 */
#include "actions/Eases.h"

#include <cmath>

#include "actions/IntervalActions.h"

namespace engine {

namespace {

constexpr float kBackOvershoot = 1.70158f;

float bounceTime(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

}  // namespace

// --- ActionEase ---------------------------------------------------------------------------------

ActionEase::~ActionEase() {
    releaseAndNull(inner_);
}

// Takes hold of the action only after all checks pass, so a failure leaves nothing to release. A
// second call is refused because inner_ is already set.
bool ActionEase::initWithAction(ActionInterval* action) {
    // A forever action has no progress to reshape.
    if (!action || dynamic_cast<RepeatForever*>(action) || inner_ ||
        !initWithDuration(action->getDuration())) {
        return false;
    }
    action->retain();
    inner_ = action;
    return true;
}

ActionInterval* ActionEase::cloneInner() const {
    return dynamic_cast<ActionInterval*>(inner_->clone());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    // An inner action without a target is not running and must not be stopped.
    if (inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The ends are pinned here because some curves miss them: the exponential ones are off by
    // 2^-10. Between them the result may leave 0 to 1, so the inner action can get a negative
    // elapsed time.
    const float eased = t <= 0 ? 0.0f : t >= 1 ? 1.0f : ease(t);
    inner_->updateAtElapsed(double(eased) * inner_->getDuration(), eased);
}

// --- the curves ---------------------------------------------------------------------------------

// The create and clone functions of the eases differ only in the class name.
#define TOVA_RATE_EASE(Class)                                  \
    Class* Class::create(ActionInterval* action, float rate) { \
        auto* ease = new Class();                              \
        const bool ok = ease->initWithAction(action);          \
        ease->rate_ = rate;                                    \
        return autoreleasedOrNull(ease, ok);                   \
    }                                                          \
    Class* Class::clone() const {                              \
        ActionInterval* inner = cloneInner();                  \
        return inner ? create(inner, rate_) : nullptr;         \
    }

#define TOVA_PLAIN_EASE(Class)                                         \
    Class* Class::create(ActionInterval* action) {                     \
        auto* ease = new Class();                                      \
        return autoreleasedOrNull(ease, ease->initWithAction(action)); \
    }                                                                  \
    Class* Class::clone() const {                                      \
        ActionInterval* inner = cloneInner();                          \
        return inner ? create(inner) : nullptr;                        \
    }

TOVA_RATE_EASE(EaseIn)
TOVA_RATE_EASE(EaseOut)
TOVA_RATE_EASE(EaseInOut)
TOVA_PLAIN_EASE(EaseExponentialIn)
TOVA_PLAIN_EASE(EaseExponentialOut)
TOVA_PLAIN_EASE(EaseBackIn)
TOVA_PLAIN_EASE(EaseBackOut)
TOVA_PLAIN_EASE(EaseBackInOut)
TOVA_PLAIN_EASE(EaseBounceInOut)

#undef TOVA_RATE_EASE
#undef TOVA_PLAIN_EASE

float EaseIn::ease(float t) const {
    return std::pow(t, rate_);
}

float EaseOut::ease(float t) const {
    return std::pow(t, 1 / rate_);
}

// Two mirrored halves that meet at 0.5. With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives
// 0.875.
float EaseInOut::ease(float t) const {
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate_);
    return 1.0f - 0.5f * std::pow(2 - t, rate_);
}

float EaseExponentialIn::ease(float t) const {
    return std::pow(2.0f, 10 * (t - 1));
}

float EaseExponentialOut::ease(float t) const {
    return 1 - std::pow(2.0f, -10 * t);
}

// Negative at first: t = 0.5 gives about -0.088.
float EaseBackIn::ease(float t) const {
    const float o = kBackOvershoot;
    return t * t * ((o + 1) * t - o);
}

// EaseBackIn mirrored, so t = 0.5 gives about 1.088.
float EaseBackOut::ease(float t) const {
    const float o = kBackOvershoot;
    t -= 1;
    return t * t * ((o + 1) * t + o) + 1;
}

float EaseBackInOut::ease(float t) const {
    const float o = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1) return t * t * ((o + 1) * t - o) / 2;
    t -= 2;
    return t * t * ((o + 1) * t + o) / 2 + 1;
}

// The first half is the bounce played backwards and flipped, the second the plain bounce; both
// give 0.5 in the middle.
float EaseBounceInOut::ease(float t) const {
    if (t < 0.5f) return (1 - bounceTime(1 - t * 2)) * 0.5f;
    return bounceTime(t * 2 - 1) * 0.5f + 0.5f;
}

}  // namespace engine
