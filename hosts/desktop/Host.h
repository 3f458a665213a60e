#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "Assets.h"
#include "Canvas.h"
#include "DisplayList.h"
#include "SceneRenderer.h"

union SDL_Event;

namespace desktop {

class Window;

// Runs the engine in a window in real time and draws only what changed: every frame the scene is
// recorded and compared with what the window shows, and only a different picture is painted.
// When nothing has changed for a few frames and no action runs, the host sleeps until input
// arrives or a tenth of a second has passed (timers and answers from the network still advance
// on time, as the game clock catches up in whole frames).
class Host {
public:
    explicit Host(Assets& assets) : assets_(assets), renderer_(assets) {}

    // Called after each game frame.
    using FrameHook = std::function<void()>;

    // The game by itself, until the window closes or the game ends. `speed` scales the game clock
    // against the wall clock. 0 when it ended normally.
    int runWindow(Window& window, float speed, const FrameHook& afterFrame);

    // For a frame that someone else played (a script): shows it, then waits for its time to
    // come at `speed`, handling input meanwhile. Once the window is closed it returns at once, so
    // the script runs out without a window.
    void showPlayedFrame(Window& window, float speed);
    bool isClosed() const { return quit_; }

    // The running scene at one pixel per design point.
    const Image& snapshot();
    bool saveSnapshot(const std::string& path, std::string* error);

    // How many times the window was painted (the idle benchmark and tests read it).
    uint64_t paints() const { return paints_; }

private:
    // Records the scene and paints the window when the picture changed; true when it did.
    bool paintIfChanged(Window& window);
    // Handles the input that arrives within `timeoutMs`; true when any did.
    bool pump(Window& window, int timeoutMs);
    void handle(const SDL_Event& event, Window& window);
    void syncTextInput(Window& window);

    Assets& assets_;
    SceneRenderer renderer_;
    Canvas canvas_;
    Canvas shot_;
    DisplayList shown_;
    uint64_t shownGeneration_ = 0;
    bool mustPaint_ = true;
    bool quit_ = false;
    bool mouseDown_ = false;
    const void* inputField_ = nullptr;  // the field the candidate box was placed for
    bool started_ = false;              // showPlayedFrame has its clock
    std::chrono::steady_clock::time_point due_;
    uint64_t paints_ = 0;
};

}  // namespace desktop
