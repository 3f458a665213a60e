// What one software frame of the desktop host costs: the scene recorded as a display list and
// painted on a 640 × 960 canvas, for the main scene (its home tab, top bar and tab buttons) and
// for the battle at the player's turn (five cards dealt, three monsters and their bars), each next
// to a frame that only clears the same canvas. The goal for the main scene is at most 3 times the
// clearing frame.
#include <benchmark/benchmark.h>

#include <string>

#include "Assets.h"
#include "Canvas.h"
#include "DisplayList.h"
#include "SceneRenderer.h"
#include "battle/Zhandou.h"
#include "cards/TovaCardWidgets.h"
#include "data/Settings.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "shell/MainScene.h"
#include "support/RatioReporter.h"
#include "support/StarterDeck.h"
#include "ui/TouchDispatcher.h"

namespace {

using namespace tova;

constexpr desktop::Rgba kBlack{0, 0, 0, 255};

desktop::Assets& assets() {
    static desktop::Assets* kept = [] {
        auto* a = new desktop::Assets();
        std::string error;
        a->openFont("", &error);
        return a;
    }();
    return *kept;
}

void prepareStore() {
    static const bool loaded = [] {
        loadAllTables();
        return true;
    }();
    (void)loaded;
    TovaData* data = TovaData::getCData();
    if (!data->playerInfo->baseInfo) data->playerInfo->setBaseInfo(new BaseInfo());
    data->isXinshou = false;
    data->loginPrizeTaken = 1;
    data->playerInfo->battleFriend = FriendInfo();
    data->playerInfo->battleFriend.fid = -1;
    data->curZhangId = 1;
    data->curJieId = 1;
    data->curXiaoguanId = 1;
    tova::bench::dealStarterDeck(data);
}

// The scene, settled: its entrance over.
void show(engine::Scene* scene, int frames) {
    engine::Director* director = engine::Director::getInstance();
    director->runWithScene(scene);
    director->stepFrames(frames);
}

void frames(benchmark::State& state, engine::Scene* (*make)()) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    engine::TouchDispatcher::getInstance()->reset();
    prepareStore();
    show(make(), 240);
    desktop::SceneRenderer renderer(assets());
    desktop::Canvas canvas(640, 960);
    for (auto _ : state) {
        desktop::paint(renderer.record(director->getRunningScene(), 1), canvas, 960, 1, kBlack);
        benchmark::DoNotOptimize(canvas.image().pixels.data());
    }
    director->reset();
}

void BM_MainSceneFrame(benchmark::State& state) {
    frames(state, [] { return MainScene::scene(); });
}

void BM_BattleFrame(benchmark::State& state) {
    frames(state, [] { return Zhandou::scene(); });
}

void BM_ClearFrame(benchmark::State& state) {
    desktop::Canvas canvas(640, 960);
    for (auto _ : state) {
        desktop::paint(desktop::DisplayList(), canvas, 960, 1, kBlack);
        benchmark::DoNotOptimize(canvas.image().pixels.data());
    }
}

}  // namespace

BENCHMARK(BM_MainSceneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    tova::Settings::get().applyToEngine();
    tova::registerCardWidgets();
    return tova::bench::runRatios(
        argc, argv,
        {{"main scene frame / clearing frame", "BM_MainSceneFrame", "BM_ClearFrame", "",
          "(goal <= 3)"},
         {"battle frame / clearing frame", "BM_BattleFrame", "BM_ClearFrame", "", ""}});
}
