/*
 * Loads a dialog with two buttons and a text, and reports a finished press through callback_ once
 * the closing animation has had its time. The text label is found in init, so setContentText has
 * an effect only after that. The first finished press sets closing_, which shuts out later ones,
 * and the dialog removes itself after the callback.
 */
#include "shell/MotaiDialog.h"

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LayoutAnimation.h"
#include "ui/LayoutReader.h"
#include "ui/TouchGroup.h"

namespace tova {

namespace {
const char* const kLayout = "motaidialog/motaidialog.csb";
const char* const kAnimations = "motaidialog.csb";
}  // namespace

MotaiDialog* MotaiDialog::create() {
    return engine::createAutoreleased<MotaiDialog>();
}

bool MotaiDialog::init() {
    if (!GlobeLayer::init()) return false;
    touchGroup_ = engine::TouchGroup::create();
    addChild(touchGroup_);
    root_ = engine::LayoutReader::getInstance()->widgetFromFile(kLayout);
    if (root_) {
        touchGroup_->addWidget(root_);
        // Each lookup starts from the widget found before it. A missing level leaves everything
        // below it null, and the later uses check for that.
        frame_ = root_->getChildByName<engine::ImageView>("img_di");
        panel_ = frame_ ? frame_->getChildByName<engine::Layout>("Panel_duihuakuang") : nullptr;
        if (panel_) {
            confirm_ = panel_->getChildByName<engine::Button>("btn_queding");
            cancel_ = panel_->getChildByName<engine::Button>("btn_quxiao");
            textBackground_ = panel_->getChildByName<engine::ImageView>("img_zidi");
        }
        text_ =
            textBackground_ ? textBackground_->getChildByName<engine::Label>("lab_zi") : nullptr;
        for (engine::Button* button : {confirm_, cancel_})
            if (button) button->addTouchEventListener(this, &MotaiDialog::buttonTouchEvent);
    }
    engine::LayoutAnimationManager::getInstance()->playAnimation(kAnimations, "dialogout");
    return true;
}

MotaiDialog::~MotaiDialog() {
    if (touchGroup_) touchGroup_->clear();
}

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
    // Without a closing animation the wait is 0, and the callback follows without delay.
    const float wait = over ? over->getTotalTime() : 0.0f;
    // The sequence runs on the pressed button, so CallFuncN hands that button to callback_, which
    // can tell the two apart by it. Removal comes last, because its cleanup also stops the actions
    // of the children.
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
