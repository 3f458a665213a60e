#pragma once

#include <string>

#include "platform/AssetsManager.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class Label;
class LoadingBar;
class Scene;
}  // namespace engine

namespace tova {

// The resource update: tells the player the size of the waiting package, downloads and unpacks
// it into the writable "resources" folder on a tap, shows the progress, and moves on to the login
// scene 2 s after success. A network error leaves its text and no way to retry on this screen.
// The download runs on the updater's own thread while the screen goes on drawing; leaving the
// screen cancels it.
class HotUpdateLayer : public Screen<GlobeLayer>, public engine::AssetsManagerDelegate {
public:
    static const ScreenUses kUses;

    static engine::Scene* scene();
    static HotUpdateLayer* create();
    HotUpdateLayer() : Screen(kUses) {}
    ~HotUpdateLayer() override;
    bool init() override;
    void onExit() override;

    void createDownloadedDir();
    // The screen's own updater, made on first use: the package and version file of the account
    // service, unpacked into downloadDir.
    engine::AssetsManager* getAssetsManager();
    // The update button's handler (the node's per-frame update stays as it is).
    using Screen::update;
    void update(engine::Ref* sender);

    void onProgress(int percent) override;
    void onSuccess() override;
    void onError(int errorCode) override;

    const std::string& downloadDir() const { return downloadDir_; }
    bool isUpdating() const { return updating_; }

private:
    engine::Button* updateButton_ = nullptr;
    engine::Label* notice_ = nullptr;
    engine::LoadingBar* progress_ = nullptr;
    engine::Label* status_ = nullptr;
    std::string downloadDir_;
    bool updating_ = false;
};

}  // namespace tova
