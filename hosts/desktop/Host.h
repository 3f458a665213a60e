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

// The world rectangle that holds every step in which two frames of the same length differ; false
// when they differ in length or in a mask's own step (the whole frame is then drawn again).
bool changedArea(const DisplayList& before, const DisplayList& after, engine::Rect& area);

// Runs the engine in a window in real time and draws only what changed: every frame the scene is
// recorded and compared with what the window shows, and only a different picture is painted.
// When nothing has changed for a few frames and no action runs, the host sleeps until input
// arrives or a tenth of a second has passed (timers and answers from the network still advance
// on time, as the game clock catches up in whole frames). While the only actions running repeat
// forever (a blinking label), it wakes and paints at kBlinkRate frames a second instead of every
// frame.
//
// It also owns what the phone's own system shows around the game: the exit confirmation the
// back key asks the platform for (answerExitRequest), and a line at the foot of the window
// telling that the channel SDK's login is under way and when it is done.
class Host {
public:
    static constexpr int kBlinkRate = 8;

    explicit Host(Assets& assets) : assets_(assets), renderer_(assets) {}
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Frames per second in the window's top corner: the game's frames and the paints.
    void setShowFps(bool show) { showFps_ = show; }
    // A line at the foot of the window for `seconds` of wall time.
    void showNotice(const std::string& text, double seconds);
    const std::string& notice() const { return notice_; }

    // How the exit confirmation asks the person: true for OK. Without one the host's own dialog
    // asks, drawn over the game (OK or Return ends the game, cancel or Escape goes back to it;
    // the game runs on beneath it and takes no input meanwhile).
    using ExitConfirm = std::function<bool()>;
    void setExitConfirm(ExitConfirm confirm) { confirmExit_ = std::move(confirm); }
    // When the game asked the platform for its exit dialog since the last call (the back key on
    // every screen), asks for the confirmation. True when it was asked. The live window calls it
    // after every round of input and frames.
    bool answerExitRequest();
    bool showsExitDialog() const { return exitDialog_; }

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
    // After the game's frames: the channel login's notice, the frame counter.
    void afterFrames(int frames);
    // The host's own lines (the frame counter, the notice) over the scene's list.
    void addOverlay(DisplayList& list, float scale);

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

    bool showFps_ = false;
    std::string fpsText_;
    int framesThisSecond_ = 0;
    uint64_t paintsAtSecond_ = 0;
    std::chrono::steady_clock::time_point secondStarted_ = std::chrono::steady_clock::now();
    std::string notice_;
    std::chrono::steady_clock::time_point noticeUntil_;
    int loginRequestsSeen_ = 0;
    bool loggedInSeen_ = false;
    int exitRequestsSeen_ = 0;
    ExitConfirm confirmExit_;
    bool exitDialog_ = false;
    // The exit dialog's answer to a click at a design point or a key: OK ends, cancel closes.
    void closeExitDialog(bool ok);
    Window* window_ = nullptr;  // the one being run, for the exit dialog
};

}  // namespace desktop
