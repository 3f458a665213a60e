/*
 * Plays an opening animation, waits for a button and closes itself. A press starts the closing
 * animation and queues two steps on the pressed button: the stored callback, then the removal of
 * the dialog. Text and callback are set after create(), and closing_ makes sure that only the
 * first finished press counts.
 */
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

constexpr WidgetAt<engine::ImageView> kImgDi{"img_di"};
constexpr WidgetAt<engine::Layout> kPanelDuihuakuang{"img_di/Panel_duihuakuang"};
constexpr WidgetAt<engine::Button> kBtnQueding{"img_di/Panel_duihuakuang/btn_queding"};
constexpr WidgetAt<engine::Button> kBtnQuxiao{"img_di/Panel_duihuakuang/btn_quxiao"};
constexpr WidgetAt<engine::ImageView> kImgZidi{"img_di/Panel_duihuakuang/img_zidi"};
constexpr WidgetAt<engine::Label> kLabZi{"img_di/Panel_duihuakuang/img_zidi/lab_zi"};
}  // namespace

const ScreenUses MotaiDialog::kUses = {
    "MotaiDialog",
    "motaidialog/motaidialog.csb",
    {
        kImgDi,
        kPanelDuihuakuang,
        kBtnQueding,
        kBtnQuxiao,
        kImgZidi,
        kLabZi,
    },
    {},
    {"dialogout", "dialogover"},
};

MotaiDialog* MotaiDialog::create() {
    return engine::createAutoreleased<MotaiDialog>();
}

bool MotaiDialog::init() {
    if (!Screen::init() || !buildLayout()) return false;
    frame_ = bind(kImgDi);
    panel_ = bind(kPanelDuihuakuang);
    confirm_ = bind(kBtnQueding);
    cancel_ = bind(kBtnQuxiao);
    textBackground_ = bind(kImgZidi);
    text_ = bind(kLabZi);
    for (engine::Button* button : {confirm_, cancel_})
        if (button) button->addTouchEventListener(this, &MotaiDialog::buttonTouchEvent);
    engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimations, "dialogout");
    return true;
}

MotaiDialog::~MotaiDialog() = default;

// A null text clears the label.
void MotaiDialog::setContentText(const char* text) {
    text_->setText(text ? text : "");
}

void MotaiDialog::buttonTouchEvent(engine::Ref* sender, engine::TouchEventType type) {
    auto* button = dynamic_cast<engine::Button*>(sender);
    // A second press while the dialog closes would call back twice.
    if (type != engine::TouchEventType::Ended || !button || closing_) return;
    // Set at once, not when the animation ends, because the buttons still take touches during the
    // wait.
    closing_ = true;
    engine::LayoutAnimation* over =
        engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimations, "dialogover");
    // Without a closing animation the wait is 0, and the callback and the removal still run
    // through the same sequence.
    const float wait = over ? over->getTotalTime() : 0.0f;
    // The callback must come before the removal: it receives the pressed button, which belongs to
    // the dialog about to be taken down. A dialog with no callback set just closes.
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
