#include "ui/MotaiDialog.h"

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LayoutAnimation.h"

namespace tova {

namespace {
const char* const kAnimations = "motaidialog.csb";
}  // namespace

const ScreenUses MotaiDialog::kUses = {
    "MotaiDialog",
    "motaidialog/motaidialog.csb",
    {
        {"img_di", WidgetKind::ImageView},
        {"img_di/Panel_duihuakuang", WidgetKind::Layout},
        {"img_di/Panel_duihuakuang/btn_queding", WidgetKind::Button},
        {"img_di/Panel_duihuakuang/btn_quxiao", WidgetKind::Button},
        {"img_di/Panel_duihuakuang/img_zidi", WidgetKind::ImageView},
        {"img_di/Panel_duihuakuang/img_zidi/lab_zi", WidgetKind::Label},
    },
    {},
    {"dialogout", "dialogover"},
};

MotaiDialog* MotaiDialog::create() {
    return engine::createAutoreleased<MotaiDialog>();
}

bool MotaiDialog::init() {
    if (!Screen::init() || !buildLayout()) return false;
    frame_ = bind<engine::ImageView>("img_di");
    panel_ = bind<engine::Layout>("img_di/Panel_duihuakuang");
    confirm_ = bind<engine::Button>("img_di/Panel_duihuakuang/btn_queding");
    cancel_ = bind<engine::Button>("img_di/Panel_duihuakuang/btn_quxiao");
    textBackground_ = bind<engine::ImageView>("img_di/Panel_duihuakuang/img_zidi");
    text_ = bind<engine::Label>("img_di/Panel_duihuakuang/img_zidi/lab_zi");
    for (engine::Button* button : {confirm_, cancel_})
        if (button) button->addTouchEventListener(this, &MotaiDialog::buttonTouchEvent);
    engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimations, "dialogout");
    return true;
}

MotaiDialog::~MotaiDialog() = default;

void MotaiDialog::setContentText(const char* text) {
    if (text_) text_->setText(text ? text : "");
}

void MotaiDialog::buttonTouchEvent(engine::Ref* sender, engine::TouchEventType type) {
    auto* button = dynamic_cast<engine::Button*>(sender);
    // A second press while the dialog closes would call back twice.
    if (type != engine::TouchEventType::Ended || !button || closing_) return;
    closing_ = true;
    engine::LayoutAnimation* over =
        engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimations, "dialogover");
    const float wait = over ? over->getTotalTime() : 0.0f;
    button->runAction(engine::Sequence::create(
        engine::DelayTime::create(wait), engine::CallFuncN::create([this](engine::Node* pressed) {
            if (callback_) callback_(pressed);
        }),
        engine::CallFunc::create([this] { cleanThisDialog(); })));
}

void MotaiDialog::cleanThisDialog() {
    removeFromParentAndCleanup(true);
}

}  // namespace tova
