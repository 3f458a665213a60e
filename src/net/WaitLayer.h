#pragma once

#include "scene/Scene.h"

namespace engine {
class TouchGroup;
class Widget;
}  // namespace engine

namespace tova {

// The busy indicator shown while a socket request is outstanding: a spinning picture that stays
// until the dispatcher takes it away with the next incoming message.
class WaitLayer : public engine::Layer {
public:
    static constexpr int kZOrder = 999;
    static constexpr int kTag = 9999;

    static WaitLayer* create();
    bool init() override;
    ~WaitLayer() override;
    // Adds one more wait layer to the running scene (the socket facade's wait-layer hook).
    static void addToRunningScene();

private:
    engine::TouchGroup* touchGroup_ = nullptr;
    engine::Widget* root_ = nullptr;
};

}  // namespace tova
