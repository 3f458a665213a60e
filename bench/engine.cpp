// The engine's frame loop and scheduling at scale. A battle or a card screen runs thousands of
// actions; starting each must cost the same however many already run.
//
// - Frames: 5,000 nodes each running a repeated move sequence, stepped 600 frames (10 s at 60 Hz),
//   next to the same nodes moved by hand with setPosition in the same frames.
// - Start-up: running one such action on each of N nodes already in the scene, for N = 1,000,
//   5,000 and 20,000, as a ratio to N = 1,000 (linear scheduling gives 5 and 20).
// - The same action objects made without running them, for N = 1,000 and 20,000: what the memory
//   of that many objects costs by itself, whatever the scheduling.
// - Timers: scheduling one timer on each of N nodes, likewise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "actions/IntervalActions.h"
#include "base/Ref.h"
#include "scene/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/RatioReporter.h"

namespace {

using namespace engine;

constexpr int kFrames = 600;
constexpr int kMovingNodes = 5000;

Action* moveBackAndForth() {
    return RepeatForever::create(
        Sequence::create({MoveBy::create(0.5f, Vec2(40, 0)), MoveBy::create(0.5f, Vec2(-40, 0))}));
}

// A running scene holding `count` fresh nodes (none of them running anything yet).
Scene* sceneWithNodes(int count, std::vector<Node*>& nodes) {
    Director* director = Director::getInstance();
    director->reset();
    Scene* scene = Scene::create();
    nodes.clear();
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        scene->addChild(node);
        nodes.push_back(node);
    }
    director->runWithScene(scene);
    director->stepFrames(1);
    return scene;
}

void BM_FramesMovingNodes(benchmark::State& state) {
    std::vector<Node*> nodes;
    sceneWithNodes(kMovingNodes, nodes);
    for (Node* node : nodes) node->runAction(moveBackAndForth());
    for (auto _ : state) Director::getInstance()->stepFrames(kFrames);
    Director::getInstance()->reset();
}

// The anchor: the same nodes in the same running scene, moved back and forth by the same 40
// points each half second with setPosition in a plain loop after each frame.
void BM_FramesMovedByHand(benchmark::State& state) {
    std::vector<Node*> nodes;
    sceneWithNodes(kMovingNodes, nodes);
    Director* director = Director::getInstance();
    const float dt = float(director->getAnimationInterval());
    const float speed = 40.0f / 0.5f;
    float elapsed = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            director->stepFrames(1);
            elapsed += dt;
            const float step = std::fmod(elapsed, 1.0f) < 0.5f ? speed * dt : -speed * dt;
            for (Node* node : nodes) {
                const Vec2 position = node->getPosition();
                node->setPosition(position.x + step, position.y);
            }
        }
    }
    director->reset();
}

// Times `work` on the nodes of a fresh running scene of state.range(0) nodes, once per iteration;
// building and dropping the scene is left out of the timing.
template <class Work>
void timeOnFreshNodes(benchmark::State& state, Work work) {
    const int count = static_cast<int>(state.range(0));
    std::vector<Node*> nodes;
    for (auto _ : state) {
        state.PauseTiming();
        sceneWithNodes(count, nodes);
        state.ResumeTiming();
        work(nodes);
        state.PauseTiming();
        Director::getInstance()->reset();
        state.ResumeTiming();
    }
}

void BM_StartActions(benchmark::State& state) {
    timeOnFreshNodes(state, [](const std::vector<Node*>& nodes) {
        for (Node* node : nodes) node->runAction(moveBackAndForth());
    });
}

void BM_CreateActions(benchmark::State& state) {
    timeOnFreshNodes(state, [](const std::vector<Node*>& nodes) {
        for (size_t i = 0; i < nodes.size(); ++i) benchmark::DoNotOptimize(moveBackAndForth());
    });
}

void BM_ScheduleTimers(benchmark::State& state) {
    timeOnFreshNodes(state, [](const std::vector<Node*>& nodes) {
        for (Node* node : nodes) node->schedule([](float) {}, "tick", 0.2f);
    });
}

}  // namespace

BENCHMARK(BM_FramesMovingNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesMovedByHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartActions)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateActions)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleTimers)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tova::bench::runRatios(
        argc, argv,
        {{"600 frames, 5,000 nodes moving by actions / moved by hand", "BM_FramesMovingNodes",
          "BM_FramesMovedByHand", "", "(goal <= 3)"},
         {"start 5,000 actions, seconds", "BM_StartActions/5000", "", "", ""},
         {"start 5,000 actions / start 1,000", "BM_StartActions/5000", "BM_StartActions/1000", "",
          "(linear: 5)"},
         {"start 20,000 actions / start 1,000", "BM_StartActions/20000", "BM_StartActions/1000", "",
          "(goal <= 20)"},
         {"make 20,000 such actions without running them / make 1,000", "BM_CreateActions/20000",
          "BM_CreateActions/1000", "", ""},
         {"schedule 20,000 timers / schedule 1,000", "BM_ScheduleTimers/20000",
          "BM_ScheduleTimers/1000", "", "(goal <= 20)"}});
}
