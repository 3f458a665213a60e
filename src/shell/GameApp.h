#pragma once

#include "platform/Application.h"

namespace tova {

// Where the engine enters the game: launch, background and foreground.
class GameApp : public engine::Application {
public:
    // Screen, frame rate, texture key and music are set, the data store is built and the start
    // scene runs. Always true.
    bool applicationDidFinishLaunching() override;
    // Drawing and background music stop until the app returns.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace tova
