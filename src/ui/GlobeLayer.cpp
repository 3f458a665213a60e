/*
 * Hands the back key to the platform's exit call, and sends a heartbeat request on a timer that
 * starts in the constructor and is unscheduled in the destructor.
 */
#include "ui/GlobeLayer.h"

#include "net/TovaRequests.h"
#include "platform/PlatformBridge.h"

namespace tova {

GlobeLayer::GlobeLayer() {
    setKeypadEnabled(true);
}

GlobeLayer::~GlobeLayer() = default;

void GlobeLayer::keyBackClicked() {
    PlatformBridge::sdkexit(false);
}

HeartbeatLayer::HeartbeatLayer() {
    schedule(&HeartbeatLayer::sendHeartbeat, 15.0f);
}

HeartbeatLayer::~HeartbeatLayer() {
    unschedule(&HeartbeatLayer::sendHeartbeat);
}

void HeartbeatLayer::sendHeartbeat(float /*dt*/) {
    TovaRequests::send(TovaRequests::heartbeat());
}

}  // namespace tova
