/*
 * Scrolls by moving innerPosition_, which getChildOrigin() hands out as the origin of the
 * children. Drags, jumps and direct setting pass through setInnerContainerPosition(), so
 * clampPosition() holds them all to the same range. Touches on the view and touches taken over
 * from a child both end in dragTo(), which measures from lastDrag_, set when the touch begins.
 */
#include "ui/ScrollView.h"

#include <algorithm>

namespace engine {

ScrollView* ScrollView::create() {
    return createAutoreleased<ScrollView>();
}

ScrollView::ScrollView() {
    setClippingEnabled(true);
    setTouchEnabled(true);
}

Vec2 ScrollView::clampPosition(const Vec2& position) const {
    const Size& view = getContentSize();
    // A view 100 high over an area 300 high gives a range of -200 (top) to 0 (bottom). The area
    // must be at least as large as the view, as std::clamp needs its lower bound not above the
    // upper; the resizing methods keep this.
    const float minX = view.width - innerSize_.width;  // <= 0
    const float minY = view.height - innerSize_.height;
    return Vec2(std::clamp(position.x, minX, 0.0f), std::clamp(position.y, minY, 0.0f));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size& view = getContentSize();
    // Keep the same distance from the top when the height changes.
    const float fromTop = innerPosition_.y + innerSize_.height;
    // The old top edge is read before this line, and the clamp after it uses the new size. For
    // view height 100, inner height 300 and y -100 the top edge is at 200; growing to 500 gives y
    // -300, so the same content stays in sight.
    innerSize_ = Size(std::max(size.width, view.width), std::max(size.height, view.height));
    innerPosition_ = clampPosition(Vec2(innerPosition_.x, fromTop - innerSize_.height));
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    innerPosition_ = clampPosition(position);
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    // A resized view starts again from the top of its inner area.
    const Size& view = getContentSize();
    // The inner area only grows here; making the view smaller leaves it as large as it was.
    innerSize_ =
        Size(std::max(innerSize_.width, view.width), std::max(innerSize_.height, view.height));
    jumpToTop();
}

void ScrollView::jumpToTop() {
    setInnerContainerPosition(Vec2(innerPosition_.x, getContentSize().height - innerSize_.height));
}

void ScrollView::jumpToBottom() {
    setInnerContainerPosition(Vec2(innerPosition_.x, 0));
}

void ScrollView::jumpToLeft() {
    setInnerContainerPosition(Vec2(0, innerPosition_.y));
}

void ScrollView::jumpToPercentVertical(float percent) {
    const float top = getContentSize().height - innerSize_.height;
    const float k = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    // With the top at -200, 25 percent gives -200 * 0.75 = -150.
    setInnerContainerPosition(Vec2(innerPosition_.x, top * (1 - k)));
}

void ScrollView::onTouchBegan(const Vec2& worldPoint) {
    Layout::onTouchBegan(worldPoint);
    lastDrag_ = worldPoint;
}

void ScrollView::onTouchMoved(const Vec2& worldPoint) {
    Layout::onTouchMoved(worldPoint);
    dragTo(worldPoint);
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, const Vec2& worldPoint) {
    if (type == TouchEventType::Began) {
        lastDrag_ = worldPoint;
        return;
    }
    if (type != TouchEventType::Moved) return;
    // Until the finger has gone far enough it is a tap on the child; from then on the list scrolls
    // with the whole way from where the touch began.
    if (sender->isFocused() && worldPoint.distance(sender->getTouchStartPos()) <= kTakeOverDistance)
        return;
    // Once focus is gone the distance test above no longer applies, so scrolling goes on even if
    // the finger returns to its start.
    sender->setFocused(false);
    dragTo(worldPoint);
}

void ScrollView::dragTo(const Vec2& worldPoint) {
    // Both points are converted at the same moment, so only the finger's movement counts, in the
    // view's own scale.
    const Vec2 delta = convertToNodeSpace(worldPoint) - convertToNodeSpace(lastDrag_);
    // Updated even when the clamp stops the area, so a finger that turns back at the end scrolls
    // at once.
    lastDrag_ = worldPoint;
    Vec2 moved = innerPosition_;
    if (direction_ != ScrollDirection::Vertical) moved.x += delta.x;
    if (direction_ != ScrollDirection::Horizontal) moved.y += delta.y;
    setInnerContainerPosition(moved);
}

Widget* ScrollView::createCloneInstance() const {
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(const Widget* model) {
    Layout::copySpecialProperties(model);
    const auto* view = dynamic_cast<const ScrollView*>(model);
    if (!view) return;
    direction_ = view->direction_;
    // Assigned after the base copy, so a resize during that copy, which would jump to the top,
    // cannot undo the copied scroll position.
    innerSize_ = view->innerSize_;
    innerPosition_ = view->innerPosition_;
}

}  // namespace engine
