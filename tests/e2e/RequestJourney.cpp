/*
 * Drives the client from the calling thread and reports how a request ended. exchange() clears an
 * old pop-up, sends the request and hands over to await(), which steps frames until the
 * notification, a pop-up or the deadline ends the wait. Each wait first resets the flag, object
 * and refusal of the one before, so the accessors describe the latest wait alone. The account
 * calls return the HTTP manager's result directly and step no frames.
 */
#include "e2e/RequestJourney.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "data/TovaData.h"
#include "net/HttpManager.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/NotificationCenter.h"
#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/CustomPop.h"

namespace e2e {

using tova::CustomPop;
using tova::HttpManager;
using tova::TovaData;

// Receives the awaited notification; lives as long as the journey.
struct RequestJourney::Observer : engine::Ref {
    // Kept apart from notified_, since a notification may carry no object. It also makes the first
    // post win when several arrive in one round.
    bool fired = false;
};

RequestJourney::RequestJourney(double waitSeconds)
    : waitSeconds_(waitSeconds), observer_(new Observer()) {
    // As the launch does: the refusals it reports are read off the pop-up.
    tova::SocketProtocolManager::setPopUpHook(&CustomPop::show);
}

RequestJourney::~RequestJourney() {
    // Unregistered before the release, so that the centre holds no registration for a freed
    // observer.
    engine::NotificationCenter::getInstance()->removeAllObservers(observer_);
    observer_->release();
    if (notified_) notified_->release();
}

int RequestJourney::registerChannel(const std::string& channelToken) {
    Json::Value body(Json::objectValue);
    body["channelId"] = TovaData::getCData()->channelId;
    body["channelToken"] = channelToken;
    return HttpManager::getInstance()->messageSend("channelreg", body);
}

int RequestJourney::login(const std::string& action, const std::string& name,
                          const std::string& password) {
    Json::Value body(Json::objectValue);
    body["username"] = name;
    body["password"] = password;
    return HttpManager::getInstance()->messageSend(action, body);
}

// The pointer is cleared as well as the node, since await() takes a non-null currentPop for a
// refusal.
void RequestJourney::dismissPopUp() {
    if (CustomPop* pop = CustomPop::currentPop) pop->removeFromParentAndCleanup(true);
    CustomPop::currentPop = nullptr;
}

RequestJourney::Answer RequestJourney::await(const std::string& notification) {
    if (notified_) notified_->release();
    notified_ = nullptr;
    refusal_.clear();
    refusalCode_ = 0;
    observer_->fired = false;
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    centre->addObserver(observer_, notification, [this](engine::Ref* object) {
        if (observer_->fired) return;
        observer_->fired = true;
        if (object) object->retain();
        notified_ = object;
    });

    // At an interval of 1/60 s a round is 12 frames; max() keeps at least one for a very long
    // interval.
    engine::Director* director = engine::Director::getInstance();
    // One dispatcher tick (0.2 s of the virtual clock) per round.
    const int frames =
        std::max(1, static_cast<int>(std::lround(0.2 / director->getAnimationInterval())));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(waitSeconds_ * 1000));
    Answer answer = Answer::TimedOut;
    while (true) {
        director->stepFrames(frames);
        // Checked before the pop-up: if one round brings both, the answer is Notified and refusal_
        // stays empty.
        if (observer_->fired) {
            answer = Answer::Notified;
            break;
        }
        // A pop-up left from earlier counts too, so a caller of await() alone must have closed it
        // first.
        if (CustomPop* pop = CustomPop::currentPop) {
            refusal_ = pop->shownText();
            refusalCode_ = CustomPop::currentCode;
            answer = Answer::Refused;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        // The answer comes from the network threads; give them the processor meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    centre->removeObserver(observer_, notification);
    return answer;
}

RequestJourney::Answer RequestJourney::exchange(const tova::Request& request,
                                                const std::string& notification) {
    dismissPopUp();
    tova::TovaRequests::send(request);
    return await(notification);
}

}  // namespace e2e
