/*
 * Keeps a list's items in order and positions them inside the scroll view's inner area. Inserts
 * end in insertItem; removals go through removeChild or one of the two functions that clear the
 * list. These change `items_` and the child nodes together and then call refreshView, which
 * computes the layout anew from the items' current sizes. `items_` holds plain pointers kept alive
 * by the parent-child link, so an item must leave both at once.
 */
#include "ui/ListView.h"

#include <algorithm>

namespace engine {

ListView* ListView::create() {
    return createAutoreleased<ListView>();
}

ListView::ListView() = default;

ListView::~ListView() {
    releaseAndNull(model_);
}

void ListView::setItemModel(Widget* model) {
    // Retained before the old model is released, so setting the same model again cannot free it in
    // between.
    if (model) model->retain();
    releaseAndNull(model_);
    model_ = model;
}

void ListView::pushBackDefaultItem() {
    insertDefaultItem(items_.size());
}

void ListView::insertDefaultItem(size_t index) {
    if (!model_) return;
    if (Widget* item = model_->clone()) insertCustomItem(item, index);
}

void ListView::pushBackCustomItem(Widget* item) {
    insertCustomItem(item, items_.size());
}

void ListView::insertCustomItem(Widget* item, size_t index) {
    if (!item) return;
    insertItem(item, index, item->getZOrder(), item->getTag());
}

void ListView::insertItem(Widget* item, size_t index, int zOrder, int tag) {
    if (item->getParent()) return;  // already placed somewhere: the engine adds a node once
    // Called on ScrollView by name: this class's own addChild would lead straight back here.
    ScrollView::addChild(item, zOrder, tag);
    // Index 9 in a list of 3 is cut to 3 and appends.
    items_.insert(items_.begin() + static_cast<long>(std::min(index, items_.size())), item);
    refreshView();
}

void ListView::removeItem(size_t index) {
    if (index >= items_.size()) return;
    removeChild(items_[index], true);
}

void ListView::removeLastItem() {
    if (!items_.empty()) removeItem(items_.size() - 1);
}

void ListView::removeAllItems() {
    // Works on a copy with `items_` already empty, and calls ScrollView directly, so the layout
    // runs once instead of after every item. Children that are not items stay.
    const std::vector<Widget*> items = items_;
    items_.clear();
    for (Widget* item : items) ScrollView::removeChild(item, true);
    refreshView();
}

Widget* ListView::getItem(size_t index) const {
    return index < items_.size() ? items_[index] : nullptr;
}

long ListView::getIndex(const Widget* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    refreshView();
}

void ListView::setDirection(ScrollDirection direction) {
    // A list runs along one axis, so Both becomes Vertical.
    ScrollView::setDirection(direction == ScrollDirection::Horizontal ? ScrollDirection::Horizontal
                                                                      : ScrollDirection::Vertical);
    refreshView();
}

void ListView::refreshView() {
    const Size& view = getContentSize();
    const bool vertical = getDirection() != ScrollDirection::Horizontal;
    float total = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Size& size = items_[i]->getContentSize();
        // The margin counts between items only: three items 100 high with a margin of 10 need 320.
        total += (vertical ? size.height * items_[i]->getScaleY()
                           : size.width * items_[i]->getScaleX()) +
                 (i ? margin_ : 0);
    }
    setInnerContainerSize(vertical ? Size(view.width, total) : Size(total, view.height));
    const Size& inner = getInnerContainerSize();
    // With y pointing up, a vertical list starts at the top edge and works down. For an inner
    // height of 320 and those three items, the lower edges come out at 220, 110 and 0.
    float cursor = vertical ? inner.height : 0;
    for (Widget* item : items_) {
        const float w = item->getContentSize().width * item->getScaleX();
        const float h = item->getContentSize().height * item->getScaleY();
        const Vec2& anchor = item->getAnchorPoint();
        Vec2 corner;  // lower-left of the item's box in the inner area
        if (vertical) {
            corner = Vec2((inner.width - w) / 2, cursor - h);
            cursor -= h + margin_;
        } else {
            corner = Vec2(cursor, (inner.height - h) / 2);
            cursor += w + margin_;
        }
        // A position refers to the anchor point, not the corner: a corner x of 20, a width of 100
        // and an anchor of 0.5 give 70.
        item->setPosition(Vec2(corner.x + anchor.x * w, corner.y + anchor.y * h));
    }
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // Items are centred across the list, so a new view size moves them even when no item has
    // changed.
    refreshView();
}

void ListView::addChild(Node* child) {
    addChild(child, child ? child->getZOrder() : 0);
}

void ListView::addChild(Node* child, int zOrder) {
    addChild(child, zOrder, child ? child->getTag() : kNodeTagInvalid);
}

void ListView::addChild(Node* child, int zOrder, int tag) {
    if (!child) return;
    if (auto* widget = dynamic_cast<Widget*>(child))
        insertItem(widget, items_.size(), zOrder, tag);
    else
        ScrollView::addChild(child, zOrder, tag);
}

void ListView::removeChild(Node* child, bool cleanup) {
    auto it = std::find(items_.begin(), items_.end(), child);
    if (it == items_.end()) {
        ScrollView::removeChild(child, cleanup);
        return;
    }
    // Erased before the removal below, which may free the item.
    items_.erase(it);
    ScrollView::removeChild(child, cleanup);
    refreshView();
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    items_.clear();
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    refreshView();
}

Widget* ListView::createCloneInstance() const {
    return ListView::create();
}

void ListView::copySpecialProperties(const Widget* model) {
    ScrollView::copySpecialProperties(model);
    const auto* list = dynamic_cast<const ListView*>(model);
    if (!list) return;
    // The clone shares the template and retains it; the template itself is not copied.
    setItemModel(list->model_);
    margin_ = list->margin_;
}

}  // namespace engine
