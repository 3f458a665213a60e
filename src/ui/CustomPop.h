#pragma once

#include <string>

#include "ui/GlobeLayer.h"
#include "ui/Widget.h"

namespace engine {
class Button;
class ImageView;
class Label;
class TouchGroup;
}  // namespace engine

namespace tova {

// The one message pop-up: server refusals, connection errors and screen messages. At most one
// is current, the one on the running scene; a second show() replaces its text and code. A pop-up
// left on a scene that another was pushed over becomes current again when that scene runs again,
// so its button still closes it and the next show() writes into it.
class CustomPop : public GlobeLayer {
public:
    static constexpr int kZOrder = 999;
    static constexpr int kTag = 9998;

    // Shows `text`, or for a connection error code (-1010 ... -1001) the interface text of that
    // code, on the running scene.
    static void show(const char* text, long code);
    // The interface text shown for a connection error code; 0 for any other code.
    static int textIdForCode(long code);
    static bool isConnectionError(long code) { return code >= -1010 && code <= -1001; }

    static CustomPop* create();
    bool init() override;
    ~CustomPop() override;
    void onEnter() override;
    void onExit() override;

    // The confirm button closes this pop-up; for a connection error shown on it, it also stops
    // the socket and posts "to_root_scene".
    void close(engine::Ref* sender, engine::TouchEventType type);
    // Whatever it shows, closing this pop-up then also stops the socket and posts
    // "to_root_scene" (a failure the screen under it cannot go on from).
    void leadToStartScene() { toStartScene_ = true; }
    bool leadsToStartScene() const { return toStartScene_ || isConnectionError(code_); }
    // What the pop-up shows.
    std::string shownText() const;

    // The pop-up now shown, null when none; the code given to the last show().
    static CustomPop* currentPop;
    static long currentCode;

private:
    engine::TouchGroup* touchGroup_ = nullptr;
    engine::Widget* root_ = nullptr;
    engine::Button* confirm_ = nullptr;
    engine::ImageView* background_ = nullptr;
    engine::Label* content_ = nullptr;
    long code_ = 0;  // the code of the last show() on this pop-up
    bool toStartScene_ = false;
};

}  // namespace tova
