// The headless player: runs the game on the engine stand-in with a virtual clock and prints what
// a studio engineer wants to see of the journey.
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quiet") == 0) quiet = true;
    if (quiet) engine::setLogSink([](const std::string&) {});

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

    section("text tables (read by the start scene)");
    std::printf("  language/language.xml             %4d rows\n", rows(data->tables.language));
    sample(data->tables.language, "id", "Chinese", 3);
    std::printf("  xinshouyindao/xinshouyindao.xml   %4d rows\n", rows(data->tables.xinshouyindao));
    sample(data->tables.xinshouyindao, "index", "shifu", 2);

    section("configuration tables (deciphered through ash/temp.xml)");
    int failed = 0;
    for (const tova::TableLoadResult& result : tova::loadAllTables()) {
        std::printf("  %-28s %s", result.file.c_str(), result.loaded ? "" : "NOT LOADED");
        if (result.loaded)
            std::printf("%4zu rows%s", result.rows, result.table ? "" : " (older file, dropped)");
        std::printf("\n");
        failed += result.loaded ? 0 : 1;
    }
    std::printf("  last chapter   %d\n", data->getMaxZhangId());
    auto* firstRow = data->tables.card->at<engine::Dictionary>(0);
    if (auto* firstId = firstRow ? firstRow->get<engine::String>("id") : nullptr) {
        const tova::CardInfo card = data->addCardAnotherPropertiesById(firstId->intValue());
        std::printf("  first card     %d %s, %d stars\n", card.id, card.name, card.star);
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
                failed ? "journey ended with missing tables" : "journey done",
                static_cast<unsigned long long>(director->getTotalFrames()));
    return failed ? 1 : 0;
}
