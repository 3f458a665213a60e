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
#include "ui/ListView.h"
#include "ui/Navigator.h"

namespace tova {

namespace {

const char* const kBackdrop = "mohubeijing/mohubeijing_gushi.csb";
const char* const kList = "img_zhong/ListView_haoyou";
const char* const kTemplate = "img_zhong/Panel_muban";
const char* const kChallenge = "img_zhong/Button_tiaozhan";

template <class T>
void onEnded(engine::Widget* widget, T* self, void (T::*handler)(engine::Ref*)) {
    if (!widget) return;
    widget->addTouchEventListener(
        [self, handler](engine::Ref* sender, engine::TouchEventType type) {
            if (type == engine::TouchEventType::Ended) (self->*handler)(sender);
        });
}

}  // namespace

const ScreenUses Haoyouxuanze::kUses = {
    "Haoyouxuanze",
    "shejiao/haoyouxuanze.csb",
    {
        {"img_zhong/ListView_haoyou", WidgetKind::ListView},
        {"img_zhong/Panel_muban", WidgetKind::Layout},
        {"img_zhong/Image_lanhengtiao/Button_fanhui", WidgetKind::Button},
        {"img_zhong/Button_tiaozhan", WidgetKind::Button},
    },
    {1004},  // the friendship card's level
    {},
    {{"img_zhong/Panel_muban",
      {
          {"Button_card", WidgetKind::Button},
          {"Button_canzhan", WidgetKind::Button},
          {"Button_canzhan/Image_30", WidgetKind::ImageView},
          {"Image_di", WidgetKind::ImageView},
          {"Image_di/Image_haoyoubiaozhi", WidgetKind::ImageView},
          {"Image_wenzidi/Label_lv", WidgetKind::Label},
          {"Image_wenzidi/Label_name", WidgetKind::Label},
          {"Label_denglu", WidgetKind::Label},
      }}},
};

Haoyouxuanze* Haoyouxuanze::create() {
    return engine::createAutoreleased<Haoyouxuanze>();
}

Haoyouxuanze::Haoyouxuanze() : Screen(kUses) {
    observe("MSG_GETRANDOMFRIENDLIST_509", &Haoyouxuanze::initFriendList);
    observe("MSG_NEWZHANDOUKAISHI_253", &Haoyouxuanze::receiveZhandoukaishiData);
    observe("MSG_XSYD_12", &Haoyouxuanze::guideStep12);
}

Haoyouxuanze::~Haoyouxuanze() = default;

bool Haoyouxuanze::init() {
    if (!Screen::init() || !buildLayout()) return false;
    addBackdrop(kBackdrop);
    list_ = bind<engine::ListView>(kList);
    template_ = bind<engine::Layout>(kTemplate);
    if (list_ && template_) list_->setItemModel(template_);
    // The template is no row: until the list comes (if ever) the list is empty.
    if (template_) template_->setVisible(false);
    onTouchEnded("img_zhong/Image_lanhengtiao/Button_fanhui", &Haoyouxuanze::fanhuiTouch);
    challenge_ = bind<engine::Button>(kChallenge);
    onEnded(challenge_, this, &Haoyouxuanze::tiaozhanTouch);

    TovaRequests::send(TovaRequests::getRandomFriendList());

    if (TovaData::getCData()->isXinshou && challenge_) {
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
    marks_.assign(players_.size(), -1);
    chosenRow_ = -1;
    chosenFid_ = -1;
    if (!list_ || !list_->getItemModel()) return;
    list_->removeAllItems();
    TovaData* data = TovaData::getCData();
    for (size_t i = 0; i < players_.size(); ++i) {
        const FriendInfo& who = players_[i];
        list_->insertDefaultItem(i);
        engine::Widget* row = list_->getItem(i);
        if (!row) continue;
        row->setVisible(true);
        const int tag = static_cast<int>(i);
        if (auto* card = row->getChildByName<engine::Button>("Button_card")) {
            card->setTag(tag);
            card->setName(std::to_string(who.fcid));
            if (auto* drawn = dynamic_cast<TovaCardBtn*>(card))
                drawn->initHeadUI(friendshipCard(who));
            onEnded(card, this, &Haoyouxuanze::cardTouch);
        }
        if (auto* join = row->getChildByName<engine::Button>("Button_canzhan")) {
            join->setTag(tag);
            join->setName(std::to_string(who.fid));
            onEnded(join, this, &Haoyouxuanze::canzhanTouch);
        }
        char level[24];
        std::snprintf(level, sizeof level, "LV.%d", who.flv);
        if (auto* label = row->getChildByName<engine::Label>("Label_lv")) label->setText(level);
        if (auto* label = row->getChildByName<engine::Label>("Label_name"))
            label->setText(who.fname);
        if (auto* label = row->getChildByName<engine::Label>("Label_denglu"))
            label->setText(data->getTextByIdWithIntValue(1004, who.fclv));
        if (auto* mark = row->getChildByName("Image_haoyoubiaozhi"))
            mark->setVisible(who.isFriend == 1);
    }
}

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

void Haoyouxuanze::updateFriendList(int chosen) {
    if (!list_) return;
    for (size_t i = 0; i < players_.size(); ++i) {
        engine::Widget* row = list_->getItem(i);
        if (!row) continue;
        const bool selected = static_cast<int>(i) == chosen;
        if (auto* background = row->getChildByName<engine::ImageView>("Image_di"))
            background->loadTexture(selected ? "xuanzhong.png" : "xuanxiang2.png",
                                    engine::TextureSource::Frame);
        auto* button = row->getChildByName<engine::Button>(std::to_string(players_[i].fid));
        if (!button) continue;
        if (auto* caption = button->getChildByName<engine::ImageView>("Image_30"))
            caption->loadTexture(selected ? "yixuanze.png" : "canzhan.png",
                                 engine::TextureSource::Frame);
        button->loadTextures(selected ? "anniu3.png" : "anniu1.png", "", "",
                             engine::TextureSource::Frame);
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

void Haoyouxuanze::receiveZhandoukaishiData(engine::Ref*) {
    FriendInfo& partner = TovaData::getCData()->playerInfo->battleFriend;
    partner = FriendInfo();
    partner.fid = -1;
    for (size_t i = 0; i < marks_.size() && i < players_.size(); ++i)
        if (marks_[i] == 1) partner = players_[i];
    navigator::pushScene("Zhandou");
}

void Haoyouxuanze::fanhuiTouch(engine::Ref*) {
    removeFromParentAndCleanup(true);
}

void Haoyouxuanze::guideStep12(engine::Ref*) {
    Xinshouyindao::lift(this, guide_);
    tiaozhanTouch(challenge_);
}

}  // namespace tova
