#pragma once

#include <vector>

#include "data/TovaRecords.h"
#include "ui/PageView.h"
#include "ui/Screen.h"

namespace engine {
class Array;
class Button;
class Label;
class LabelAtlas;
class Layout;
class PageView;
}  // namespace engine

namespace tova {

class TovaCardBtn;
class TovaCardImg;

// The deck editor. The player drags a card of the paged list (one card per character, its
// strongest) onto a deck slot, or onto the friendship slot in the second tab; the deck in the store
// changes at the drop and the server learns of it on back. Opened over the home page and the
// battle preparation at kZOrder; posts "refresh_kazu" once the server has taken a new deck.
class KazubianchengNew : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kZOrder = 999;
    static constexpr int kCardsPerPage = 15;
    static constexpr int kLockTag = 76544;
    static constexpr int kDeckDragTag = 76545;
    static constexpr int kFriendDragTag = 76546;
    // A drop farther than this from every slot places nothing.
    static constexpr float kDropReach = 100.0f;
    enum Mode { kDeck = 0, kFriendship = 1 };

    static KazubianchengNew* create();
    KazubianchengNew();
    ~KazubianchengNew() override;
    bool init() override;

    void kazuTouch(engine::Ref* sender, engine::TouchEventType type);
    void youqingkaTouch(engine::Ref* sender, engine::TouchEventType type);
    void zuoTouch(engine::Ref* sender, engine::TouchEventType type);
    void youTouch(engine::Ref* sender, engine::TouchEventType type);
    void fanhuiTouch(engine::Ref* sender, engine::TouchEventType type);
    void myCardsTouch(engine::Ref* sender, engine::TouchEventType type);
    void selectOneCard(engine::Ref* sender, engine::TouchEventType type);
    void pageViewEvent(engine::Ref* sender, engine::PageViewEventType type);

    // One card per character, its highest attack first, characters in ascending order.
    static std::vector<CardInfo> strongestPerCharacter(const std::vector<CardInfo>& bag);

    int mode() const { return mode_; }
    const std::vector<CardInfo>& cardList() const { return list_; }
    size_t pageCount() const;
    // The list button showing `seq`, or null.
    TovaCardBtn* getOneBtnBySeq(int seq) const;
    TovaCardBtn* deckSlot(int index) const { return slots_[index]; }
    int chosenFriendshipCard() const { return chosenSocial_; }
    int attackTotal() const { return attackTotal_; }
    int hpTotal() const { return hpTotal_; }

    static void addCardSelected(TovaCardBtn* button);
    static void delCardSuo(TovaCardBtn* button);

private:
    void initCardlist();
    void updateyeshu();
    void updateHpAttackLabelString();
    void changeCardGroup(TovaCardBtn* button);
    void showFriendshipCard(int seq);
    void showMode(int mode);
    void close();
    void receiveKazuData(engine::Ref* object);
    void receiveSocialCardData(engine::Ref* object);
    engine::PageView* shownPages() const;
    bool deckChanged() const;

    int mode_ = kDeck;
    std::vector<CardInfo> list_;
    engine::Array* listButtons_ = nullptr;  // retained; the buttons of the shown list
    TovaCardBtn* slots_[5] = {};
    TovaCardBtn* friendSlot_ = nullptr;
    int deckAtOpening_[5] = {-1, -1, -1, -1, -1};
    int socialAtOpening_ = -1;
    int chosenSocial_ = -1;
    int attackTotal_ = 0;
    int hpTotal_ = 0;
    size_t pageCounts_[2] = {0, 0};

    engine::Button* deckTab_ = nullptr;
    engine::Button* friendTab_ = nullptr;
    engine::Layout* deckPanel_ = nullptr;
    engine::Layout* friendPanel_ = nullptr;
    engine::PageView* deckPages_ = nullptr;
    engine::PageView* friendPages_ = nullptr;
    engine::Layout* deckSlotsPanel_ = nullptr;
    engine::Layout* friendSlotPanel_ = nullptr;
    engine::Button* prev_ = nullptr;
    engine::Button* next_ = nullptr;
    engine::Label* pageLabel_ = nullptr;
    engine::LabelAtlas* attackLabel_ = nullptr;
    engine::LabelAtlas* hpLabel_ = nullptr;
    engine::Label* skillLabel_ = nullptr;
};

}  // namespace tova
