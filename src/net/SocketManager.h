#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/Message.h"
#include "net/SocketClient.h"

namespace tova {

// The process-wide facade through which the scenes start and stop the connection and send
// requests. Main thread only; created on first use and never freed.
class SocketManager {
public:
    static SocketManager* getInstance();

    // Stops and replaces any previous client, then starts a new one; true only when the
    // connection is already up (normally it is still being opened by the send thread).
    bool startSocket(const std::string& host, int port);
    void stopSocket();
    // A wait layer saw no answer within the answer time-out: the connection fails with -1007,
    // which the dispatcher shows as a connection error.
    void answerOverdue();
    // Queues a request; the wait layer covers the running scene until the next answer arrives.
    void sendMessage(const char* body, int commandId);
    void sendMessageNoWaitingLayer(const char* body, int commandId);

    // Shows one more wait layer (the shell adds a WaitLayer to the running scene with z-order 999
    // and tag kWaitLayerTag). Without a hook no wait layer is shown.
    static constexpr int kWaitLayerTag = 9999;
    using WaitLayerHook = std::function<void()>;
    void setWaitLayerHook(WaitLayerHook hook) { waitLayerHook_ = std::move(hook); }
    // Told the command id of every request that is queued (the headless player's events).
    using SendObserver = std::function<void(int commandId)>;
    void setSendObserver(SendObserver observer) { sendObserver_ = std::move(observer); }

    // Takes every mailbox entry out under the queue mutex, in mailbox order. The dispatcher works
    // on them afterwards without the lock.
    std::vector<std::pair<int, MessageRef>> takeMessages();

    // The current client, or null before the first startSocket.
    SocketClient* client() const { return client_.get(); }

private:
    SocketManager() = default;
    // True when a request would actually be queued (a client that is not stopped).
    bool canSend() const;

    std::unique_ptr<SocketClient> client_;
    WaitLayerHook waitLayerHook_;
    SendObserver sendObserver_;
};

}  // namespace tova
