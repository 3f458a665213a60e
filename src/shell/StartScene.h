#pragma once

#include <string>

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class Scene;
}  // namespace engine

namespace tova {

// The first scene, and where a log-out or a lost connection leads back to. It loads the
// interface texts and the guide talk, shows the title, lets the channel SDK log the player in
// (the first tap asks the platform for its login; the token comes back as "opopopopopopop"),
// registers that login with the account service on the next tap, and moves on to the resource
// update or the login scene.
class StartScene : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kBlinkTag = 131;

    static engine::Scene* scene();
    static StartScene* create();
    // Replaces the running scene with the start scene through a 1 s cross-fade: where every
    // screen's "to_root_scene" leads (a lost connection, a failed loading), so that the player
    // logs in again.
    static void comeBack();
    StartScene();
    bool init() override;

    // Both text tables are read again on every start (after a log-out too).
    static void readLanguageXml();
    static void readXinshouyindaoXml();

    // Observer of "opopopopopopop": the channel login is done; the next tap registers it.
    void channelLoginCallback(engine::Ref* token);
    void btnTouch(engine::Ref* sender);
    void sendChannelRegData(const std::string& token);
    // Asks for a resource update and leaves for the update or the login scene.
    void JumpToNextScene(float delay);

    const std::string& channelToken() const { return channelToken_; }

private:
    engine::Button* tapButton_ = nullptr;
    engine::ImageView* tapBackground_ = nullptr;
    engine::Label* tapLabel_ = nullptr;
    std::string channelToken_;
};

}  // namespace tova
