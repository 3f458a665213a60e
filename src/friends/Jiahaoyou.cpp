/*
 * Offers the player one friend request and then leaves the battle. init() fills both panels and
 * hides the confirmation, so the asking panel shows first. From there shenqingTouch() sends the
 * request, the reply message swaps the panels, and either remaining button ends in finishTouch().
 * Two flags, asked_ and finished_, keep each step to a single run.
 */
#include "friends/Jiahaoyou.h"

#include "battle/LeaveBattle.h"
#include "data/TovaData.h"
#include "net/TovaRequests.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"

namespace tova {

namespace {
constexpr WidgetAt<engine::ImageView> kImgDi{"img_di"};
constexpr WidgetAt<engine::Layout> kPanelTianjia{"img_di/Panel_tianjia"};
constexpr WidgetAt<engine::Label> kLabWanjiaming{"img_di/Panel_tianjia/img_zidi/lab_wanjiaming"};
constexpr WidgetAt<engine::Button> kBtnShenqing{"img_di/Panel_tianjia/btn_shenqing"};
constexpr WidgetAt<engine::Button> kBtnJujue{"img_di/Panel_tianjia/btn_jujue"};
constexpr WidgetAt<engine::Layout> kPanelFasong{"img_di/Panel_fasong"};
constexpr WidgetAt<engine::Label> kLabFasong{"img_di/Panel_fasong/lab_fasong"};
constexpr WidgetAt<engine::Button> kBtnQueding{"img_di/Panel_fasong/btn_queding"};
constexpr int kTextAdd = 1076, kTextNoThanks = 1077, kTextSent = 1078, kTextOk = 1079;
}  // namespace

// Each widget bound and each text id read in init() is also listed here, so a change to one
// belongs in both places.
const ScreenUses Jiahaoyou::kUses = {
    "Jiahaoyou",
    "tianjiahaoyou/tianjiahaoyou.csb",
    {
        kImgDi,
        kPanelTianjia,
        kLabWanjiaming,
        kBtnShenqing,
        kBtnJujue,
        kPanelFasong,
        kLabFasong,
        kBtnQueding,
    },
    {kTextAdd, kTextNoThanks, kTextSent, kTextOk},
    {},
};

Jiahaoyou* Jiahaoyou::create() {
    return engine::createAutoreleased<Jiahaoyou>();
}

// Tied to destruction, so the background music starts however the screen goes away.
Jiahaoyou::~Jiahaoyou() {
    TovaData::getCData()->playMusicBg();
}

Jiahaoyou::Jiahaoyou() : Screen(kUses) {
    observe("MSG_SENDFRIENDREQ_502", &Jiahaoyou::receiveFriendReq);
}

bool Jiahaoyou::init() {
    if (!Screen::init()) return false;
    if (!buildLayout()) return false;
    bind(kImgDi);
    askPanel_ = bind(kPanelTianjia);
    sentPanel_ = bind(kPanelFasong);
    if (auto* name = bind(kLabWanjiaming))
        name->setText(TovaData::getCData()->playerInfo->battleFriend.fname);
    if (auto* add = bind(kBtnShenqing)) add->setTitleText(text(kTextAdd));
    if (auto* no = bind(kBtnJujue)) no->setTitleText(text(kTextNoThanks));
    if (auto* sent = bind(kLabFasong)) sent->setText(text(kTextSent));
    if (auto* ok = bind(kBtnQueding)) ok->setTitleText(text(kTextOk));
    onTouchEnded(kBtnShenqing, &Jiahaoyou::shenqingTouch);
    onTouchEnded(kBtnJujue, &Jiahaoyou::finishTouch);
    // Same handler as declining: once the request is out, leaving is all that remains.
    onTouchEnded(kBtnQueding, &Jiahaoyou::finishTouch);
    // Hidden and disabled together; receiveFriendReq() reverses both settings, so only one panel
    // is in use at a time.
    sentPanel_->setVisible(false);
    sentPanel_->setEnabled(false);
    return true;
}

void Jiahaoyou::shenqingTouch(engine::Ref* /*sender*/) {
    if (asked_ || finished_) return;  // one request per offer
    // Set before sending, because receiveFriendReq() drops a reply that finds it false.
    asked_ = true;
    TovaRequests::send(TovaRequests::friendReq(TovaData::getCData()->playerInfo->battleFriend.fid));
}

// A repeated message just sets the same panel states again.
void Jiahaoyou::receiveFriendReq(engine::Ref* /*object*/) {
    if (!asked_) return;  // another screen's request
    sentPanel_->setVisible(true);
    sentPanel_->setEnabled(true);
    askPanel_->setVisible(false);
    askPanel_->setEnabled(false);
}

void Jiahaoyou::finishTouch(engine::Ref* /*sender*/) {
    // Both panels' buttons lead here, and a second tap must not run leaveBattle() twice.
    if (finished_) return;
    finished_ = true;
    leaveBattle(this);
}

}  // namespace tova
