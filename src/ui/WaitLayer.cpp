#include "ui/WaitLayer.h"

#include "actions/IntervalActions.h"
#include "data/Settings.h"
#include "net/SocketManager.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "ui/ImageView.h"
#include "ui/LayoutReader.h"
#include "ui/TouchGroup.h"

namespace tova {

WaitLayer* WaitLayer::create() {
    return engine::createAutoreleased<WaitLayer>();
}

bool WaitLayer::init() {
    if (!engine::Layer::init()) return false;
    touchGroup_ = engine::TouchGroup::create();
    addChild(touchGroup_);
    root_ = engine::LayoutReader::getInstance()->widgetFromFile("waitlayer/waitlayer.csb");
    if (root_) {
        touchGroup_->addWidget(root_);
        if (auto* spinner = root_->getChildByName<engine::ImageView>("Img_wait"))
            spinner->runAction(
                engine::RepeatForever::create(engine::RotateBy::create(0.2f, 80.0f)));
    }
    shownAt_ = std::chrono::steady_clock::now();
    schedule(&WaitLayer::watchAnswer, kWatchSeconds);
    return true;
}

void WaitLayer::watchAnswer(float /*dt*/) {
    shownSeconds_ += kWatchSeconds;  // the timer passes the frame's time, not its interval
    const int timeoutMs = Settings::get().answerTimeoutMs;
    const auto limit = std::chrono::milliseconds(timeoutMs);
    if (shownSeconds_ * 1000 < static_cast<float>(timeoutMs) ||
        std::chrono::steady_clock::now() - shownAt_ < limit)
        return;
    unschedule(&WaitLayer::watchAnswer);
    engine::log("WaitLayer: no answer within %d ms", timeoutMs);
    SocketManager::getInstance()->answerOverdue();
}

WaitLayer::~WaitLayer() {
    if (touchGroup_) touchGroup_->clear();
}

void WaitLayer::addToRunningScene() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return;
    if (WaitLayer* layer = create()) scene->addChild(layer, kZOrder, kTag);
}

}  // namespace tova
