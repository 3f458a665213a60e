#include "friends/FriendTabs.h"

#include <algorithm>
#include <cstdio>

#include "cards/CardDetail.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "net/TovaRequests.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/TextField.h"

namespace tova {

namespace {

PlayerInfo* player() {
    return TovaData::getCData()->playerInfo;
}

}  // namespace

// --- the shared list
// ------------------------------------------------------------------------------

FriendListTab::~FriendListTab() {
    forgetRow();
}

void FriendListTab::bindList() {
    list_ = bind<engine::ListView>(listPath_);
    template_ = lookUp(templatePath_, WidgetKind::Layout);
    if (list_ && template_) list_->setItemModel(template_);
}

void FriendListTab::insertRow(size_t index, const FriendInfo& who,
                              const std::vector<const char*>& actions, int number) {
    if (!list_ || !list_->getItemModel()) return;
    index = std::min(index, list_->getItems().size());
    list_->insertDefaultItem(index);
    engine::Widget* row = list_->getItem(index);
    if (!row) return;
    row->setVisible(true);
    row->setTag(who.fid);  // the player the row shows, which its actions act on
    bindRow(row);          // by the buttons' layout names, before they take the player's id
    if (auto* card = row->getChildByName<engine::Button>("Button_card")) {
        card->setName(std::to_string(who.fcid));
        if (auto* drawn = dynamic_cast<TovaCardBtn*>(card)) drawn->initHeadUI(friendshipCard(who));
        onAction(card, &FriendListTab::cardTouch);
    }
    for (const char* name : actions)
        if (engine::Widget* button = row->getChildByName(name))
            button->setName(std::to_string(who.fid));
    char level[24];
    std::snprintf(level, sizeof level, "LV.%d", who.flv);
    if (auto* label = row->getChildByName<engine::Label>("Label_lv")) label->setText(level);
    if (auto* label = row->getChildByName<engine::Label>("Label_name")) label->setText(who.fname);
    if (auto* label = row->getChildByName<engine::Label>("Label_denglu"))
        label->setText(TovaData::getCData()->getTextByIdWithIntValue(1004, number));
}

engine::Widget* FriendListTab::rowOf(engine::Ref* widget) const {
    if (!list_) return nullptr;
    for (auto* node = dynamic_cast<engine::Node*>(widget); node; node = node->getParent())
        if (node->getParent() == list_) return dynamic_cast<engine::Widget*>(node);
    return nullptr;
}

bool FriendListTab::rememberAction(engine::Ref* button) {
    engine::Widget* row = rowOf(button);
    if (!row) return false;
    forgetRow();
    row_ = row;
    row_->retain();
    fid_ = row_->getTag();
    return true;
}

void FriendListTab::removeRememberedRow() {
    if (row_ && list_) {
        const long index = list_->getIndex(row_);
        if (index >= 0) list_->removeItem(static_cast<size_t>(index));
    }
    forgetRow();
}

void FriendListTab::forgetRow() {
    if (row_) row_->release();
    row_ = nullptr;
}

void FriendListTab::cardTouch(engine::Ref* sender) {
    const std::vector<FriendInfo>* list = players();
    engine::Widget* row = rowOf(sender);
    const long index = row && list_ ? list_->getIndex(row) : -1;
    // Rows left from an earlier answer may outnumber the store's list; such a row shows nothing.
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return;
    CardDetail::show(friendshipCard((*list)[static_cast<size_t>(index)]));
}

// --- friend list
// ----------------------------------------------------------------------------------

const ScreenUses Haoyouliebiao::kUses = {
    "Haoyouliebiao",
    "shejiao/haoyouliebiao.csb",
    {
        {"img_zhong/ListView_haoyou", WidgetKind::ListView},
        {"img_zhong/Panel_muban", WidgetKind::Layout},
    },
    {1004},
    {},
    {{"img_zhong/Panel_muban",
      {{"Button_card", WidgetKind::Button},
       {"Image_wenzidi/Label_lv", WidgetKind::Label},
       {"Image_wenzidi/Label_name", WidgetKind::Label},
       {"Label_denglu", WidgetKind::Label},
       {"Button_jiechu", WidgetKind::Button}}}},
};

Haoyouliebiao* Haoyouliebiao::create() {
    return engine::createAutoreleased<Haoyouliebiao>();
}

Haoyouliebiao::Haoyouliebiao()
    : FriendListTab(kUses, "img_zhong/ListView_haoyou", "img_zhong/Panel_muban") {
    observe("MSG_GETFRIENDLIST_501", &Haoyouliebiao::receiveFriendList);
    observe("MSG_DELFRIEND_507", &Haoyouliebiao::receiveDelFriend);
}

bool Haoyouliebiao::init() {
    if (!Screen::init() || !buildLayout()) return false;
    bindList();
    TovaRequests::send(TovaRequests::getFriendList());
    return true;
}

std::vector<FriendInfo>* Haoyouliebiao::players() const {
    return player() ? &player()->friends : nullptr;
}

void Haoyouliebiao::bindRow(engine::Widget* row) {
    onAction(row->getChildByName("Button_jiechu"), &Haoyouliebiao::jiechuTouch);
}

void Haoyouliebiao::receiveFriendList(engine::Ref*) {
    const std::vector<FriendInfo>* list = players();
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i)
        insertRow(i, (*list)[i], {"Button_jiechu"}, (*list)[i].fclv);
    if (template_) template_->setVisible(false);
}

void Haoyouliebiao::jiechuTouch(engine::Ref* sender) {
    if (rememberAction(sender)) TovaRequests::send(TovaRequests::delFriend(fid_));
}

void Haoyouliebiao::receiveDelFriend(engine::Ref*) {
    if (!row_) return;
    if (PlayerInfo* p = player()) p->removeFriend(fid_);
    removeRememberedRow();
}

// --- requests
// -------------------------------------------------------------------------------------

const ScreenUses Haoyouqingqiu::kUses = {
    "Haoyouqingqiu",
    "shejiao/haoyouqingqiu.csb",
    {
        {"img_zhong/ListView_qingqiu", WidgetKind::ListView},
        {"img_zhong/Panel_muban", WidgetKind::Layout},
    },
    {1004},
    {},
    {{"img_zhong/Panel_muban",
      {{"Button_card", WidgetKind::Button},
       {"Image_wenzidi/Label_lv", WidgetKind::Label},
       {"Image_wenzidi/Label_name", WidgetKind::Label},
       {"Label_denglu", WidgetKind::Label},
       {"Button_jieshou", WidgetKind::Button},
       {"Button_jujue", WidgetKind::Button}}}},
};

Haoyouqingqiu* Haoyouqingqiu::create() {
    return engine::createAutoreleased<Haoyouqingqiu>();
}

Haoyouqingqiu::Haoyouqingqiu()
    : FriendListTab(kUses, "img_zhong/ListView_qingqiu", "img_zhong/Panel_muban") {
    observe("MSG_GETFRIENDREQ_508", &Haoyouqingqiu::receiveFriendReqs);
    observe("MSG_ACCEPTFRIENDREQ_503", &Haoyouqingqiu::receiveAccept);
    observe("MSG_REFUSEFRIENDREQ_504", &Haoyouqingqiu::receiveRefuse);
}

bool Haoyouqingqiu::init() {
    if (!Screen::init() || !buildLayout()) return false;
    bindList();
    TovaRequests::send(TovaRequests::getFriendReq());
    return true;
}

std::vector<FriendInfo>* Haoyouqingqiu::players() const {
    return player() ? &player()->friendReqs : nullptr;
}

void Haoyouqingqiu::bindRow(engine::Widget* row) {
    onAction(row->getChildByName("Button_jieshou"), &Haoyouqingqiu::jieshouTouch);
    onAction(row->getChildByName("Button_jujue"), &Haoyouqingqiu::jujueTouch);
}

void Haoyouqingqiu::receiveFriendReqs(engine::Ref*) {
    const std::vector<FriendInfo>* list = players();
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i)
        insertRow(i, (*list)[i], {"Button_jieshou", "Button_jujue"}, (*list)[i].fclv);
    if (template_) template_->setVisible(false);
}

void Haoyouqingqiu::jieshouTouch(engine::Ref* sender) {
    if (rememberAction(sender)) TovaRequests::send(TovaRequests::acceptFriendReq(fid_));
}

void Haoyouqingqiu::jujueTouch(engine::Ref* sender) {
    if (rememberAction(sender)) TovaRequests::send(TovaRequests::refuseFriendReq(fid_));
}

void Haoyouqingqiu::receiveAccept(engine::Ref*) {
    delListItemAfterDeal(true);
}

void Haoyouqingqiu::receiveRefuse(engine::Ref*) {
    delListItemAfterDeal(false);
}

void Haoyouqingqiu::delListItemAfterDeal(bool accepted) {
    PlayerInfo* p = player();
    if (!row_ || !p) return;
    p->settleFriendRequest(fid_, accepted);
    removeRememberedRow();
}

// --- search
// ---------------------------------------------------------------------------------------

const ScreenUses Haoyousousuo::kUses = {
    "Haoyousousuo",
    "shejiao/haoyousousuo.csb",
    {
        {"img_zhong/Panel_shuru", WidgetKind::Layout},
        {"img_zhong/Panel_shuru/Image_shurubg/TextField_name", WidgetKind::TextField},
        {"img_zhong/Panel_shuru/Button_sousuo", WidgetKind::Button},
        {"img_zhong/Panel_jieguo", WidgetKind::Layout},
        {"img_zhong/Panel_jieguo/ListView_jieguo", WidgetKind::ListView},
        {"img_zhong/Panel_jieguo/Button_chongxinsousuo", WidgetKind::Button},
        {"img_zhong/Panel_jieguo/Panel_muban", WidgetKind::Layout},
    },
    {1004, 1005},
    {},
    {{"img_zhong/Panel_jieguo/Panel_muban",
      {{"Button_card", WidgetKind::Button},
       {"Image_wenzidi/Label_lv", WidgetKind::Label},
       {"Image_wenzidi/Label_name", WidgetKind::Label},
       {"Label_denglu", WidgetKind::Label},
       {"Button_shenqing", WidgetKind::Button},
       {"Button_shenqing/Image_30", WidgetKind::ImageView}}}},
};

Haoyousousuo* Haoyousousuo::create() {
    return engine::createAutoreleased<Haoyousousuo>();
}

Haoyousousuo::Haoyousousuo()
    : FriendListTab(kUses, "img_zhong/Panel_jieguo/ListView_jieguo",
                    "img_zhong/Panel_jieguo/Panel_muban") {
    observe("MSG_SEARCHFRIEND_506", &Haoyousousuo::receiveSearch);
    observe("MSG_SENDFRIENDREQ_502", &Haoyousousuo::receiveFriendReq);
}

bool Haoyousousuo::init() {
    if (!Screen::init() || !buildLayout()) return false;
    bindList();
    input_ = bind<engine::Layout>("img_zhong/Panel_shuru");
    results_ = bind<engine::Layout>("img_zhong/Panel_jieguo");
    name_ = bind<engine::TextField>("img_zhong/Panel_shuru/Image_shurubg/TextField_name");
    onTouchEnded("img_zhong/Panel_shuru/Button_sousuo", &Haoyousousuo::sousuoTouch);
    onTouchEnded("img_zhong/Panel_jieguo/Button_chongxinsousuo",
                 &Haoyousousuo::chongxinsousuoTouch);
    if (input_) input_->setVisible(true);
    if (results_) results_->setVisible(false);
    return true;
}

std::vector<FriendInfo>* Haoyousousuo::players() const {
    return player() ? &player()->searchResults : nullptr;
}

void Haoyousousuo::bindRow(engine::Widget* row) {
    onAction(row->getChildByName("Button_shenqing"), &Haoyousousuo::shenqingTouch);
}

void Haoyousousuo::sousuoTouch(engine::Ref*) {
    const std::string typed = name_ ? name_->getText() : std::string();
    if (typed.empty()) {
        CustomPop::show(text(1005).c_str(), 0);
        return;
    }
    TovaRequests::send(TovaRequests::searchFriend(typed));
}

void Haoyousousuo::receiveSearch(engine::Ref*) {
    if (input_) input_->setVisible(false);
    if (results_) results_->setVisible(true);
    forgetRow();  // its row goes with the old results
    if (list_) list_->removeAllItems();
    const std::vector<FriendInfo>* list = players();
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) insertRow(i, (*list)[i], {"Button_shenqing"}, 1);
    if (template_) template_->setVisible(false);
}

void Haoyousousuo::shenqingTouch(engine::Ref* sender) {
    if (rememberAction(sender)) TovaRequests::send(TovaRequests::friendReq(fid_));
}

void Haoyousousuo::receiveFriendReq(engine::Ref*) {
    if (!row_) return;
    if (auto* button = row_->getChildByName<engine::Button>(std::to_string(fid_))) {
        button->loadTextures("anniu3.png", "", "", engine::TextureSource::Frame);
        if (auto* mark = button->getChildByName<engine::ImageView>("Image_30"))
            mark->loadTexture("yishenqing.png", engine::TextureSource::Frame);
        button->setTouchEnabled(false);
    }
    forgetRow();
}

void Haoyousousuo::chongxinsousuoTouch(engine::Ref*) {
    if (input_) input_->setVisible(true);
    if (results_) results_->setVisible(false);
    if (template_) template_->setVisible(true);
    if (PlayerInfo* p = player()) p->searchResults.clear();
}

}  // namespace tova
