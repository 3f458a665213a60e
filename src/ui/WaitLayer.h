#pragma once

#include <chrono>

#include "net/SocketManager.h"
#include "scene/Scene.h"

namespace engine {
class TouchGroup;
class Widget;
}  // namespace engine

namespace tova {

// The busy indicator shown while a socket request is outstanding: a spinning picture that stays
// until the dispatcher takes it away with the next incoming message. A peer that never answers
// must not leave the player under it for good: once the answer time-out (a setting) has passed
// both on the game's clock and on the wall clock, the connection fails with -1007 and the
// dispatcher shows the connection-error pop-up. (The game's clock stops in the background, where
// the player is not waiting; a host that runs frames faster than real time must not give up on a
// peer early.)
class WaitLayer : public engine::Layer {
public:
    static constexpr int kZOrder = 999;
    static constexpr int kTag = SocketManager::kWaitLayerTag;

    static WaitLayer* create();
    bool init() override;
    ~WaitLayer() override;
    // Adds one more wait layer to the running scene (the socket facade's wait-layer hook).
    static void addToRunningScene();
    // Whether a request out for `gameSeconds` on the game's clock, and since `sentAt` on the
    // wall clock, has waited past the answer time-out (both must have passed: a fast game clock
    // or a stalled one alone does not end a connection).
    static bool isAnswerOverdue(float gameSeconds, std::chrono::steady_clock::time_point sentAt);

private:
    static constexpr float kWatchSeconds = 0.2f;
    void watchAnswer(float dt);

    float shownSeconds_ = 0;  // on the game's clock
    std::chrono::steady_clock::time_point shownAt_;

    engine::TouchGroup* touchGroup_ = nullptr;
    engine::Widget* root_ = nullptr;
};

}  // namespace tova
