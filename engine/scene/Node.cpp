/*
 * Keeps a tree of reference-counted nodes, builds transforms from each node's position, anchor,
 * scale and rotation, and carries enter, exit and clean-up calls down the tree. A parent holds one
 * reference to each child, taken in addChild() and given back in detachChild() or the destructor.
 * Timers and actions are not stored here: calls about them go to the Director's scheduler and
 * action manager with the node as target. Because callbacks may change the tree, walks run over a
 * retained copy of the child list. AncestorHold extends the same idea upwards, keeping a node and
 * its parents alive during a call.
 */
#include "scene/Node.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "actions/Action.h"
#include "actions/ActionManager.h"
#include "platform/Log.h"
#include "scene/Director.h"

namespace engine {

namespace {
// Shared by all parents and raised by both adds and reorders, so a later arrival has a larger
// number whichever parent it joins.
uint64_t g_arrivals = 0;
uint64_t g_treeChanges = 0;

Scheduler* scheduler() {
    return Director::getInstance()->getScheduler();
}
ActionManager* actionManager() {
    return Director::getInstance()->getActionManager();
}

void releaseAll(const std::vector<Node*>& nodes) {
    for (Node* node : nodes) node->release();
}
}  // namespace

Node::Node() = default;

Node* Node::create() {
    return createAutoreleased<Node>();
}

bool Node::init() {
    return true;
}

uint64_t Node::treeChanges() {
    return g_treeChanges;
}

// Counts as a change even when the name is the same, unlike setVisible(), which counts real
// changes only.
void Node::setName(const std::string& name) {
    name_ = name;
    ++g_treeChanges;
}

void Node::setVisible(bool visible) {
    if (visible != visible_) ++g_treeChanges;
    visible_ = visible;
}

Node::~Node() {
    if (!children_.empty()) ++g_treeChanges;
    for (Node* child : children_) {
        // Cleared before the release, because a child that someone else still holds would
        // otherwise keep a pointer to a destroyed parent.
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    scheduler()->unscheduleAllForTarget(this);
    actionManager()->dropTarget(this);
}

// --- children -----------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    addChild(child, child ? child->zOrder_ : 0);
}

// The test for null only avoids reading the child's tag; the three-argument overload then ignores
// the null. A child added without a tag keeps the one it already has.
void Node::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->tag_ : 0);
}

// A child that already has a parent is refused, not moved; it must be removed from the old parent
// first. Z-order and arrival are set before insertChild(), whose comparison reads them.
void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child || child == this) return;
    if (child->parent_) {
        log("Node::addChild: the child already has a parent; not added");
        return;
    }
    child->retain();
    child->tag_ = tag;
    child->zOrder_ = zOrder;
    child->arrival_ = ++g_arrivals;
    child->added_ = child->arrival_;
    child->parent_ = this;
    ++g_treeChanges;
    insertChild(child);
    if (running_) {
        child->onEnter();
        // Entered into a settled scene: its transition (if any) finished long ago.
        if (child->parent_ == this && running_) child->onEnterTransitionDidFinish();
    }
}

// Finds the place by binary search, so children_ must already be sorted. With z-orders -1, 0, 0,
// 5, a newly arrived child of z 0 goes to index 3, after its equals, and is drawn over them.
void Node::insertChild(Node* child) {
    auto at = std::upper_bound(
        children_.begin(), children_.end(), child, [](const Node* a, const Node* b) {
            return a->zOrder_ != b->zOrder_ ? a->zOrder_ < b->zOrder_ : a->arrival_ < b->arrival_;
        });
    children_.insert(at, child);
}

// The list is in drawing order, so the whole of it is scanned for the smallest added_. If A (z 5)
// was added before B (z 0) with the same tag, B comes first in the list but A is returned. A
// reorder leaves added_ alone and so does not alter the answer.
Node* Node::getChildByTag(int tag) const {
    Node* found = nullptr;
    for (Node* child : children_) {
        if (child->tag_ == tag && (!found || child->added_ < found->added_)) found = child;
    }
    return found;
}

Node* Node::getChildByName(const std::string& name) const {
    Node* found = nullptr;
    for (Node* child : children_) {
        if (child->name_ == name && (!found || child->added_ < found->added_)) found = child;
    }
    return found;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

// The exit callbacks and clean-up run while the child is still attached, so they can still reach
// the parent. Of the two releases, the inner one gives back the tree's reference and the last one
// the temporary hold.
void Node::detachChild(Node* child, bool cleanup) {
    child->retain();  // keeps it alive through its own exit callbacks
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // An exit callback may already have taken the child out (or moved it elsewhere).
    if (child->parent_ == this) {
        if (cleanup) child->cleanup();
        // Searched for only now, since the callbacks above may have shifted or removed entries.
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end()) {
            children_.erase(it);
            child->parent_ = nullptr;
            ++g_treeChanges;
            child->release();
        }
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

// Calls detachChild() directly, so an override of removeChild() does not see these removals.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // One at a time from the front, so exit callbacks always see a consistent list.
    while (!children_.empty()) detachChild(children_.front(), cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

// Even with an unchanged z-order the child moves behind its equals in the list and is drawn last
// among them. The parent's reference stays as it is, and treeChanges() does not count the move.
void Node::reorderChild(Node* child, int zOrder) {
    if (!child || child->parent_ != this) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->zOrder_ = zOrder;
    child->arrival_ = ++g_arrivals;
    insertChild(child);
}

void Node::setZOrder(int zOrder) {
    if (parent_) {
        parent_->reorderChild(this, zOrder);
    } else {
        zOrder_ = zOrder;
    }
}

// Each call must be paired with releaseAll() on the returned copy.
std::vector<Node*> Node::retainedChildren() const {
    std::vector<Node*> copy = children_;
    for (Node* child : copy) child->retain();
    return copy;
}

// --- coordinates --------------------------------------------------------------------------------

AffineTransform Node::getNodeToParentTransform() const {
    const Vec2 anchor = getAnchorPointInPoints();
    Vec2 origin = position_;
    // Adding the anchor offset puts the lower-left corner at the position when the node is
    // unscaled and unrotated; scaling and rotation still pivot on the anchor.
    if (ignoreAnchorPointForPosition_) origin += anchor;
    if (parent_) origin += parent_->getChildOrigin();
    // Rotation is clockwise on screen, hence the negative angle in y-up coordinates.
    const double radians = -double(rotation_) * M_PI / 180.0;
    const float cosine = float(std::cos(radians));
    const float sine = float(std::sin(radians));
    AffineTransform t;
    // Scale applies first, then rotation. At 90 degrees and scale 1, the cosine is 0 and the sine
    // -1, so the x axis maps to (0, -1), pointing down.
    t.a = cosine * scaleX_;
    t.b = sine * scaleX_;
    t.c = -sine * scaleY_;
    t.d = cosine * scaleY_;
    // Chosen so that the anchor lands exactly on origin. For a 100 x 50 node with anchor (0.5,
    // 0.5), position (200, 100) and scale 2, tx is 200 - 2 * 50 = 100 and ty is 100 - 2 * 25 = 50.
    t.tx = origin.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = origin.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // concat() applies its argument first, so the walk must go from the nearest parent outwards.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// If a scale of 0 makes the transform impossible to invert, inverse() gives the identity and the
// point comes back unchanged.
Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Rect Node::getWorldBoundingBox() const {
    // The bounds are taken once, after the full transform; boxing at each level would enlarge the
    // result under nested rotations.
    return getNodeToWorldTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// The determinant is tested because inverse() would answer with the identity, and the world point
// would then be compared with the content as if it were local.
bool Node::hitTest(const Vec2& worldPoint) const {
    const AffineTransform toWorld = getNodeToWorldTransform();
    // A node scaled to nothing covers no point.
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0) return false;
    const Vec2 local = toWorld.inverse().apply(worldPoint);
    return Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(local);
}

// --- life in the scene --------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the walk: a child added by a callback is missing from the copy, and addChild()
    // enters it only if this flag is already true.
    running_ = true;
    const std::vector<Node*> children = retainedChildren();
    for (Node* child : children) {
        if (child->parent_ == this && running_) child->onEnter();
    }
    releaseAll(children);
    // A child's callback may have made this node exit, and its timers and actions must then stay
    // paused.
    if (running_) resume();
}

void Node::onEnterTransitionDidFinish() {
    const std::vector<Node*> children = retainedChildren();
    for (Node* child : children) {
        if (child->parent_ == this) child->onEnterTransitionDidFinish();
    }
    releaseAll(children);
}

void Node::onExitTransitionDidStart() {
    const std::vector<Node*> children = retainedChildren();
    for (Node* child : children) {
        if (child->parent_ == this) child->onExitTransitionDidStart();
    }
    releaseAll(children);
}

void Node::onExit() {
    pause();
    running_ = false;
    const std::vector<Node*> children = retainedChildren();
    for (Node* child : children) {
        // A child that an earlier callback has already exited is skipped, so it does not exit
        // twice.
        if (child->parent_ == this && child->running_) child->onExit();
    }
    releaseAll(children);
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    const std::vector<Node*> children = retainedChildren();
    // There is no parent check here, unlike the enter and exit walks: a child taken out during the
    // walk is still cleaned up.
    for (Node* child : children) child->cleanup();
    releaseAll(children);
}

// A hidden node hides its whole subtree. The split relies on the list being sorted by z-order:
// with children at -1, 0 and 3, the order is -1, this node, 0, 3. The node retains itself because
// the visitor may remove it.
void Node::visit(const std::function<void(Node*)>& visitor) {
    if (!visible_) return;
    retain();
    const std::vector<Node*> children = retainedChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->zOrder_ < 0; ++i) children[i]->visit(visitor);
    visitor(this);
    for (; i < children.size(); ++i) children[i]->visit(visitor);
    releaseAll(children);
    release();
}

// --- actions ------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // The last argument tells the manager whether the node is outside a running scene; onEnter()
    // later calls resume() for it.
    actionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // An action started on another node is left alone.
    if (action && action->getOriginalTarget() == this) actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return actionManager()->getNumberOfRunningActionsInTarget(this);
}

// --- timers -------------------------------------------------------------------------------------

void Node::scheduleMethod(TimerMethod method, float interval, unsigned repeat, float delay) {
    scheduler()->schedule(method, this, interval, repeat, delay, !running_);
}

void Node::unscheduleMethod(TimerMethod method) {
    scheduler()->unschedule(method, this);
}

bool Node::isMethodScheduled(TimerMethod method) const {
    return scheduler()->isScheduled(method, this);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval,
                    unsigned repeat, float delay) {
    scheduler()->schedule(std::move(callback), this, key, interval, repeat, delay, !running_);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    scheduler()->schedule(std::move(callback), this, key, 0, 0, delay, !running_);
}

void Node::unschedule(const std::string& key) {
    scheduler()->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler()->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    // Keeps the paused state: only the timers go.
    const bool paused = scheduler()->isTargetPaused(this);
    scheduler()->unscheduleAllForTarget(this);
    if (paused) scheduler()->pauseTarget(this);
}

void Node::scheduleUpdate() {
    // The pointer names Node::update, but a call through it is virtual and reaches the subclass's
    // override. unscheduleUpdate() passes the same pointer to find the timer.
    scheduleMethod(asTimerMethod(&Node::update), 0, kRepeatForever, 0);
}

void Node::unscheduleUpdate() {
    unscheduleMethod(asTimerMethod(&Node::update));
}

void Node::update(float) {}

void Node::pause() {
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
}

// onEnter() ends with this call, so a pause() made before the node enters does not last beyond
// entering.
void Node::resume() {
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

// Records the nodes themselves, so the destructor releases exactly these even if the tree changes
// meanwhile. A chain of 18 nodes puts 16 in the inline array and 2 in the vector; a null node
// holds nothing.
AncestorHold::AncestorHold(Node* node) {
    for (; node; node = node->getParent()) {
        node->retain();
        if (count_ < kInline)
            inline_[count_++] = node;
        else
            deeper_.push_back(node);
    }
}

namespace {
// The references kept by an open AncestorHold::UntilEnd, or null when none is open.
std::vector<Node*>* heldUntilEnd = nullptr;
}  // namespace

AncestorHold::~AncestorHold() {
    // Nearest first, as they were taken: a child goes before the parent that may hold its last
    // reference.
    if (heldUntilEnd) {
        // The references are handed over without a release; the open UntilEnd now owes them.
        heldUntilEnd->insert(heldUntilEnd->end(), inline_, inline_ + count_);
        heldUntilEnd->insert(heldUntilEnd->end(), deeper_.begin(), deeper_.end());
        return;
    }
    for (size_t i = 0; i < count_; ++i) inline_[i]->release();
    for (Node* node : deeper_) node->release();
}

// Only the outermost instance creates the list and later empties it; nested ones do nothing.
AncestorHold::UntilEnd::UntilEnd() : outermost_(heldUntilEnd == nullptr) {
    if (outermost_) heldUntilEnd = new std::vector<Node*>();
}

AncestorHold::UntilEnd::~UntilEnd() {
    if (!outermost_) return;
    // Closed before the releases: a destructor that ends in a hold of its own releases at once.
    std::unique_ptr<std::vector<Node*>> held(heldUntilEnd);
    // If the list stayed open, a hold ending during the loop below would append to the vector
    // being walked and could invalidate its iterators.
    heldUntilEnd = nullptr;
    for (Node* node : *held) node->release();
}

}  // namespace engine
