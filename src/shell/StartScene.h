#pragma once

#include "scene/Scene.h"

namespace engine {
class Scene;
}

namespace tova {

// The first scene: loads the interface texts and the guide talk that every later screen needs.
class StartScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static StartScene* create();
    bool init() override;

    // Both text tables are read again on every start (after a log-out too).
    static void readLanguageXml();
    static void readXinshouyindaoXml();
};

}  // namespace tova
