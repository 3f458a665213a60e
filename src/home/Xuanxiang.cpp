#include "home/Xuanxiang.h"

#include "data/RememberedAccount.h"
#include "data/TovaData.h"
#include "friends/Shejiao.h"
#include "home/Qiandao.h"
#include "home/Shezhi.h"
#include "net/SocketManager.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/MotaiDialog.h"

namespace tova {

namespace {
constexpr WidgetAt<engine::Button> kButtonHaoyou{"Image_bg/Image_kuang_0/Button_haoyou"};
constexpr WidgetAt<engine::Button> kButtonShezhi{"Image_bg/Image_kuang_1/Button_shezhi"};
constexpr WidgetAt<engine::Button> kButtonTuichu{"Image_bg/Image_kuang_2/Button_tuichu"};
constexpr WidgetAt<engine::Button> kButtonQiandao{"Image_bg/Image_kuang_3/Button_qiandao"};
}  // namespace

const ScreenUses Xuanxiang::kUses = {
    "Xuanxiang",
    "xuanxiang/xuanxiang.csb",
    {
        kButtonHaoyou,
        kButtonShezhi,
        kButtonTuichu,
        kButtonQiandao,
    },
    {1023},
    {},
};

Xuanxiang* Xuanxiang::create() {
    return engine::createAutoreleased<Xuanxiang>();
}

bool Xuanxiang::init() {
    if (!Screen::init() || !buildLayout()) return false;
    onTouchEnded(kButtonHaoyou, &Xuanxiang::haoyouTouch);
    onTouchEnded(kButtonShezhi, &Xuanxiang::shezhiTouch);
    onTouchEnded(kButtonTuichu, &Xuanxiang::tuichuTouch);
    onTouchEnded(kButtonQiandao, &Xuanxiang::qiandaoTouch);
    return true;
}

void Xuanxiang::haoyouTouch(engine::Ref*) {
    if (Shejiao* friends = Shejiao::create()) addChild(friends);
}

void Xuanxiang::shezhiTouch(engine::Ref*) {
    if (Shezhi* settings = Shezhi::create()) addChild(settings);
}

void Xuanxiang::qiandaoTouch(engine::Ref*) {
    if (Qiandao* signIn = Qiandao::create()) addChild(signIn);
}

void Xuanxiang::tuichuTouch(engine::Ref*) {
    // One dialog at a time: a second tap while it shows would stack another over it.
    if (getChildByTag(kDialogTag)) return;
    MotaiDialog* dialog = MotaiDialog::create();
    if (!dialog) return;
    dialog->setCallbackFunc(this, &Xuanxiang::changeToMainScene);
    dialog->setContentText(text(1023).c_str());
    // The tag is how both the check for an open dialog and changeToMainScene find it again.
    dialog->setTag(kDialogTag);
    addChild(dialog);
}

void Xuanxiang::changeToMainScene(engine::Node* button) {
    // A null button counts as a refusal, so the session ends only on an explicit confirmation.
    if (!button || button->getTag() != kConfirmTag) {
        if (engine::Node* dialog = getChildByTag(kDialogTag)) removeChild(dialog, true);
        return;
    }
    RememberedAccount::remember("", "");
    SocketManager::getInstance()->stopSocket();
    // Answers of the old connection still waiting for the dispatcher are not the next player's.
    SocketManager::getInstance()->takeMessages();
    // The player is dropped only after the socket has stopped and its queue is emptied, so no late
    // answer finds the store half cleared.
    TovaData::getCData()->forgetPlayer();
    // Posted last, so observers of the scene change meet the cleared state.
    engine::NotificationCenter::getInstance()->postNotification("to_root_scene");
}

}  // namespace tova
