/*
 * Runs the three friend tabs on one shared row mechanism. A tab reads its players from a list in
 * the store when an answer message arrives, and insertRow builds one row for each of them. An
 * action button first remembers its row and player through rememberAction and then sends the
 * request; the answer handler works on that remembered row. One row is remembered at a time, so a
 * new action replaces the earlier one. Rows and store list must keep the same order, because
 * cardTouch uses a row's position to find its player.
 */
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

// May be null, so callers check it before they reach into a list. The store keeps ownership.
PlayerInfo* player() {
    return TovaData::getCData()->playerInfo;
}

// In every row.
constexpr WidgetAt<engine::Button> kCard{"Button_card"};
constexpr WidgetAt<engine::Label> kLevel{"Image_wenzidi/Label_lv"};
constexpr WidgetAt<engine::Label> kName{"Image_wenzidi/Label_name"};
constexpr WidgetAt<engine::Label> kLastSeen{"Label_denglu"};

}  // namespace

// --- the shared list
// ------------------------------------------------------------------------------

FriendListTab::~FriendListTab() {
    forgetRow();
}

// Each init calls this after buildLayout has succeeded. It must come before the first insertRow,
// which makes its row from the item model set here.
void FriendListTab::bindList() {
    list_ = bind(listAt_);
    template_ = bind(modelAt_);
    list_->setItemModel(template_);
}

void FriendListTab::insertRow(size_t index, const FriendInfo& who,
                              const std::vector<WidgetAt<engine::Button>>& actions, int number) {
    // An index past the end appends: 5 in a list of 3 rows becomes 3.
    index = std::min(index, list_->getItems().size());
    list_->insertDefaultItem(index);
    engine::Widget* row = list_->getItem(index);
    if (!row) return;
    // The receive handlers hide the template after filling the list, so a row made from it later
    // must be shown explicitly.
    row->setVisible(true);
    row->setTag(who.fid);  // the player the row shows, which its actions act on
    bindRow(row);          // by the buttons' layout names, before they take the player's id
    engine::Button* card = bindIn(row, kCard);
    card->setName(std::to_string(who.fcid));
    // The card face is drawn just when the layout's button is a TovaCardBtn; a plain button still
    // opens the detail through cardTouch.
    if (auto* drawn = dynamic_cast<TovaCardBtn*>(card)) drawn->initHeadUI(friendshipCard(who));
    onTouchEnded(card, &FriendListTab::cardTouch);
    for (const WidgetAt<engine::Button>& action : actions)
        bindIn(row, action)->setName(std::to_string(who.fid));
    // Large enough for any int: "LV." takes 3 characters, the longest value 11 and the terminator
    // 1, which makes 15.
    char level[24];
    std::snprintf(level, sizeof level, "LV.%d", who.flv);
    bindIn(row, kLevel)->setText(level);
    bindIn(row, kName)->setText(who.fname);
    bindIn(row, kLastSeen)->setText(TovaData::getCData()->getTextByIdWithIntValue(1004, number));
}

// Climbs the parent links until it meets a direct child of the list. For a button placed straight
// in a row, the first step sees the row as parent and the second sees the list, so the row is
// returned. A widget outside the list runs out of parents and gives null.
engine::Widget* FriendListTab::rowOf(engine::Ref* widget) const {
    for (auto* node = dynamic_cast<engine::Node*>(widget); node; node = node->getParent())
        if (node->getParent() == list_) return dynamic_cast<engine::Widget*>(node);
    return nullptr;
}

// Returns false when the widget is in no row; the caller then sends nothing, and an earlier
// remembered row is kept.
bool FriendListTab::rememberAction(engine::Ref* button) {
    engine::Widget* row = rowOf(button);
    if (!row) return false;
    // Pressing the same row twice is fine here: the list still holds the row as its child, so
    // dropping our reference before taking it again does not destroy it.
    forgetRow();
    row_ = row;
    // Keeps the widget alive until the answer, even if the list drops it meanwhile.
    row_->retain();
    fid_ = row_->getTag();
    return true;
}

void FriendListTab::removeRememberedRow() {
    if (row_) {
        // The position is looked up now, not when the button was pressed, since the list may have
        // changed while the answer was on its way. A negative index means the row has already left
        // the list.
        const long index = list_->getIndex(row_);
        if (index >= 0) list_->removeItem(static_cast<size_t>(index));
    }
    forgetRow();
}

// Gives back the reference taken in rememberAction. Clearing row_ makes a repeated call harmless
// and tells the answer handlers that no action is pending; fid_ keeps its old value, so test row_
// and not fid_.
void FriendListTab::forgetRow() {
    if (row_) row_->release();
    row_ = nullptr;
}

// Uses the row's present position as index into the store list: the second row, index 1, opens the
// card of the second player.
void FriendListTab::cardTouch(engine::Ref* sender) {
    const std::vector<FriendInfo>* list = players();
    engine::Widget* row = rowOf(sender);
    const long index = row ? list_->getIndex(row) : -1;
    // Rows left from an earlier answer may outnumber the store's list; such a row shows nothing.
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return;
    CardDetail::show(friendshipCard((*list)[static_cast<size_t>(index)]));
}

// --- friend list
// ----------------------------------------------------------------------------------

namespace {
constexpr WidgetAt<engine::ListView> kFriendList{"img_zhong/ListView_haoyou"};
constexpr WidgetAt<engine::Layout> kFriendRow{"img_zhong/Panel_muban"};
constexpr WidgetAt<engine::Button> kEnd{"Button_jiechu"};  // in a row
}  // namespace

// The last entry names the widgets looked up inside a row, under the path of the template; text
// 1004 is the one insertRow fills with its number.
const ScreenUses Haoyouliebiao::kUses = {
    "Haoyouliebiao",
    "shejiao/haoyouliebiao.csb",
    {kFriendList, kFriendRow},
    {1004},
    {},
    {{kFriendRow.path, {kCard, kLevel, kName, kLastSeen, kEnd}}},
};

Haoyouliebiao* Haoyouliebiao::create() {
    return engine::createAutoreleased<Haoyouliebiao>();
}

// Observing starts in the constructor, so the handlers are in place before init sends the request.
Haoyouliebiao::Haoyouliebiao() : FriendListTab(kUses, kFriendList, kFriendRow) {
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
    onTouchEnded(bindIn(row, kEnd), &Haoyouliebiao::jiechuTouch);
}

void Haoyouliebiao::receiveFriendList(engine::Ref*) {
    const std::vector<FriendInfo>* list = players();
    if (!list) return;
    // Inserting in list order puts player i in row i, which cardTouch depends on.
    for (size_t i = 0; i < list->size(); ++i) insertRow(i, (*list)[i], {kEnd}, (*list)[i].fclv);
    // The template is a model and not a player, so it is hidden once the rows are made.
    template_->setVisible(false);
}

void Haoyouliebiao::jiechuTouch(engine::Ref* sender) {
    if (rememberAction(sender)) TovaRequests::send(TovaRequests::delFriend(fid_));
}

void Haoyouliebiao::receiveDelFriend(engine::Ref*) {
    // An answer with no remembered row has nothing to act on.
    if (!row_) return;
    // Store and list must both lose this player. With friends 7, 8 and 9, ending 8 has to leave 7
    // and 9 in both, so that the row now at index 1 opens the card of 9.
    if (PlayerInfo* p = player()) p->removeFriend(fid_);
    removeRememberedRow();
}

// --- requests
// -------------------------------------------------------------------------------------

namespace {
constexpr WidgetAt<engine::ListView> kRequestList{"img_zhong/ListView_qingqiu"};
constexpr WidgetAt<engine::Layout> kRequestRow{"img_zhong/Panel_muban"};
// In a row.
constexpr WidgetAt<engine::Button> kAccept{"Button_jieshou"};
constexpr WidgetAt<engine::Button> kRefuse{"Button_jujue"};
}  // namespace

const ScreenUses Haoyouqingqiu::kUses = {
    "Haoyouqingqiu",
    "shejiao/haoyouqingqiu.csb",
    {kRequestList, kRequestRow},
    {1004},
    {},
    {{kRequestRow.path, {kCard, kLevel, kName, kLastSeen, kAccept, kRefuse}}},
};

Haoyouqingqiu* Haoyouqingqiu::create() {
    return engine::createAutoreleased<Haoyouqingqiu>();
}

Haoyouqingqiu::Haoyouqingqiu() : FriendListTab(kUses, kRequestList, kRequestRow) {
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

// Both buttons share the one remembered row; which of them was pressed is told by the message that
// comes back, not by anything stored here.
void Haoyouqingqiu::bindRow(engine::Widget* row) {
    onTouchEnded(bindIn(row, kAccept), &Haoyouqingqiu::jieshouTouch);
    onTouchEnded(bindIn(row, kRefuse), &Haoyouqingqiu::jujueTouch);
}

void Haoyouqingqiu::receiveFriendReqs(engine::Ref*) {
    const std::vector<FriendInfo>* list = players();
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i)
        insertRow(i, (*list)[i], {kAccept, kRefuse}, (*list)[i].fclv);
    template_->setVisible(false);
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

// Settles the request in the store while the row is still remembered, then removes the row.
// Without a player record it returns early and the row stays remembered.
void Haoyouqingqiu::delListItemAfterDeal(bool accepted) {
    PlayerInfo* p = player();
    if (!row_ || !p) return;
    p->settleFriendRequest(fid_, accepted);
    removeRememberedRow();
}

// --- search
// ---------------------------------------------------------------------------------------

namespace {
constexpr WidgetAt<engine::Layout> kInput{"img_zhong/Panel_shuru"};
constexpr WidgetAt<engine::TextField> kTyped{"img_zhong/Panel_shuru/Image_shurubg/TextField_name"};
constexpr WidgetAt<engine::Button> kSearch{"img_zhong/Panel_shuru/Button_sousuo"};
constexpr WidgetAt<engine::Layout> kResults{"img_zhong/Panel_jieguo"};
constexpr WidgetAt<engine::ListView> kResultList{"img_zhong/Panel_jieguo/ListView_jieguo"};
constexpr WidgetAt<engine::Button> kSearchAgain{"img_zhong/Panel_jieguo/Button_chongxinsousuo"};
constexpr WidgetAt<engine::Layout> kResultRow{"img_zhong/Panel_jieguo/Panel_muban"};
// In a row.
constexpr WidgetAt<engine::Button> kAsk{"Button_shenqing"};
constexpr WidgetAt<engine::ImageView> kAskCaption{"Button_shenqing/Image_30"};
}  // namespace

// Text 1005 is the message shown when the search field is empty.
const ScreenUses Haoyousousuo::kUses = {
    "Haoyousousuo",
    "shejiao/haoyousousuo.csb",
    {kInput, kTyped, kSearch, kResults, kResultList, kSearchAgain, kResultRow},
    {1004, 1005},
    {},
    {{kResultRow.path, {kCard, kLevel, kName, kLastSeen, kAsk, kAskCaption}}},
};

Haoyousousuo* Haoyousousuo::create() {
    return engine::createAutoreleased<Haoyousousuo>();
}

Haoyousousuo::Haoyousousuo() : FriendListTab(kUses, kResultList, kResultRow) {
    observe("MSG_SEARCHFRIEND_506", &Haoyousousuo::receiveSearch);
    observe("MSG_SENDFRIENDREQ_502", &Haoyousousuo::receiveFriendReq);
}

// Unlike the other two tabs, this one sends nothing on opening: it shows the input panel and waits
// for a name. The template lies inside the results panel and is hidden along with it.
bool Haoyousousuo::init() {
    if (!Screen::init() || !buildLayout()) return false;
    bindList();
    input_ = bind(kInput);
    results_ = bind(kResults);
    name_ = bind(kTyped);
    onTouchEnded(kSearch, &Haoyousousuo::sousuoTouch);
    onTouchEnded(kSearchAgain, &Haoyousousuo::chongxinsousuoTouch);
    input_->setVisible(true);
    results_->setVisible(false);
    return true;
}

std::vector<FriendInfo>* Haoyousousuo::players() const {
    return player() ? &player()->searchResults : nullptr;
}

void Haoyousousuo::bindRow(engine::Widget* row) {
    onTouchEnded(bindIn(row, kAsk), &Haoyousousuo::shenqingTouch);
}

void Haoyousousuo::sousuoTouch(engine::Ref*) {
    const std::string typed = name_->getText();
    // Just a truly empty field is stopped here; a name made of spaces is sent as typed.
    if (typed.empty()) {
        CustomPop::show(text(1005).c_str(), 0);
        return;
    }
    TovaRequests::send(TovaRequests::searchFriend(typed));
}

void Haoyousousuo::receiveSearch(engine::Ref*) {
    input_->setVisible(false);
    results_->setVisible(true);
    forgetRow();  // its row goes with the old results
    // Each answer replaces the rows of the search before it, so positions start again at 0.
    list_->removeAllItems();
    const std::vector<FriendInfo>* list = players();
    if (!list) return;
    // Result rows put a fixed 1 into text 1004, where the other tabs pass the player's fclv.
    for (size_t i = 0; i < list->size(); ++i) insertRow(i, (*list)[i], {kAsk}, 1);
    template_->setVisible(false);
}

void Haoyousousuo::shenqingTouch(engine::Ref* sender) {
    if (rememberAction(sender)) TovaRequests::send(TovaRequests::friendReq(fid_));
}

void Haoyousousuo::receiveFriendReq(engine::Ref*) {
    // A new search answer forgets the row, so a request answered after it marks nothing.
    if (!row_) return;
    engine::Button* button = bindIn(row_, kAsk);
    button->loadTextures("anniu3.png", "", "", engine::TextureSource::Frame);
    bindIn(row_, kAskCaption)->loadTexture("yishenqing.png", engine::TextureSource::Frame);
    button->setTouchEnabled(false);
    // The row is released but not removed: the player stays among the results.
    forgetRow();
}

// Goes back to the input panel and leaves the typed name in the field. The old rows stay in the
// hidden list until receiveSearch clears them.
void Haoyousousuo::chongxinsousuoTouch(engine::Ref*) {
    input_->setVisible(true);
    results_->setVisible(false);
    template_->setVisible(true);
    if (PlayerInfo* p = player()) p->searchResults.clear();
}

}  // namespace tova
