#pragma once

#include <vector>

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class ScrollView;
}  // namespace engine

namespace tova {

class TovaCardBtn;

// A card picker over the enhancement screen: the candidates in a grid of five columns, all or one
// group at a time, marked by touch up to the picker's capacity; confirm writes the choice to the
// store and posts its notification, back leaves it as it was. The four pickers differ in their
// candidates, capacity, title and what confirm writes.
class Xuanka : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kAllGroups = 77;

    ~Xuanka() override;
    bool init() override;

    virtual void quedingTouch(engine::Ref* sender, engine::TouchEventType type);
    virtual void fanhuiTouch(engine::Ref* sender, engine::TouchEventType type);

    // The candidates, fixed when the picker was made, in the order of the card bag.
    const std::vector<CardInfo>& candidates() const { return candidates_; }
    int capacity() const { return capacity_; }
    int nextGroup() const { return nextGroup_; }
    // The card buttons in candidate order, and those on show now.
    const std::vector<TovaCardBtn*>& cardButtons() const { return buttons_; }
    std::vector<TovaCardBtn*> shownButtons() const;
    static bool isMarked(const engine::Widget* button);

protected:
    Xuanka(std::vector<CardInfo> candidates, int capacity);

    // The picker's own look and wiring, after init.
    void refreshCommon(const char* title, bool showCount, int preselectedSeq, int guideStep,
                       const char* guideNotification);
    // The marked seqs in list order, at most `count`; -1 in the rest.
    std::vector<int> markedSeqs(size_t count) const;
    void touchEvent(engine::Ref* sender, engine::TouchEventType type);
    // Writes the choice, posts `notification` and removes the picker.
    void finish(const char* notification);
    void guideSelectFirst(engine::Ref* object);
    void guideConfirm(engine::Ref* object);

    int guideStep_ = 0;  // the step whose overlay lies on the first card, 0 for none

private:
    void initCardList();
    // Sizes the scrolled area to the cards' rows and places each card in the grid.
    void layOutGrid();
    void showGroup(int group);
    void allTouch(engine::Ref* sender, engine::TouchEventType type);
    void danTouch(engine::Ref* sender, engine::TouchEventType type);
    void toggle(TovaCardBtn* button);
    void updateSelectedCardInfo();
    void addGuide(engine::Widget* target, int step);

    std::vector<CardInfo> candidates_;
    std::vector<TovaCardBtn*> buttons_;  // retained: they leave the scroll view by group
    std::vector<engine::Vec2> positions_;
    int capacity_;
    int nextGroup_ = 1;
    float x0_ = 0;
    float y0_ = 0;
    engine::ScrollView* scroll_ = nullptr;
    engine::Button* all_ = nullptr;
    engine::Button* dan_ = nullptr;
    engine::ImageView* danGroup_ = nullptr;
    engine::Button* confirm_ = nullptr;
    engine::ImageView* title_ = nullptr;
    engine::ImageView* countPanel_ = nullptr;
    engine::Label* chosen_ = nullptr;
    engine::Label* cost_ = nullptr;
    bool closing_ = false;
};

// The enhancement's main card: any card of the bag.
class XuankazhukaQH : public Xuanka {
public:
    static XuankazhukaQH* create();
    XuankazhukaQH();
    ~XuankazhukaQH() override;
    void quedingTouch(engine::Ref* sender, engine::TouchEventType type) override;
    virtual void refreshInitUI();
};

// The enhancement's materials: up to ten cards, never a main card or a deck card.
class XuankacailiaoQH : public Xuanka {
public:
    static XuankacailiaoQH* create();
    XuankacailiaoQH();
    ~XuankacailiaoQH() override;
    void quedingTouch(engine::Ref* sender, engine::TouchEventType type) override;
    virtual void refreshInitUI();
};

// The evolution's main card: a card that can still evolve.
class XuankazhukaJJ : public Xuanka {
public:
    static XuankazhukaJJ* create();
    XuankazhukaJJ();
    ~XuankazhukaJJ() override;
    void quedingTouch(engine::Ref* sender, engine::TouchEventType type) override;
    virtual void refreshInitUI();
};

// The evolution's secondary card: another copy of the main card's character, outside the deck.
class XuankafukaJJ : public Xuanka {
public:
    static XuankafukaJJ* create();
    XuankafukaJJ();
    ~XuankafukaJJ() override;
    void quedingTouch(engine::Ref* sender, engine::TouchEventType type) override;
    virtual void refreshInitUI();
};

}  // namespace tova
