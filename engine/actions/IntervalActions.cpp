/*
 * Actions that change a node over time, and the composites that play other actions. A simple
 * action reads the node's state in startWithTarget, then update sets the value for progress t,
 * which an ease may push outside 0 to 1. The composites retain their parts, turn their own
 * progress into elapsed time and start, drive and stop the parts from it. A part may stop or
 * restart its composite from inside a call, so composites remember generation() and leave their
 * loops as soon as it changes.
 */
#include "actions/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "scene/Node.h"
#include "scene/ProgressTimer.h"

namespace engine {

namespace {

uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    const float value = float(from) + (float(to) - float(from)) * t;
    return uint8_t(std::clamp(value, 0.0f, 255.0f));
}

// A forever action has no end a composite could wait for, so composites refuse it.
bool validPart(const FiniteTimeAction* action) {
    // Looking at the outer type is enough for nested composites, which made the same check on
    // their own parts when they were created.
    return action && !dynamic_cast<const RepeatForever*>(action);
}

bool validParts(const std::vector<FiniteTimeAction*>& actions) {
    return !actions.empty() && std::all_of(actions.begin(), actions.end(), validPart);
}

}  // namespace

// --- MoveBy / MoveTo ----------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* action = new MoveBy();
    const bool ok = action->initWithDuration(duration);
    action->delta_ = delta;
    return autoreleasedOrNull(action, ok);
}

// Copies the settings but not the running state, so the clone begins from wherever its own node
// is.
MoveBy* MoveBy::clone() const {
    return create(duration_, delta_);
}

// start_ is where the move would have begun without outside changes, previous_ the position this
// action set last. They begin equal.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Whatever else moved the node since our last frame is kept.
    start_ += target_->getPosition() - previous_;
    // With a delta of 10, t = 0.5 sets 5. If something else then puts the node at 8, start_
    // becomes 3 and t = 0.6 sets 9. This lets several relative moves run on one node and add up.
    const Vec2 position = start_ + delta_ * t;
    target_->setPosition(position);
    previous_ = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new MoveTo();
    const bool ok = action->initWithDuration(duration);
    action->end_ = position;
    return autoreleasedOrNull(action, ok);
}

MoveTo* MoveTo::clone() const {
    return create(duration_, end_);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) {
    // Works from the fixed start and end, so unlike MoveBy it overwrites what others did to the
    // position.
    if (target_) target_->setPosition(start_ + (end_ - start_) * t);
}

// --- ScaleTo / ScaleBy --------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleTo();
    const bool ok = action->initWithDuration(duration);
    action->endX_ = scaleX;
    action->endY_ = scaleY;
    return autoreleasedOrNull(action, ok);
}

ScaleTo* ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScaleX(startX_ + (endX_ - startX_) * t);
    target_->setScaleY(startY_ + (endY_ - startY_) * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleBy();
    const bool ok = action->initWithDuration(duration);
    action->byX_ = scaleX;
    action->byY_ = scaleY;
    return autoreleasedOrNull(action, ok);
}

ScaleBy* ScaleBy::clone() const {
    return create(duration_, byX_, byY_);
}

// The base call must come first, as it reads the start scale that the goal is computed from. A
// scale of 2 with a factor of 1.5 ends at 3. The goal is worked out anew on each start, so a
// repeated ScaleBy compounds: the next round goes from 3 to 4.5.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * byX_;
    endY_ = startY_ * byY_;
}

// --- RotateTo / RotateBy ------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float angle) {
    auto* action = new RotateTo();
    const bool ok = action->initWithDuration(duration);
    action->end_ = angle;
    return autoreleasedOrNull(action, ok);
}

RotateTo* RotateTo::clone() const {
    return create(duration_, end_);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Within one turn of zero, keeping the sign, then the shorter way to the goal.
    start_ = std::fmod(target->getRotation(), 360.0f);
    // From 350 to 10 the difference is -340, which becomes 20, so the node turns on to 370 rather
    // than back. The goal itself is not reduced: from 0 to 720 still leaves a turn of 360.
    diff_ = end_ - start_;
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

RotateBy* RotateBy::create(float duration, float angle) {
    auto* action = new RotateBy();
    const bool ok = action->initWithDuration(duration);
    action->delta_ = angle;
    return autoreleasedOrNull(action, ok);
}

RotateBy* RotateBy::clone() const {
    return create(duration_, delta_);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getRotation();
}

// Keeps outside changes in the same way as MoveBy. The angle is not wrapped, so a delta of 720
// gives two full turns.
void RotateBy::update(float t) {
    if (!target_) return;
    start_ += target_->getRotation() - previous_;
    const float rotation = start_ + delta_ * t;
    target_->setRotation(rotation);
    previous_ = rotation;
}

// --- fades and tint -----------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* action = new FadeTo();
    const bool ok = action->initWithDuration(duration);
    action->to_ = opacity;
    return autoreleasedOrNull(action, ok);
}

FadeTo* FadeTo::clone() const {
    return create(duration_, to_);
}

// The fade begins at the opacity the node has now, so a fade that follows a half-finished one does
// not jump.
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new FadeIn();
    const bool ok = action->initWithDuration(duration);
    action->to_ = 255;
    return autoreleasedOrNull(action, ok);
}

FadeIn* FadeIn::clone() const {
    return create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    auto* action = new FadeOut();
    const bool ok = action->initWithDuration(duration);
    action->to_ = 0;
    return autoreleasedOrNull(action, ok);
}

FadeOut* FadeOut::clone() const {
    return create(duration_);
}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    auto* action = new TintTo();
    const bool ok = action->initWithDuration(duration);
    action->to_ = Color3B(red, green, blue);
    return autoreleasedOrNull(action, ok);
}

TintTo* TintTo::clone() const {
    return create(duration_, to_.r, to_.g, to_.b);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

// The channels are blended one by one, each clamped on its own.
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(Color3B(lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t),
                              lerpByte(from_.b, to_.b, t)));
}

// --- JumpBy, Blink, DelayTime -------------------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* action = new JumpBy();
    // At least one jump is needed, since without one the height would never be used.
    const bool ok = action->initWithDuration(duration) && jumps > 0;
    action->delta_ = delta;
    action->height_ = height;
    action->jumps_ = jumps;
    return autoreleasedOrNull(action, ok);
}

JumpBy* JumpBy::clone() const {
    return create(duration_, delta_, height_, jumps_);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void JumpBy::update(float t) {
    if (!target_) return;
    // Progress within the current jump. The parabola 4f(1 - f) is 0 at both ends and 1 in the
    // middle, so with 2 jumps of height 40, t = 0.25 gives f = 0.5 and the full 40. At t = 1 the
    // remainder is 0 and the node lands exactly on the delta.
    const float frac = std::fmod(t * float(jumps_), 1.0f);
    const float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    const float x = delta_.x * t;
    start_ += target_->getPosition() - previous_;
    const Vec2 position = start_ + Vec2(x, y);
    target_->setPosition(position);
    previous_ = position;
}

Blink* Blink::create(float duration, int times) {
    auto* action = new Blink();
    // update divides by times_, so zero must be refused here.
    const bool ok = action->initWithDuration(duration) && times > 0;
    action->times_ = times;
    return autoreleasedOrNull(action, ok);
}

Blink* Blink::clone() const {
    return create(duration_, times_);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Remembered for stop(), because the blinking overwrites the node's own visibility.
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    // The last state is left to stop(), which puts the original visibility back.
    if (!target_ || t >= 1) return;
    const float slice = 1.0f / float(times_);
    const float m = std::fmod(t, slice);
    // Each blink is hidden in its first half and shown in its second. With 2 blinks a slice is
    // 0.5, so t = 0.1 hides the node, 0.3 shows it and 0.6 hides it again.
    target_->setVisible(m > slice / 2);
}

void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

DelayTime* DelayTime::create(float duration) {
    auto* action = new DelayTime();
    return autoreleasedOrNull(action, action->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const {
    return create(duration_);
}

// A delay has only a length, which makes a surrounding sequence wait.
void DelayTime::update(float) {}

// --- Sequence -----------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* sequence = new Sequence();
    return autoreleasedOrNull(sequence, sequence->initWithActions(actions));
}

// Records where each part begins: durations 1, 2 and 0.5 give starts 0, 1 and 3 and a total of
// 3.5. The sum is kept in double so that rounding does not pile up over many parts. Each part is
// retained once per place in the list, matching the releases in the destructor. A sequence that
// already has parts is refused.
bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    if (!validParts(actions) || !parts_.empty()) return false;
    double total = 0;
    for (FiniteTimeAction* part : actions) {
        part->retain();
        parts_.push_back(part);
        starts_.push_back(total);
        total += part->getDuration();
    }
    return initWithDuration(float(total));
}

Sequence::~Sequence() {
    for (FiniteTimeAction* part : parts_) part->release();
}

// One part that cannot be copied makes the whole clone fail, rather than giving a shorter
// sequence.
Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* part : parts_) {
        auto* copy = dynamic_cast<FiniteTimeAction*>(part->clone());
        if (!copy) return nullptr;
        copies.push_back(copy);
    }
    return create(copies);
}

// No part is started here. update starts each one when its turn comes, so it reads the node as the
// parts before it left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only the current part can be running, since update stops the earlier ones as it passes them.
    // The flag is cleared before the call, so that a stop made from within it does not stop the
    // part twice.
    if (currentStarted_ && current_ < parts_.size()) {
        currentStarted_ = false;
        parts_[current_]->stop();
    }
    ActionInterval::stop();
}

// Plays as many parts as the elapsed time covers. With parts of 1 and 2 seconds and an elapsed
// time of 1.5, the first is brought to its end and stopped, then the second is started and set to
// 0.5 seconds, a progress of 0.25. Short parts are therefore not skipped by a long frame.
void Sequence::update(float t) {
    const double elapsed = t >= 1 ? double(duration_) : double(t) * duration_;
    const unsigned run = generation();
    while (current_ < parts_.size()) {
        FiniteTimeAction* part = parts_[current_];
        if (!currentStarted_) {
            currentStarted_ = true;
            part->startWithTarget(target_);
        }
        const double length = part->getDuration();
        // An ease may send progress back below the start of the current part. Finished parts are
        // not reopened; the current one waits at its beginning.
        const double local = std::max(0.0, elapsed - starts_[current_]);
        // A part of no length counts as reached at once, so the division below does not see a zero
        // length.
        if (!reaches(local, length)) {
            part->updateAtElapsed(local, float(local / length));
            return;
        }
        part->updateAtElapsed(length, 1.0f);
        if (generation() != run) return;  // the part stopped or restarted this sequence
        // The sequence moves on before the part is stopped, so that a stop of the sequence from
        // inside that call finds no running part.
        currentStarted_ = false;
        ++current_;
        part->stop();
        if (generation() != run) return;
    }
}

// --- Spawn --------------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* spawn = new Spawn();
    return autoreleasedOrNull(spawn, spawn->initWithActions(actions));
}

// All parts begin together, so the longest one sets the duration. finished_ runs parallel to
// parts_ and must keep the same size.
bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    if (!validParts(actions) || !parts_.empty()) return false;
    float longest = 0;
    for (FiniteTimeAction* part : actions) {
        part->retain();
        parts_.push_back(part);
        longest = std::max(longest, part->getDuration());
    }
    finished_.assign(parts_.size(), false);
    return initWithDuration(longest);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* part : parts_) part->release();
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* part : parts_) {
        auto* copy = dynamic_cast<FiniteTimeAction*>(part->clone());
        if (!copy) return nullptr;
        copies.push_back(copy);
    }
    return create(copies);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(parts_.size(), false);
    const unsigned run = generation();
    for (FiniteTimeAction* part : parts_) {
        part->startWithTarget(target);
        // Starting a part may stop this spawn, and the remaining parts must then stay unstarted.
        if (generation() != run) return;
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < parts_.size(); ++i) {
        // Parts that ended earlier were already stopped by update. Marking the part first keeps a
        // nested stop from reaching it again.
        if (!finished_[i]) {
            finished_[i] = true;
            parts_[i]->stop();
        }
    }
    ActionInterval::stop();
}

// Each part runs on the shared elapsed time until its own length is reached, then is finished once
// and skipped. In a spawn of 2 seconds at t = 0.75 the elapsed time is 1.5, so a part of 1 second
// ends while one of 2 seconds stands at 0.75.
void Spawn::update(float t) {
    const double elapsed = t >= 1 ? double(duration_) : double(t) * duration_;
    const unsigned run = generation();
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* part = parts_[i];
        const double length = part->getDuration();
        // A part as long as the spawn ends only when t reaches 1, not through a comparison of
        // times that rounding could tip early.
        const bool full = length >= duration_;
        if (t >= 1 || (!full && reaches(elapsed, length))) {
            part->updateAtElapsed(length, 1.0f);
            if (generation() != run) return;
            finished_[i] = true;
            part->stop();
        } else if (full) {
            // The longest parts follow the spawn's own progress, overshoot of an ease included.
            part->updateAtElapsed(elapsed, t);
        } else {
            part->updateAtElapsed(elapsed, float(elapsed / length));
        }
        if (generation() != run) return;
    }
}

// --- Repeat / RepeatForever ---------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* repeat = new Repeat();
    const bool ok =
        validPart(action) && repeat->initWithDuration(float(double(action->getDuration()) * times));
    if (ok) {
        action->retain();
        repeat->inner_ = action;
        repeat->times_ = times;
    }
    return autoreleasedOrNull(repeat, ok);
}

Repeat::~Repeat() {
    releaseAndNull(inner_);
}

Repeat* Repeat::clone() const {
    auto* copy = dynamic_cast<FiniteTimeAction*>(inner_->clone());
    return copy ? create(copy, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    // Unlike a sequence, the first round is started right away, so update can assume a running
    // inner action while done_ is below times_.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (done_ < times_) {
        // Counts all rounds as done before the call, so neither a nested stop nor a later update
        // touches the inner action again.
        done_ = times_;
        inner_->stop();
    }
    ActionInterval::stop();
}

// Finishes every round that the elapsed time covers. With a length of 2, an elapsed time of 5 and
// one round done, 3 seconds are left: the second round ends, and the third starts and stands at 1
// second, progress 0.5. Rounds of no length all run within one update.
void Repeat::update(float t) {
    const double elapsed = t >= 1 ? double(duration_) : double(t) * duration_;
    const double length = inner_->getDuration();
    const unsigned run = generation();
    while (done_ < times_) {
        const double local = std::max(0.0, elapsed - length * done_);
        if (!reaches(local, length)) {
            inner_->updateAtElapsed(local, float(local / length));
            return;
        }
        inner_->updateAtElapsed(length, 1.0f);
        if (generation() != run) return;
        // Counted before the stop, so that after the last round a nested stop finds nothing left
        // to end.
        ++done_;
        inner_->stop();
        if (generation() != run) return;
        if (done_ < times_) {
            inner_->startWithTarget(target_);
            if (generation() != run) return;
        }
    }
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* repeat = new RepeatForever();
    // Refuses null and another forever action, whose round would never end.
    const bool ok = validPart(action);
    if (ok) {
        action->retain();
        repeat->inner_ = action;
        // The duration of one round, as the whole has no end.
        repeat->duration_ = action->getDuration();
    }
    return autoreleasedOrNull(repeat, ok);
}

RepeatForever::~RepeatForever() {
    releaseAndNull(inner_);
}

RepeatForever* RepeatForever::clone() const {
    auto* copy = dynamic_cast<ActionInterval*>(inner_->clone());
    return copy ? create(copy) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    roundElapsed_ = 0;
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

// Drives the inner action from its own round clock instead of through update. The first tick adds
// no time, so the action is seen at its start, and a time step that is negative or not finite is
// ignored.
void RepeatForever::step(float dt) {
    if (firstTick_) {
        firstTick_ = false;
    } else if (std::isfinite(dt) && dt > 0) {
        roundElapsed_ += dt;
        elapsed_ += dt;
    }
    const unsigned run = generation();
    const double length = inner_->getDuration();
    // Ends the running round and starts the next; false when that stopped this action.
    auto nextRound = [&]() {
        inner_->updateAtElapsed(length, 1.0f);
        if (generation() != run) return false;
        inner_->stop();
        if (generation() != run) return false;
        // The inner action reads the node again here, so relative actions go on from where the
        // last round left it.
        inner_->startWithTarget(target_);
        return generation() == run;
    };
    if (reaches(0.0, length)) {
        // A round of no length ends once per frame, so that it never holds up the frame.
        nextRound();
        roundElapsed_ = 0;
        return;
    }
    while (reaches(roundElapsed_, length)) {
        if (!nextRound()) return;
        // The time left over carries into the next round: with a length of 1, a clock of 3.5 ends
        // three rounds and leaves 0.5. The lower bound keeps rounding from making the remainder
        // negative.
        roundElapsed_ = std::max(0.0, roundElapsed_ - length);
    }
    inner_->updateAtElapsed(roundElapsed_, float(roundElapsed_ / length));
}

// Empty because step does all the work.
void RepeatForever::update(float) {}

// --- OrbitCamera / ProgressTo -------------------------------------------------------------------

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ,
                                 float deltaAngleZ, float angleX, float deltaAngleX) {
    auto* action = new OrbitCamera();
    const bool ok = action->initWithDuration(duration);
    action->radius_ = radius;
    action->deltaRadius_ = deltaRadius;
    action->angleZ_ = angleZ;
    action->deltaAngleZ_ = deltaAngleZ;
    action->angleX_ = angleX;
    action->deltaAngleX_ = deltaAngleX;
    return autoreleasedOrNull(action, ok);
}

OrbitCamera* OrbitCamera::clone() const {
    return create(duration_, radius_, deltaRadius_, angleZ_, deltaAngleZ_, angleX_, deltaAngleX_);
}

// Starts from the values given at creation and not from the node's current orbit. Radius and
// angles change linearly, each ending at its start plus its delta.
void OrbitCamera::update(float t) {
    if (!target_) return;
    OrbitCamera3D orbit;
    orbit.radius = radius_ + deltaRadius_ * t;
    orbit.angleZ = angleZ_ + deltaAngleZ_ * t;
    orbit.angleX = angleX_ + deltaAngleX_ * t;
    target_->setOrbitCamera(orbit);
}

ProgressTo* ProgressTo::create(float duration, float percentage) {
    auto* action = new ProgressTo();
    const bool ok = action->initWithDuration(duration);
    action->to_ = percentage;
    return autoreleasedOrNull(action, ok);
}

ProgressTo* ProgressTo::clone() const {
    return create(duration_, to_);
}

// The start percentage is read from the node. On a node that is not a progress timer the action
// runs its time without any effect.
void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    from_ = timer ? timer->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_)) {
        timer->setPercentage(from_ + (to_ - from_) * t);
    }
}

}  // namespace engine
