#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Ref.h"
#include "scene/Geometry.h"
#include "scene/Scheduler.h"

namespace engine {

class Action;
struct ActionTargetEntry;

constexpr int kNodeTagInvalid = -1;

// The angles an orbit-camera action last gave a node (the card flip); degrees.
struct OrbitCamera3D {
    float radius = 1;
    float angleZ = 0;
    float angleX = 0;
};

// An element of the scene graph.
//
// Children are kept in drawing order: by z-order, then by order of arrival (a reorder counts as
// a new arrival). Lookups by tag or name return the first match in order of adding.
//
// Coordinates: a node's own space has its origin at the lower-left corner of its content; its
// position is where its anchor point sits in the parent's child space. Children are placed from
// getChildOrigin() of their parent (the lower-left corner here; widgets put it at their anchor).
// Rotation is in degrees, clockwise.
//
// Opacity and colour belong to the node alone: nothing cascades to children.
//
// A subclass overriding one overload of addChild(), setPosition() or setScale() brings the
// others back with a using-declaration (the three-argument addChild() is the one all others call).
//
// Life in a scene: when a node joins a running scene its onEnter() runs, which enters its
// children (in drawing order) and then resumes its own timers and actions; an override doing its
// own work after calling the base therefore sees its children entered. onExit() pauses its own
// timers and actions, then exits the children. onEnterTransitionDidFinish() and
// onExitTransitionDidStart() go to the node first, then to its children. Removing with clean-up
// also stops every action and timer of the removed subtree.
class Node : public Ref {
public:
    // Build nodes with create(); the constructor is public for the create pattern and subclasses.
    Node();
    static Node* create();

    // Counts the changes of any node's parent, visibility or name (main thread): what a search
    // of the tree found stays true while the count stays the same.
    static uint64_t treeChanges();
    virtual bool init();
    ~Node() override;

    // --- children ---------------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T* getChildByTag(int tag) const {
        return dynamic_cast<T*>(getChildByTag(tag));
    }
    template <class T>
    T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }

    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int zOrder);

    // --- identity -----------------------------------------------------------------------------
    int getTag() const { return tag_; }
    virtual void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    virtual void setName(const std::string& name);
    int getZOrder() const { return zOrder_; }
    // Under a parent this reorders the node among its siblings.
    virtual void setZOrder(int zOrder);

    // --- geometry -----------------------------------------------------------------------------
    const Vec2& getPosition() const { return position_; }
    virtual void setPosition(const Vec2& position) { position_ = position; }
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(const Vec2& anchor) { anchorPoint_ = anchor; }
    Vec2 getAnchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    // When set, the position names the lower-left corner rather than the anchor (scenes, layers).
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }
    void ignoreAnchorPointForPosition(bool ignore) { ignoreAnchorPointForPosition_ = ignore; }

    const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& size) { contentSize_ = size; }

    // getScale() is the horizontal scale (as the engine has always answered).
    float getScale() const { return scaleX_; }
    virtual void setScale(float scale) {
        scaleX_ = scale;
        scaleY_ = scale;
    }
    void setScale(float scaleX, float scaleY) {
        setScaleX(scaleX);
        setScaleY(scaleY);
    }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setScaleX(float scaleX) { scaleX_ = scaleX; }
    virtual void setScaleY(float scaleY) { scaleY_ = scaleY; }

    float getRotation() const { return rotation_; }
    virtual void setRotation(float degrees) { rotation_ = degrees; }

    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible);

    uint8_t getOpacity() const { return opacity_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    const Color3B& getColor() const { return color_; }
    virtual void setColor(const Color3B& color) { color_ = color; }

    const OrbitCamera3D& getOrbitCamera() const { return orbit_; }
    void setOrbitCamera(const OrbitCamera3D& orbit) { orbit_ = orbit; }

    // --- coordinates ----------------------------------------------------------------------------
    // Where children's (0, 0) lies in this node's own space.
    virtual Vec2 getChildOrigin() const { return Vec2(); }
    // This node's space to its parent's own space (the parent's child origin included).
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The same, measured from the anchor point.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    // Bounds of the content in the parent's own space.
    Rect getBoundingBox() const;
    // Bounds of the content in world space (rotations of every ancestor included).
    Rect getWorldBoundingBox() const;
    // Whether a world point lies on the content, tested in this node's own space so that rotated
    // ancestors are honoured exactly.
    virtual bool hitTest(const Vec2& worldPoint) const;

    // --- life in the scene --------------------------------------------------------------------
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops every action and timer of this node and its children.
    virtual void cleanup();
    // Walks the visible subtree in drawing order (children below z 0, the node, the rest).
    virtual void visit(const std::function<void(Node*)>& visitor);

    // --- actions -----------------------------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- timers ---------------------------------------------------------------------------------
    template <class T>
    void schedule(void (T::*method)(float), float interval = 0, unsigned repeat = kRepeatForever,
                  float delay = 0) {
        scheduleMethod(asTimerMethod(method), interval, repeat, delay);
    }
    template <class T>
    void scheduleOnce(void (T::*method)(float), float delay) {
        scheduleMethod(asTimerMethod(method), 0, 0, delay);
    }
    template <class T>
    void unschedule(void (T::*method)(float)) {
        unscheduleMethod(asTimerMethod(method));
    }
    template <class T>
    bool isScheduled(void (T::*method)(float)) const {
        return isMethodScheduled(asTimerMethod(method));
    }
    void schedule(std::function<void(float)> callback, const std::string& key, float interval = 0,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Calls update(dt) every frame (same timer rules as any interval-0 timer).
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);

    // Pauses or resumes this node's own timers and actions.
    void pause();
    void resume();

protected:
    void scheduleMethod(TimerMethod method, float interval, unsigned repeat, float delay);
    void unscheduleMethod(TimerMethod method);
    bool isMethodScheduled(TimerMethod method) const;

    template <class T>
    static TimerMethod asTimerMethod(void (T::*method)(float)) {
        static_assert(std::is_base_of<Node, T>::value, "timer methods belong to nodes");
        return static_cast<TimerMethod>(method);
    }

    Vec2 anchorPoint_;
    Size contentSize_;

private:
    void insertChild(Node* child);
    void detachChild(Node* child, bool cleanup);
    // The children, each retained until the walk is over (callbacks may remove them).
    std::vector<Node*> retainedChildren() const;

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    int tag_ = kNodeTagInvalid;
    std::string name_;
    int zOrder_ = 0;
    uint64_t arrival_ = 0;  // drawing order among equal z (bumped by reorders)
    uint64_t added_ = 0;    // order of adding, for lookups

    Vec2 position_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    OrbitCamera3D orbit_;
    bool ignoreAnchorPointForPosition_ = false;
    bool running_ = false;
    friend class ActionManager;
    ActionTargetEntry* actionEntry_ = nullptr;  // the action manager's record of this node
};

// Keeps a node and its ancestors (up to the scene) alive for the length of a call into game code:
// the touch dispatch, the action manager and the scheduler hold one around every call, so a
// handler may remove the layer it belongs to and still run its next statement.
class AncestorHold {
public:
    explicit AncestorHold(Node* node);
    ~AncestorHold();
    AncestorHold(const AncestorHold&) = delete;
    AncestorHold& operator=(const AncestorHold&) = delete;

    // While one is open (main thread), the holds that end keep their references until it closes,
    // nearest first in the order the holds ended. The action manager opens one for its update:
    // a call action's node and ancestors then outlive the rest of the step that ran it (the
    // sequence around it, the target's other actions) without a hold per target per frame.
    class UntilEnd {
    public:
        UntilEnd();
        ~UntilEnd();
        UntilEnd(const UntilEnd&) = delete;
        UntilEnd& operator=(const UntilEnd&) = delete;

    private:
        bool outermost_;
    };

private:
    static constexpr size_t kInline = 16;  // deeper trees spill into `deeper_`
    Node* inline_[kInline];
    size_t count_ = 0;
    std::vector<Node*> deeper_;
};

}  // namespace engine
