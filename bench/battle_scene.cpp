// The battle scene through a combo turn, the busiest stretch the game draws: the partners' line-up
// and flash, the speed lines and skill banners, the group attack, the damage numbers, the hit
// reactions and the background shake, with the reticles, the shines and the idle animations
// running throughout.
//
// - Frames: the frames from the release of a combo card to the judgement after its hits, headless,
//   next to the same number of frames of an empty scene (the engine stand-in's empty frame).
// - Size: the battle scene's node count and the heap it holds at the busiest frame (the skill
//   banner over the flashed cards), figures without an anchor.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/Dictionary.h"
#include "base/Value.h"
#include "battle/Zhandou.h"
#include "cards/TovaCardWidgets.h"
#include "data/Settings.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/RatioReporter.h"
#include "support/StarterDeck.h"
#include "ui/TouchDispatcher.h"

namespace {

using namespace tova;

// From the release to the judgement after the hits: the show (about 2.7 s), the group attack's
// 5/3 s and the hit reaction, at 60 frames a second.
constexpr int kComboFrames = 290;

void prepareStore() {
    static const bool loaded = [] {
        loadAllTables();
        return true;
    }();
    (void)loaded;
    TovaData* data = TovaData::getCData();
    if (!data->playerInfo->baseInfo) data->playerInfo->setBaseInfo(new BaseInfo());
    data->isXinshou = false;
    data->playerInfo->battleFriend = FriendInfo();
    data->playerInfo->battleFriend.fid = -1;
    data->curZhangId = 9;
    data->curJieId = 1;
    data->curXiaoguanId = 9;
    static const bool skill = [data] {
        // A level skill every card meets: each dealt card has the four others as partners.
        engine::Dictionary* row = engine::Dictionary::create();
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"type", "99"},
                                         {"need_level", "1"},
                                         {"skill_ratio_main", "1.5"},
                                         {"skill_ratio_second", "0.5"},
                                         {"skill_img", "801001.png"},
                                         {"skill_name_img", "skillname_801001.png"}})
            row->setObject(engine::String::create(value), key);
        data->tables.skillLevel->addObject(row);
        for (int id : {9901, 9902, 9903}) {
            engine::Dictionary* monster = engine::Dictionary::create();
            monster->setObject(engine::String::create(std::to_string(id)), "id");
            monster->setObject(engine::String::create("100000000"), "base_hp");
            monster->setObject(engine::String::create("1"), "base_attack");
            data->tables.monster->addObject(monster);
        }
        return true;
    }();
    (void)skill;
    data->curFbInfo.monsterIds = {9901, 9902, 9903};
    tova::bench::dealStarterDeck(data, 801099);
}

void stepUntil(const std::function<bool()>& reached, int limit = 60 * 30) {
    for (int frame = 0; frame < limit && !reached(); ++frame)
        engine::Director::getInstance()->stepFrames(1);
}

Zhandou* battleAtPlayerTurn() {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    engine::TouchDispatcher::getInstance()->reset();
    prepareStore();
    director->runWithScene(Zhandou::scene());
    director->stepFrames(2);
    Zhandou* battle = nullptr;
    for (engine::Node* child : director->getRunningScene()->getChildren())
        if (auto* z = dynamic_cast<Zhandou*>(child)) battle = z;
    if (!battle) return nullptr;
    stepUntil([battle] { return battle->core().timerRunning(); });
    return battle;
}

// Drags the middle card above the line (the partners rise and shine) and lifts it there.
void releaseCombo(Zhandou* battle) {
    auto* touches = engine::TouchDispatcher::getInstance();
    const engine::Vec2 from = engine::TouchDispatcher::worldCentreOf(battle->cardButton(2));
    touches->touchBegan(from);
    touches->touchMoved(engine::Vec2(320, 600));
    touches->touchEnded(engine::Vec2(320, 600));
}

size_t countNodes(const engine::Node* node) {
    size_t n = 1;
    for (const engine::Node* child : node->getChildren()) n += countNodes(child);
    return n;
}

size_t heapInUse() {
    return mallinfo2().uordblks;
}

void BM_BattleComboTurnFrames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Zhandou* battle = battleAtPlayerTurn();
        if (!battle || !battle->cardButton(2)) {
            state.SkipWithError("the battle did not reach its first turn");
            break;
        }
        releaseCombo(battle);
        state.ResumeTiming();
        engine::Director::getInstance()->stepFrames(kComboFrames);
        state.PauseTiming();
        const bool hit = battle->core().monster(0).curHp < battle->core().monster(0).maxHp;
        state.ResumeTiming();
        if (!hit) {
            state.SkipWithError("the combo did not land within its frames");
            break;
        }
    }
    engine::Director::getInstance()->reset();
    state.counters["frames"] = kComboFrames;
}

void BM_EmptySceneFrames(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    director->runWithScene(engine::Scene::create());
    director->stepFrames(1);
    for (auto _ : state) director->stepFrames(kComboFrames);
    director->reset();
}

void BM_BattleSceneSize(benchmark::State& state) {
    double nodes = 0, kib = 0;
    for (auto _ : state) {
        engine::Director::getInstance()->reset();
        const size_t before = heapInUse();
        Zhandou* battle = battleAtPlayerTurn();
        if (!battle || !battle->cardButton(2)) {
            state.SkipWithError("the battle did not reach its first turn");
            break;
        }
        releaseCombo(battle);
        stepUntil([battle] {
            return battle->cardFan()->getChildByTag(Zhandou::kSkillNameTag) != nullptr;
        });
        engine::Director::getInstance()->stepFrames(20);  // banners in, flashes stretched
        nodes = static_cast<double>(countNodes(engine::Director::getInstance()->getRunningScene()));
        kib = static_cast<double>(heapInUse() - before) / 1024.0;
        engine::Director::getInstance()->reset();
    }
    state.counters["nodes"] = nodes;
    state.counters["heap_kib"] = kib;
}

}  // namespace

BENCHMARK(BM_BattleComboTurnFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptySceneFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BattleSceneSize)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    tova::Settings::get().applyToEngine();
    tova::registerCardWidgets();
    return tova::bench::runRatios(
        argc, argv,
        {{"combo turn frame / empty frame, time per frame", "BM_BattleComboTurnFrames",
          "BM_EmptySceneFrames", "", ""},
         {"battle scene nodes at the busiest frame", "BM_BattleSceneSize", "", "nodes", ""},
         {"battle scene heap at the busiest frame, KiB", "BM_BattleSceneSize", "", "heap_kib",
          ""}});
}
