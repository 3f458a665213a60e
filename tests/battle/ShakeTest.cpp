// The shake actions on the engine: jolts about the start position, two draws per frame from the
// process-wide lrand48 sequence, and the node put back at the end or when stopped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "actions/IntervalActions.h"
#include "battle/TovaShake.h"
#include "engine/scene/EngineFixture.h"

using namespace tova;
using engine::Node;
using engine::Vec2;

namespace {

// The next n numbers of the sequence for `seed`, drawn independently of the shake.
std::vector<long> sequence(long seed, int n) {
    srand48(seed);
    std::vector<long> numbers;
    for (int i = 0; i < n; ++i) numbers.push_back(lrand48());
    return numbers;
}

// randomBetween(-s, s) for a drawn number, in single precision.
float offset(long drawn, float strength) {
    const float r = static_cast<float>(drawn) * 0x1p-31f;
    return -strength + r * (strength - -strength);
}

class ShakeTest : public engine::test::EngineTest {
protected:
    Node* placedNode(float x, float y) {
        engine::Scene* scene = runScene();
        Node* node = Node::create();
        node->setPosition(x, y);
        scene->addChild(node);
        return node;
    }
};

}  // namespace

TEST_F(ShakeTest, RandomBetweenScalesTheNextNumberOfTheSequence) {
    const std::vector<long> numbers = sequence(99, 4);
    srand48(99);
    EXPECT_EQ(randomBetween(-10.0f, 10.0f), offset(numbers[0], 10.0f));
    EXPECT_EQ(randomBetween(2.0f, 3.0f), 2.0f + static_cast<float>(numbers[1]) * 0x1p-31f);
    EXPECT_EQ(randomBetween(5.0f, 5.0f), 5.0f);
    EXPECT_EQ(lrand48(), numbers[3]);  // each call took exactly one number
}

// TovaShake::create is vertical only: x stays put, yet every frame draws for both axes, x first.
// Its factor is t, so the first frame (t = 0) does not move the node at all.
TEST_F(ShakeTest, AZeroAxisNeverMovesYetDrawsEveryFrame) {
    Node* node = placedNode(100.0f, 200.0f);
    const float dt = 1.0f / 60.0f;
    const int frames = 20;  // a 0.5 s shake at 60 frames a second runs 31 frames
    const std::vector<long> numbers = sequence(42, 2 * frames + 1);
    srand48(42);
    TovaShake* shake = TovaShake::create(0.5f, 8.0f);
    ASSERT_NE(shake, nullptr);
    node->runAction(shake);
    for (int frame = 0; frame < frames; ++frame) {
        SCOPED_TRACE(frame);
        director()->mainLoop(dt);
        const float t = shake->getElapsed() / 0.5f;
        EXPECT_EQ(node->getPositionX(), 100.0f);
        EXPECT_EQ(node->getPositionY(), 200.0f + offset(numbers[2 * frame + 1], 8.0f) * t);
        EXPECT_LE(std::fabs(node->getPositionY() - 200.0f), 8.0f * t);
    }
    EXPECT_EQ(lrand48(), numbers[2 * frames]);

    // The same for a fall-off shake with no horizontal strength; its first frame is at full
    // strength.
    node->stopAllActions();
    const std::vector<long> more = sequence(7, 2);
    srand48(7);
    node->runAction(FallOffShake::createWithStrength(0.3f, 0.0f, 5.0f));
    director()->mainLoop(dt);
    EXPECT_EQ(node->getPositionX(), 100.0f);
    EXPECT_EQ(node->getPositionY(), 200.0f + offset(more[1], 5.0f));
    node->stopAllActions();
    EXPECT_EQ(node->getPosition(), Vec2(100.0f, 200.0f));
}

TEST_F(ShakeTest, AFallOffShakeDiesAwayAndEndsExactlyWhereItStarted) {
    Node* node = placedNode(-3.5f, 41.25f);
    srand48(5);
    FallOffShake* shake = FallOffShake::create(0.2f, 10.0f);
    shake->retain();  // kept to read its elapsed time after the end
    node->runAction(shake);
    int moved = 0;
    for (int frame = 0; frame < 40 && node->getNumberOfRunningActions() > 0; ++frame) {
        director()->mainLoop(1.0f / 60.0f);
        if (node->getNumberOfRunningActions() == 0) break;
        const float factor = (0.2f - shake->getElapsed()) / 0.2f;
        const Vec2 delta = node->getPosition() - Vec2(-3.5f, 41.25f);
        EXPECT_LE(std::fabs(delta.x), 10.0f * factor + 1e-4f);
        EXPECT_LE(std::fabs(delta.y), 10.0f * factor + 1e-4f);
        moved += delta != Vec2();
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_GE(shake->getElapsed(), 0.2f);
    EXPECT_GT(moved, 5);
    // The last frame (factor 0) and the stop both leave the node on its start position.
    EXPECT_EQ(node->getPosition(), Vec2(-3.5f, 41.25f));
    shake->release();
}

// Driven by hand: the last update of a plain shake (t = 1) jolts at full strength; stop() snaps
// the node back.
TEST_F(ShakeTest, ThePlainShakesLastFrameJoltsAtFullStrengthAndStopPutsItBack) {
    Node* node = placedNode(10.0f, 20.0f);
    TovaShake* shake = TovaShake::createWithStrength(1.0f, 6.0f, 4.0f);
    shake->retain();
    const std::vector<long> numbers = sequence(11, 2);
    srand48(11);
    shake->startWithTarget(node);
    shake->update(1.0f);
    EXPECT_EQ(node->getPosition(),
              Vec2(10.0f + offset(numbers[0], 6.0f), 20.0f + offset(numbers[1], 4.0f)));
    shake->stop();
    EXPECT_EQ(node->getPosition(), Vec2(10.0f, 20.0f));
    shake->release();
}

// The battle stops every action of its background before each new shake: a shake stopped
// part-way first puts the node back, so the next one records the true resting place. A move made
// by anything else during a shake is lost too.
TEST_F(ShakeTest, RepeatedShakesStoppedPartWayNeverShiftTheNode) {
    Node* node = placedNode(320.0f, 480.0f);
    srand48(1234);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        node->stopAllActions();
        EXPECT_EQ(node->getPosition(), Vec2(320.0f, 480.0f));
        node->runAction(FallOffShake::create(round % 2 ? 0.5f : 0.2f, 20.0f));
        director()->stepFrames(1 + round % 4);
        if (round == 10) node->setPosition(0.0f, 0.0f);
        director()->stepFrames(1);
        EXPECT_NE(node->getPosition(), Vec2(0.0f, 0.0f));
    }
    node->stopAllActions();
    EXPECT_EQ(node->getPosition(), Vec2(320.0f, 480.0f));
}

TEST_F(ShakeTest, ARefusedDurationGivesNoShake) {
    EXPECT_EQ(TovaShake::create(-1.0f, 5.0f), nullptr);
    EXPECT_EQ(FallOffShake::create(NAN, 5.0f), nullptr);
    EXPECT_EQ(FallOffShake::createWithStrength(-0.1f, 1.0f, 1.0f), nullptr);

    // A shake of no duration ends in its first frame without moving the node.
    Node* node = placedNode(1.0f, 2.0f);
    node->runAction(FallOffShake::create(0.0f, 50.0f));
    director()->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getPosition(), Vec2(1.0f, 2.0f));
}
