#include "net/SocketManager.h"

#include "base/Dictionary.h"
#include "data/TovaData.h"

namespace tova {

SocketManager* SocketManager::getInstance() {
    static SocketManager* instance = new SocketManager();
    return instance;
}

bool SocketManager::startSocket(const std::string& host, int port) {
    // A replaced client whose threads still ran would keep writing into the mailbox.
    if (client_) client_->stop();
    client_ = std::make_unique<SocketClient>(host, port);
    return client_->start();
}

void SocketManager::stopSocket() {
    if (client_) client_->stop();
}

void SocketManager::answerOverdue() {
    if (client_) client_->answerOverdue();
}

bool SocketManager::canSend() const {
    return client_ && client_->state() != SocketClient::kStopped;
}

void SocketManager::sendMessage(const char* body, int commandId) {
    // A request to a stopped connection is dropped; a wait layer for it would never be removed.
    if (!canSend()) return;
    if (waitLayerHook_) waitLayerHook_();
    if (sendObserver_) sendObserver_(commandId);
    client_->sendMessage_(SocketClient::constructMessage(body, commandId));
}

void SocketManager::sendMessageNoWaitingLayer(const char* body, int commandId) {
    if (!canSend()) return;
    if (sendObserver_) sendObserver_(commandId);
    client_->sendMessage_(SocketClient::constructMessage(body, commandId));
}

std::vector<std::pair<int, MessageRef>> SocketManager::takeMessages() {
    std::vector<std::pair<int, MessageRef>> taken;
    std::vector<std::pair<long, engine::Ref*>> entries;
    {
        MyLock lock(SocketClient::queueMutex());
        entries = TovaData::getCData()->messageMailbox->takeAll();
    }
    taken.reserve(entries.size());
    // The references came out with the entries; they pass to the MessageRefs.
    for (auto& [id, object] : entries) {
        if (auto* message = dynamic_cast<Message*>(object))
            taken.emplace_back(static_cast<int>(id), MessageRef(message));
        else
            object->release();
    }
    return taken;
}

}  // namespace tova
