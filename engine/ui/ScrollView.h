#pragma once

#include "ui/Layout.h"

namespace engine {

enum class ScrollDirection { Vertical, Horizontal, Both };

// A clipping panel showing part of a larger inner area. Children are placed in the inner area's
// space (from its lower-left corner); the inner area starts scrolled to its top, and goes back to
// the top when the view is resized. Dragging on the view scrolls it along its direction; so does a
// drag that began on a child taking the touch, once it has gone further than
// Widget::kTakeOverDistance: the child keeps the touch, but its release is then "cancelled".
class ScrollView : public Layout {
public:
    static ScrollView* create();
    ScrollView();

    // Never smaller than the view.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const { return innerSize_; }
    // Lower-left corner of the inner area in the view's own space (0, 0 = scrolled to the
    // bottom-left; the top is at y = view height - inner height).
    const Vec2& getInnerContainerPosition() const { return innerPosition_; }
    void setInnerContainerPosition(const Vec2& position);
    void setDirection(ScrollDirection direction) { direction_ = direction; }
    ScrollDirection getDirection() const { return direction_; }

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    // 0 is the top, 100 the bottom.
    void jumpToPercentVertical(float percent);

    Vec2 getChildOrigin() const override { return innerPosition_; }
    void onTouchBegan(const Vec2& worldPoint) override;
    void onTouchMoved(const Vec2& worldPoint) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, const Vec2& worldPoint) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    void onSizeChanged() override;

private:
    Vec2 clampPosition(const Vec2& position) const;
    // Moves the inner area by the finger's way from the last drag point to `worldPoint`.
    void dragTo(const Vec2& worldPoint);

    Size innerSize_;
    Vec2 innerPosition_;
    ScrollDirection direction_ = ScrollDirection::Vertical;
    Vec2 lastDrag_;
};

}  // namespace engine
