/*
 * Lets the player drag cards from a paged list into the five deck slots or, on the other tab, into
 * the single friendship slot. Deck drops are written straight into the store's cardgroup, while a
 * friendship choice waits in chosenSocial_; copies taken at opening tell whether anything changed.
 * Back sends the shown tab's change and leaves the editor open until the answer arrives, or closes
 * at once when there is none. close() puts the opening deck back, so an accepted deck must first
 * become that copy.
 */
#include "cards/KazubianchengNew.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "base/Array.h"
#include "cards/CardDetail.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "net/TovaRequests.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"

namespace tova {

namespace {

// The prefixes rely on adjacent string literals being joined: DI "btn_kazu1" is
// "Image_zhong/Panel_kazu/Panel_di/btn_kazu1".
#define ZHONG "Image_zhong/"
#define DI ZHONG "Panel_kazu/Panel_di/"
#define YQ ZHONG "Panel_youqingka/Panel_youqingkadi/"

const char* const kBackdrop = "mohubeijing/mohubeijing.csb";
const char* const kSlotPaths[5] = {DI "btn_kazu1", DI "btn_kazu2", DI "btn_kazu3", DI "btn_kazu4",
                                   DI "btn_kazu5"};
const char* const kLockFrame = "suo.png";
// Used both for a button while it is being dragged and for a locked card in the list.
constexpr uint8_t kDraggedOpacity = 155;
constexpr int kListZOrder = 20;
constexpr int kDragZOrder = 101;

// Reaches the node and its direct children only; deeper nodes keep their own opacity.
void setOpacityWithChildren(engine::Node* node, uint8_t opacity) {
    node->setOpacity(opacity);
    for (engine::Node* child : node->getChildren()) child->setOpacity(opacity);
}

void setPanelShown(engine::Layout* panel, bool shown) {
    if (!panel) return;
    panel->setVisible(shown);
    panel->setTouchEnabled(shown);
    panel->setEnabled(shown);
}

// Look and touch are switched together, so an arrow that appears dimmed takes no press either.
void setArrow(engine::Button* arrow, bool active) {
    if (!arrow) return;
    arrow->setBright(active);
    arrow->setTouchEnabled(active);
}

// A node's position is given in its parent's space, so the parent does the conversion. Without a
// parent the position is returned unchanged.
engine::Vec2 worldPosition(const engine::Node* node) {
    const engine::Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

// The slots are listed as plain buttons; init() casts them to TovaCardBtn, and a slot for which
// the cast gives null is skipped throughout.
const ScreenUses KazubianchengNew::kUses = {
    "KazubianchengNew",
    "kazu/kazu.csb",
    {
        {ZHONG "Image_tou/btn_kazu", WidgetKind::Button},
        {ZHONG "Image_tou/btn_youqingka", WidgetKind::Button},
        {ZHONG "Image_fanhui/Btn_fanhui", WidgetKind::Button},
        {ZHONG "Panel_kazu", WidgetKind::Layout},
        {ZHONG "Panel_kazu/PageView_kazu", WidgetKind::PageView},
        {ZHONG "Panel_youqingka", WidgetKind::Layout},
        {ZHONG "Panel_youqingka/PageView_youqing", WidgetKind::PageView},
        {ZHONG "btn_zuo", WidgetKind::Button},
        {ZHONG "btn_you", WidgetKind::Button},
        {ZHONG "Image_shuzidi/lab_shuzi", WidgetKind::Label},
        {ZHONG "Panel_kazu/Panel_di", WidgetKind::Layout},
        {kSlotPaths[0], WidgetKind::Button},
        {kSlotPaths[1], WidgetKind::Button},
        {kSlotPaths[2], WidgetKind::Button},
        {kSlotPaths[3], WidgetKind::Button},
        {kSlotPaths[4], WidgetKind::Button},
        {DI "Image_zhandouli/atlas_zhandouli", WidgetKind::LabelAtlas},
        {DI "Image_shengming/atlas_shengming", WidgetKind::LabelAtlas},
        {ZHONG "Panel_youqingka/Panel_youqingkadi", WidgetKind::Layout},
        {YQ "btn_tianjiaka", WidgetKind::Button},
        {YQ "img_shuomingdi/lab_shuoming", WidgetKind::Label},
    },
    {},
    {},
};

KazubianchengNew* KazubianchengNew::create() {
    return engine::createAutoreleased<KazubianchengNew>();
}

KazubianchengNew::KazubianchengNew() : Screen(kUses) {
    listButtons_ = engine::Array::create();
    // The array is kept across frames, so it is retained here and released once in the destructor.
    listButtons_->retain();
    const BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo;
    if (base) {
        attackTotal_ = base->deckAttack;
        hpTotal_ = base->deckHp;
        // This copy is what deckChanged() compares with and what close() restores. It must be
        // taken before the first drop, as drops change cardgroup in the store itself.
        std::copy(std::begin(base->cardgroup), std::end(base->cardgroup), deckAtOpening_);
        socialAtOpening_ = base->socialCardSeq;
    }
    chosenSocial_ = socialAtOpening_;
    observe("MSG_SENDKAZU_222", &KazubianchengNew::receiveKazuData);
    observe("MSG_UPDATESOCIALCARD_505", &KazubianchengNew::receiveSocialCardData);
}

KazubianchengNew::~KazubianchengNew() {
    listButtons_->release();
}

bool KazubianchengNew::init() {
    if (!Screen::init() || !buildLayout()) return false;
    addBackdrop(kBackdrop);
    deckTab_ = bind<engine::Button>(ZHONG "Image_tou/btn_kazu");
    friendTab_ = bind<engine::Button>(ZHONG "Image_tou/btn_youqingka");
    deckPanel_ = bind<engine::Layout>(ZHONG "Panel_kazu");
    friendPanel_ = bind<engine::Layout>(ZHONG "Panel_youqingka");
    deckPages_ = bind<engine::PageView>(ZHONG "Panel_kazu/PageView_kazu");
    friendPages_ = bind<engine::PageView>(ZHONG "Panel_youqingka/PageView_youqing");
    deckSlotsPanel_ = bind<engine::Layout>(ZHONG "Panel_kazu/Panel_di");
    friendSlotPanel_ = bind<engine::Layout>(ZHONG "Panel_youqingka/Panel_youqingkadi");
    prev_ = bind<engine::Button>(ZHONG "btn_zuo");
    next_ = bind<engine::Button>(ZHONG "btn_you");
    pageLabel_ = bind<engine::Label>(ZHONG "Image_shuzidi/lab_shuzi");
    attackLabel_ = bind<engine::LabelAtlas>(DI "Image_zhandouli/atlas_zhandouli");
    hpLabel_ = bind<engine::LabelAtlas>(DI "Image_shengming/atlas_shengming");
    skillLabel_ = bind<engine::Label>(YQ "img_shuomingdi/lab_shuoming");
    for (int i = 0; i < 5; ++i)
        slots_[i] = dynamic_cast<TovaCardBtn*>(bind<engine::Button>(kSlotPaths[i]));
    friendSlot_ = dynamic_cast<TovaCardBtn*>(bind<engine::Button>(YQ "btn_tianjiaka"));

    // These widgets take the raw touch event, so each handler has to pick out Ended itself.
    const std::pair<engine::Widget*,
                    void (KazubianchengNew::*)(engine::Ref*, engine::TouchEventType)>
        handlers[] = {{deckTab_, &KazubianchengNew::kazuTouch},
                      {friendTab_, &KazubianchengNew::youqingkaTouch},
                      {prev_, &KazubianchengNew::zuoTouch},
                      {next_, &KazubianchengNew::youTouch},
                      {bind<engine::Button>(ZHONG "Image_fanhui/Btn_fanhui"),
                       &KazubianchengNew::fanhuiTouch}};
    for (const auto& [widget, handler] : handlers)
        if (widget) widget->addTouchEventListener(this, handler);
    for (TovaCardBtn* slot : slots_)
        if (slot) slot->addTouchEventListener(this, &KazubianchengNew::myCardsTouch);
    if (friendSlot_) friendSlot_->addTouchEventListener(this, &KazubianchengNew::myCardsTouch);
    for (engine::PageView* pages : {deckPages_, friendPages_}) {
        if (!pages) continue;
        // Scrolling by hand is off, so the pages turn through the arrows, which respect the first
        // and last page.
        pages->setCanScroll(false);
        pages->addEventListener(this, &KazubianchengNew::pageViewEvent);
    }

    if (friendTab_) friendTab_->setBright(false);
    setPanelShown(friendPanel_, false);
    // The list comes first because it sets the page counts that updateyeshu() prints.
    initCardlist();
    updateyeshu();
    updateHpAttackLabelString();
    return true;
}

// --- the list -----------------------------------------------------------------------------------

std::vector<CardInfo> KazubianchengNew::strongestPerCharacter(const std::vector<CardInfo>& bag) {
    std::map<int, CardInfo> best;  // by character, in ascending order
    for (const CardInfo& card : bag) {
        // emplace() leaves an existing entry alone, so the stronger card replaces it explicitly.
        // On equal attack the earlier card stays: with 120, 150 and 150 the second one is kept.
        // Weaker copies of a character therefore get no button in the list.
        auto [at, added] = best.emplace(tovaGetCardId(card.id), card);
        if (!added && card.atk > at->second.atk) at->second = card;
    }
    std::vector<CardInfo> list;
    list.reserve(best.size());
    for (const auto& entry : best) list.push_back(entry.second);
    return list;
}

// Counted from the list and not asked of the page view, and kept per tab.
size_t KazubianchengNew::pageCount() const {
    return pageCounts_[mode_];
}

engine::PageView* KazubianchengNew::shownPages() const {
    return mode_ == kDeck ? deckPages_ : friendPages_;
}

// Builds the pages of the shown tab and then fills that tab's slots. It only appends pages and
// buttons, so before a second call the old ones must be cleared, as showMode() does.
void KazubianchengNew::initCardlist() {
    TovaData* data = TovaData::getCData();
    const BaseInfo* base = data->playerInfo->baseInfo;
    list_ = strongestPerCharacter(data->playerInfo->cards);
    // Rounds up, so a last page that is only partly filled still counts, while an empty list gives
    // 0 pages. Both tabs offer the same cards and so share the count.
    const size_t pages = (list_.size() + kCardsPerPage - 1) / kCardsPerPage;
    pageCounts_[kDeck] = pageCounts_[kFriendship] = pages;

    engine::PageView* view = shownPages();
    if (view) {
        const engine::Size size = view->getSize();
        const float half = size.width / 2;
        for (size_t page = 0; page < pages; ++page) {
            engine::Layout* layout = engine::Layout::create();
            layout->setSize(size);
            for (size_t k = 0; k < kCardsPerPage; ++k) {
                const size_t index = page * kCardsPerPage + k;
                if (index >= list_.size()) break;
                const CardInfo& card = list_[index];
                TovaCardBtn* button = TovaCardBtn::create();
                // A button that cannot be created leaves its place empty; the cards after it do
                // not move up.
                if (!button) continue;
                button->initUI(card);
                // Without its pictures the card still keeps the size of a small card to drag.
                button->setSize(engine::Size(106, 150));
                button->setCardId(card.id);
                button->setCardSeq(card.seq);
                button->addTouchEventListener(this, &KazubianchengNew::selectOneCard);
                const float column = static_cast<float>(k % 5);
                const float row = static_cast<float>(k / 5);
                // Five cards stand in a row and rows go downwards. For k = 7 the column is 2 and
                // the row 1, so on a page of 600 by 450 the card sits at about (300, 228).
                button->setPosition(engine::Vec2(half * 0.23f + half / 2.6f * column,
                                                 size.height * 0.84f - size.height / 3 * row));
                // The deck tab locks cards the store holds in the deck, including drops not yet
                // sent. The friendship tab locks the current choice, which survives a change of
                // tab in chosenSocial_.
                const bool locked =
                    mode_ == kDeck ? data->isInKazuBySeq(card.seq) : card.seq == chosenSocial_;
                if (locked) addCardSelected(button);
                layout->addChild(button, kListZOrder);
                // Holds the buttons of all pages, so getOneBtnBySeq() also finds a card that is
                // not on the page in view.
                listButtons_->addObject(button);
            }
            view->addPage(layout);
        }
    }

    if (mode_ == kDeck) {
        for (int i = 0; i < 5; ++i) {
            TovaCardBtn* slot = slots_[i];
            if (!slot) continue;
            const int seq = base ? base->cardgroup[i] : -1;
            slot->setCardSeq(seq);
            // The id stays -1 for an empty slot and is replaced only when there is a card to look
            // up.
            slot->setCardId(-1);
            if (seq == -1) continue;
            const CardInfo card = data->getOneCardBySeq(seq);
            slot->setCardId(card.id);
            slot->initUI(card);
        }
    } else {
        showFriendshipCard(chosenSocial_);
    }
    // A rebuilt list starts at its first page, wherever the view stood before.
    if (view && view->getCurPageIndex() != 0) view->scrollToPage(0);
}

// Records the sequence number even when it is -1, which marks the slot as empty for
// myCardsTouch(); picture and skill name are drawn only for a real card.
void KazubianchengNew::showFriendshipCard(int seq) {
    if (!friendSlot_) return;
    friendSlot_->setCardId(-1);
    friendSlot_->setCardSeq(seq);
    if (seq == -1) return;
    const CardInfo card = TovaData::getCData()->getOneCardBySeq(seq);
    friendSlot_->setCardId(card.id);
    friendSlot_->initUI(card);
    if (skillLabel_) skillLabel_->setText(TovaData::getCData()->getSkillNameBySkillId(card.skill));
}

// Returns null for a card without a button, such as a deck card that is a weaker copy of its
// character. addCardSelected() and delCardSuo() accept that null, so callers pass the result on
// unchecked.
TovaCardBtn* KazubianchengNew::getOneBtnBySeq(int seq) const {
    for (engine::Ref* object : *listButtons_) {
        auto* button = dynamic_cast<TovaCardBtn*>(object);
        if (button && button->getCardSeq() == seq) return button;
    }
    return nullptr;
}

// Greys a card that is in use and turns its touch off, so it cannot be dragged into a second slot.
void KazubianchengNew::addCardSelected(TovaCardBtn* button) {
    if (!button) return;
    TovaData::changeWidgetColor(button, 166, 166, 166);
    // The tag keeps a card that is locked twice from getting two lock pictures, and lets
    // delCardSuo() find the one to remove.
    if (!button->getChildByTag(kLockTag)) {
        engine::ImageView* lock =
            engine::ImageView::create(kLockFrame, engine::TextureSource::Frame);
        lock->setPositionType(button->getPositionType());
        lock->setPosition(engine::Vec2(0, 0));
        button->addChild(lock, kListZOrder, kLockTag);
    }
    button->setTouchEnabled(false);
    // Comes after the lock is added, so the lock is dimmed together with the other children.
    setOpacityWithChildren(button, kDraggedOpacity);
}

// Undoes each step of addCardSelected(), so a change to one of the two needs its counterpart in
// the other.
void KazubianchengNew::delCardSuo(TovaCardBtn* button) {
    if (!button) return;
    button->removeChildByTag(kLockTag, true);
    button->setTouchEnabled(true);
    TovaData::changeWidgetColor(button, 255, 255, 255);
    setOpacityWithChildren(button, 255);
}

// --- dragging -----------------------------------------------------------------------------------

void KazubianchengNew::selectOneCard(engine::Ref* sender, engine::TouchEventType type) {
    auto* button = dynamic_cast<TovaCardBtn*>(sender);
    engine::Widget* root = layoutRoot();
    if (!button || !root) return;
    // Each tab has its own tag for the dragged picture; changeCardGroup() finds the picture by the
    // same choice.
    const int dragTag = mode_ == kDeck ? kDeckDragTag : kFriendDragTag;
    switch (type) {
        case engine::TouchEventType::Began: {
            setOpacityWithChildren(button, kDraggedOpacity);
            root->removeChildByTag(dragTag, true);  // a drag that never ended
            // What moves is a separate picture on the layout's root, while the button stays in its
            // page. If it cannot be created, the later events find nothing under the tag and no
            // card is dropped.
            TovaCardImg* dragged = TovaCardImg::create();
            if (!dragged) return;
            dragged->initUI(TovaData::getCData()->getOneCardBySeq(button->getCardSeq()));
            // Touch positions are converted into the root's space because the picture is the
            // root's child.
            dragged->setPosition(root->convertToNodeSpace(button->getTouchStartPos()));
            root->addChild(dragged, kDragZOrder, dragTag);
            break;
        }
        case engine::TouchEventType::Moved:
            if (engine::Node* dragged = root->getChildByTag(dragTag))
                dragged->setPosition(root->convertToNodeSpace(button->getTouchMovePos()));
            break;
        case engine::TouchEventType::Ended:
            setOpacityWithChildren(button, 255);
            root->removeChildByTag(dragTag, true);
            // Ended counts as a tap: it opens the card's details and leaves the deck as it is.
            // Only Canceled carries out a drop.
            CardDetail::show(TovaData::getCData()->getOneCardBySeq(button->getCardSeq()));
            break;
        case engine::TouchEventType::Canceled:
            // Full opacity is restored before the drop, because a successful drop locks the button
            // and dims it again; the other way round the lock's dimming would be lost.
            setOpacityWithChildren(button, 255);
            // The dragged picture must still exist here, since its position decides the slot; it
            // is removed on the next line.
            changeCardGroup(button);
            root->removeChildByTag(dragTag, true);
            updateHpAttackLabelString();
            break;
    }
}

void KazubianchengNew::changeCardGroup(TovaCardBtn* button) {
    TovaData* data = TovaData::getCData();
    const CardInfo card = data->getOneCardBySeq(button->getCardSeq());
    engine::Node* dragged =
        layoutRoot()->getChildByTag(mode_ == kDeck ? kDeckDragTag : kFriendDragTag);
    if (!dragged || card.id == -1) return;
    const engine::Vec2 at = worldPosition(dragged);

    // The deck tab drops on the nearest of the five slots, the friendship tab on its one slot;
    // positions are compared in window points, whatever panel holds the slot.
    int nearest = -1;
    // Slots farther away than this starting value are never chosen. With <= the later of two
    // equally near slots wins: distances 80, 40 and 40 choose index 2.
    float distance = 999;
    const int candidates = mode_ == kDeck ? 5 : 1;
    for (int i = 0; i < candidates; ++i) {
        TovaCardBtn* slot = mode_ == kDeck ? slots_[i] : friendSlot_;
        if (!slot) continue;
        const engine::Vec2 centre = worldPosition(slot);
        const float d = std::hypot(centre.x - at.x, centre.y - at.y);
        if (d <= distance) {
            distance = d;
            nearest = i;
        }
    }
    // Nothing has been changed up to here, so a drop outside the reach leaves slot, list and store
    // as they were.
    if (nearest == -1 || distance >= kDropReach) return;

    if (mode_ == kDeck) {
        TovaCardBtn* slot = slots_[nearest];
        slot->initUI(card);
        // The slot's old number must be read before it is overwritten below. If the slot held 31
        // and 47 is dropped on index 2, 31 is unlocked, 47 is locked and cardgroup[2] becomes 47.
        if (slot->getCardSeq() != -1) delCardSuo(getOneBtnBySeq(slot->getCardSeq()));
        addCardSelected(getOneBtnBySeq(card.seq));
        slot->setCardId(card.id);
        slot->setCardSeq(card.seq);
        if (BaseInfo* base = data->playerInfo->baseInfo) base->cardgroup[nearest] = card.seq;
    } else {
        // Only the editor's own choice changes here; the store's socialCardSeq waits for the
        // server's answer.
        if (chosenSocial_ != -1) delCardSuo(getOneBtnBySeq(chosenSocial_));
        addCardSelected(getOneBtnBySeq(card.seq));
        chosenSocial_ = card.seq;
        showFriendshipCard(card.seq);
    }
}

// The sums stay in the members because receiveKazuData() later writes them to the store as the
// saved deck's totals.
void KazubianchengNew::updateHpAttackLabelString() {
    TovaData::getCData()->sumDeck(attackTotal_, hpTotal_);
    if (hpLabel_) hpLabel_->setText(std::to_string(hpTotal_));
    if (attackLabel_) attackLabel_->setText(std::to_string(attackTotal_));
}

// --- pages and tabs -----------------------------------------------------------------------------

void KazubianchengNew::zuoTouch(engine::Ref*, engine::TouchEventType type) {
    engine::PageView* view = shownPages();
    if (type != engine::TouchEventType::Ended || !view) return;
    if (view->getCurPageIndex() > 0) view->scrollToPage(view->getCurPageIndex() - 1);
}

void KazubianchengNew::youTouch(engine::Ref*, engine::TouchEventType type) {
    engine::PageView* view = shownPages();
    if (type != engine::TouchEventType::Ended || !view) return;
    // Written as index + 1 < count because the count is unsigned: count - 1 would wrap around for
    // an empty list.
    if (view->getCurPageIndex() + 1 < pageCount()) view->scrollToPage(view->getCurPageIndex() + 1);
}

void KazubianchengNew::pageViewEvent(engine::Ref*, engine::PageViewEventType type) {
    // The page number and arrows follow the view's own turning event, so the arrow handlers need
    // not update them.
    if (type == engine::PageViewEventType::Turning) updateyeshu();
}

void KazubianchengNew::updateyeshu() {
    const engine::PageView* view = shownPages();
    const size_t pages = pageCount();
    const size_t current = view ? view->getCurPageIndex() : 0;
    // With at most one page both arrows are off. Otherwise page index 0 of 3 shows "1/3" with only
    // the next arrow active, and index 2 shows "3/3" with only the previous one.
    if (pages <= 1) {
        setArrow(prev_, false);
        setArrow(next_, false);
    } else {
        setArrow(prev_, current > 0);
        setArrow(next_, current + 1 < pages);
    }
    if (pageLabel_) pageLabel_->setText(std::to_string(current + 1) + "/" + std::to_string(pages));
}

void KazubianchengNew::showMode(int mode) {
    const bool deck = mode == kDeck;
    if (deckTab_) deckTab_->setBright(deck);
    if (friendTab_) friendTab_->setBright(!deck);
    if (deckSlotsPanel_) deckSlotsPanel_->setVisible(deck);
    if (friendSlotPanel_) friendSlotPanel_->setVisible(!deck);
    // Must be set before shownPages() and initCardlist() are called, as both go by mode_ to choose
    // the tab.
    mode_ = mode;
    // The buttons of the tab being left are dropped, or getOneBtnBySeq() could return one of them
    // and lock a card in the hidden list.
    listButtons_->removeAllObjects();
    // The tab being opened may still hold pages from an earlier visit, and initCardlist() would
    // append to them.
    if (engine::PageView* view = shownPages()) view->removeAllPages();
    setPanelShown(deckPanel_, deck);
    setPanelShown(friendPanel_, !deck);
    initCardlist();
    updateyeshu();
}

void KazubianchengNew::kazuTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) showMode(kDeck);
}

void KazubianchengNew::youqingkaTouch(engine::Ref*, engine::TouchEventType type) {
    if (type == engine::TouchEventType::Ended) showMode(kFriendship);
}

// --- slots, back and the answers ----------------------------------------------------------------

void KazubianchengNew::myCardsTouch(engine::Ref* sender, engine::TouchEventType type) {
    auto* slot = dynamic_cast<engine::Button*>(sender);
    // An empty slot has no card to show, so a tap on it does nothing.
    if (type != engine::TouchEventType::Ended || !slot || slot->getCardSeq() == -1) return;
    CardDetail::show(TovaData::getCData()->getOneCardBySeq(slot->getCardSeq()));
}

bool KazubianchengNew::deckChanged() const {
    const BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo;
    // Compares slot by slot, so order counts: 8, 3, 5 against 3, 8, 5 is a change although the
    // cards are the same. Without a base record nothing counts as changed.
    return base && !std::equal(std::begin(base->cardgroup), std::end(base->cardgroup),
                               std::begin(deckAtOpening_));
}

void KazubianchengNew::fanhuiTouch(engine::Ref*, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    if (mode_ == kFriendship) {
        // After sending, the editor stays open; receiveSocialCardData() closes it when the answer
        // comes.
        if (chosenSocial_ != socialAtOpening_)
            TovaRequests::send(TovaRequests::updateSocialCard(chosenSocial_));
        else
            close();
    } else {
        // The same pattern for the deck, answered in receiveKazuData(). A friendship choice left
        // in the other tab is not sent and goes with this layer.
        if (deckChanged())
            TovaRequests::send(TovaRequests::sendKazu());
        else
            close();
    }
}

void KazubianchengNew::close() {
    // Only the shown tab's change goes to the server; a deck change left in the other tab is
    // undone here, so the store never holds a deck the server does not.
    if (BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo)
        std::copy(std::begin(deckAtOpening_), std::end(deckAtOpening_), base->cardgroup);
    removeFromParentAndCleanup(true);
}

void KazubianchengNew::receiveKazuData(engine::Ref*) {
    if (BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo) {
        // The totals were summed after the last drop, so they belong to the deck just accepted.
        base->deckHp = hpTotal_;
        base->deckAttack = attackTotal_;
        // The server holds this deck now.
        std::copy(std::begin(base->cardgroup), std::end(base->cardgroup), deckAtOpening_);
    }
    // close() copies deckAtOpening_ over the stored deck, so the copy had to be renewed above;
    // otherwise the accepted deck would be undone here.
    close();
    // Listeners redraw from the store, so the post comes after deck and totals are written. The
    // layer may be gone by now, so no member is used here.
    engine::NotificationCenter::getInstance()->postNotification("refresh_kazu");
}

// The choice enters the store only with the answer, so an editor closed without one leaves the old
// friendship card in place.
void KazubianchengNew::receiveSocialCardData(engine::Ref*) {
    if (BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo)
        base->socialCardSeq = chosenSocial_;
    close();
}

}  // namespace tova
