/*
 * Lays the guide overlay over a one-button screen, sends it touches and notifications, and reads
 * back its mask, tap target, text boxes and posts. The usual order is to run a scene, fill the
 * guide table and then lay the step, because the overlay joins the running scene and its talk is
 * checked as soon as it is laid. Touches go through the shared dispatcher, so a tap may end in the
 * overlay or in the button below, and the button's own record tells which. A post is seen only if
 * its name was registered for recording beforehand.
 */
#include <gtest/gtest.h>

#include <set>

#include "guide/GuideTestSupport.h"
#include "guide/Xinshouyindao.h"
#include "scene/ClippingNode.h"
#include "scene/DrawNode.h"
#include "scene/Sprite.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TouchGroup.h"

using namespace tova;

namespace {

// The screen a step is laid over: one button of 100 x 60 centred at (200, 300).
class OwnerLayer : public engine::Layer {
public:
    static OwnerLayer* create() { return engine::createAutoreleased<OwnerLayer>(); }
    bool init() override {
        if (!Layer::init()) return false;
        group = engine::TouchGroup::create();
        addChild(group);
        button = engine::Button::create();
        button->setSize(engine::Size(100, 60));
        button->setPosition(200, 300);
        button->addTouchEventListener(
            [this](engine::Ref*, engine::TouchEventType type) { touches.push_back(type); });
        group->addWidget(button);
        return true;
    }
    engine::TouchGroup* group = nullptr;
    engine::Button* button = nullptr;
    std::vector<engine::TouchEventType> touches;
};

class XinshouyindaoTest : public test::GuideFixture {
protected:
    // Builds the owner and lays step `n` over its button.
    Xinshouyindao* lay(int n, int zOrder = Xinshouyindao::kZOrder,
                       engine::Vec2 at = engine::Vec2(200, 300)) {
        owner = OwnerLayer::create();
        // The button gets its place before the overlay is created, so that a hole measured from
        // the target uses the position the test asked for.
        owner->button->setPosition(at);
        scene->addChild(owner);
        Xinshouyindao* overlay = Xinshouyindao::create(owner->button, nullptr, n);
        // A non-fatal check with a plain if after it: gtest's ASSERT macros return without a
        // value, so they can't stand in a function that returns a pointer.
        EXPECT_NE(overlay, nullptr);
        if (overlay) owner->addChild(overlay, zOrder, Xinshouyindao::kTag);
        step(1);
        return overlay;
    }

    static engine::ClippingNode* mask(Xinshouyindao* overlay) {
        return dynamic_cast<engine::ClippingNode*>(
            overlay->layoutRoot()->getChildByTag(Xinshouyindao::kMaskTag));
    }
    // The rectangle the mask leaves open.
    static engine::Rect hole(Xinshouyindao* overlay) {
        // The hole is read from the stencil's first shape, with corner 0 as the lower left and
        // corner 2 diagonally across: (151, 274.8) and (249, 325.2) give 98 x 50.4 around (200,
        // 300).
        auto* stencil = dynamic_cast<engine::DrawNode*>(mask(overlay)->getStencil());
        const std::vector<engine::Vec2>& corners = stencil->getPrimitives().at(0).points;
        return engine::Rect(corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                            corners[2].y - corners[0].y);
    }
    // The hole opens and shuts through the stencil's own visibility; the mask node has a separate
    // flag, which the battle test checks by itself.
    static bool holeShown(Xinshouyindao* overlay) {
        return mask(overlay)->getStencil()->isVisible();
    }
    static engine::Button* target(Xinshouyindao* overlay) {
        return overlay->layoutRoot()->getChildByName<engine::Button>("myname");
    }
    static engine::Widget* box(Xinshouyindao* overlay, const char* name) {
        return overlay->layoutRoot()->getChildByName(name);
    }
    static std::string boxText(Xinshouyindao* overlay, const char* name) {
        return box(overlay, name)->getChildByName<engine::Label>("Label_wenzi")->getText();
    }
    static bool tap(const std::string& path) {
        return engine::TouchDispatcher::getInstance()->tap(path);
    }

    OwnerLayer* owner = nullptr;
};

// Several steps put the hole on the target's centre in a 960 window and lift it by a share of the
// target's height in an 1136 one: step 2 by 0.68 x 60 = 40.8, from 300 to 340.8, steps 10 and 27
// by a full 60. Steps 1 and 24 stay put in the taller window. Step 8 has a place of its own, and
// step 32 lies outside the window.
TEST_F(XinshouyindaoTest, HolePlacementByStepAndWindowHeight) {
    // Target: 100 x 60 at (200, 300); the hole is 98 x 50.4 around its centre.
    struct Case {
        int step;
        float windowHeight;
        float x, y;  // hole centre, also where the tap target goes
    } cases[] = {
        {2, 960, 200, 300},    {2, 1136, 200, 300 + 0.68f * 60},
        {8, 960, 302, 662},    {8, 1136, 302, 0.52f * 60 + 662},
        {10, 960, 200, 300},   {10, 1136, 200, 360},
        {11, 960, 200, 300},   {11, 1136, 200, 300 + 1.7f * 60},
        {12, 960, 200, 300},   {12, 1136, 200, 300 + 1.46f * 60},
        {22, 960, 200, 300},   {22, 1136, 200, 300 + 0.4f * 60},
        {23, 960, 200, 300},   {27, 1136, 200, 360},
        {32, 960, -200, -200}, {32, 1136, -200, -200},
        {1, 1136, 200, 300},   {24, 1136, 200, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", window " << c.windowHeight);
        // gtest runs SetUp once for the whole test, so each case calls it again for a clean data
        // store, director and dispatcher. After the last case TearDown runs twice in a row, so
        // both fixture methods must stand being repeated.
        SetUp();
        runScene(640, c.windowHeight);
        addTalk(c.step, "-1", "hint");
        Xinshouyindao* overlay = lay(c.step);
        ASSERT_NE(overlay, nullptr);
        const engine::Rect open = hole(overlay);
        EXPECT_NEAR(open.getMidX(), c.x, 0.01f);
        EXPECT_NEAR(open.getMidY(), c.y, 0.01f);
        EXPECT_NEAR(open.size.width, 98.0f, 0.01f);
        EXPECT_NEAR(open.size.height, 50.4f, 0.01f);
        EXPECT_NEAR(target(overlay)->getPositionX(), c.x, 0.01f);
        EXPECT_NEAR(target(overlay)->getPositionY(), c.y, 0.01f);
        // The tap target is a tenth larger than the button while the hole is a little smaller, so
        // a touch at the edge of the open area still lands on the target.
        EXPECT_NEAR(target(overlay)->getSize().width, 110.0f, 0.01f);
        EXPECT_NEAR(target(overlay)->getSize().height, 66.0f, 0.01f);
        // The panel and the continue button cover the whole window.
        EXPECT_EQ(overlay->layoutRoot()->getSize(), engine::Size(640, c.windowHeight));
        EXPECT_EQ(overlay->layoutRoot()->getChildByName<engine::Button>("btn_big")->getSize(),
                  engine::Size(640, c.windowHeight));
        TearDown();
    }
}

TEST_F(XinshouyindaoTest, BattleHoleReachesUpFromTheCardAndCarriesTheArrow) {
    runScene(640, 1136);
    addTalk(13, "-1", "drag");
    Xinshouyindao* overlay = lay(13, Xinshouyindao::kBattleZOrder);
    const engine::Rect open = hole(overlay);
    // The centre is 31.2 + 120 = 151.2. Only the upper edge is raised, so the hole runs from 126
    // to 126 + 236.88 = 362.88.
    const float centreY = 0.52f * 60 + 120;
    EXPECT_NEAR(open.getMidX(), 320.0f, 0.01f);
    EXPECT_NEAR(open.getMinY(), centreY - 25.2f, 0.01f);  // the lower edge stays
    EXPECT_NEAR(open.size.height, 4.7f * 50.4f, 0.01f);
    // The tap target doesn't follow the stretch: it stays at 151.2, while the middle of the long
    // hole is at 244.44.
    EXPECT_NEAR(target(overlay)->getPositionY(), centreY, 0.01f);
    ASSERT_EQ(target(overlay)->getChildrenCount(), 1u);
    auto* arrow = dynamic_cast<engine::Sprite*>(target(overlay)->getChildren()[0]);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getPictureName(), "xs_jiantou.png");
    EXPECT_EQ(arrow->getPosition(), engine::Vec2(0, 450));
    // The mask: inverted, the dark picture at scale 400.
    EXPECT_TRUE(mask(overlay)->isInverted());
    EXPECT_EQ(mask(overlay)->getZOrder(), 2);
    auto* dark =
        dynamic_cast<engine::Sprite*>(mask(overlay)->getChildByTag(Xinshouyindao::kMaskPictureTag));
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->getPictureName(), "bantoubg.png");
    EXPECT_EQ(dark->getScale(), 400.0f);
}

// A "-1" in a column stands for no text there. A row with a master line shows the master's box; a
// row with "-1" in its place shows the hint box and opens the hole. The taps take the line index
// from 0 to 1 to 2, and the hole stays shut until 2.
TEST_F(XinshouyindaoTest, MasterLinesDarkenEverythingUntilTheHintShowsTheHole) {
    runScene();
    addTalk(2, "first", "-1");
    addTalk(2, "second", "-1");
    addTalk(2, "-1", "tap the draw");
    addTalk(3, "another step", "-1");
    record("MSG_XSYD_2");
    Xinshouyindao* overlay = lay(2);
    // The table holds four rows, but three carry this step's number; the row of step 3 must not be
    // counted.
    ASSERT_EQ(overlay->getLineCount(), 3u);

    EXPECT_TRUE(box(overlay, "Image_duihua_shifu")->isVisible());
    EXPECT_FALSE(box(overlay, "Image_duihua_tishi")->isVisible());
    EXPECT_EQ(boxText(overlay, "Image_duihua_shifu"), "first");
    EXPECT_FALSE(holeShown(overlay));
    EXPECT_FALSE(target(overlay)->isVisible());
    // A tap on the hidden hole goes on with the talk; the button below never sees it.
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->touchBegan(engine::Vec2(200, 300)));
    engine::TouchDispatcher::getInstance()->touchEnded(engine::Vec2(200, 300));
    EXPECT_EQ(overlay->getLineIndex(), 1u);
    EXPECT_EQ(boxText(overlay, "Image_duihua_shifu"), "second");

    ASSERT_TRUE(tap("btn_big"));
    EXPECT_EQ(overlay->getLineIndex(), 2u);
    EXPECT_FALSE(box(overlay, "Image_duihua_shifu")->isVisible());
    EXPECT_TRUE(box(overlay, "Image_duihua_tishi")->isVisible());
    EXPECT_EQ(boxText(overlay, "Image_duihua_tishi"), "tap the draw");
    EXPECT_TRUE(holeShown(overlay));
    EXPECT_TRUE(target(overlay)->isVisible());
    EXPECT_TRUE(posted.empty());

    // The hole now leads to the tap target: the step's notification, with its number.
    ASSERT_TRUE(tap("myname"));
    EXPECT_EQ(posted, (std::vector<std::pair<std::string, int>>{{"MSG_XSYD_2", 2}}));
    EXPECT_TRUE(owner->touches.empty());
}

// With three lines, the first two taps move on to "two" and "three". The third finds no further
// line, so the continue button is switched off and the last text stays up. There is no hint row to
// open the hole or enable the target.
TEST_F(XinshouyindaoTest, AStepOfMasterLinesOnlyNeverShowsTheHoleAndStaysUntilRemoved) {
    runScene();
    for (const char* line : {"one", "two", "three"}) addTalk(7, line, "-1");
    for (int n = 1; n <= 32; ++n) record("MSG_XSYD_" + std::to_string(n));
    Xinshouyindao* overlay = lay(7);
    engine::Button* big = overlay->layoutRoot()->getChildByName<engine::Button>("btn_big");
    for (int taps = 0; taps < 3; ++taps) {
        EXPECT_FALSE(holeShown(overlay));
        EXPECT_FALSE(target(overlay)->isTouchEnabled());
        ASSERT_TRUE(tap("btn_big"));
    }
    EXPECT_FALSE(big->isTouchEnabled());
    EXPECT_FALSE(holeShown(overlay));
    EXPECT_EQ(boxText(overlay, "Image_duihua_shifu"), "three");
    // Further taps are held by the overlay's panel: nothing reaches the screen, nothing posts.
    engine::TouchDispatcher::getInstance()->touchBegan(engine::Vec2(200, 300));
    engine::TouchDispatcher::getInstance()->touchEnded(engine::Vec2(200, 300));
    step(60);
    EXPECT_EQ(overlay->getParent(), owner);
    EXPECT_TRUE(owner->touches.empty());
    EXPECT_TRUE(posted.empty());
}

// Unlike step 7, this step posts when its talk runs out: the first tap goes from line one to line
// two, the second passes the end and sends the message.
TEST_F(XinshouyindaoTest, Step32EndsTheGuideWhenItsLastLineIsPassed) {
    runScene();
    addTalk(32, "well done", "-1");
    addTalk(32, "farewell", "-1");
    record("MSG_XSYD_32");
    // The main scene's part: on "MSG_XSYD_32" it removes the overlay and clears the flag.
    TovaData::getCData()->isXinshou = true;
    engine::Integer mainScene(0);
    engine::NotificationCenter::getInstance()->addObserver(
        &mainScene, "MSG_XSYD_32", [this](engine::Ref*) {
            // This runs inside the post, and so while the overlay is still handling the tap: it is
            // taken off its parent with its own code on the call stack.
            owner->removeChildByTag(Xinshouyindao::kTag);
            TovaData::getCData()->isXinshou = false;
        });
    Xinshouyindao* overlay = lay(32);
    EXPECT_LT(target(overlay)->getPositionX(), 0.0f);  // no button: the target is off screen
    ASSERT_TRUE(tap("btn_big"));
    EXPECT_TRUE(posted.empty());
    ASSERT_TRUE(tap("btn_big"));
    EXPECT_EQ(posted, (std::vector<std::pair<std::string, int>>{{"MSG_XSYD_32", 32}}));
    EXPECT_FALSE(TovaData::getCData()->isXinshou);
    // After the last tap the overlay may already be destroyed, so the checks go through `owner`
    // and the notification centre and no longer use the `overlay` pointer.
    step(1);
    EXPECT_EQ(owner->getChildByTag(Xinshouyindao::kTag), nullptr);
    EXPECT_EQ(engine::NotificationCenter::getInstance()->observerCount("111111"), 0u);
    // The local observer is removed by hand, because it lives on this function's stack and
    // TearDown removes only the fixture's own.
    engine::NotificationCenter::getInstance()->removeAllObservers(&mainScene);
}

// Two kinds of missing target are told apart: a button that hangs on no layout makes layOver()
// return null and add nothing, while a null button is allowed and still gives an overlay.
TEST_F(XinshouyindaoTest, NoOverlayIsLaidOverAWidgetOnNoLayout) {
    runScene();
    addTalk(2, "-1", "hint");
    engine::Button* detached = engine::Button::create();
    engine::Layer* layer = engine::Layer::create();
    scene->addChild(layer);
    EXPECT_EQ(Xinshouyindao::layOver(layer, detached, nullptr, 2), nullptr);
    EXPECT_EQ(layer->getChildByTag(Xinshouyindao::kTag), nullptr);
    EXPECT_NE(Xinshouyindao::create(nullptr, nullptr, 2), nullptr);  // no target: off screen
}

// The number posted isn't always that of the step just done: 7 gives 8, 8 gives 9, 18 gives 19 and
// 20 gives 21. Steps 9, 19, 21 and 32 post nothing when the target is tapped; the rest post their
// own number.
TEST_F(XinshouyindaoTest, TapTargetPostsTheStepTable) {
    runScene();
    std::set<std::pair<std::string, int>> expectedPosts;
    for (int n = 1; n <= 32; ++n) record("MSG_XSYD_" + std::to_string(n));
    for (int n = 1; n <= 32; ++n) {
        SCOPED_TRACE(n);
        addTalk(n, "-1", "hint");
        Xinshouyindao* overlay = Xinshouyindao::create(nullptr, nullptr, n);
        ASSERT_NE(overlay, nullptr);
        posted.clear();
        overlay->chuanruBtnTouch(target(overlay), engine::TouchEventType::Ended);
        const int expected = (n >= 1 && n <= 6) || (n >= 10 && n <= 17) || (n >= 22 && n <= 31) ? n
                             : n == 7                                                           ? 8
                             : n == 8                                                           ? 9
                             : n == 18                                                          ? 19
                             : n == 20                                                          ? 21
                                                                                                : 0;
        if (expected == 0) {
            EXPECT_TRUE(posted.empty());
        } else {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0], std::make_pair("MSG_XSYD_" + std::to_string(expected), expected));
        }
        // Only the battle's steps post on the touch's beginning, and then always 13.
        posted.clear();
        // Step 14 shows the difference between the two events: Ended gave 14 above, Began gives 13
        // here.
        overlay->chuanruBtnTouch(target(overlay), engine::TouchEventType::Began);
        if (n == 13 || n == 14)
            EXPECT_EQ(posted, (std::vector<std::pair<std::string, int>>{{"MSG_XSYD_13", 13}}));
        else
            EXPECT_TRUE(posted.empty());
    }
}

TEST_F(XinshouyindaoTest, BattleOverlayLetsTheDragThroughHidesOnTouchAndClosesOnRelease) {
    runScene();
    addTalk(13, "deal", "-1");
    addTalk(13, "-1", "drag the card");
    // The battle's card lies right under the hole.
    Xinshouyindao* overlay = lay(13, Xinshouyindao::kBattleZOrder);
    // The card can be moved after the overlay is laid, because step 13 has its hole at a fixed
    // place, (320, 151.2), and doesn't take it from the button.
    owner->button->setPosition(320, 0.52f * 60 + 120);
    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    const engine::Vec2 card = engine::TouchDispatcher::worldCentreOf(owner->button);

    // While the master talks, the overlay holds every touch.
    EXPECT_TRUE(overlay->touchGroup()->isTouchEnabled());
    touches->touchBegan(card);
    touches->touchEnded(card);
    EXPECT_TRUE(owner->touches.empty());
    EXPECT_EQ(overlay->getLineIndex(), 1u);

    // The hint: the overlay's touches are off, the card itself takes the drag.
    EXPECT_FALSE(overlay->touchGroup()->isTouchEnabled());
    EXPECT_TRUE(holeShown(overlay));
    ASSERT_TRUE(touches->touchBegan(card));
    ASSERT_EQ(owner->touches.size(), 1u);
    // The battle posts "222222" when the card is touched: the target hides, the mask stays.
    engine::NotificationCenter::getInstance()->postNotification("222222",
                                                                engine::Integer::create(18));
    EXPECT_FALSE(target(overlay)->isVisible());
    EXPECT_FALSE(target(overlay)->isTouchEnabled());
    EXPECT_TRUE(holeShown(overlay));
    EXPECT_TRUE(mask(overlay)->isVisible());
    touches->touchMoved(card + engine::Vec2(0, 300));
    step(30);
    EXPECT_EQ(overlay->getParent(), owner);

    // Released on a target: "111111" closes the overlay.
    touches->touchEnded(card + engine::Vec2(0, 300));
    // An extra reference keeps the overlay alive past its removal, so that its parent can still be
    // read; the release below gives it back.
    overlay->retain();
    engine::NotificationCenter::getInstance()->postNotification("111111",
                                                                engine::Integer::create(18));
    EXPECT_EQ(overlay->getParent(), nullptr);
    EXPECT_EQ(owner->getChildByTag(Xinshouyindao::kTag), nullptr);
    overlay->release();
    step(1);
    // With the last reference gone, none of the names the overlay listens to may keep an observer,
    // or a later post would call into a destroyed object.
    for (const char* name : {"111111", "222222", "333333"})
        EXPECT_EQ(engine::NotificationCenter::getInstance()->observerCount(name), 0u) << name;
}

TEST_F(XinshouyindaoTest, ResumeGivesTouchesBackToTheContinueButtonAndTheTarget) {
    runScene();
    addTalk(10, "-1", "stage one");
    Xinshouyindao* overlay = lay(10);
    ASSERT_TRUE(tap("btn_big"));  // past the last line: the continue button stops
    engine::Button* big = overlay->layoutRoot()->getChildByName<engine::Button>("btn_big");
    EXPECT_FALSE(big->isTouchEnabled());
    engine::NotificationCenter::getInstance()->postNotification("222222");
    EXPECT_FALSE(target(overlay)->isTouchEnabled());
    // Resuming doesn't bring back the state before the pause: it also turns on the continue
    // button, which was off because the talk had run out.
    engine::NotificationCenter::getInstance()->postNotification("333333");
    EXPECT_TRUE(big->isTouchEnabled());
    EXPECT_TRUE(target(overlay)->isTouchEnabled());
}

TEST_F(XinshouyindaoTest, HintBoxMovesOutOfTheWayOfSomeTargets) {
    struct Case {
        int step;
        float windowHeight;
        float moved;
    } cases[] = {{18, 960, -200}, {18, 1136, -200}, {23, 960, 50},
                 {27, 960, 50},   {23, 1136, 0},    {2, 960, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", window " << c.windowHeight);
        SetUp();
        runScene(640, c.windowHeight);
        addTalk(c.step, "-1", "hint");
        Xinshouyindao* overlay = lay(c.step);
        engine::Widget* hint = box(overlay, "Image_duihua_tishi");
        const float before = hint->getPositionY();
        // advance() rounds and adds a frame: 0.05 s gives 3 + 1 = 4 frames and the 0.5 s below 30
        // + 1 = 31, so a move that repeated would show in the second check.
        advance(0.05f);
        EXPECT_FLOAT_EQ(hint->getPositionY() - before, c.moved);
        advance(0.5f);  // once only
        EXPECT_FLOAT_EQ(hint->getPositionY() - before, c.moved);
        TearDown();
    }
}

// Centred at y 560, the box spans 500 to 620: targets at 520, 560 and 600 lie inside it, one at
// 300 doesn't. The cases of steps 18 and 23 catch the fixed shifts of those steps: 200 down puts
// the box at 300 to 420, over the target at 360, and 50 up puts it at 550 to 670, over the one at
// 610.
TEST_F(XinshouyindaoTest, HintBoxNeverCoversTheTargetItNames) {
    // The hint box sits at (320, 560), 560 x 120, in the layout.
    struct Case {
        int step;
        float windowHeight;
        float targetY;
        bool moves;
    } cases[] = {{5, 960, 560, true},  {5, 960, 520, true},  {5, 1136, 600, true},
                 {18, 960, 360, true}, {5, 960, 300, false}, {23, 960, 610, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", target at y " << c.targetY);
        SetUp();
        runScene(640, c.windowHeight);
        addTalk(c.step, "-1", "hint");
        Xinshouyindao* overlay = lay(c.step, Xinshouyindao::kZOrder, engine::Vec2(320, c.targetY));
        engine::Widget* hint = box(overlay, "Image_duihua_tishi");
        advance(0.05f);  // the steps that move the box do so after their first frame
        const engine::Rect r = hint->getBoundingBox();
        EXPECT_FALSE(r.containsPoint(engine::Vec2(320, c.targetY)))
            << "box " << r.getMinY() << ".." << r.getMaxY();
        EXPECT_GE(r.getMinY(), 0);
        EXPECT_LE(r.getMaxY(), c.windowHeight);
        if (!c.moves) {
            EXPECT_FLOAT_EQ(hint->getPositionY(), 560);
        }
        TearDown();
    }
}

// With no rows the overlay has no line to wait for, so the hole opens at once without a text box
// and the step can still be finished by a tap.
TEST_F(XinshouyindaoTest, AStepWithoutTalkStillShowsItsHole) {
    runScene();
    record("MSG_XSYD_11");
    Xinshouyindao* overlay = lay(11);
    EXPECT_TRUE(holeShown(overlay));
    EXPECT_FALSE(box(overlay, "Image_duihua_tishi")->isVisible());
    ASSERT_TRUE(tap("myname"));
    EXPECT_EQ(posted, (std::vector<std::pair<std::string, int>>{{"MSG_XSYD_11", 11}}));
}

}  // namespace
