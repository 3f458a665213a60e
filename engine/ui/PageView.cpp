/*
 * Keeps the page order in pages_ beside the base class's child list, and places the pages from
 * current_ and dragOffset_ in layoutPages(). Touches on the view and those handed to
 * interceptTouchEvent() share two steps: handleMoveLogic() changes dragOffset_, and
 * handleReleaseLogic() picks the page. setCurrent() then clears the offset, lays out the pages and
 * tells the listener. A began event has to come before the moves, because it sets the lastTouchX_
 * they are measured from.
 */
#include "ui/PageView.h"

#include <algorithm>
#include <cmath>

namespace engine {

PageView* PageView::create() {
    return createAutoreleased<PageView>();
}

PageView::PageView() {
    setClippingEnabled(true);
    setTouchEnabled(true);
}

void PageView::addPage(Widget* page) {
    insertPage(page, pages_.size());
}

void PageView::insertPage(Widget* page, size_t index) {
    // A page already in the view has a parent, so this check also keeps it from being listed
    // twice.
    if (!page || page->getParent()) return;
    addChild(page);
    // An index past the end appends: 5 with three pages becomes 3.
    pages_.insert(pages_.begin() + static_cast<long>(std::min(index, pages_.size())), page);
    layoutPages();
}

void PageView::removePage(Widget* page) {
    removeChild(page, true);
}

void PageView::removePageAtIndex(size_t index) {
    if (index < pages_.size()) removeChild(pages_[index], true);
}

void PageView::removeAllPages() {
    // Works on a copy because removeChild() erases from pages_ during the loop.
    const std::vector<Widget*> pages = pages_;
    for (Widget* page : pages) removeChild(page, true);
}

Widget* PageView::getPage(size_t index) const {
    return index < pages_.size() ? pages_[index] : nullptr;
}

void PageView::removeChild(Node* child, bool cleanup) {
    // The page leaves pages_ before the base removes the child, so the list never holds a pointer
    // the removal may have freed. A child that is not a page is just passed on.
    auto it = std::find(pages_.begin(), pages_.end(), child);
    if (it != pages_.end()) pages_.erase(it);
    Layout::removeChild(child, cleanup);
    // The current page stays where it was when possible; the index follows the pages.
    if (current_ >= pages_.size()) current_ = pages_.empty() ? 0 : pages_.size() - 1;
    layoutPages();
}

void PageView::removeAllChildrenWithCleanup(bool cleanup) {
    pages_.clear();
    current_ = 0;
    Layout::removeAllChildrenWithCleanup(cleanup);
}

void PageView::layoutPages() {
    const Size& view = getContentSize();
    // Pages are placed by their lower-left corners in the view's own space, whatever its anchor.
    const Vec2 origin = getChildOrigin();
    for (size_t i = 0; i < pages_.size(); ++i) {
        Widget* page = pages_[i];
        const Vec2 anchor = page->getAnchorPointInPoints();
        // With width 400, current_ 1 and dragOffset_ -50, pages 0, 1 and 2 get left edges -450,
        // -50 and 350.
        const float left =
            (static_cast<float>(i) - static_cast<float>(current_)) * view.width + dragOffset_;
        // The position refers to the anchor point, so the scaled anchor offset is added to bring
        // the lower-left corner to `left`.
        page->setPosition(Vec2(left + anchor.x * page->getScaleX() - origin.x,
                               anchor.y * page->getScaleY() - origin.y));
    }
}

void PageView::setCurrent(size_t index) {
    const size_t before = current_;
    current_ = index;
    dragOffset_ = 0;
    layoutPages();
    if (current_ == before || !pageListener_) return;
    // The handler may replace pageListener_, so a copy is called; retain() keeps the view alive if
    // the handler drops it. No member is touched after release().
    PageViewEventListener listener = pageListener_;
    retain();
    listener(this, PageViewEventType::Turning);
    release();
}

void PageView::scrollToPage(size_t index) {
    if (pages_.empty()) return;
    setCurrent(std::min(index, pages_.size() - 1));
}

void PageView::onTouchBegan(const Vec2& worldPoint) {
    Layout::onTouchBegan(worldPoint);
    lastTouchX_ = convertToNodeSpace(worldPoint).x;
    dragOffset_ = 0;
}

void PageView::onTouchMoved(const Vec2& worldPoint) {
    Layout::onTouchMoved(worldPoint);
    handleMoveLogic(worldPoint);
}

void PageView::onTouchEnded(const Vec2& worldPoint) {
    Layout::onTouchEnded(worldPoint);
    handleReleaseLogic(worldPoint);
}

void PageView::onTouchCancelled(const Vec2& worldPoint) {
    Layout::onTouchCancelled(worldPoint);
    handleReleaseLogic(worldPoint);
}

void PageView::interceptTouchEvent(TouchEventType type, Widget* sender, const Vec2& worldPoint) {
    switch (type) {
        case TouchEventType::Began:
            lastTouchX_ = convertToNodeSpace(worldPoint).x;
            dragOffset_ = 0;
            break;
        case TouchEventType::Moved:
            handleMoveLogic(worldPoint);
            // Measures how far the pages moved, not the finger. With scrolling off, or against an
            // end page, the offset stays 0 and the widget keeps its focus.
            if (std::fabs(dragOffset_) > kTakeOverDistance) sender->setFocused(false);
            break;
        case TouchEventType::Ended:
        case TouchEventType::Canceled:
            handleReleaseLogic(worldPoint);
            break;
    }
}

void PageView::handleMoveLogic(const Vec2& worldPoint) {
    const float x = convertToNodeSpace(worldPoint).x;
    const float offset = x - lastTouchX_;
    lastTouchX_ = x;
    // The direction is recorded before the scrolling check, so it is updated even when the pages
    // may not move.
    if (offset < 0) dragDirection_ = PageDragDirection::Left;
    if (offset > 0) dragDirection_ = PageDragDirection::Right;
    if (!canScroll_ || pages_.empty()) return;
    // The first page cannot be dragged right, nor the last one left, further than the view.
    const float width = getContentSize().width;
    const float maxRight = current_ == 0 ? 0 : width;
    const float maxLeft = current_ + 1 >= pages_.size() ? 0 : -width;
    dragOffset_ = std::clamp(dragOffset_ + offset, maxLeft, maxRight);
    layoutPages();
}

void PageView::handleReleaseLogic(const Vec2&) {
    if (pages_.empty()) return;
    const float threshold = getContentSize().width / 4;
    size_t target = current_;
    // With width 400 the threshold is 100: an offset of -120 turns to the next page, while exactly
    // -100 stays.
    if (canScroll_ && dragOffset_ < -threshold && current_ + 1 < pages_.size()) ++target;
    if (canScroll_ && dragOffset_ > threshold && current_ > 0) --target;
    // Called even when the page stays the same, since this clears the drag offset and snaps the
    // pages back; the listener is then not told.
    setCurrent(target);
}

Widget* PageView::createCloneInstance() const {
    return PageView::create();
}

void PageView::copySpecialProperties(const Widget* model) {
    Layout::copySpecialProperties(model);
    const auto* view = dynamic_cast<const PageView*>(model);
    if (!view) return;
    // pages_ is left out on purpose: its pointers are the model's children, not this view's.
    canScroll_ = view->canScroll_;
    pageListener_ = view->pageListener_;
}

}  // namespace engine
