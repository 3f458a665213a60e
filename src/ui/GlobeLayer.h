#pragma once

#include "scene/Scene.h"

namespace tova {

// The base of nearly every screen: the back key asks the platform for its exit dialog.
class GlobeLayer : public engine::Layer {
public:
    GlobeLayer();
    ~GlobeLayer() override;
    void keyBackClicked() override;
};

// A screen that keeps the server connection alive: a heartbeat every 15 s for its whole life,
// the first one 15 s after it is built. Like every timer it pauses while its scene is not running.
class HeartbeatLayer : public GlobeLayer {
public:
    HeartbeatLayer();
    ~HeartbeatLayer() override;
    virtual void sendHeartbeat(float dt);
};

}  // namespace tova
