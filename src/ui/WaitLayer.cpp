/*
 * Puts a spinning picture over the running scene and polls for an overdue answer. init() starts
 * both clocks, watchAnswer() advances the game one per tick, and once isAnswerOverdue() holds it
 * reports to SocketManager without removing the layer itself.
 */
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
    // Without the layout the layer still goes up and times the wait, only with no picture.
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
    if (!isAnswerOverdue(shownSeconds_, shownAt_)) return;
    // Stopped before reporting, so one layer reports once and not again on each later tick.
    unschedule(&WaitLayer::watchAnswer);
    engine::log("WaitLayer: no answer within %d ms", Settings::get().answerTimeoutMs);
    SocketManager::getInstance()->answerOverdue();
}

WaitLayer::~WaitLayer() {
    if (touchGroup_) touchGroup_->clear();
}

bool WaitLayer::isAnswerOverdue(float gameSeconds, std::chrono::steady_clock::time_point sentAt) {
    const int timeoutMs = Settings::get().answerTimeoutMs;
    // With a time-out of 1000 ms, 1.0 game second but only 400 ms of wall time gives false.
    return gameSeconds * 1000 >= static_cast<float>(timeoutMs) &&
           std::chrono::steady_clock::now() - sentAt >= std::chrono::milliseconds(timeoutMs);
}

void WaitLayer::addToRunningScene() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // With no running scene no layer is made, so nothing here times that request.
    if (!scene) return;
    // No search for an earlier layer: two calls stack two, each with its own timer.
    if (WaitLayer* layer = create()) scene->addChild(layer, kZOrder, kTag);
}

}  // namespace tova
