/*
 * Keeps the clock of an armature's current animation and reports its start, loops and end to a
 * listener. The node looks up its data by name, creates the animation object and passes it each
 * frame's time. Both share the data, which keeps playing_ valid.
 */
#include "scene/Armature.h"

namespace engine {

bool ArmatureAnimation::init(Armature* armature, std::shared_ptr<const ArmatureData> data) {
    armature_ = armature;
    data_ = std::move(data);
    return true;
}

int ArmatureAnimation::getMovementCount() const {
    return data_ ? static_cast<int>(data_->animations.size()) : 0;
}

float ArmatureAnimation::getDuration(const std::string& name) const {
    const ArmatureAnimationData* found = data_ ? data_->find(name) : nullptr;
    return found ? found->duration : 0.0f;
}

void ArmatureAnimation::play(const std::string& name, int, int loop) {
    const ArmatureAnimationData* found = data_ ? data_->find(name) : nullptr;
    if (!found) return;
    playing_ = found;
    currentName_ = found->name;
    // A negative `loop` takes the animation's own setting, 0 plays once and anything above 0
    // loops.
    loop_ = loop < 0 ? found->loop : loop > 0;
    paused_ = false;
    elapsed_ = 0;
    report(MovementEventType::Start, currentName_);
}

void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
    if (!data_ || index < 0 || index >= getMovementCount()) return;
    play(data_->animations[static_cast<size_t>(index)].name, durationTo, loop);
}

void ArmatureAnimation::stop() {
    playing_ = nullptr;
}

void ArmatureAnimation::report(MovementEventType type, const std::string& name) {
    if (!listener_) return;
    // The call runs on a copy because the listener may install another one while it runs.
    MovementEventListener listener = listener_;
    const std::string copy = name;  // the listener may start another animation
    // The listener may drop the last other reference to the armature, which owns this object.
    // After the release both may be gone, so callers must not touch members after report.
    armature_->retain();
    listener(armature_, type, copy);
    armature_->release();
}

void ArmatureAnimation::update(float dt) {
    if (!playing_ || paused_ || !(dt > 0)) return;
    elapsed_ += dt;
    const double length = playing_->duration;
    // The same allowance as the actions' end, so a length of n frames ends on frame n.
    constexpr double kEpsilon = 1e-6;
    if (elapsed_ + kEpsilon < length) return;
    // With a length of 0.1, a step from 0 to 0.35 folds back to 0.05 and reports one LoopComplete,
    // not three. A zero length would never leave the loop below, so it ends as Complete even when
    // looping.
    if (loop_ && length > 0) {
        while (elapsed_ + kEpsilon >= length) elapsed_ -= length;
        if (elapsed_ < 0) elapsed_ = 0;
        report(MovementEventType::LoopComplete, currentName_);
        return;
    }
    elapsed_ = length;
    // Cleared before the report, so an animation the listener starts is not wiped out.
    playing_ = nullptr;
    report(MovementEventType::Complete, currentName_);
}

Armature* Armature::create(const std::string& name) {
    return createAutoreleased<Armature>(name);
}

Armature::~Armature() {
    releaseAndNull(animation_);
}

bool Armature::init(const std::string& name) {
    if (!Node::init()) return false;
    armatureName_ = name;
    data_ = ArmatureDataManager::getInstance()->getArmatureData(name);
    animation_ = new ArmatureAnimation();
    animation_->init(this, data_);
    scheduleUpdate();
    return true;
}

void Armature::update(float dt) {
    animation_->update(dt);
}

}  // namespace engine
