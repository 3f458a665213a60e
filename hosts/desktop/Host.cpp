/*
 * Drives the engine against the wall clock, feeds it window input and repaints when the recorded
 * picture differs. runWindow() advances the game itself, while showPlayedFrame() shows frames that
 * its caller has advanced and only keeps time. Both take events through pump() into handle(),
 * place the input method's box with syncTextInput() and then go through paintIfChanged(). They
 * share quit_, which ends either one, and mustPaint_, which handle() sets when the window needs
 * its pixels again although the scene is the same.
 */
#include "Host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Window.h"
#include "actions/ActionManager.h"
#include "platform/Application.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"

namespace desktop {

namespace {

constexpr Rgba kBackground{0, 0, 0, 255};
// Unchanged frames before the host starts to sleep, and how long it then sleeps at most.
constexpr int kQuietFrames = 10;
constexpr int kIdleWakeMs = 100;
// A window that was held (dragged, stopped in a debugger) does not replay the lost time.
constexpr int kMaxCatchUpFrames = 15;

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// Wall time for one game frame: an interval of 1/60 s at speed 2 gives 1/120 s. An interval or
// speed of zero or less falls back to 1/60 s or 1, so the step stays positive and the division is
// defined.
Clock::duration realFrame(float speed) {
    const double frame = engine::Director::getInstance()->getAnimationInterval();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        (frame > 0 ? frame : 1.0 / 60) / double(speed > 0 ? speed : 1)));
}

// A moment already past gives 0, and a far one at most kIdleWakeMs, so callers must loop to wait
// longer. The cast rounds down: 16.6 ms becomes 16, and the rest is spent in further calls with 0.
int millisecondsUntil(Clock::time_point when) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return int(std::clamp<long long>(wait.count(), 0, kIdleWakeMs));
}

}  // namespace

bool Host::pump(Window& window, int timeoutMs) {
    SDL_Event event;
    // Blocks for the first event only; whatever else is queued is then drained without waiting, so
    // that a burst of mouse moves is handled before the next frame.
    if (!SDL_WaitEventTimeout(&event, timeoutMs)) return false;
    handle(event, window);
    while (SDL_PollEvent(&event)) handle(event, window);
    return true;
}

bool Host::paintIfChanged(Window& window) {
    engine::Director* director = engine::Director::getInstance();
    const float scale = window.pixelScale();
    DisplayList list = renderer_.record(director->getRunningScene(), scale);
    // Recording comes first, since the list is what gets compared. It compares images by address,
    // so the generation of the assets is checked as well.
    if (!mustPaint_ && list == shown_ && assets_.generation() == shownGeneration_) return false;
    canvas_.resize(window.canvasWidth(), window.canvasHeight());
    paint(list, canvas_, director->getWinSize().height, scale, kBackground);
    window.present(canvas_.image());
    ++paints_;
    // The kept list is only compared later, never painted again, so its image pointers are not
    // followed after this.
    shown_ = std::move(list);
    shownGeneration_ = assets_.generation();
    mustPaint_ = false;
    return true;
}

int Host::runWindow(Window& window, float speed, const FrameHook& afterFrame) {
    engine::Director* director = engine::Director::getInstance();
    const float frame =
        float(director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60);
    const Clock::duration step = realFrame(speed);
    auto due = Clock::now();
    int quiet = 0;
    mustPaint_ = true;
    SDL_StartTextInput();  // on throughout: keys typed right after the click must not be lost
    while (!quit_ && !director->hasEnded()) {
        // Running actions keep the loop at full rate even while the picture stands still.
        // Otherwise pump() may sleep past `due`, and the loop below makes up the frames: 100 ms at
        // 60 frames a second is about six.
        const bool idle =
            quiet >= kQuietFrames && !director->getActionManager()->hasActiveActions();
        const bool input = pump(window, idle ? kIdleWakeMs : millisecondsUntil(due));
        if (quit_) break;

        // The game clock catches up in whole frames.
        int frames = 0;
        const auto now = Clock::now();
        while (due <= now && frames < kMaxCatchUpFrames) {
            due += step;
            ++frames;
        }
        // Still behind after the most frames allowed: the remaining lost time is dropped and the
        // next frame falls one step from now.
        if (due <= now) due = now + step;
        for (int i = 0; i < frames && !quit_; ++i) {
            // The frames are used up without being played, so the clock does not save up the time
            // spent in the background.
            if (!director->isAnimating()) continue;  // in the background: nothing advances
            director->mainLoop(frame);
            if (afterFrame) afterFrame();
            if (director->hasEnded()) quit_ = true;
        }
        syncTextInput(window);
        // Woken before the next frame with no input and no repaint asked for: the scene cannot
        // have changed here, so recording it is spared. Such a pass does not count as quiet
        // either.
        if (frames == 0 && !input && !mustPaint_) continue;
        if (paintIfChanged(window))
            quiet = 0;
        else if (frames > 0)
            ++quiet;
    }
    return 0;
}

// The clock lives in due_ across calls and starts at the first one. Each call adds one frame to
// it, so time lost in one frame is regained in the next ones, unless the delay exceeds a quarter
// of a second.
void Host::showPlayedFrame(Window& window, float speed) {
    if (quit_) return;
    if (!started_) {
        SDL_StartTextInput();
        due_ = Clock::now();
        started_ = true;
    }
    syncTextInput(window);
    paintIfChanged(window);
    due_ += realFrame(speed);
    const auto now = Clock::now();
    if (due_ + std::chrono::milliseconds(250) < now)
        due_ = now;  // held up: do not race to catch up
    while (!quit_ && Clock::now() < due_) pump(window, std::max(1, millisecondsUntil(due_)));
}

// Paints into its own canvas and leaves shown_ and mustPaint_ alone, so the window's comparison is
// not disturbed. The returned image is overwritten by the next snapshot.
const Image& Host::snapshot() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size win = director->getWinSize();
    shot_.resize(int(std::lround(win.width)), int(std::lround(win.height)));
    paint(renderer_.record(director->getRunningScene(), 1), shot_, win.height, 1, kBackground);
    return shot_.image();
}

bool Host::saveSnapshot(const std::string& path, std::string* error) {
    return savePng(snapshot(), path, error);
}

void Host::handle(const SDL_Event& event, Window& window) {
    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            // Events of other windows are ignored.
            if (event.window.windowID != window.id()) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (engine::Application* app = engine::Application::getInstance())
                        app->applicationDidEnterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    // SDL also reports a restore when a maximised window returns to its normal
                    // size; the game was not in the background then and must not be told that it
                    // comes back.
                    if (engine::Application* app = engine::Application::getInstance();
                        app && !engine::Director::getInstance()->isAnimating())
                        app->applicationWillEnterForeground();
                    mustPaint_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The button may be released outside the window, where no event would tell, so
                    // the touch is cancelled now. Clearing mouseDown_ makes a late release a
                    // no-op.
                    if (mouseDown_) {
                        int x = 0, y = 0;
                        SDL_GetMouseState(&x, &y);
                        touches->touchCancelled(window.toDesign(x, y));
                        mouseDown_ = false;
                    }
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    mustPaint_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // mouseDown_ keeps touches paired: one begins only when none is open, and moves and
            // releases count only while one is.
            if (event.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
            mouseDown_ = true;
            touches->touchBegan(window.toDesign(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) touches->touchMoved(window.toDesign(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            touches->touchEnded(window.toDesign(event.button.x, event.button.y));
            break;
        case SDL_TEXTINPUT:
            if (engine::TextField* field = engine::TextField::getAttachedField())
                field->insertText(event.text.text);
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = event.key.keysym.sym;
            engine::TextField* field = engine::TextField::getAttachedField();
            // Escape first closes the field being typed in; only without one does it act as the
            // back key.
            if (key == SDLK_ESCAPE) {
                if (field)
                    field->detachWithIME();
                else
                    engine::Director::getInstance()->dispatchBackKey();
            } else if (field && key == SDLK_BACKSPACE) {
                field->deleteBackward();
            } else if (field && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
                field->detachWithIME();
            } else if (field && key == SDLK_v && (event.key.keysym.mod & KMOD_CTRL)) {
                // SDL allocates the clipboard text, so it is copied and released with SDL_free
                // before use.
                if (char* pasted = SDL_GetClipboardText()) {
                    std::string text(pasted);
                    SDL_free(pasted);
                    // One line: a pasted line break would end up inside the field.
                    text.erase(std::remove_if(text.begin(), text.end(),
                                              [](char c) { return c == '\n' || c == '\r'; }),
                               text.end());
                    if (!text.empty()) field->insertText(text);
                }
            }
            break;
        }
        default:
            break;
    }
}

void Host::syncTextInput(Window& window) {
    // Text input stays on (what arrives without a field is dropped); the input method's
    // candidate box follows the field that holds the keyboard.
    engine::TextField* field = engine::TextField::getAttachedField();
    // Runs on each pass, so the rectangle is set only when another field takes the keyboard. The
    // stored pointer is compared, never followed.
    if (field == inputField_) return;
    inputField_ = field;
    if (!field) return;
    SDL_Rect rect;
    window.toWindowRect(field->getWorldBoundingBox(), rect.x, rect.y, rect.w, rect.h);
    SDL_SetTextInputRect(&rect);
}

}  // namespace desktop
