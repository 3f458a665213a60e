#include "net/SocketProtocolManager.h"

#include "net/Message.h"
#include "net/SocketManager.h"
#include "scene/Director.h"

namespace tova {

SocketProtocolManager* SocketProtocolManager::create() {
    return engine::createAutoreleased<SocketProtocolManager>();
}

bool SocketProtocolManager::init() {
    if (!engine::Layer::init()) return false;
    schedule(&SocketProtocolManager::parseProtocalAndSendNotification, 0.2f);
    return true;
}

SocketProtocolManager::~SocketProtocolManager() {
    unschedule(&SocketProtocolManager::parseProtocalAndSendNotification);
}

void SocketProtocolManager::parseProtocalAndSendNotification(float /*dt*/) {
    // Taken out under the queue mutex; handled afterwards without it.
    std::vector<std::pair<int, MessageRef>> entries = SocketManager::getInstance()->takeMessages();
    if (entries.empty()) return;
    // Any arriving message ends one wait, whichever request it answers.
    if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene())
        if (engine::Node* wait = scene->getChildByTag(SocketManager::kWaitLayerTag))
            scene->removeChild(wait, true);
    for (auto& [id, message] : entries) handleEntry(id, message ? message->body() : "");
}

}  // namespace tova
