// The headless player: runs the game on the engine stand-in with a virtual clock and prints what
// a studio engineer wants to see of the journey.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Value.h"
#include "data/Settings.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "shell/GameApp.h"
#include "shell/Journey.h"
#include "shell/StartScene.h"

namespace {

void section(const char* title) {
    std::printf("\n== %s\n", title);
}

int rows(engine::Array* table) {
    return table ? static_cast<int>(table->count()) : 0;
}

// The first rows of a text table, so the reader sees the texts came out deciphered.
void sample(engine::Array* table, const char* idField, const char* textField, int count) {
    for (int i = 0; i < count && i < rows(table); ++i) {
        auto* row = table->at<engine::Dictionary>(static_cast<size_t>(i));
        auto* id = row ? row->get<engine::String>(idField) : nullptr;
        auto* text = row ? row->get<engine::String>(textField) : nullptr;
        std::printf("     %-6s %s\n", id ? id->getCString() : "?", text ? text->getCString() : "");
    }
}

const char* sceneName(engine::Scene* scene) {
    if (!scene) return "(none)";
    for (engine::Node* child : scene->getChildren())
        if (dynamic_cast<tova::StartScene*>(child)) return "StartScene";
    return "a scene";
}

struct Options {
    bool quiet = false;
    bool offline = false;      // the launch summary only
    bool journeyOnly = false;  // no table listing before the network journey
    std::string account;       // fast login account; made up from the clock when empty
    std::string nick = "旅行者";
    std::string channelToken = "headless-player";
    int battles = 1;
};

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--journey-only") {
            o.journeyOnly = true;
        } else if (arg == "--account" && hasValue) {
            o.account = argv[++i];
        } else if (arg == "--nick" && hasValue) {
            o.nick = argv[++i];
        } else if (arg == "--channel-token" && hasValue) {
            o.channelToken = argv[++i];
        } else if (arg == "--battles" && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 0 || n > 1000) return false;
            o.battles = static_cast<int>(n);
        } else {
            return false;
        }
    }
    return true;
}

// Channel registration, fast login, server list, socket, first link, announcement, character
// creation for a new account, the loading chain, and the battles of the first stage. The last
// line sums the player up.
bool networkJourney(const Options& options) {
    section("network journey");
    tova::Journey journey([](const std::string& line) { std::printf("  %s\n", line.c_str()); });
    if (journey.registerChannel(options.channelToken) != 1) return false;
    if (!journey.enter(options.account, options.nick)) return false;
    for (int b = 0; b < options.battles; ++b) {
        // The stage the progress has reached, as the stage map offers it; the first one when the
        // progress points past the last stage of the content.
        tova::TovaData* data = tova::TovaData::getCData();
        const tova::FbJindu* reached = data->playerInfo->ptJindu;
        tova::FbJindu stage{1, 1, 1};
        if (reached &&
            data->getFbGuanInfoById(reached->zhang, reached->jie, reached->guan, 0).zhang_id != 0)
            stage = *reached;
        if (!journey.fight(stage.zhang, stage.jie, stage.guan, 0)) return false;
    }
    const tova::BaseInfo* base = tova::TovaData::getCData()->playerInfo->baseInfo;
    std::printf("\nplayer %d \"%s\": %s\n", tova::TovaData::getCData()->playerId,
                base ? base->nick : "", tova::Journey::figures().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: tova-headless [--quiet] [--offline | --journey-only] [--account NAME]\n"
            "                     [--nick NICK] [--channel-token T] [--battles N]\n");
        return 2;
    }
    if (options.quiet) engine::setLogSink([](const std::string&) {});

    std::printf("Tova headless player\n");
    const tova::Settings& settings = tova::Settings::get();
    std::printf("  resources      %s\n", settings.resourceDir.c_str());
    std::printf("  writable path  %s\n", settings.writablePath.c_str());
    std::printf("  account        %s\n", settings.accountUrl.c_str());

    section("launch");
    tova::GameApp app;
    app.applicationDidFinishLaunching();
    engine::Director* director = engine::Director::getInstance();
    director->stepFrames(1);  // the first scene is applied at the start of the next frame
    tova::TovaData* data = tova::TovaData::getCData();
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    const engine::Size win = director->getWinSize();
    std::printf("  window         %.0f x %.0f design points, %.0f frames per second\n",
                static_cast<double>(win.width), static_cast<double>(win.height),
                1.0 / director->getAnimationInterval());
    std::printf("  music          %s, volume %.2f, effects %.2f, playing \"%s\"\n",
                data->musicOn ? "on" : "off", static_cast<double>(data->musicVolume),
                static_cast<double>(data->effectsVolume), audio->currentBackgroundMusic().c_str());
    std::printf("  first scene    %s is running\n", sceneName(director->getRunningScene()));

    int failed = 0;
    if (!options.journeyOnly) {
        section("text tables (read by the start scene)");
        std::printf("  language/language.xml             %4d rows\n", rows(data->tables.language));
        sample(data->tables.language, "id", "Chinese", 3);
        std::printf("  xinshouyindao/xinshouyindao.xml   %4d rows\n",
                    rows(data->tables.xinshouyindao));
        sample(data->tables.xinshouyindao, "index", "shifu", 2);

        section("configuration tables (deciphered through ash/temp.xml)");
        for (const tova::TableLoadResult& result : tova::loadAllTables()) {
            std::printf("  %-28s %s", result.file.c_str(), result.loaded ? "" : "NOT LOADED");
            if (result.loaded)
                std::printf("%4zu rows%s", result.rows,
                            result.table ? "" : " (older file, dropped)");
            std::printf("\n");
            failed += result.loaded ? 0 : 1;
        }
        std::printf("  last chapter   %d\n", data->getMaxZhangId());
        auto* firstRow = data->tables.card->at<engine::Dictionary>(0);
        if (auto* firstId = firstRow ? firstRow->get<engine::String>("id") : nullptr) {
            const tova::CardInfo card = data->addCardAnotherPropertiesById(firstId->intValue());
            std::printf("  first card     %d %s, %d stars\n", card.id, card.name, card.star);
        }
    }

    section("background and foreground");
    app.applicationDidEnterBackground();
    std::printf("  background     drawing %s, music %s\n",
                director->isAnimating() ? "on" : "stopped",
                audio->isBackgroundMusicPlaying() ? "playing" : "paused");
    app.applicationWillEnterForeground();
    std::printf("  foreground     drawing %s, music %s\n",
                director->isAnimating() ? "on" : "stopped",
                audio->isBackgroundMusicPlaying() ? "playing" : "paused");
    director->stepFrames(60);
    std::printf("\n%s after %llu frames\n",
                failed ? "launch ended with missing tables" : "launch done",
                static_cast<unsigned long long>(director->getTotalFrames()));
    if (failed) return 1;
    if (options.offline) return 0;
    const bool played = networkJourney(options);
    std::printf("\n%s after %llu frames\n",
                played ? "network journey done" : "network journey FAILED",
                static_cast<unsigned long long>(director->getTotalFrames()));
    return played ? 0 : 1;
}
