/*
 * Builds small node trees and reads them back to check child order, lookups, moving between
 * parents, entering and leaving, coordinates, hit tests and drawing order. Tests of pure structure
 * use loose nodes and no frames. Those about lifetime first run a scene, and often step a frame so
 * that the autorelease pool lets go and the tree is the only owner; removal then destroys at a
 * known moment. Logging nodes record that moment in the fixture's log, which can still be read
 * when the node cannot.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "data/TovaData.h"
#include "engine/scene/EngineFixture.h"
#include "scene/ClippingNode.h"
#include "scene/DrawNode.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

using namespace engine;
using namespace engine::test;

namespace {

using NodeTest = EngineTest;

// Reads the children in the order getChildren() gives them, which follows z and then arrival. The
// lookups by tag and name go by a different order.
std::vector<int> tagsOf(const Node* parent) {
    std::vector<int> tags;
    for (const Node* child : parent->getChildren()) tags.push_back(child->getTag());
    return tags;
}

// Turned and scaled points pick up float rounding, so they are compared within 0.001 and not for
// equality.
void expectNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
}

}  // namespace

TEST_F(NodeTest, ChildrenAreOrderedByZThenArrivalAndReorderCountsAsArrival) {
    Node* parent = Node::create();
    parent->addChild(Node::create(), 5, 1);
    parent->addChild(Node::create(), -1, 2);
    parent->addChild(Node::create(), 5, 3);
    parent->addChild(Node::create(), 0, 4);
    // z values 5, -1, 5, 0 for tags 1 to 4 sort to 2, 4, 1, 3; tags 1 and 3 tie at 5 and keep
    // their order of arrival.
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 4, 1, 3}));

    // Setting the z a node already has is not a no-op, so an early return for an equal value would
    // break this.
    parent->getChildByTag(1)->setZOrder(5);  // same z, but now the latest arrival
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 4, 3, 1}));
    parent->reorderChild(parent->getChildByTag(2), 10);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{4, 3, 1, 2}));
    EXPECT_EQ(parent->getChildByTag(2)->getZOrder(), 10);
}

TEST_F(NodeTest, TagAndNameLookupsTakeTheFirstAddedEvenAfterReorder) {
    Node* parent = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    first->setName("row");
    second->setName("row");
    parent->addChild(first, 10, 9999);
    parent->addChild(second, -10, 9999);  // drawn first, but added later
    // Drawing order would give the second node, as -10 comes before 10. Lookups go by the order of
    // adding, and a later change of z does not alter that.
    EXPECT_EQ(parent->getChildByTag(9999), first);
    EXPECT_EQ(parent->getChildByName("row"), first);
    first->setZOrder(20);
    EXPECT_EQ(parent->getChildByTag(9999), first);

    // Takes out one match, the same one the lookup finds, and not every child with the tag.
    parent->removeChildByTag(9999);
    EXPECT_EQ(parent->getChildByTag(9999), second);
    parent->removeChildByName("row");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(parent->getChildByTag(12345), nullptr);
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
}

TEST_F(NodeTest, AChildWithAParentIsNotAddedTwiceAndSurvivesBeingMoved) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    child->retain();  // the game keeps widgets in arrays of its own
    a->addChild(child, 0, 7);
    // Refused without an error: the child stays with its first parent. To move a node, remove it
    // there first.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);

    // No clean-up, since the node is to be used again. The test's own retain() keeps it alive
    // between the two parents.
    a->removeChild(child, false);
    EXPECT_EQ(child->getParent(), nullptr);
    b->addChild(child, 3);
    // The second addChild() gave a z but no tag, so the tag 7 from the first parent stays.
    EXPECT_EQ(b->getChildByTag(7), child);
    EXPECT_EQ(child->getZOrder(), 3);
    // Pairs with the retain() above; without it TearDown would count an object left alive.
    child->release();
}

TEST_F(NodeTest, EnterGoesDownFromTheParentAndExitLikewise) {
    Scene* scene = runScene();
    LoggingNode* parent = LoggingNode::create(&log, "p");
    LoggingNode* late = LoggingNode::create(&log, "late");
    parent->addChild(LoggingNode::create(&log, "a"), 1);
    parent->addChild(LoggingNode::create(&log, "b"), -1);
    scene->addChild(parent);
    // The whole subtree enters before any node gets enterDone, so in enterDone a node can count on
    // its relations having entered. Children go by z: b at -1 before a at 1.
    EXPECT_EQ(log, (std::vector<std::string>{"p:enter", "b:enter", "a:enter", "p:enterDone",
                                             "b:enterDone", "a:enterDone"}));
    EXPECT_TRUE(parent->isRunning());

    log.clear();
    parent->addChild(late);  // joining a running parent enters at once
    EXPECT_EQ(log, (std::vector<std::string>{"late:enter", "late:enterDone"}));

    log.clear();
    parent->removeFromParent();
    // Three full passes over the subtree: exitStart, then exit, then clean-up, each from the
    // parent down. "late" has z 0 and so falls between b and a.
    EXPECT_EQ(log,
              (std::vector<std::string>{"p:exitStart", "b:exitStart", "late:exitStart",
                                        "a:exitStart", "p:exit", "b:exit", "late:exit", "a:exit",
                                        "p:cleanup", "b:cleanup", "late:cleanup", "a:cleanup"}));
    // Created this frame, they are still held by the autorelease pool until the frame ends.
    log.clear();
    frames(1);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "p:destroyed");
}

TEST_F(NodeTest, RemovalWithCleanUpStopsActionsAndTimersWithoutItKeepsThem) {
    Scene* scene = runScene();
    Node* kept = Node::create();
    Node* cleaned = Node::create();
    kept->retain();
    cleaned->retain();
    // Both were retained above, because removal drops the parent's reference and the test still
    // has to question them afterwards.
    for (Node* node : {kept, cleaned}) {
        scene->addChild(node);
        node->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        node->schedule([](float) {}, "tick", 1.0f);
    }
    kept->removeFromParentAndCleanup(false);
    cleaned->removeFromParentAndCleanup(true);
    // Removal without clean-up keeps the action and the timer for a later return; with clean-up
    // both are gone at once.
    EXPECT_EQ(kept->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(kept->isScheduled("tick"));
    EXPECT_EQ(cleaned->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(cleaned->isScheduled("tick"));

    // Off the scene the kept node's action is paused; back on, it moves again.
    frames(30);
    EXPECT_FLOAT_EQ(kept->getRotation(), 0);
    scene->addChild(kept);
    // No frame ran before the removal, so the first one back only starts the action. The other 30
    // turn it for half a second at 90 degrees a second: 45.
    frames(31);
    EXPECT_NEAR(kept->getRotation(), 45, 0.01);
    kept->release();
    cleaned->release();
}

TEST_F(NodeTest, RemoveAllChildrenExitsEachAndReleasesThem) {
    Scene* scene = runScene();
    scene->addChild(LoggingNode::create(&log, "a"));
    scene->addChild(LoggingNode::create(&log, "b"));
    frames(1);  // only the scene holds them now
    log.clear();
    // One child at a time: a goes all the way to destroyed before b hears anything, unlike the
    // passes made over a single subtree.
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"a:exitStart", "a:exit", "a:cleanup", "a:destroyed",
                                             "b:exitStart", "b:exit", "b:cleanup", "b:destroyed"}));
}

TEST_F(NodeTest, ANodeMayRemoveItselfInItsOwnActionAndTimer) {
    Scene* scene = runScene();
    LoggingNode* byAction = LoggingNode::create(&log, "action");
    LoggingNode* byTimer = LoggingNode::create(&log, "timer");
    LoggingNode* bySelf = LoggingNode::create(&log, "self");
    scene->addChild(byAction);
    scene->addChild(byTimer);
    scene->addChild(bySelf);
    frames(1);  // the autorelease pool lets go: the scene is their only owner now
    // Asks the log, not the node, because a destroyed node cannot be asked. Clearing the log would
    // also wipe out a death, so the clear below comes before the removals.
    auto alive = [this](const std::string& name) {
        return std::find(log.begin(), log.end(), name + ":destroyed") == log.end();
    };
    // Both start false, so a callback that never runs fails the test as well.
    bool actionNodeAliveAfterRemoval = false;
    bool timerNodeAliveAfterRemoval = false;
    byAction->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                              byAction->removeFromParent();
                                              actionNodeAliveAfterRemoval = alive("action");
                                          }),
                                          CallFunc::create([this] { log.push_back("later"); })}));
    // The function captures the test's locals by reference; that holds because the timer fires
    // inside this test's own frames() calls.
    byTimer->schedule(
        [&](float) {
            byTimer->removeFromParent();
            timerNodeAliveAfterRemoval = alive("timer");
        },
        "close", 0.1f);
    bySelf->runAction(Sequence::create({DelayTime::create(0.1f), RemoveSelf::create()}));
    // The delay starts the frame after (update(0)) and reaches 0.1 s six frames later; the timer
    // starts in the same first frame and fires six frames later.
    frames(6);
    EXPECT_EQ(scene->getChildrenCount(), 3u);
    log.clear();
    frames(1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Each was held for the rest of its own call and died as the call ended; the sequence went
    // no further once its node was cleaned up.
    EXPECT_TRUE(actionNodeAliveAfterRemoval);
    EXPECT_TRUE(timerNodeAliveAfterRemoval);
    EXPECT_FALSE(alive("action"));
    EXPECT_FALSE(alive("timer"));
    EXPECT_FALSE(alive("self"));
    EXPECT_TRUE(std::find(log.begin(), log.end(), "later") == log.end());
}

TEST_F(NodeTest, ALayerRemovedByACallOnItsChildOutlivesTheStepThatRemovedIt) {
    Scene* scene = runScene();
    LoggingNode* layer = LoggingNode::create(&log, "layer");
    LoggingNode* panel = LoggingNode::create(&log, "panel");
    LoggingNode* button = LoggingNode::create(&log, "button");
    scene->addChild(layer);
    layer->addChild(panel);
    panel->addChild(button);
    frames(1);  // the scene is the layer's only owner, the layer the panel's, and so on
    auto alive = [this](const std::string& name) {
        return std::find(log.begin(), log.end(), name + ":destroyed") == log.end();
    };
    std::vector<bool> aliveAfterRemoval;
    // The call takes the layer three levels up out without clean-up, so the sequence goes on
    // to move its node in the same step.
    button->runAction(
        Sequence::create({CallFunc::create([&] {
                              layer->removeFromParentAndCleanup(false);
                              // Only the button runs an action, but holding the button alone would
                              // let the layer and the panel die inside the call. All three are
                              // therefore checked.
                              aliveAfterRemoval = {alive("layer"), alive("panel"), alive("button")};
                          }),
                          MoveBy::create(0, Vec2(5, 0))}));
    frames(1);
    EXPECT_EQ(aliveAfterRemoval, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // All gone once the update that ran the step is over.
    EXPECT_FALSE(alive("layer"));
    EXPECT_FALSE(alive("panel"));
    EXPECT_FALSE(alive("button"));
}

TEST_F(NodeTest, ACallWithAnObjectHoldsItUntilTheActionGoes) {
    Scene* scene = runScene();
    Node* node = Node::create();
    scene->addChild(node);
    std::vector<std::string> calls;
    // Nothing but the action keeps the object once this frame's pool drains.
    LoggingNode* prize = LoggingNode::create(&log, "prize");
    // The callback reads this name through the object it is handed, which shows that the right one
    // arrived and was still alive.
    prize->setName("prize");
    node->runAction(Sequence::create(
        {DelayTime::create(0.5f),
         CallFuncO::create(
             [&calls](Ref* object) { calls.push_back(static_cast<Node*>(object)->getName()); },
             prize)}));
    // The first frame starts the delay, so 30 frames reach 29/60 s; the 31st reaches 0.5 s and
    // makes the call.
    frames(30);
    EXPECT_TRUE(calls.empty());
    // The prize was never added to a parent, so destruction is the one thing that could have been
    // logged.
    EXPECT_TRUE(log.empty());  // still alive
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"prize"}));
    EXPECT_EQ(log, (std::vector<std::string>{"prize:destroyed"}));  // let go with the action
    // Without a function to call there is no action, even if an object is given.
    EXPECT_EQ(CallFuncO::create(nullptr, node), nullptr);
}

TEST_F(NodeTest, WorldAndNodeSpaceFollowAnchorScaleAndClockwiseRotation) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    parent->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->setPosition(300, 400);
    parent->setRotation(90);  // a quarter turn clockwise
    Node* child = Node::create();
    child->setContentSize(Size(20, 10));
    child->setPosition(200, 100);  // the parent's upper-right corner
    child->setScale(2);
    parent->addChild(child);

    // The parent's upper-right corner, turned clockwise about its centre, is at lower-right.
    expectNear(parent->convertToWorldSpace(Vec2(200, 100)), Vec2(350, 300));
    expectNear(child->convertToWorldSpace(Vec2(0, 0)), Vec2(350, 300));
    // The child's scale doubles the step of 10 to 20, and the parent's quarter turn makes "right"
    // point down: 300 - 20 = 280. The next line goes the same way back.
    expectNear(child->convertToWorldSpace(Vec2(10, 0)), Vec2(350, 280));
    expectNear(child->convertToNodeSpace(Vec2(350, 280)), Vec2(10, 0));
    // The AR pair measures from the anchor point and not from the lower-left corner, so (0, 0) is
    // the node's own position.
    expectNear(parent->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(300, 400));
    expectNear(parent->convertToNodeSpaceAR(Vec2(300, 400)), Vec2(0, 0));

    // The upright box around the turned node: 200 x 100 becomes 100 x 200 about the centre (300,
    // 400), so x starts at 250 and y ends at 500.
    Rect box = parent->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 250, 1e-3);
    EXPECT_NEAR(box.getMaxY(), 500, 1e-3);
    EXPECT_NEAR(box.size.width, 100, 1e-3);
    EXPECT_NEAR(box.size.height, 200, 1e-3);
}

TEST_F(NodeTest, HitTestHonoursRotatedParentsAndTheChildOrigin) {
    Node* fan = Node::create();
    fan->setPosition(320, 0);
    fan->setRotation(-180);
    Node* card = Node::create();
    card->setContentSize(Size(100, 150));
    card->setAnchorPoint(Vec2(0.5f, 0.5f));
    card->setPosition(0, 200);
    fan->addChild(card);

    // Turned half round about the fan's origin, the card sits below it, centred at (320, -200).
    EXPECT_TRUE(card->hitTest(Vec2(320, -200)));
    // Close to a corner but inside: the turned card covers x 270 to 370 and y -275 to -125.
    EXPECT_TRUE(card->hitTest(Vec2(365, -130)));
    // Where the card would be if the fan's rotation were ignored.
    EXPECT_FALSE(card->hitTest(Vec2(320, 200)));
    EXPECT_FALSE(card->hitTest(Vec2(380, -200)));

    // A node scaled to nothing has no inverse transform to bring the point into its space, so it
    // must answer no rather than compute with it.
    card->setScale(0);
    EXPECT_FALSE(card->hitTest(Vec2(320, -200)));

    // A container that puts its children's origin at its anchor (as widgets do).
    struct Centred : Node {
        // For the button below this is (50, 25), its middle. With the origin at the lower-left
        // corner the piece would land at (50, 75) instead of (100, 100).
        Vec2 getChildOrigin() const override { return getAnchorPointInPoints(); }
    };
    auto* button = new Centred();
    // Made with plain new, so it has to be handed to the pool by hand or it would be left alive at
    // TearDown.
    button->autorelease();
    button->setContentSize(Size(100, 50));
    button->setAnchorPoint(Vec2(0.5f, 0.5f));
    button->setPosition(100, 100);
    Node* piece = Node::create();
    button->addChild(piece);
    expectNear(piece->convertToWorldSpace(Vec2()), Vec2(100, 100));
}

TEST_F(NodeTest, OpacityAndColourDoNotCascade) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(0);
    parent->setColor(Color3B(166, 166, 166));
    // A transparent parent leaves its children opaque, so code that fades or tints a group must
    // set each node itself.
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(child->getColor(), Color3B::white());
}

TEST_F(NodeTest, VisitWalksVisibleNodesInDrawingOrder) {
    Node* root = Node::create();
    root->setTag(0);
    // Tag 1 gets z -5 and the others their tag as z, so one child lies behind the root and two in
    // front.
    for (int tag : {3, 1, 2}) root->addChild(Node::create(), tag == 1 ? -5 : tag, tag);
    root->getChildByTag(2)->addChild(Node::create(), 0, 21);
    root->getChildByTag(3)->setVisible(false);
    std::vector<int> seen;
    root->visit([&seen](Node* node) { seen.push_back(node->getTag()); });
    // Children with a negative z come before the node itself, the rest after it, each followed by
    // its own subtree. The hidden node 3 is left out.
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 2, 21}));
}

TEST_F(NodeTest, OtherNodeKindsKeepWhatTheyWereGiven) {
    Scene* scene = runScene();
    Sprite* missing = Sprite::create("monster/none.png");
    ASSERT_NE(missing, nullptr);  // a missing picture is no failure
    EXPECT_EQ(missing->getPictureName(), "monster/none.png");
    EXPECT_FALSE(missing->isFromSpriteFrame());
    EXPECT_EQ(missing->getAnchorPoint(), Vec2(0.5f, 0.5f));
    Sprite* frame = Sprite::createWithSpriteFrameName("tt_exp.png");
    EXPECT_TRUE(frame->isFromSpriteFrame());

    ProgressTimer* progress = ProgressTimer::create(frame);
    progress->setReverseDirection(true);
    // Out-of-range values are clamped, not refused: 140 becomes 100 and -3 becomes 0.
    progress->setPercentage(140);
    EXPECT_FLOAT_EQ(progress->getPercentage(), 100);
    progress->setPercentage(-3);
    EXPECT_FLOAT_EQ(progress->getPercentage(), 0);
    EXPECT_EQ(progress->getSprite(), frame);
    // No type was set, so this pins the default.
    EXPECT_EQ(progress->getType(), ProgressTimer::Type::Radial);

    DrawNode* stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(0, 0), Vec2(114, 160), Color4F(1, 1, 1, 1));
    // Must stop the test on failure, since the lines below index the first primitive.
    ASSERT_EQ(stencil->getPrimitives().size(), 1u);
    EXPECT_EQ(stencil->getPrimitives()[0].kind, DrawNode::Kind::Polygon);
    // The corners run round the rectangle, so the third point is the one opposite the start.
    EXPECT_EQ(stencil->getPrimitives()[0].points[2], Vec2(114, 160));

    // The stencil is not a child, yet it lives with the clipping node.
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setInverted(true);
    EXPECT_EQ(clip->getChildrenCount(), 0u);
    scene->addChild(clip);
    // Entering and leaving are passed on to the stencil by the clipping node, because the walk
    // over children does not reach it.
    EXPECT_TRUE(stencil->isRunning());
    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
}

TEST_F(NodeTest, ChangeWidgetColorTintsTheWidgetAndItsDirectChildrenOnly) {
    Node* button = Node::create();
    Node* piece = Node::create();
    Node* grandchild = Node::create();
    button->addChild(piece);
    piece->addChild(grandchild);
    // Colour does not cascade, so the call sets it on the widget and one level below; the
    // grandchild stays white.
    tova::TovaData::changeWidgetColor(button, 166, 166, 166);
    EXPECT_EQ(button->getColor(), Color3B(166, 166, 166));
    EXPECT_EQ(piece->getColor(), Color3B(166, 166, 166));
    EXPECT_EQ(grandchild->getColor(), Color3B::white());
    tova::TovaData::changeWidgetColor(nullptr, 1, 2, 3);  // nothing to colour, no harm
}
