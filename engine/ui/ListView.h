#pragma once

#include <vector>

#include "ui/ScrollView.h"

namespace engine {

// A scrolling list of widgets. Items are laid out again after every insert and removal: top to
// bottom (vertical, centred across) or left to right (horizontal, centred up and down), with the
// item margin between them; the inner area grows to hold them. A position set on an item holds
// until the next layout. Widgets added with addChild become items at the end.
class ListView : public ScrollView {
public:
    static ListView* create();
    ListView();
    ~ListView() override;

    // The template copied by the "default item" operations (retained; may be null).
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return model_; }
    // Without a model these do nothing.
    void pushBackDefaultItem();
    void insertDefaultItem(size_t index);
    void pushBackCustomItem(Widget* item);
    // An index past the end appends.
    void insertCustomItem(Widget* item, size_t index);
    // Out-of-range indexes do nothing.
    void removeItem(size_t index);
    void removeLastItem();
    void removeAllItems();
    // Null when out of range.
    Widget* getItem(size_t index) const;
    const std::vector<Widget*>& getItems() const { return items_; }
    // -1 when `item` is not an item of this list.
    long getIndex(const Widget* item) const;

    void setItemsMargin(float margin);
    float getItemsMargin() const { return margin_; }
    void setDirection(ScrollDirection direction);
    // Lays the items out now.
    void refreshView();

    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    void onSizeChanged() override;

private:
    void insertItem(Widget* item, size_t index, int zOrder, int tag);

    Widget* model_ = nullptr;
    std::vector<Widget*> items_;  // the item children, in list order (held as children)
    float margin_ = 0;
};

}  // namespace engine
