#include "ui/CustomPop.h"

#include "data/TovaData.h"
#include "net/SocketManager.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutReader.h"
#include "ui/TouchGroup.h"

namespace tova {

CustomPop* CustomPop::currentPop = nullptr;
long CustomPop::currentCode = 0;

int CustomPop::textIdForCode(long code) {
    switch (code) {
        case -1010:
            return 1015;
        case -1009:
            return 1013;
        case -1008:
            return 1007;
        case -1007:
            return 1012;
        case -1006:
            return 1009;
        case -1005:
            return 1010;
        case -1004:
            return 1014;
        case -1003:
            return 1016;
        case -1002:
            return 1008;
        case -1001:
            return 1011;
        default:
            return 0;
    }
}

void CustomPop::show(const char* text, long code) {
    if (!currentPop) {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        CustomPop* pop = scene ? create() : nullptr;
        if (!pop) {
            engine::log("CustomPop: no running scene to show \"%s\" (code %ld) on",
                        text ? text : "", code);
            return;
        }
        scene->addChild(pop, kZOrder, kTag);
        currentPop = pop;
    }
    currentCode = code;
    currentPop->code_ = code;
    const std::string shown = isConnectionError(code)
                                  ? TovaData::getCData()->getTextById(textIdForCode(code))
                                  : std::string(text ? text : "");
    if (currentPop->content_) currentPop->content_->setText(shown);
}

CustomPop* CustomPop::create() {
    return engine::createAutoreleased<CustomPop>();
}

bool CustomPop::init() {
    if (!GlobeLayer::init()) return false;
    touchGroup_ = engine::TouchGroup::create();
    addChild(touchGroup_);
    root_ = engine::LayoutReader::getInstance()->widgetFromFile("custompop/custompop.csb");
    if (root_) {
        touchGroup_->addWidget(root_);
        auto* middle = root_->getChildByName<engine::ImageView>("img_zhong");
        background_ = middle ? middle->getChildByName<engine::ImageView>("Image_bg") : nullptr;
        content_ =
            background_ ? background_->getChildByName<engine::Label>("Label_content") : nullptr;
        confirm_ = middle ? middle->getChildByName<engine::Button>("Button_queding") : nullptr;
        if (confirm_) confirm_->addTouchEventListener(this, &CustomPop::close);
    }
    return true;
}

CustomPop::~CustomPop() {
    if (currentPop == this) currentPop = nullptr;
    if (touchGroup_) touchGroup_->clear();
}

void CustomPop::onEnter() {
    GlobeLayer::onEnter();
    // Back on the screen (the scene pushed over ours was popped): unless another pop-up has been
    // shown since, this one takes the next message again instead of a second pop-up over it.
    if (!currentPop) currentPop = this;
}

void CustomPop::onExit() {
    // The pop-up leaves with its scene (a replace or a push): the next show() builds a new one on
    // the scene that then runs, instead of writing into a pop-up nobody sees.
    if (currentPop == this) currentPop = nullptr;
    GlobeLayer::onExit();
}

void CustomPop::close(engine::Ref* /*sender*/, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    touchGroup_->setTouchEnabled(false);
    if (leadsToStartScene()) {
        SocketManager::getInstance()->stopSocket();
        engine::NotificationCenter::getInstance()->postNotification("to_root_scene");
    }
    // The pop-up that was tapped goes, whichever is current; the touch dispatch keeps it alive
    // until this handler returns.
    if (currentPop == this) currentPop = nullptr;
    removeFromParentAndCleanup(true);
}

std::string CustomPop::shownText() const {
    return content_ ? content_->getText() : std::string();
}

}  // namespace tova
