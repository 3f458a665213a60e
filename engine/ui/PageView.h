#pragma once

#include <functional>
#include <vector>

#include "ui/Layout.h"

namespace engine {

enum class PageViewEventType { Turning };
using PageViewEventListener = std::function<void(Ref* sender, PageViewEventType type)>;

enum class PageDragDirection { Left = 0, Right = 1 };

// Pages side by side, one shown at a time (clipped to the view). Dragging on the view moves the
// pages with the finger when scrolling is allowed; on release the view turns to the neighbouring
// page if the drag went further than a quarter of its width, else it stays. scrollToPage() turns
// at once. A drag that began on a widget of a page runs the same move and release logic; once the
// pages have moved further than Widget::kTakeOverDistance, that widget's release is "cancelled".
// Every change of the current page is reported as "turning". Touch is on from the start.
class PageView : public Layout {
public:
    static PageView* create();
    PageView();

    // Pages are widgets (usually panels as large as the view) and become children.
    void addPage(Widget* page);
    void insertPage(Widget* page, size_t index);
    void removePage(Widget* page);
    void removePageAtIndex(size_t index);
    void removeAllPages();
    const std::vector<Widget*>& getPages() const { return pages_; }
    // Null when out of range.
    Widget* getPage(size_t index) const;

    // Out-of-range indexes are held to the first or last page; nothing happens without pages.
    void scrollToPage(size_t index);
    size_t getCurPageIndex() const { return current_; }

    // The game's addition: false keeps drags from moving the pages (only scrollToPage turns).
    void setCanScroll(bool canScroll) { canScroll_ = canScroll; }
    bool isCanScroll() const { return canScroll_; }

    void addEventListener(PageViewEventListener listener) { pageListener_ = std::move(listener); }
    template <class T>
    void addEventListener(T* target, void (T::*handler)(Ref*, PageViewEventType)) {
        pageListener_ = [target, handler](Ref* sender, PageViewEventType type) {
            (target->*handler)(sender, type);
        };
    }

    void onTouchBegan(const Vec2& worldPoint) override;
    void onTouchMoved(const Vec2& worldPoint) override;
    void onTouchEnded(const Vec2& worldPoint) override;
    void onTouchCancelled(const Vec2& worldPoint) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, const Vec2& worldPoint) override;

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    // Called for every move of a touch held on the view, with the world point. The base records
    // the direction and, when scrolling is allowed, drags the pages.
    virtual void handleMoveLogic(const Vec2& worldPoint);
    // Called when the touch is released: turns or stays, as described above.
    virtual void handleReleaseLogic(const Vec2& worldPoint);

    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    void onSizeChanged() override { layoutPages(); }
    void addWidgetChild(Widget* child) override { addPage(child); }

    float lastTouchX_ = 0;  // in the view's own space
    PageDragDirection dragDirection_ = PageDragDirection::Left;

private:
    void layoutPages();
    void setCurrent(size_t index);

    std::vector<Widget*> pages_;  // held as children
    size_t current_ = 0;
    float dragOffset_ = 0;
    bool canScroll_ = true;
    PageViewEventListener pageListener_;
};

}  // namespace engine
