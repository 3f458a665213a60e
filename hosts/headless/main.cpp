// The headless player: launches the game on the engine stand-in with a virtual clock and plays a
// journey script on the real screens (journeys/), printing the journey as a player would see it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ChannelSdkStandIn.h"
#include "Player.h"
#include "Script.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "net/SocketManager.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "shell/GameApp.h"

namespace {

// The defaults describe a run without arguments. parseOptions writes into them in place, so a
// field keeps its default until its flag appears, and a repeated flag with a single value leaves
// the last one given.
struct Options {
    bool quiet = false;
    bool offline = false;  // the launch alone
    // Played in order; when none, the new player's journey or the returning one's, whichever
    // fits the device.
    std::vector<std::string> scripts;
    std::string events;
    std::string summary;  // a file the figures of the run are appended to
    std::string answers;  // a folder the game server's answers are kept in
    std::string channelToken = "headless-player";
    tova::ChannelSdkStandIn::PaymentMode payment = tova::ChannelSdkStandIn::PaymentMode::Pay;
    // Handed to every script as it loads; --set adds a key or replaces the default NICK.
    std::map<std::string, std::string> values = {{"NICK", "旅行者"}};
};

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A flag that needs a value but stands last matches no branch below and ends in the final
        // else, so it is refused like an unknown flag.
        const bool hasValue = i + 1 < argc;
        if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--script" && hasValue) {
            o.scripts.push_back(argv[++i]);
        } else if (arg == "--events" && hasValue) {
            o.events = argv[++i];
        } else if (arg == "--summary" && hasValue) {
            o.summary = argv[++i];
        } else if (arg == "--answers" && hasValue) {
            o.answers = argv[++i];
        } else if (arg == "--channel-token" && hasValue) {
            o.channelToken = argv[++i];
        } else if (arg == "--payment" && hasValue) {
            if (!tova::ChannelSdkStandIn::paymentModeNamed(argv[++i], o.payment)) return false;
        } else if (arg == "--set" && hasValue) {
            const std::string pair = argv[++i];
            // Split at the first equals sign: "A=b=c" gives key A and value "b=c", "A=" gives an
            // empty value, and "=x" is refused for its empty key.
            const size_t eq = pair.find('=');
            if (eq == std::string::npos || eq == 0) return false;
            o.values[pair.substr(0, eq)] = pair.substr(eq + 1);
        } else {
            return false;
        }
    }
    return true;
}

// A script by name from the repository's journeys/ folder, or a path as given.
std::string scriptPath(const std::string& script) {
    // Any slash makes it a path, so a script in the current folder has to be given as "./my.txt";
    // a bare "newplayer" becomes journeys/newplayer.txt under the source folder.
    if (script.find('/') != std::string::npos) return script;
    return std::string(TOVA_SOURCE_DIR) + "/journeys/" + script + ".txt";
}

// Linux counts ru_maxrss in kilobytes, which the division by 1024 in main relies on to print
// megabytes.
long peakKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: tova-headless [--quiet] [--offline] [--script NAME|PATH]...\n"
            "                     [--events FILE] [--summary FILE] [--answers DIR]\n"
            "                     [--channel-token T] [--payment pay|cancel|fail|late|twice]\n"
            "                     [--set KEY=VALUE]...\n");
        return 2;
    }
    // Set before the settings are read and the game launches, so their log lines are dropped too.
    // The journey itself is printed with printf and still shows.
    if (options.quiet) engine::setLogSink([](const std::string&) {});
    const auto started = std::chrono::steady_clock::now();

    // Remembered before the default pair fills the list, because afterwards the list no longer
    // tells whether the user named scripts.
    const bool fitting = options.scripts.empty();
    if (fitting) options.scripts = {"newplayer", "returning"};
    std::vector<player::Script> scripts(options.scripts.size());
    std::string error;
    // All scripts are loaded before the launch, so an unreadable one ends the run with code 2
    // before the game starts. An offline run loads none.
    for (size_t i = 0; i < scripts.size() && !options.offline; ++i)
        if (!player::Script::load(scriptPath(options.scripts[i]), options.values, scripts[i],
                                  error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }

    std::printf("Tova headless player\n");
    const tova::Settings& settings = tova::Settings::get();
    std::printf("  resources      %s\n", settings.resourceDir.c_str());
    std::printf("  writable path  %s\n", settings.writablePath.c_str());
    std::printf("  account        %s\n", settings.accountUrl.c_str());

    // No Java side here: the channel SDK's stand-in answers the start scene's login.
    tova::ChannelSdkStandIn::install(options.channelToken);
    tova::ChannelSdkStandIn::setPaymentMode(options.payment);
    tova::GameApp app;
    app.applicationDidFinishLaunching();
    engine::Director* director = engine::Director::getInstance();
    tova::TovaData* data = tova::TovaData::getCData();
    const engine::Size win = director->getWinSize();
    std::printf("  window         %.0f x %.0f design points, %.0f frames per second\n",
                static_cast<double>(win.width), static_cast<double>(win.height),
                1.0 / director->getAnimationInterval());
    std::printf("  music          %s, volume %.2f\n", data->musicOn ? "on" : "off",
                static_cast<double>(data->musicVolume));
    std::printf("  texts          %zu interface texts, %zu lines of guide talk\n",
                data->tables.language ? data->tables.language->count() : 0,
                data->tables.xinshouyindao ? data->tables.xinshouyindao->count() : 0);

    // An offline run changes neither of these: it exits with 0 and reports 0.0 s of game time,
    // though it steps 60 frames.
    bool played = true;
    double virtualSeconds = 0;
    if (options.offline) {
        director->stepFrames(60);
        std::printf("\nlaunch done after %llu frames\n",
                    static_cast<unsigned long long>(director->getTotalFrames()));
    } else {
        std::printf("\n");
        {
            // The player lives in a block of its own: its destructor closes the events file and
            // removes the hooks that point at it, before the socket stops and the director is
            // reset.
            player::Player journey(
                [](const std::string& line) { std::printf("  %s\n", line.c_str()); },
                options.events);
            if (!options.answers.empty()) journey.keepAnswersIn(options.answers);
            // Fitting plays the shared opening steps once and goes on with the script whose
            // awaited scene or screen shows first. Named scripts run in turn on one player, each
            // from where the last left the game, and the first failure stops the rest.
            if (fitting)
                played = journey.runFitting(scripts);
            else
                for (const player::Script& script : scripts)
                    if (!(played = journey.run(script))) break;
            // Copied out here because the player is gone when the closing figures are printed.
            virtualSeconds = journey.virtualSeconds();
            if (!played) std::printf("\njourney FAILED: %s\n", journey.error().c_str());
        }
        // Null while no character is loaded; the line is then left out.
        if (const tova::BaseInfo* base = data->playerInfo->baseInfo)
            std::printf("\nplayer %d \"%s\": %s\n", data->playerId, base->nick,
                        player::figures().c_str());
    }
    // The connection's threads end before the process does.
    tova::SocketManager::getInstance()->stopSocket();
    director->reset();

    // Wall time also covers loading the scripts, the launch and the shutdown above, so the speed
    // printed is that of the whole run: 90 s of game time in 1.5 s gives 60 times.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A high-water mark, so reading it after the shutdown still gives the peak of the run.
    const long peak = peakKilobytes();
    std::printf(
        "\nplayed %.1f s of game time in %.2f s of wall time (%.0f times real time), "
        "peak memory %.1f MB\n",
        virtualSeconds, wall, wall > 0 ? virtualSeconds / wall : 0.0, peak / 1024.0);
    // Appended, so repeated runs gather one line each. A file that cannot be opened is passed over
    // and leaves the exit code as it was.
    if (!options.summary.empty())
        if (std::FILE* out = std::fopen(options.summary.c_str(), "a")) {
            std::fprintf(out, "virtual=%.3f wall=%.3f peak_kb=%ld\n", virtualSeconds, wall, peak);
            std::fclose(out);
        }
    tova::ChannelSdkStandIn::uninstall();
    // 1 means a failed journey, while 2 is kept for bad arguments and scripts that do not load.
    return played ? 0 : 1;
}
