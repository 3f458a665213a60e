#include "friends/Jiahaoyou.h"

#include "battle/LeaveBattle.h"
#include "data/TovaData.h"
#include "net/TovaRequests.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"

namespace tova {

const ScreenUses Jiahaoyou::kUses = {
    "Jiahaoyou",
    "tianjiahaoyou/tianjiahaoyou.csb",
    {
        {"img_di", WidgetKind::ImageView},
        {"img_di/Panel_tianjia", WidgetKind::Layout},
        {"img_di/Panel_tianjia/img_zidi/lab_wanjiaming", WidgetKind::Label},
        {"img_di/Panel_tianjia/btn_shenqing", WidgetKind::Button},
        {"img_di/Panel_tianjia/btn_jujue", WidgetKind::Button},
        {"img_di/Panel_fasong", WidgetKind::Layout},
        {"img_di/Panel_fasong/btn_queding", WidgetKind::Button},
    },
    {},
    {},
};

Jiahaoyou* Jiahaoyou::create() {
    return engine::createAutoreleased<Jiahaoyou>();
}

Jiahaoyou::~Jiahaoyou() {
    TovaData::getCData()->playMusicBg();
}

bool Jiahaoyou::init() {
    if (!Screen::init()) return false;
    observe("MSG_SENDFRIENDREQ_502", &Jiahaoyou::receiveFriendReq);
    if (!buildLayout()) return false;
    bind<engine::ImageView>("img_di");
    askPanel_ = bind<engine::Layout>("img_di/Panel_tianjia");
    sentPanel_ = bind<engine::Layout>("img_di/Panel_fasong");
    if (auto* name = bind<engine::Label>("img_di/Panel_tianjia/img_zidi/lab_wanjiaming"))
        name->setText(TovaData::getCData()->playerInfo->battleFriend.fname);
    onTouchEnded("img_di/Panel_tianjia/btn_shenqing", &Jiahaoyou::shenqingTouch);
    onTouchEnded("img_di/Panel_tianjia/btn_jujue", &Jiahaoyou::finishTouch);
    onTouchEnded("img_di/Panel_fasong/btn_queding", &Jiahaoyou::finishTouch);
    if (sentPanel_) {
        sentPanel_->setVisible(false);
        sentPanel_->setEnabled(false);
    }
    return true;
}

void Jiahaoyou::shenqingTouch(engine::Ref* /*sender*/) {
    if (asked_ || finished_) return;  // one request per offer
    asked_ = true;
    TovaRequests::send(TovaRequests::friendReq(TovaData::getCData()->playerInfo->battleFriend.fid));
}

void Jiahaoyou::receiveFriendReq(engine::Ref* /*object*/) {
    if (!asked_) return;  // another screen's request
    if (sentPanel_) {
        sentPanel_->setVisible(true);
        sentPanel_->setEnabled(true);
    }
    if (askPanel_) {
        askPanel_->setVisible(false);
        askPanel_->setEnabled(false);
    }
}

void Jiahaoyou::finishTouch(engine::Ref* /*sender*/) {
    if (finished_) return;
    finished_ = true;
    leaveBattle(this);
}

}  // namespace tova
