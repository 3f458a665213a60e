/*
 * Actions that do their whole work in a single update and ignore the progress passed to it. Each
 * update does nothing without a target. The ones that call a function must expect it to remove the
 * node or release the action itself, so they work from local copies and hold the node during the
 * call.
 */
#include "actions/InstantActions.h"

#include "scene/Node.h"

namespace engine {

Show* Show::create() {
    return autoreleasedOrNull(new Show(), true);
}

Show* Show::clone() const {
    return create();
}

void Show::update(float) {
    if (target_) target_->setVisible(true);
}

Hide* Hide::create() {
    return autoreleasedOrNull(new Hide(), true);
}

Hide* Hide::clone() const {
    return create();
}

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* action = new RemoveSelf();
    action->cleanup_ = cleanup;
    return autoreleasedOrNull(action, true);
}

RemoveSelf* RemoveSelf::clone() const {
    return create(cleanup_);
}

// No member is touched after the removal, because a clean-up stops this action.
void RemoveSelf::update(float) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Place* Place::create(const Vec2& position) {
    auto* action = new Place();
    action->position_ = position;
    return autoreleasedOrNull(action, true);
}

Place* Place::clone() const {
    return create(position_);
}

void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* action = new CallFunc();
    // Tested before the move, which leaves the source function in an unspecified state. An empty
    // function makes the creation fail.
    const bool ok = bool(function);
    action->function_ = std::move(function);
    return autoreleasedOrNull(action, ok);
}

CallFunc* CallFunc::clone() const {
    return create(function_);
}

void CallFunc::update(float) {
    if (!target_) return;
    AncestorHold hold(target_);
    // A copy: the call may release this action.
    std::function<void()> function = function_;
    function();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    auto* action = new CallFuncN();
    const bool ok = bool(function);
    action->function_ = std::move(function);
    return autoreleasedOrNull(action, ok);
}

CallFuncN* CallFuncN::clone() const {
    return create(function_);
}

void CallFuncN::update(float) {
    if (!target_) return;
    // Taken into a local so that the hold and the call use the same node whatever happens to this
    // action.
    Node* target = target_;
    AncestorHold hold(target);
    std::function<void(Node*)> function = function_;
    function(target);
}

CallFuncO* CallFuncO::create(std::function<void(Ref*)> function, Ref* object) {
    auto* action = new CallFuncO();
    const bool ok = bool(function);
    action->function_ = std::move(function);
    // A failed creation takes no hold on the object. A null object is allowed, and the function is
    // then called with null.
    if (ok && object) {
        object->retain();
        action->object_ = object;
    }
    return autoreleasedOrNull(action, ok);
}

CallFuncO::~CallFuncO() {
    releaseAndNull(object_);
}

// The clone shares the same object and adds a hold of its own.
CallFuncO* CallFuncO::clone() const {
    return create(function_, object_);
}

void CallFuncO::update(float) {
    if (!target_) return;
    AncestorHold hold(target_);
    std::function<void(Ref*)> function = function_;
    // The call may release this action, and with it the action's hold on the object.
    Ref* object = object_;
    // Paired with the release below through the local pointer, as object_ may be gone by then.
    if (object) object->retain();
    function(object);
    if (object) object->release();
}

}  // namespace engine
