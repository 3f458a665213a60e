#pragma once

#include <functional>
#include <string>

#include "scene/Node.h"

namespace engine {

enum class TouchEventType { Began, Moved, Ended, Canceled };

// A touch handler: the widget that took the touch and the phase.
using TouchEventListener = std::function<void(Ref* sender, TouchEventType type)>;

enum class PositionType { Absolute, Percent };

// The base of every UI widget: a node that can take touches.
//
// Touches reach a widget only through a touch group (TouchGroup) of the running scene, and only
// while the widget is visible, enabled (with every widget above it enabled) and touch enabled, and
// the point lies on it (inside every clipping panel above it as well). The widget that takes a
// touch keeps it until the finger lifts: a release on the widget is "ended", elsewhere
// "cancelled".
//
// Children are placed from the widget's anchor point (the centre of buttons and images, the
// lower-left corner of panels).
class Widget : public Node {
public:
    static Widget* create();
    Widget();
    ~Widget() override;
    bool init() override;

    // --- touch ----------------------------------------------------------------------------------
    virtual void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // A disabled widget and its children take no touches.
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // A widget that is not bright is drawn dimmed (a button shows its disabled picture).
    virtual void setBright(bool bright) { bright_ = bright; }
    bool isBright() const { return bright_; }
    // True while a touch is held on the widget (a button shows its pressed picture).
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    void addTouchEventListener(TouchEventListener listener) { listener_ = std::move(listener); }
    // The engine's target + handler form; the target is not retained (it owns the widget).
    template <class T>
    void addTouchEventListener(T* target, void (T::*handler)(Ref*, TouchEventType)) {
        if (!target || !handler) {
            listener_ = nullptr;
            return;
        }
        listener_ = [target, handler](Ref* sender, TouchEventType type) {
            (target->*handler)(sender, type);
        };
    }
    bool hasTouchEventListener() const { return static_cast<bool>(listener_); }

    // A widget holding a touch is focused until the touch ends or an enclosing container takes
    // the drag over (a list that scrolls); a release without focus is "cancelled".
    bool isFocused() const { return focused_; }
    void setFocused(bool focused) { focused_ = focused; }
    // How far (in points) a touch that began on an item must move before the enclosing container
    // takes the drag over.
    static constexpr float kTakeOverDistance = 5.0f;

    // World positions of the current (or last) touch.
    const Vec2& getTouchStartPos() const { return touchStart_; }
    const Vec2& getTouchMovePos() const { return touchMove_; }
    const Vec2& getTouchEndPos() const { return touchEnd_; }

    // The touch dispatch calls these; a subclass reacting to touches overrides them and calls the
    // base, which updates the positions and the highlight and calls the listener.
    virtual void onTouchBegan(const Vec2& worldPoint);
    virtual void onTouchMoved(const Vec2& worldPoint);
    virtual void onTouchEnded(const Vec2& worldPoint);
    virtual void onTouchCancelled(const Vec2& worldPoint);
    // The phases of a touch held by `sender`, a widget somewhere below this one, before `sender`
    // gets them. Containers that scroll (scroll views, lists, page views) run their own drag on
    // them; every other widget passes them on to the widget above it.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, const Vec2& worldPoint);
    // Hands a phase of this widget's own touch to the widgets above it (the touch dispatch).
    void propagateTouchEvent(TouchEventType type, const Vec2& worldPoint);

    // --- size and placement ---------------------------------------------------------------------
    // Sets the size and holds it: loading a picture no longer resizes the widget.
    virtual void setSize(const Size& size);
    void setContentSize(const Size& size) override;
    const Size& getSize() const { return getContentSize(); }
    // True (the default for pictures and text) lets the size follow the content.
    void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return !sizeFixed_; }

    void setPositionType(PositionType type);
    PositionType getPositionType() const { return positionType_; }
    // Position as fractions of the parent's size, used while the type is Percent.
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return positionPercent_; }

    Vec2 getChildOrigin() const override { return getAnchorPointInPoints(); }
    void onEnter() override;

    // --- lookup ---------------------------------------------------------------------------------
    // The first widget named `name` in this widget's subtree, depth first (a child, then that
    // child's subtree, then the next child). Null when there is none.
    Widget* getChildByName(const std::string& name) const;
    template <class T>
    T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    // Depth-first search of a subtree by name; `root` itself is not compared.
    static Widget* findWidget(const Node* root, const std::string& name);

    // --- copies ---------------------------------------------------------------------------------
    // A copy of this widget and its widget children (names, tags, geometry, visibility, pictures,
    // texts, touch settings and listeners), autoreleased. A widget made by the layout reader from
    // a registered class is copied as that class.
    Widget* clone() const;
    // Adds a child widget built from a layout file or copied by clone(); page views take it as
    // a page.
    virtual void addWidgetChild(Widget* child);

    // The class name the layout reader built this widget under ("" when made in code).
    const std::string& getClassName() const { return className_; }
    void setClassName(const std::string& name) { className_ = name; }
    // The name the layout file gave this widget, kept when the game renames it (rows named by
    // the id they show); copies keep it too. "" when made in code.
    const std::string& getLayoutName() const { return layoutName_; }
    void setLayoutName(const std::string& name) { layoutName_ = name; }
    // Set by the layout animation manager on roots it has animations for.
    void setLayoutRoot(bool root) { layoutRoot_ = root; }

protected:
    // A fresh, initialised widget of the same kind (autoreleased), for clone().
    virtual Widget* createCloneInstance() const;
    // Copies this kind's own properties from `model` (a widget of the same kind); overrides call
    // the base first.
    virtual void copySpecialProperties(const Widget* model);
    // Size change hook for kinds that lay out their content.
    virtual void onSizeChanged() {}
    // The natural size of the content when the size is not fixed (pictures, text).
    virtual Size getContentNaturalSize() const { return getContentSize(); }
    // Re-reads the natural size when the size follows the content.
    void updateSizeFromContent();
    void callListener(TouchEventType type);

private:
    void copyProperties(const Widget* model);
    void applyPositionPercent();

    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool focused_ = false;
    bool sizeFixed_ = false;
    bool layoutRoot_ = false;
    PositionType positionType_ = PositionType::Absolute;
    Vec2 positionPercent_;
    TouchEventListener listener_;
    Vec2 touchStart_, touchMove_, touchEnd_;
    std::string className_;
    std::string layoutName_;
};

}  // namespace engine
