#pragma once

namespace engine {

// The application object the engine notifies about its life: launch finished, background,
// foreground. The host (headless player, desktop window, phone) owns it and calls run().
class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

private:
    static Application* instance_;
};

}  // namespace engine
