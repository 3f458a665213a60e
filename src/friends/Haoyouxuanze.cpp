/*
 * Lets the player mark one of the offered friends and start a battle with or without that partner.
 * init asks for the offers, and initFriendList copies them and builds one row each, with the row
 * index as tag on its card and join buttons. canzhanTouch records the choice in marks_ and redraws
 * the rows. The choice stays in this layer until the battle's start answer comes;
 * receiveZhandoukaishiData then writes it to the store and opens the battle scene.
 */
#include "friends/Haoyouxuanze.h"

#include <cstdio>
#include <string>

#include "cards/CardDetail.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "net/TovaRequests.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/Navigator.h"

namespace tova {

namespace {

const char* const kBackdrop = "mohubeijing/mohubeijing_gushi.csb";
constexpr WidgetAt<engine::ListView> kList{"img_zhong/ListView_haoyou"};
constexpr WidgetAt<engine::Layout> kRow{"img_zhong/Panel_muban"};
constexpr WidgetAt<engine::Button> kBack{"img_zhong/Image_lanhengtiao/Button_fanhui"};
constexpr WidgetAt<engine::Button> kChallenge{"img_zhong/Button_tiaozhan"};
// In a row.
constexpr WidgetAt<engine::Button> kCard{"Button_card"};
constexpr WidgetAt<engine::Button> kJoin{"Button_canzhan"};
constexpr WidgetAt<engine::ImageView> kJoinCaption{"Button_canzhan/Image_30"};
constexpr WidgetAt<engine::ImageView> kBackground{"Image_di"};
constexpr WidgetAt<engine::ImageView> kFriendMark{"Image_di/Image_haoyoubiaozhi"};
constexpr WidgetAt<engine::Label> kLevel{"Image_wenzidi/Label_lv"};
constexpr WidgetAt<engine::Label> kName{"Image_wenzidi/Label_name"};
constexpr WidgetAt<engine::Label> kLastSeen{"Label_denglu"};

}  // namespace

const ScreenUses Haoyouxuanze::kUses = {
    "Haoyouxuanze",
    "shejiao/haoyouxuanze.csb",
    {kList, kRow, kBack, kChallenge},
    {1004},  // the friendship card's level
    {},
    {{kRow.path, {kCard, kJoin, kJoinCaption, kBackground, kFriendMark, kLevel, kName, kLastSeen}}},
};

Haoyouxuanze* Haoyouxuanze::create() {
    return engine::createAutoreleased<Haoyouxuanze>();
}

// Registered before init sends its request, so the answer finds its handler.
Haoyouxuanze::Haoyouxuanze() : Screen(kUses) {
    observe("MSG_GETRANDOMFRIENDLIST_509", &Haoyouxuanze::initFriendList);
    observe("MSG_NEWZHANDOUKAISHI_253", &Haoyouxuanze::receiveZhandoukaishiData);
    observe("MSG_XSYD_12", &Haoyouxuanze::guideStep12);
}

Haoyouxuanze::~Haoyouxuanze() = default;

bool Haoyouxuanze::init() {
    if (!Screen::init() || !buildLayout()) return false;
    addBackdrop(kBackdrop);
    list_ = bind(kList);
    template_ = bind(kRow);
    list_->setItemModel(template_);
    // The template is no row: until the list comes (if ever) the list is empty.
    template_->setVisible(false);
    onTouchEnded(kBack, &Haoyouxuanze::fanhuiTouch);
    challenge_ = onTouchEnded(kChallenge, &Haoyouxuanze::tiaozhanTouch);

    TovaRequests::send(TovaRequests::getRandomFriendList());

    // The overlay needs the challenge button, so this comes after challenge_ is bound. Its
    // callback passes on just the end of a touch, because tiaozhanTouch takes no event type and
    // would otherwise start a battle on other touch events too.
    if (TovaData::getCData()->isXinshou) {
        guide_ = Xinshouyindao::layOver(
            this, challenge_,
            [this](engine::Ref* sender, engine::TouchEventType type) {
                if (type == engine::TouchEventType::Ended) tiaozhanTouch(sender);
            },
            12);
    }
    return true;
}

void Haoyouxuanze::initFriendList(engine::Ref*) {
    // A second answer replaces the first: rows and choice start over.
    players_ = TovaData::getCData()->playerInfo->randomFriends;
    // One mark per player, none chosen: three offers give {-1, -1, -1}.
    marks_.assign(players_.size(), -1);
    chosenRow_ = -1;
    chosenFid_ = -1;
    list_->removeAllItems();
    TovaData* data = TovaData::getCData();
    // An index is enough to identify a row here, because rows are not removed one by one; the
    // whole list is rebuilt with each answer.
    for (size_t i = 0; i < players_.size(); ++i) {
        const FriendInfo& who = players_[i];
        list_->insertDefaultItem(i);
        engine::Widget* row = list_->getItem(i);
        if (!row) continue;
        row->setVisible(true);
        const int tag = static_cast<int>(i);
        engine::Button* card = bindIn(row, kCard);
        card->setTag(tag);
        card->setName(std::to_string(who.fcid));
        if (auto* drawn = dynamic_cast<TovaCardBtn*>(card)) drawn->initHeadUI(friendshipCard(who));
        onTouchEnded(card, &Haoyouxuanze::cardTouch);
        engine::Button* join = bindIn(row, kJoin);
        join->setTag(tag);
        join->setName(std::to_string(who.fid));
        onTouchEnded(join, &Haoyouxuanze::canzhanTouch);
        char level[24];
        std::snprintf(level, sizeof level, "LV.%d", who.flv);
        bindIn(row, kLevel)->setText(level);
        bindIn(row, kName)->setText(who.fname);
        bindIn(row, kLastSeen)->setText(data->getTextByIdWithIntValue(1004, who.fclv));
        // Shown for the value 1 alone; any other value hides the mark.
        bindIn(row, kFriendMark)->setVisible(who.isFriend == 1);
    }
}

// Makes the touched row the single choice and replaces an earlier one. With three players, joining
// in row 1 sets marks_ to {-1, 1, -1}, chosenRow_ to 1 and chosenFid_ to the fid of players_[1]. A
// tag outside the offered players changes nothing.
void Haoyouxuanze::canzhanTouch(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Widget*>(sender);
    if (!button) return;
    const int row = button->getTag();
    if (row < 0 || row >= static_cast<int>(players_.size())) return;
    chosenFid_ = players_[static_cast<size_t>(row)].fid;
    chosenRow_ = row;
    for (size_t i = 0; i < marks_.size(); ++i) marks_[i] = static_cast<int>(i) == row ? 1 : -1;
    updateFriendList(row);
}

// Goes through all rows and not just the new choice, so that the row chosen before gets its normal
// pictures back.
void Haoyouxuanze::updateFriendList(int chosen) {
    for (size_t i = 0; i < players_.size(); ++i) {
        engine::Widget* row = list_->getItem(i);
        if (!row) continue;
        const bool selected = static_cast<int>(i) == chosen;
        bindIn(row, kBackground)
            ->loadTexture(selected ? "xuanzhong.png" : "xuanxiang2.png",
                          engine::TextureSource::Frame);
        bindIn(row, kJoinCaption)
            ->loadTexture(selected ? "yixuanze.png" : "canzhan.png", engine::TextureSource::Frame);
        engine::Button* button = bindIn(row, kJoin);
        button->loadTextures(selected ? "anniu3.png" : "anniu1.png", "", "",
                             engine::TextureSource::Frame);
        // The chosen row's button is switched off and the others are switched on again, so the
        // choice can move to another row but is not cleared by a second tap.
        button->setTouchEnabled(!selected);
    }
}

void Haoyouxuanze::cardTouch(engine::Ref* sender) {
    auto* card = dynamic_cast<engine::Widget*>(sender);
    if (!card) return;
    const int row = card->getTag();
    if (row < 0 || row >= static_cast<int>(players_.size())) return;
    CardDetail::show(friendshipCard(players_[static_cast<size_t>(row)]));
}

void Haoyouxuanze::tiaozhanTouch(engine::Ref*) {
    // A partner is not required.
    TovaRequests::send(TovaRequests::newZhandoukaishi());
}

// Fills the store's battleFriend in place through the reference, which must be done before the
// battle scene is pushed.
void Haoyouxuanze::receiveZhandoukaishiData(engine::Ref*) {
    FriendInfo& partner = TovaData::getCData()->playerInfo->battleFriend;
    // Reset first, so a partner from an earlier battle does not remain when no one is chosen now.
    partner = FriendInfo();
    partner.fid = -1;
    // Marks {-1, 1, -1} copy players_[1]. If all are -1, or the offers have not arrived and both
    // lists are empty, the fid stays -1.
    for (size_t i = 0; i < marks_.size() && i < players_.size(); ++i)
        if (marks_[i] == 1) partner = players_[i];
    navigator::pushScene("Zhandou");
}

void Haoyouxuanze::fanhuiTouch(engine::Ref*) {
    // The parent may hold the last reference to this layer, so no member should be used after this
    // call.
    removeFromParentAndCleanup(true);
}

// Does what a tap on the challenge button does, after taking the guide overlay away.
void Haoyouxuanze::guideStep12(engine::Ref*) {
    Xinshouyindao::lift(this, guide_);
    tiaozhanTouch(challenge_);
}

}  // namespace tova
