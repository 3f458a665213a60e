// The desktop host: the game in a window, drawn from the same layouts as on a phone, with the
// mouse as the finger, Escape as the back key and the keyboard typing into text fields. Without a
// display it writes screenshots instead (--screenshot).
#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Assets.h"
#include "ChannelSdkStandIn.h"
#include "Host.h"
#include "Player.h"
#include "ScreenShots.h"
#include "SdlAudio.h"
#include "Window.h"
#include "net/SocketManager.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "shell/GameApp.h"
#include "ui/LayoutReader.h"
#include "ui/Screen.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

namespace {

// The defaults are a run without arguments. Two empty strings choose the mode: no screenshotDir
// means a window, no layout means the game itself.
struct Options {
    float speed = 1;
    std::string screenshotDir;
    std::string layout;  // preview one layout file instead of playing
    std::string font;
    std::string channelToken = "desktop-player";  // what the stand-in channel SDK logs in with
    tova::ChannelSdkStandIn::PaymentMode payment = tova::ChannelSdkStandIn::PaymentMode::Pay;
    float width = 640, height = 960;
    int frames = 120;  // game frames before the screenshot of a run without a script
    bool quiet = false;
    bool closeWhenDone = false;  // no live game after the scripts (a plan's runs but its last)
    std::vector<std::string> scripts;  // journeys played in order
    std::string events;                // the journey's events file
    // NICK is preset so that a script naming ${NICK} loads without a --set; --set NICK=...
    // replaces it.
    std::map<std::string, std::string> values = {{"NICK", "旅行者"}};
};

const char kUsage[] =
    "usage: tova-desktop [--script NAME|PATH]... [--set KEY=VALUE]... [--events FILE]\n"
    "                    [--speed X] [--size WxH] [--font FILE] [--layout FILE]\n"
    "                    [--channel-token T] [--payment MODE] [--screenshot DIR [--frames N]]\n"
    "                    [--quiet]\n"
    "                    [--close-when-done]\n"
    "  --script NAME     play journeys/NAME.txt (or a path) in the window, then go on live\n"
    "  --close-when-done close the window once the scripts are played\n"
    "  --set KEY=VALUE   a value the scripts name as ${KEY}\n"
    "  --events FILE     the journey's events, one JSON object a line\n"
    "  --speed X         game clock against the wall clock (0.1 to 20, default 1)\n"
    "  --size WxH        the screen's aspect, as a phone's pixels (default 640x960)\n"
    "  --font FILE       the font for texts (default: a CJK font Debian ships)\n"
    "  --layout FILE     show one layout file (e.g. custompop/custompop.csb)\n"
    "  --channel-token T the token the channel SDK logs in with (default desktop-player)\n"
    "  --payment MODE    what the channel SDK does with a payment: pay (default), cancel,\n"
    "                    fail, late (reported 5 s of game time later) or twice\n"
    "  --screenshot DIR  no window: write DIR/<Screen>.png of every screen that shows\n"
    "                    while the scripts play (without one, in N game frames: --frames,\n"
    "                    default 120)\n"
    "  --list-screens    print every screen of the game with its layout file\n"
    "It prints \"screen <Screen>\" when a screen appears (not with --quiet).\n";

// The whole text must be one number within the closed range: "640px" stops at 'p' and fails. `out`
// keeps its old value on failure. The range test is written as a negation so that "nan", which
// strtof accepts, is refused too. errno is cleared first because strtof sets it on overflow but
// never resets it.
bool parseNumber(const char* text, float low, float high, float& out) {
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    if (errno || end == text || *end || !(value >= low && value <= high)) return false;
    out = value;
    return true;
}

// Repeating an option overwrites the earlier value, except --script, which adds to the list, and
// --set, which overwrites per key. On false, the options read so far stay stored in `o`.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (arg == "--close-when-done") {
            o.closeWhenDone = true;
            continue;
        }
        // From here on an option needs a value, so one that stands last is refused. The next
        // argument is taken as it is, even when it begins with dashes: "--font --quiet" names a
        // font called "--quiet".
        if (!value) return false;
        ++i;
        if (arg == "--speed") {
            if (!parseNumber(value, 0.1f, 20, o.speed)) return false;
        } else if (arg == "--size") {
            // "1136x640" is cut at the first 'x' into "1136" and "640", and each side must lie
            // between 64 and 8192.
            const char* x = std::strchr(value, 'x');
            if (!x) return false;
            const std::string w(value, x);
            if (!parseNumber(w.c_str(), 64, 8192, o.width) ||
                !parseNumber(x + 1, 64, 8192, o.height))
                return false;
        } else if (arg == "--script") {
            o.scripts.push_back(value);
        } else if (arg == "--events") {
            o.events = value;
        } else if (arg == "--set") {
            const std::string pair = value;
            const size_t eq = pair.find('=');
            // The first '=' separates, so "A=b=c" sets A to "b=c" and "A=" sets it to an empty
            // text, while "=b" is refused.
            if (eq == std::string::npos || eq == 0) return false;
            o.values[pair.substr(0, eq)] = pair.substr(eq + 1);
        } else if (arg == "--channel-token") {
            o.channelToken = value;
        } else if (arg == "--payment") {
            if (!tova::ChannelSdkStandIn::paymentModeNamed(value, o.payment)) return false;
        } else if (arg == "--font") {
            o.font = value;
        } else if (arg == "--layout") {
            o.layout = value;
        } else if (arg == "--screenshot") {
            o.screenshotDir = value;
        } else if (arg == "--frames") {
            // Read as a float and cut to a whole number, so "1.9" gives 1. Up to the limit of a
            // million a float holds whole numbers exactly.
            float frames = 0;
            if (!parseNumber(value, 0, 1e6f, frames)) return false;
            o.frames = int(frames);
        } else {
            return false;
        }
    }
    return true;
}

// A scene holding nothing but the layout, as a designer wants to look at it.
bool showLayout(const std::string& file) {
    // The file is read before a scene is made, so a layout that fails to load leaves the running
    // scene as it was. The new scene does not show until the caller steps another frame.
    engine::Widget* root = engine::LayoutReader::getInstance()->widgetFromFile(file);
    if (!root) return false;
    engine::Scene* scene = engine::Scene::create();
    engine::TouchGroup* group = engine::TouchGroup::create();
    group->addWidget(root);
    scene->addChild(group);
    engine::Director::getInstance()->replaceScene(scene);
    return true;
}

// "custompop/custompop.csb" gives "custompop". Without a slash find_last_of returns npos, and
// adding 1 wraps it to 0, which keeps the whole name. The cut is at the first dot, so "a.b.csb"
// gives "a".
std::string stem(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

bool makeDirectory(const std::string& dir) {
    // A directory left by an earlier run is reused. Just the last level is created, so its parent
    // must exist.
    if (mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "tova-desktop: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
    return false;
}

// A script by name from the repository's journeys/ folder, or a path as given.
std::string scriptPath(const std::string& script) {
    // A slash marks a path: "login" is looked up in the journeys folder, while a file in the
    // current directory has to be given as "./login.txt".
    if (script.find('/') != std::string::npos) return script;
    return std::string(TOVA_SOURCE_DIR) + "/journeys/" + script + ".txt";
}

// Plays the scripts in order on the running game, `afterFrame` after every frame; false (after
// saying where) at the first that fails.
bool playJourneys(const std::vector<player::Script>& scripts, const Options& options,
                  player::Player::FrameHook afterFrame, player::Player::ShotHook shot = {}) {
    if (scripts.empty()) return true;
    player::Player::Printer print;
    if (!options.quiet)
        print = [](const std::string& line) { std::printf("  %s\n", line.c_str()); };
    // One player runs all the scripts, so the hooks and the events file are set up once for the
    // whole sequence.
    player::Player journey(print, options.events);
    journey.setFrameHook(std::move(afterFrame));
    journey.setShotHook(std::move(shot));
    for (const player::Script& script : scripts) {
        if (journey.run(script)) continue;
        std::fprintf(stderr, "tova-desktop: journey %s FAILED: %s\n", script.name.c_str(),
                     journey.error().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Recognised only as the sole argument; as an option beside others it is refused by
    // parseOptions and the run ends with status 2.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--list-screens") == 0) {
        // Every screen of the game and its layout, for a gallery that shows them all.
        for (const tova::ScreenUses* uses : tova::screenUses())
            std::printf("%s %s\n", uses->screen, uses->layout);
        return 0;
    }
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Replaced before the scripts load and the game launches, so that what they log is dropped as
    // well.
    if (options.quiet) engine::setLogSink([](const std::string&) {});
    // All scripts are loaded before SDL starts, so a mistake in the last one ends the run with
    // status 2 before the first one plays.
    std::vector<player::Script> scripts(options.scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i) {
        std::string problem;
        if (!player::Script::load(scriptPath(options.scripts[i]), options.values, scripts[i],
                                  problem)) {
            std::fprintf(stderr, "tova-desktop: %s\n", problem.c_str());
            return 2;
        }
    }
    const bool windowed = options.screenshotDir.empty();
    if (!windowed && !makeDirectory(options.screenshotDir)) return 1;

    // Screenshots need no display at all: the picture is drawn in memory.
    if (SDL_Init(windowed ? SDL_INIT_VIDEO : 0) != 0) {
        std::fprintf(stderr, "tova-desktop: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);

    // The block below bounds the lifetime of the assets, audio, host and game: their destructors
    // run at its closing brace, ahead of IMG_Quit and SDL_Quit. Moving one of them out to the
    // level of main would reverse that order.
    int status = 0;
    {
        desktop::Assets assets;
        std::string error;
        // A missing font is reported but does not end the run.
        if (!assets.openFont(options.font, &error))
            std::fprintf(stderr, "tova-desktop: %s; texts are not drawn\n", error.c_str());

        engine::Director* director = engine::Director::getInstance();
        // Set before the game launches and before the window asks for getWinSize.
        director->setFrameSize(options.width, options.height);
        desktop::SdlAudio audio;
        if (windowed) {
            // Without a device the run goes on with no backend set, as a screenshot run does from
            // the start.
            if (audio.open(&error))
                engine::AudioEngine::getInstance()->setBackend(&audio);
            else if (!options.quiet)
                std::fprintf(stderr, "tova-desktop: no sound (%s)\n", error.c_str());
        }

        desktop::Host host(assets);
        desktop::ScreenShots shots(host, options.screenshotDir);
        // The listener holds `shots` and `options` by reference, so both must be declared before
        // the watcher and outlive it.
        desktop::ScreenWatcher watcher([&](const std::string& screen, const void* scene) {
            if (!options.quiet) {
                std::printf("screen %s\n", screen.c_str());
                // Flushed at once so that a program reading through a pipe learns of the screen
                // while it shows.
                std::fflush(stdout);
            }
            // In a layout preview the game's start scene has run first; its screens are printed
            // but not pictured, as the preview takes its one picture itself.
            if (!windowed && options.layout.empty()) shots.appeared(screen, scene);
        });
        // A desktop has no phone SDK: the start scene's login tap is answered in-process.
        tova::ChannelSdkStandIn::install(options.channelToken);
        tova::ChannelSdkStandIn::setPaymentMode(options.payment);
        tova::GameApp app;
        app.applicationDidFinishLaunching();
        director->stepFrames(1);  // the first scene is applied at the start of the next frame
        // Reports the start scene's screens now, before a layout replaces that scene or a script
        // steps on.
        watcher.afterFrame();
        if (!options.layout.empty()) {
            if (!showLayout(options.layout)) {
                std::fprintf(stderr, "tova-desktop: the layout %s cannot be shown\n",
                             options.layout.c_str());
                status = 1;
            }
            // Applies the scene that showLayout has just handed to the director.
            director->stepFrames(1);
        }

        if (status != 0) {
            // Nothing to show.
        } else if (windowed) {
            desktop::Window window;
            if (!window.open("Tova", director->getWinSize(), &error)) {
                std::fprintf(stderr, "tova-desktop: cannot open the window: %s%s\n", error.c_str(),
                             std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")
                                 ? ""
                                 : " (no display: --screenshot DIR works without one)");
                status = 1;
            } else {
                // A script plays at a pace the viewer can follow; then the game goes on live
                // until the window closes.
                if (!playJourneys(scripts, options, [&] {
                        watcher.afterFrame();
                        host.showPlayedFrame(window, options.speed);
                    }))
                    status = 1;
                // A failed script still leaves the game running live, with status 1 kept for the
                // end. --close-when-done has an effect only when there were scripts, so a run
                // without them stays open.
                if (!host.isClosed() && !(options.closeWhenDone && !scripts.empty())) {
                    const int live =
                        host.runWindow(window, options.speed, [&] { watcher.afterFrame(); });
                    // An earlier script failure wins over the result of the live game.
                    if (status == 0) status = live;
                }
            }
        } else if (!options.layout.empty()) {
            // The layout gets the full number of frames before its picture, which is named after
            // the file. Scripts given along with --layout are not played in this branch.
            director->stepFrames(options.frames);
            if (!shots.take(stem(options.layout))) status = 1;
        } else if (!scripts.empty()) {
            if (!playJourneys(
                    scripts, options,
                    [&] {
                        // The watcher goes first so that a screen it finds is already waiting when
                        // the shots count this frame.
                        watcher.afterFrame();
                        shots.afterFrame();
                    },
                    [&](const std::string& name) { return shots.take(name); }))
                status = 1;
            // Takes the screens still waiting when the last script stopped, also after a failed
            // one. Since finish returns nothing, failed writes are read from the counter
            // afterwards.
            shots.finish();
            if (shots.failures() > 0) status = 1;
        } else {
            // The game may end itself before the frames are used up; what waits is then pictured
            // as it stands.
            for (int i = 0; i < options.frames && !director->hasEnded(); ++i) {
                director->stepFrames(1);
                watcher.afterFrame();
                shots.afterFrame();
            }
            shots.finish();
            if (shots.failures() > 0) status = 1;
        }
        if (!windowed && !options.quiet)
            for (const std::string& path : shots.written()) std::printf("wrote %s\n", path.c_str());
        // The connection's threads end before the process does.
        tova::SocketManager::getInstance()->stopSocket();
        // The engine holds a plain pointer to `audio`, which is destroyed at the end of this
        // block, so the pointer is cleared while the object still exists.
        engine::AudioEngine::getInstance()->setBackend(nullptr);
        tova::ChannelSdkStandIn::uninstall();
        engine::TouchDispatcher::getInstance()->reset();
        // The director is reset while the host, app and assets are still alive.
        director->reset();
    }
    IMG_Quit();
    SDL_Quit();
    // 0 is success, 1 a failure while starting or playing, and 2, returned earlier, a bad option
    // or script; a live game can also pass on its own result.
    return status;
}
