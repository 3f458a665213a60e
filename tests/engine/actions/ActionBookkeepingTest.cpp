#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/ActionManager.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "engine/scene/EngineFixture.h"

using namespace engine;
using namespace engine::test;

namespace {

// Many targets whose actions and timers come and go: the order of the frame's calls and the
// restart rules hold however the manager and the scheduler keep their books.
class BookkeepingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Scene* scene = runScene();
        for (int i = 0; i < kNodes; ++i) {
            Node* node = Node::create();
            node->setTag(i);
            scene->addChild(node);
            nodes.push_back(node);
        }
    }
    // A call that logs the node's tag.
    CallFunc* mark(Node* node) {
        return CallFunc::create([this, node] { calls.push_back(node->getTag()); });
    }

    static constexpr int kNodes = 40;
    std::vector<Node*> nodes;
    std::vector<int> calls;
};

TEST_F(BookkeepingTest, TargetsThatRanOutOfActionsStartAgainInTheOrderTheyAreGivenNewOnes) {
    for (Node* node : nodes) node->runAction(Sequence::create({DelayTime::create(0.02f)}));
    frames(3);  // every target's action has ended: the manager forgets all forty
    for (Node* node : nodes) EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    std::vector<int> expected;
    for (int i = kNodes - 1; i >= 0; i -= 3) {
        nodes[i]->runAction(Sequence::create({DelayTime::create(0.02f), mark(nodes[i])}));
        expected.push_back(i);
    }
    frames(3);
    EXPECT_EQ(calls, expected);
}

TEST_F(BookkeepingTest, AnActionRunOnASecondNodeWhileItRunsLeavesTheFirst) {
    Sequence* shared = Sequence::create({ProbeAction::create(1.0f, &log, "probe")});
    shared->retain();
    nodes[5]->runAction(shared);
    frames(2);
    nodes[30]->runAction(shared);
    EXPECT_EQ(log.back(), "probe:stop");  // the first run ends
    log.clear();
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"probe:start", "probe:0.000"}));  // one run, afresh
    EXPECT_EQ(nodes[5]->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(nodes[30]->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(shared->getTarget(), nodes[30]);
    nodes[30]->stopAction(shared);
    EXPECT_EQ(nodes[30]->getNumberOfRunningActions(), 0u);
    shared->release();
}

TEST_F(BookkeepingTest, TimersKeepTheirOrderThroughUnschedulingAndRescheduling) {
    for (Node* node : nodes)
        node->schedule([this, node](float) { calls.push_back(node->getTag()); }, "tick", 0);
    for (int i = 0; i < kNodes; ++i)
        if (i % 4) nodes[i]->unschedule("tick");
    nodes[9]->schedule([this](float) { calls.push_back(9); }, "tick", 0);  // comes last now
    nodes[8]->unscheduleAllCallbacks();
    frames(1);  // a timer's first frame only starts it
    frames(1);
    std::vector<int> expected;
    for (int i = 0; i < kNodes; i += 4)
        if (i != 8) expected.push_back(i);
    expected.push_back(9);
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(nodes[1]->isScheduled("tick"));
    EXPECT_TRUE(nodes[9]->isScheduled("tick"));
    EXPECT_EQ(director()->getScheduler()->timerCount(nodes[4]), 1u);
    EXPECT_EQ(director()->getScheduler()->timerCount(nodes[8]), 0u);
}

}  // namespace
