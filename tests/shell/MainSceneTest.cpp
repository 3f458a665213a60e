/*
 * Runs the main scene under the director and checks its top bar, action point timer, tabs,
 * purchase animation, way back to the start, guide and sign-in pop-up. SetUp() fills one player
 * record, a test changes what it needs, and open() then puts the scene on screen. From there a
 * test acts by taps, by posted notifications or by calling the layer directly, and reads the
 * outcome from widgets found by path and from the layer's accessors. Time passes only through
 * step() and seconds(), so the order of writes, posts and steps decides what each check sees.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/Value.h"
#include "cards/TovaCardWidgets.h"
#include "platform/NotificationCenter.h"
#include "scene/LabelBMFont.h"
#include "scene/ProgressTimer.h"
#include "shell/MainScene.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScreenFixture.h"

using namespace tova;

namespace {

// The values set here are the ones the tests compute with, so changing one changes expected texts:
// 10 of 50 points gives a bar scale of 0.2, and a resume of 30 gives the text 00:30.
class MainSceneTest : public test::ScreenFixture {
protected:
    // The base SetUp() has to run first, because the lines after it write through data.
    void SetUp() override {
        ScreenFixture::SetUp();
        registerCardWidgets();  // as the launch does: the tabs' layouts place card buttons
        data->playerInfo->setBaseInfo(new BaseInfo());
        base = data->playerInfo->baseInfo;
        copyName("旅人");
        base->bction = 10;
        base->resume = 30;
        base->playerExp = 25;
        base->playerNeedExp = 75;
        data->maxActionPoints = 50;
        data->actionPointPeriod = 60;
        // With the prize marked as taken the sign-in pop-up stays out of the other tests; the last
        // test sets this to 0 to get it.
        data->loginPrizeTaken = 1;
    }
    // Cuts a name that is too long for the record's buffer and still ends it with a zero byte. The
    // cut counts bytes, so a Chinese name takes three per character in UTF-8.
    void copyName(const char* nick) { std::snprintf(base->nick, sizeof base->nick, "%s", nick); }
    // Data the scene should show at its opening must be written before this call. Returns null,
    // with a failure already recorded, when the top screen is not a MainScene; EXPECT does not end
    // the test, so callers assert on the result.
    MainScene* open() {
        engine::Scene* main = MainScene::scene();
        engine::Director::getInstance()->replaceScene(main);
        step(1);
        MainScene* layer = dynamic_cast<MainScene*>(topScreen());
        EXPECT_NE(layer, nullptr);
        if (layer) {
            EXPECT_EQ(layer->problems(), 0);
        }
        return layer;
    }
    // Keeps "missing" apart from "hidden", so that a wrong path or a widget of another type cannot
    // pass for a label that is switched off.
    std::string label(const std::string& path) {
        auto* l =
            dynamic_cast<engine::Label*>(engine::TouchDispatcher::getInstance()->findWidget(path));
        return l ? (l->isVisible() ? l->getText() : "hidden") : "missing";
    }
    // A missing image counts as not highlighted.
    bool highlighted(int tab) {
        engine::Widget* w = engine::TouchDispatcher::getInstance()->findWidget(
            "Img_xiadi/Image_xuanzhong_" + std::to_string(tab));
        return w && w->isVisible();
    }

    // Read back from the player info after setBaseInfo(); a write through it changes the record
    // the scene shows.
    BaseInfo* base = nullptr;
};

}  // namespace

TEST_F(MainSceneTest, TopBarShowsTheFiguresAndTheTimerCountsDown) {
    base->money = 1234;
    base->diamond = 56;
    base->playerLv = 7;
    base->deckAttack = 900;
    MainScene* main = open();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(label("Img_title/Lab_name"), "旅人");
    EXPECT_EQ(label("Img_title/Lab_jinbi"), "1234");
    EXPECT_EQ(label("Img_title/Lab_zuanshi"), "56");
    EXPECT_EQ(label("Img_title/Lab_xingdongli"), "10");
    EXPECT_EQ(label("Img_title/Image_lv/Label_lv"), "7");
    EXPECT_EQ(label("Img_title/Lab_shijian"), "00:30");
    EXPECT_FLOAT_EQ(
        engine::TouchDispatcher::getInstance()->findWidget("Img_title/Img_xingdongli")->getScaleX(),
        10.0f / 50);
    // Twelve steps are 0.2 s at 60 steps a second; the indicator and its value are asked for only
    // after them.
    step(12);
    ASSERT_NE(main->experienceIndicator(), nullptr);
    // The expected 25 is 25 / (25 + 75): playerNeedExp counts the experience still lacking, not
    // the size of the whole level.
    EXPECT_FLOAT_EQ(main->experienceIndicator()->getPercentage(), 25);
    EXPECT_TRUE(main->experienceIndicator()->isReverseDirection());
    EXPECT_FALSE(
        engine::TouchDispatcher::getInstance()->findWidget("Img_title/Image_exp")->isVisible());
    // A figure another screen writes shows within a second.
    base->money = 99;
    // The timer's text is the count before a tick takes its second off. The refresh at the opening
    // showed 30 and left 29, which the one tick in this second shows.
    seconds(1);
    EXPECT_EQ(label("Img_title/Lab_jinbi"), "99");
    EXPECT_EQ(label("Img_title/Lab_shijian"), "00:29");
}

TEST_F(MainSceneTest, ActionPointTimerOverItsEdges) {
    MainScene* main = open();
    ASSERT_NE(main, nullptr);
    // Otherwise the steps further down could run a tick of their own and move the counts.
    main->unscheduleAllCallbacks();  // ticks by hand below
    // Ticks in a row, across the clock's edges: the text the timer shows after each one
    // ("hidden", or what it still shows).
    struct Tick {
        // The marker is -2 because -1 is a real value of resume: no regeneration is running and
        // the timer is hidden, even at 10 of 50 points as in the first row.
        int bctionBefore, resumeBefore;  // -2: as the tick before left them
        const char* shown;
        int bctionAfter, resumeAfter;
    } ticks[] = {
        {10, -1, "hidden", 10, -1},  // at the ceiling already
        {50, 0, "00:30", 50, -1},    // due at the ceiling: no point, the last text shows
        {-2, -2, "hidden", 50, -1},  // ... and is hidden on the next tick
        {49, 1, "00:01", 49, 0},     // the last second
        {-2, -2, "00:01", 50, -1},   // the last point; the text stays one more tick
        {-2, -2, "hidden", 50, -1},  // then the timer goes
        {20, 0, "01:00", 21, 59},    // a point, the period again, minus this tick
        {20, 61, "01:01", 20, 60},
    };
    // The rows depend on their order. In the second row a resume of 0 makes the label visible
    // again with the 00:30 left from open(). In the row {20, 0} the period of 60 is loaded and
    // shown as 01:00, a point makes 21, and the tick leaves 59.
    for (const Tick& t : ticks) {
        if (t.bctionBefore != -2) {
            base->bction = t.bctionBefore;
            base->resume = t.resumeBefore;
        }
        // Taken before the tick, so that a failure names the input and not the result.
        const std::string what = std::to_string(base->bction) + "/" + std::to_string(base->resume);
        main->updateUIPerSec(1);
        EXPECT_EQ(label("Img_title/Lab_shijian"), t.shown) << what;
        EXPECT_EQ(base->bction, t.bctionAfter) << what;
        EXPECT_EQ(base->resume, t.resumeAfter) << what;
    }
    // The points shown are those before the regeneration of the same tick.
    base->bction = 20;
    // This tick raises the points to 21, yet the label reads 20 until the next one.
    base->resume = 0;
    main->updateUIPerSec(1);
    EXPECT_EQ(label("Img_title/Lab_xingdongli"), "20");
    // With no experience to form a percentage the indicator stays empty.
    base->playerExp = base->playerNeedExp = 0;
    main->updateUIPerSec(1);
    step(12);
    EXPECT_FLOAT_EQ(main->experienceIndicator()->getPercentage(), 0);
}

TEST_F(MainSceneTest, TabsSwitchTheHighlightAndTheSameTabDoesNothing) {
    MainScene* main = open();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->currentTab(), MainScene::kHome);
    EXPECT_TRUE(highlighted(0));
    // The index into this list is the tab's number and also the number in its highlight image's
    // name, so the order matters.
    const char* buttons[] = {"Btn_shouye", "Btn_gushi",      "Btn_qianghua",
                             "Btn_chouka", "Btn_shangcheng", "Btn_xuanxiang"};
    // The repeated 3 is the tap on the tab already open; the rest go down, up and back to the
    // first tab.
    for (int tab : {3, 3, 1, 5, 0}) {
        ASSERT_TRUE(tap(std::string("Img_xiadi/") + buttons[tab]));
        EXPECT_EQ(main->currentTab(), tab);
        for (int other = 0; other < MainScene::kTabCount; ++other)
            EXPECT_EQ(highlighted(other), other == tab) << tab << " " << other;
    }
}

TEST_F(MainSceneTest, PurchaseAnimationShowsTheNumberAndGoesAfterItsSecondAndAFifth) {
    MainScene* main = open();
    ASSERT_NE(main, nullptr);
    engine::NotificationCenter::getInstance()->postNotification("add_buydiamond_ani",
                                                                engine::Integer::create(60));
    // Asked for without a step in between: the post itself adds the node.
    engine::Node* diamond = main->getChildByTag(MainScene::kPurchaseTag);
    ASSERT_NE(diamond, nullptr);
    EXPECT_EQ(diamond->getZOrder(), 999);
    EXPECT_FLOAT_EQ(diamond->getScaleX(), 1.5f);
    ASSERT_EQ(diamond->getChildrenCount(), 1u);
    auto* number = dynamic_cast<engine::LabelBMFont*>(diamond->getChildren().front());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getString(), "60");
    EXPECT_EQ(number->getFontFile(), "fonts/futura-48.fnt");
    // The life of 1.2 s is 72 steps. After 70 the node must still be there and at its goal, and
    // after 73 it must be gone.
    step(70);  // 1.17 s
    // An assertion, because diamond is used again below and would dangle had the node been
    // removed.
    ASSERT_NE(main->getChildByTag(MainScene::kPurchaseTag), nullptr);
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    EXPECT_NEAR(diamond->getPositionX(), 0.75f * win.width, 0.5f);
    EXPECT_NEAR(diamond->getPositionY(), 0.98f * win.height, 0.5f);
    step(3);
    EXPECT_EQ(main->getChildByTag(MainScene::kPurchaseTag), nullptr);
}

TEST_F(MainSceneTest, ToRootSceneGoesBackToTheStartThroughAOneSecondCrossFade) {
    open();
    engine::NotificationCenter::getInstance()->postNotification("to_root_scene");
    step(1);
    EXPECT_TRUE(engine::Director::getInstance()->isInTransition());
    // With the step above this makes about 0.92 s, still inside the fade of one second; the next
    // 0.2 s lead past its end.
    seconds(0.9);
    EXPECT_TRUE(engine::Director::getInstance()->isInTransition());
    seconds(0.2);
    EXPECT_EQ(runningScreen(), "StartScene");
}

TEST_F(MainSceneTest, TheGuideTakesANewPlayerToTheDrawTabFirst) {
    data->isXinshou = true;
    MainScene* main = open();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->guideOverlay(), nullptr);
    // The accessor and the tagged child must be one node, and after a removal both must be null,
    // or the accessor would hand out a dead pointer.
    EXPECT_EQ(main->getChildByTag(MainScene::kGuideTag), main->guideOverlay());
    EXPECT_EQ(main->guideOverlay()->getZOrder(), MainScene::kGuideZOrder);
    // Another tab's handler removes the overlay with the switch; the step's notification then
    // still opens the draw tab.
    main->gushiCallback(nullptr, engine::TouchEventType::Ended);
    EXPECT_EQ(main->guideOverlay(), nullptr);
    EXPECT_EQ(main->getChildByTag(MainScene::kGuideTag), nullptr);
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_1",
                                                                engine::Integer::create(1));
    EXPECT_EQ(main->currentTab(), MainScene::kDraw);
    EXPECT_EQ(main->guideOverlay(), nullptr);
    EXPECT_EQ(main->getChildByTag(MainScene::kGuideTag), nullptr);
    // The end of the guide clears the flag.
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_32",
                                                                engine::Integer::create(32));
    EXPECT_FALSE(data->isXinshou);
}

TEST_F(MainSceneTest, TheSignInPopUpWaitsForTheEndOfTheGuide) {
    data->loginPrizeTaken = 0;
    // Counts instead of searching, so that a pop-up opened twice fails too. Children that are no
    // screens give null and are passed over.
    auto signIns = [](MainScene* main) {
        int n = 0;
        for (engine::Node* child : main->getChildren()) {
            ScreenBase* screen = ScreenBase::of(child);
            n += screen && std::string(screen->screenName()) == "Qiandao" ? 1 : 0;
        }
        return n;
    };
    for (const bool guide : {false, true}) {
        SCOPED_TRACE(guide ? "guide" : "no guide");
        data->isXinshou = guide;
        MainScene* main = open();
        ASSERT_NE(main, nullptr);
        seconds(2.1);
        EXPECT_EQ(signIns(main), guide ? 0 : 1);
        if (!guide) continue;
        // Through the guide's tabs it stays away; the guide's last step brings it over the tab
        // the guide ended on.
        engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_1",
                                                                    engine::Integer::create(1));
        engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_21",
                                                                    engine::Integer::create(21));
        // Longer than the 2.1 s after which the pass without the guide finds the pop-up, so its
        // absence is not a matter of looking too early.
        seconds(3);
        EXPECT_EQ(signIns(main), 0);
        engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_32",
                                                                    engine::Integer::create(32));
        step(1);
        ASSERT_EQ(signIns(main), 1);
        const auto& children = main->getChildren();
        // The tab must be found among the same children before the last child says anything about
        // order: the pop-up at the back of the list then comes after the tab.
        const auto tab = std::find(children.begin(), children.end(), main->tabLayer());
        ASSERT_NE(tab, children.end());
        EXPECT_EQ(main->currentTab(), MainScene::kEnhance);
        EXPECT_STREQ(ScreenBase::of(children.back())->screenName(), "Qiandao");
    }
}
