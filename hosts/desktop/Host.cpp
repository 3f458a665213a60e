#include "Host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ChannelSdkStandIn.h"
#include "Window.h"
#include "actions/ActionManager.h"
#include "data/TovaData.h"
#include "platform/Application.h"
#include "platform/PlatformBridge.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"

namespace desktop {

namespace {

constexpr Rgba kBackground{0, 0, 0, 255};
// Unchanged frames before the host starts to sleep, and how long it then sleeps at most.
constexpr int kQuietFrames = 10;
// Also the ceiling of millisecondsUntil(), so one wait for events in this host lasts at most this
// long.
constexpr int kIdleWakeMs = 100;
// A window that was held (dragged, stopped in a debugger) does not replay the lost time.
constexpr int kMaxCatchUpFrames = 15;
constexpr int kBlinkPaintMs = 1000 / Host::kBlinkRate;
// What the person reads around the game (the phone's system would say it in the game's language).
constexpr const char* kLoginUnderWay = "正在登录渠道账号……";
constexpr const char* kLoggedIn = "渠道账号已登录，再点一次进入游戏";
constexpr const char* kExitQuestion = "确定退出游戏吗？";
constexpr const char* kOk = "确定";
constexpr const char* kCancel = "取消";
constexpr double kNoticeSeconds = 4;
// The exit dialog in design points: its panel and its two buttons.
const engine::Rect kDialog(100, 370, 440, 220);
// addOverlay() draws the buttons from these rectangles and handle() tests clicks against them, so
// the picture and the click area move together.
const engine::Rect kCancelButton(130, 395, 170, 60);
const engine::Rect kOkButton(340, 395, 170, 60);

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// Real time between two game frames: an interval of 1/60 s at speed 2 gives about 8.3 ms. An
// interval or speed that is not positive falls back to 1/60 and 1.
Clock::duration realFrame(float speed) {
    const double frame = engine::Director::getInstance()->getAnimationInterval();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        (frame > 0 ? frame : 1.0 / 60) / double(speed > 0 ? speed : 1)));
}

int millisecondsUntil(Clock::time_point when) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    // A moment already past gives 0, which makes the event wait a mere poll; one further off than
    // the ceiling gives 100, and the caller's loop asks again. Fractions of a millisecond are cut
    // off.
    return int(std::clamp<long long>(wait.count(), 0, kIdleWakeMs));
}

// Where a step lies in world space.
engine::Rect boundsOf(const DrawOp& op) {
    if (op.kind != DrawOp::Kind::Polygon)
        return op.transform.apply(engine::Rect(0, 0, op.width, op.height));
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const engine::Vec2& local : op.points) {
        const engine::Vec2 p = op.transform.apply(local);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // A polygon without points leaves x0 above x1 and yields an empty rectangle, which
    // changedArea() answers with a full repaint.
    return x0 <= x1 ? engine::Rect(x0, y0, x1 - x0, y1 - y0) : engine::Rect();
}

}  // namespace

// Finds the world rectangle outside which two frames look the same, comparing steps by position.
// False means that no such rectangle can be given: the lists differ in length, a changed step has
// no extent, or nothing differs. `area` is written only on true.
bool changedArea(const DisplayList& before, const DisplayList& after, engine::Rect& area) {
    if (before.size() != after.size()) return false;
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        // The old and the new place both count, as one must be erased and the other drawn: a
        // picture moving from x 10..20 to 15..25 makes 10..25 dirty.
        for (const DrawOp* op : {&before[i], &after[i]}) {
            const engine::Rect r = boundsOf(*op);
            if (r.size.width <= 0 || r.size.height <= 0) return false;  // a mask's own step
            // The first rectangle sets the bounds; merging it with the initial zeros would stretch
            // the area to the origin.
            x0 = any ? std::min(x0, r.getMinX()) : r.getMinX();
            y0 = any ? std::min(y0, r.getMinY()) : r.getMinY();
            x1 = any ? std::max(x1, r.getMaxX()) : r.getMaxX();
            y1 = any ? std::max(y1, r.getMaxY()) : r.getMaxY();
            any = true;
        }
    }
    if (!any) return false;
    area = engine::Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

Host::~Host() = default;

void Host::showNotice(const std::string& text, double seconds) {
    // Replaces a notice still on show. No forced repaint is needed, since the changed overlay
    // makes the next list differ; afterFrames() clears the text once its time is up.
    notice_ = text;
    noticeUntil_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
}

bool Host::answerExitRequest() {
    const int asked = tova::ChannelSdkStandIn::exitRequests();
    if (asked == exitRequestsSeen_) return false;
    exitRequestsSeen_ = asked;
    if (confirmExit_) {
        // A callback answers on the spot and takes the dialog's place. Without one the dialog
        // opens, and the answer reaches closeExitDialog() later through handle().
        if (confirmExit_()) tova::PlatformBridge::exitApp();
        return true;
    }
    exitDialog_ = true;
    mustPaint_ = true;
    return true;
}

void Host::closeExitDialog(bool ok) {
    exitDialog_ = false;
    mustPaint_ = true;
    if (ok) tova::PlatformBridge::exitApp();
}

// Bookkeeping after a pass of the loop; `frames` may be 0, and notices still expire then.
void Host::afterFrames(int frames) {
    framesThisSecond_ += frames;
    const auto now = Clock::now();
    if (now - secondStarted_ >= std::chrono::seconds(1)) {
        // The span is measured, not taken as one second, because a pass may come late: 90 frames
        // over 1.5 s read as 60 fps. paints_ runs on, so its value at the last reading is
        // subtracted.
        const double seconds = std::chrono::duration<double>(now - secondStarted_).count();
        char text[64];
        std::snprintf(text, sizeof text, "%.0f fps, %.0f drawn", framesThisSecond_ / seconds,
                      double(paints_ - paintsAtSecond_) / seconds);
        fpsText_ = text;
        framesThisSecond_ = 0;
        paintsAtSecond_ = paints_;
        secondStarted_ = now;
    }
    // The channel SDK's login has no window of its own here: say that it runs, and when it is done.
    const int logins = tova::ChannelSdkStandIn::loginRequests();
    if (logins != loginRequestsSeen_) {
        loginRequestsSeen_ = logins;
        showNotice(kLoginUnderWay, kNoticeSeconds);
    }
    const bool loggedIn = tova::TovaData::getCData()->channelLoggedIn;
    if (loggedIn && !loggedInSeen_) showNotice(kLoggedIn, kNoticeSeconds);
    // Following the flag both ways limits the notice to the change into the logged-in state and
    // lets a login after a logout be announced again.
    loggedInSeen_ = loggedIn;
    if (!notice_.empty() && now >= noticeUntil_) notice_.clear();
}

// Appends the host's own steps behind the scene's, which puts them on top. They are made of engine
// nodes recorded by the same renderer, so text and scaling work as in the game.
void Host::addOverlay(DisplayList& list, float scale) {
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    auto line = [&](const std::string& text, float y, float height, float fontSize) {
        engine::Layout* band = engine::Layout::create();
        band->setSize(engine::Size(win.width, height));
        band->setPosition(0, y);
        band->setBackGroundColor(engine::Color3B(0, 0, 0));
        band->setBackGroundColorOpacity(200);
        engine::Label* label = engine::Label::create();
        label->setText(text);
        label->setFontSize(fontSize);
        label->setColor(engine::Color3B(255, 255, 255));
        label->setPosition(win.width / 2, height / 2);
        band->addChild(label);
        const DisplayList ops = renderer_.recordNode(band, engine::AffineTransform(), scale);
        list.insert(list.end(), ops.begin(), ops.end());
    };
    if (!notice_.empty()) line(notice_, 0, 48, 24);
    if (showFps_ && !fpsText_.empty()) line(fpsText_, win.height - 28, 28, 18);
    if (!exitDialog_) return;
    auto box = [&](const engine::Rect& r, engine::Color3B colour, uint8_t opacity,
                   const std::string& text, float textY, float fontSize) {
        engine::Layout* panel = engine::Layout::create();
        panel->setSize(r.size);
        panel->setPosition(r.origin);
        panel->setBackGroundColor(colour);
        panel->setBackGroundColorOpacity(opacity);
        if (!text.empty()) {
            engine::Label* label = engine::Label::create();
            label->setText(text);
            label->setFontSize(fontSize);
            label->setColor(engine::Color3B(255, 255, 255));
            label->setPosition(r.size.width / 2, textY);
            panel->addChild(label);
        }
        const DisplayList ops = renderer_.recordNode(panel, engine::AffineTransform(), scale);
        list.insert(list.end(), ops.begin(), ops.end());
    };
    // Later steps cover earlier ones: first a translucent sheet over the whole design area, then
    // the panel, then its buttons. Text heights count from each box's lower edge, so the question
    // at 150 lies at 370 + 150 = 520 in design points.
    box(engine::Rect(0, 0, win.width, win.height), engine::Color3B(0, 0, 0), 150, "", 0, 0);
    box(kDialog, engine::Color3B(36, 44, 60), 255, kExitQuestion, 150, 28);
    box(kCancelButton, engine::Color3B(80, 80, 80), 255, kCancel, 30, 26);
    box(kOkButton, engine::Color3B(30, 90, 160), 255, kOk, 30, 26);
}

// Waits for the first event, then empties the queue, so that a burst of mouse moves is handled
// before the next frame and not spread over several. Returns whether anything arrived.
bool Host::pump(Window& window, int timeoutMs) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeoutMs)) return false;
    handle(event, window);
    while (SDL_PollEvent(&event)) handle(event, window);
    return true;
}

bool Host::paintIfChanged(Window& window) {
    engine::Director* director = engine::Director::getInstance();
    const float scale = window.pixelScale();
    DisplayList list = renderer_.record(director->getRunningScene(), scale);
    addOverlay(list, scale);
    // Lists compare pictures by pointer. After the cache has dropped entries, an equal pointer may
    // stand for other pixels, so the generation must match too.
    if (!mustPaint_ && list == shown_ && assets_.generation() == shownGeneration_) return false;
    // Taken before resize(), which blackens a canvas of a new size; a partial repaint would then
    // leave the rest black.
    const bool sameCanvas =
        canvas_.width() == window.canvasWidth() && canvas_.height() == window.canvasHeight();
    canvas_.resize(window.canvasWidth(), window.canvasHeight());
    // A frame that differs from the last in a few steps is drawn again only where they lie.
    const float winHeight = director->getWinSize().height;
    engine::Rect dirty;
    if (!mustPaint_ && sameCanvas && assets_.generation() == shownGeneration_ &&
        changedArea(shown_, list, dirty)) {
        // World y points up and canvas rows point down, so top and bottom change places. With a
        // height of 960 and a scale of 1, a change at y 100..150 gives rows 808 to 861, including
        // two pixels of margin for rounding and blended edges.
        canvas_.setScissor(int(std::floor(dirty.getMinX() * scale)) - 2,
                           int(std::floor((winHeight - dirty.getMaxY()) * scale)) - 2,
                           int(std::ceil(dirty.getMaxX() * scale)) + 2,
                           int(std::ceil((winHeight - dirty.getMinY()) * scale)) + 2);
    }
    paint(list, canvas_, winHeight, scale, kBackground);
    // The scissor would otherwise outlive this frame, as resize() to the same size does not reset
    // it.
    canvas_.clearScissor();
    window.present(canvas_.image());
    ++paints_;
    // Becomes the frame that the next call compares with, so it is replaced only after the canvas
    // and window have it.
    shown_ = std::move(list);
    shownGeneration_ = assets_.generation();
    mustPaint_ = false;
    return true;
}

int Host::runWindow(Window& window, float speed, const FrameHook& afterFrame) {
    engine::Director* director = engine::Director::getInstance();
    const float frame =
        float(director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60);
    // Speed alters only this real interval. The director is handed the same `frame` of game time
    // at any speed, so a faster run plays through the same steps.
    const Clock::duration step = realFrame(speed);
    auto due = Clock::now();
    auto lastPaint = Clock::now();
    int quiet = 0;
    mustPaint_ = true;
    window_ = &window;
    // What a script asked for before the window went live was not the person's.
    exitRequestsSeen_ = tova::ChannelSdkStandIn::exitRequests();
    SDL_StartTextInput();  // on throughout: keys typed right after the click must not be lost
    while (!quit_ && !director->hasEnded()) {
        engine::ActionManager* actions = director->getActionManager();
        // At rest the loop sleeps up to 100 ms at a time, yet no game time is lost: at 60 frames a
        // second the next pass finds about six frames due and steps them all. Input ends the sleep
        // early.
        const bool idle = quiet >= kQuietFrames && !actions->hasActiveActions();
        // Only a blink runs: its frames are drawn at the blink's lower rate.
        const bool blinking = !idle && !actions->hasFiniteActions() && !mouseDown_;
        const auto nextBlink = lastPaint + std::chrono::milliseconds(kBlinkPaintMs);
        const bool input = pump(window, idle       ? kIdleWakeMs
                                        : blinking ? millisecondsUntil(std::max(due, nextBlink))
                                                   : millisecondsUntil(due));
        if (quit_) break;

        // The game clock catches up in whole frames.
        int frames = 0;
        const auto now = Clock::now();
        // `due` moves by whole steps and keeps the remainder, so the pace does not drift. After 15
        // frames the remaining backlog is dropped by setting `due` one step ahead of now.
        while (due <= now && frames < kMaxCatchUpFrames) {
            due += step;
            ++frames;
        }
        if (due <= now) due = now + step;
        for (int i = 0; i < frames && !quit_; ++i) {
            // The frames are used up without stepping, so no backlog waits for the return to the
            // foreground.
            if (!director->isAnimating()) continue;  // in the background: nothing advances
            director->mainLoop(frame);
            if (afterFrame) afterFrame();
            if (director->hasEnded()) quit_ = true;
        }
        afterFrames(frames);
        // Comes after the steps, because game code run by them may have asked to leave; the dialog
        // then shows in this same pass.
        answerExitRequest();
        syncTextInput(window);
        // Without a step, an event or a forced repaint the scene has had no cause to change, so
        // recording it is spared.
        if (frames == 0 && !input && !mustPaint_) continue;
        // The game has advanced, but the result is held back until the blink's next paint. Input
        // and forced repaints do not wait.
        if (blinking && !input && !mustPaint_ && Clock::now() < nextBlink) continue;
        if (paintIfChanged(window)) {
            quiet = 0;
            lastPaint = Clock::now();
        } else if (frames > 0) {
            // Counts only passes that stepped the game; an event that changed nothing is no sign
            // of rest. Several frames stepped in one pass count once, and a paint starts the count
            // anew.
            ++quiet;
        }
    }
    window_ = nullptr;
    return 0;
}

// Shows the state the game is in and then waits out one frame's time. The director is not stepped
// here, so the caller must have done that before.
void Host::showPlayedFrame(Window& window, float speed) {
    if (quit_) return;
    if (!started_) {
        SDL_StartTextInput();
        due_ = Clock::now();
        started_ = true;
    }
    window_ = &window;
    afterFrames(1);
    syncTextInput(window);
    paintIfChanged(window);
    // The due time advances from its last value and not from now, so a frame that took 5 ms too
    // long shortens the next wait by as much.
    due_ += realFrame(speed);
    const auto now = Clock::now();
    if (due_ + std::chrono::milliseconds(250) < now)
        due_ = now;  // held up: do not race to catch up
    while (!quit_ && Clock::now() < due_) pump(window, std::max(1, millisecondsUntil(due_)));
}

// Paints the scene alone at one pixel per design point, without notices or dialog. It has a canvas
// of its own, so the window's comparison state is untouched; the returned image is overwritten by
// the next call.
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
    // Quit and window events still pass, so the window can be closed or repainted behind the open
    // dialog.
    if (exitDialog_ && event.type != SDL_QUIT && event.type != SDL_WINDOWEVENT) {
        // The dialog is modal: the game takes no input until it is answered.
        if (event.type == SDL_KEYDOWN) {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE) closeExitDialog(false);
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) closeExitDialog(true);
        } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
            const engine::Vec2 at = window.toDesign(event.button.x, event.button.y);
            if (kOkButton.containsPoint(at)) closeExitDialog(true);
            if (kCancelButton.containsPoint(at)) closeExitDialog(false);
        }
        return;
    }
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != window.id()) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (engine::Application* app = engine::Application::getInstance())
                        app->applicationDidEnterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    // SDL reports a return from the maximised state in the same way. The
                    // isAnimating() test keeps that from announcing a foreground to a game that
                    // never left it.
                    if (engine::Application* app = engine::Application::getInstance();
                        app && !engine::Director::getInstance()->isAnimating())
                        app->applicationWillEnterForeground();
                    mustPaint_ = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The release may go to another window and never arrive here, so the touch is
                    // cancelled now. A window event carries no position, hence the question to
                    // SDL.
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
                    // The window needs its pixels again although the recorded steps may be the
                    // same as before.
                    mustPaint_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // The mouse plays a single finger: one touch at a time, with the left button only.
            // Movement without a press is dropped further down, since a finger cannot hover.
            if (event.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
            mouseDown_ = true;
            touches->touchBegan(window.toDesign(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) touches->touchMoved(window.toDesign(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release without a running touch, such as one cancelled on focus loss, must not end
            // a touch a second time.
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
            // Escape first takes the keyboard away from a field and acts as the phone's back key
            // only when no field holds it.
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
                if (char* pasted = SDL_GetClipboardText()) {
                    // SDL owns the allocation, so the text is copied and then handed back through
                    // SDL_free().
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
    // The rectangle is passed on only when another field takes the keyboard, not on every pass.
    // When none holds it, the last rectangle stays set and just the pointer is updated, so a
    // return to the same field sets it again.
    if (field == inputField_) return;
    inputField_ = field;
    if (!field) return;
    SDL_Rect rect;
    window.toWindowRect(field->getWorldBoundingBox(), rect.x, rect.y, rect.w, rect.h);
    SDL_SetTextInputRect(&rect);
}

}  // namespace desktop
