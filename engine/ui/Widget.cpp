/*
 * Gives UI nodes their touch reactions, sizing, percent placement, name lookup and copying. A
 * touch phase first climbs the chain of parent widgets through propagateTouchEvent(), then reaches
 * the widget's own handler, which updates positions and highlight before calling the listener.
 * Size changes go through setContentSize(), which runs the layout hook, and sizeFixed_ decides
 * whether the content may drive them. clone() builds a widget of the same type, copies its
 * properties and then repeats this for its child widgets.
 */
#include "ui/Widget.h"

#include <typeinfo>

#include "ui/LayoutAnimation.h"
#include "ui/ObjectFactory.h"

namespace engine {

Widget* Widget::create() {
    return createAutoreleased<Widget>();
}

Widget::Widget() {
    anchorPoint_ = Vec2(0.5f, 0.5f);
}

Widget::~Widget() {
    if (layoutRoot_) LayoutAnimationManager::getInstance()->forgetRoot(this);
}

bool Widget::init() {
    return Node::init();
}

// --- touch -----------------------------------------------------------------------------------

void Widget::callListener(TouchEventType type) {
    if (!listener_) return;
    // The handler may remove this widget (or the layer holding it) and clear its own listener;
    // all of them stay alive for the call.
    TouchEventListener listener = listener_;
    AncestorHold hold(this);
    listener(this, type);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, const Vec2& worldPoint) {
    // Climbs one parent at a time with the original sender unchanged, and stops at the first
    // parent that is not a widget or at an override that does not pass the phase on.
    if (auto* above = dynamic_cast<Widget*>(getParent()))
        above->interceptTouchEvent(type, sender, worldPoint);
}

void Widget::propagateTouchEvent(TouchEventType type, const Vec2& worldPoint) {
    if (auto* above = dynamic_cast<Widget*>(getParent()))
        above->interceptTouchEvent(type, this, worldPoint);
}

void Widget::onTouchBegan(const Vec2& worldPoint) {
    focused_ = true;
    touchStart_ = touchMove_ = worldPoint;
    setHighlighted(true);
    callListener(TouchEventType::Began);
}

void Widget::onTouchMoved(const Vec2& worldPoint) {
    touchMove_ = worldPoint;
    // The highlight goes off when the finger slides away and comes back when it returns, unless a
    // container has cleared the focus meanwhile.
    setHighlighted(focused_ && hitTest(worldPoint));
    callListener(TouchEventType::Moved);
}

void Widget::onTouchEnded(const Vec2& worldPoint) {
    touchEnd_ = worldPoint;
    setHighlighted(false);
    callListener(TouchEventType::Ended);
}

void Widget::onTouchCancelled(const Vec2& worldPoint) {
    touchEnd_ = worldPoint;
    setHighlighted(false);
    callListener(TouchEventType::Canceled);
}

// --- size and placement ------------------------------------------------------------------------

void Widget::setContentSize(const Size& size) {
    // An unchanged size skips the hook, which also ends the recursion if a hook sets the same size
    // again.
    if (size == getContentSize()) return;
    Node::setContentSize(size);
    onSizeChanged();
}

void Widget::setSize(const Size& size) {
    // Set before the resize, so a size hook that calls updateSizeFromContent() cannot replace the
    // requested size.
    sizeFixed_ = true;
    setContentSize(size);
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    sizeFixed_ = !ignore;
    // With ignore false this does nothing, and the widget is held at its present size.
    updateSizeFromContent();
}

void Widget::updateSizeFromContent() {
    if (!sizeFixed_) setContentSize(getContentNaturalSize());
}

void Widget::setPositionType(PositionType type) {
    positionType_ = type;
    applyPositionPercent();
}

void Widget::setPositionPercent(const Vec2& percent) {
    positionPercent_ = percent;
    applyPositionPercent();
}

void Widget::applyPositionPercent() {
    // Without a parent the fractions are only stored, and onEnter() applies them later. In a
    // parent of 200 by 100, (0.5, 0.25) gives the position (100, 25). A later resize of the parent
    // does not by itself move the widget here.
    if (positionType_ != PositionType::Percent || !getParent()) return;
    const Size& parent = getParent()->getContentSize();
    setPosition(Vec2(positionPercent_.x * parent.width, positionPercent_.y * parent.height));
}

void Widget::onEnter() {
    applyPositionPercent();
    Node::onEnter();
}

// --- lookup --------------------------------------------------------------------------------------

Widget* Widget::findWidget(const Node* root, const std::string& name) {
    if (!root) return nullptr;
    for (Node* child : root->getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->getName() == name) return widget;
        if (Widget* found = findWidget(child, name)) return found;
    }
    return nullptr;
}

Widget* Widget::getChildByName(const std::string& name) const {
    return findWidget(this, name);
}

// --- copies --------------------------------------------------------------------------------------

void Widget::addWidgetChild(Widget* child) {
    addChild(child, child->getZOrder(), child->getTag());
}

Widget* Widget::createCloneInstance() const {
    return Widget::create();
}

void Widget::copySpecialProperties(const Widget*) {}

void Widget::copyProperties(const Widget* model) {
    setName(model->getName());
    setTag(model->getTag());
    setZOrder(model->getZOrder());
    setAnchorPoint(model->getAnchorPoint());
    setPosition(model->getPosition());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setVisible(model->isVisible());
    setOpacity(model->getOpacity());
    setColor(model->getColor());
    ignoreAnchorPointForPosition(model->isIgnoreAnchorPointForPosition());
    // These fields are written directly, past the virtual setters, unlike brightness at the end.
    // Focus, highlight, touch positions and the layout root mark are not copied. The listener is,
    // so a copy calls the same target as its model.
    touchEnabled_ = model->touchEnabled_;
    enabled_ = model->enabled_;
    listener_ = model->listener_;
    positionType_ = model->positionType_;
    positionPercent_ = model->positionPercent_;
    className_ = model->className_;
    layoutName_ = model->layoutName_;
    copySpecialProperties(model);
    // After the pictures: a fixed size wins over a picture's size, a free one follows it.
    sizeFixed_ = model->sizeFixed_;
    setContentSize(model->getContentSize());
    setBright(model->bright_);
}

Widget* Widget::clone() const {
    Widget* copy = nullptr;
    if (!className_.empty())
        copy = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject(className_));
    // The types must match exactly, because copySpecialProperties() expects a model of its own
    // kind. If the factory gives nothing or another type, even a subclass, the widget's own
    // createCloneInstance() is used.
    if (!copy || typeid(*copy) != typeid(*this)) copy = createCloneInstance();
    if (!copy) return nullptr;
    copy->copyProperties(this);
    for (Node* child : getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (!widget) continue;
        // Children that are not widgets have been skipped above. Adding goes through the virtual
        // addWidgetChild(), so a container can place the copy in its own way.
        if (Widget* childCopy = widget->clone()) copy->addWidgetChild(childCopy);
    }
    return copy;
}

}  // namespace engine
