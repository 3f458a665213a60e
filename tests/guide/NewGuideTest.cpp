/*
 * Steps the introduction pages through a virtual clock and checks their entrance, their taps and
 * the hand-over from page to page, up to character creation. Pages are found by consecutive tags
 * on the running scene and their widgets from the layout root, and both lookups give null for what
 * is not there. The checks compare opacity and position after counted frames, 60 to the second, so
 * each depends on the time stepped before it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "guide/GuideTestSupport.h"
#include "guide/NewGuide.h"
#include "net/SocketProtocolManager.h"
#include "shell/CreateChar.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

using namespace tova;

namespace {

class NewGuideTest : public test::GuideFixture {
protected:
    // The window size goes first because the pages are scaled to it. `page` and `pagesOnScene`
    // read the `scene` pointer, so they need this call or `runScene` before them.
    void startPages(float width = 640, float height = 960) {
        engine::Director::getInstance()->setFrameSize(width, height);
        engine::Director::getInstance()->runWithScene(NewGuide::scene());
        step(1);
        scene = engine::Director::getInstance()->getRunningScene();
    }
    // Numbers count from 1, so page 3 carries the tag kFirstPageTag + 2.
    NewGuide* page(int number) const {
        return dynamic_cast<NewGuide*>(scene->getChildByTag(NewGuide::kFirstPageTag + number - 1));
    }
    // A null `path` skips the second step and gives Button_Img itself. Once a child is missing the
    // result stays null instead of being followed further.
    static engine::Widget* widget(NewGuide* on, const char* path) {
        engine::Widget* found = on->layoutRoot();
        for (const char* name : {"Button_Img", path})
            found = found && name ? found->getChildByName(name) : found;
        return found;
    }
    int pagesOnScene() const {
        return static_cast<int>(std::count_if(
            scene->getChildren().begin(), scene->getChildren().end(),
            [](engine::Node* child) { return dynamic_cast<NewGuide*>(child) != nullptr; }));
    }
    static bool tapPage() { return engine::TouchDispatcher::getInstance()->tap("Button_Img"); }
};

TEST_F(NewGuideTest, FirstPageFadesInAndTakesATapOnlyOnceItsArrowIsThere) {
    startPages();
    NewGuide* first = page(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPage(), 1);
    // The first page's scene talks to the server: its dispatcher comes with it.
    const auto& children = scene->getChildren();
    EXPECT_EQ(
        std::count_if(children.begin(), children.end(),
                      [](engine::Node* n) { return dynamic_cast<SocketProtocolManager*>(n); }),
        1);
    engine::Widget* button = widget(first, nullptr);
    engine::Widget* picture = widget(first, "Image_bg");
    engine::Widget* arrow = widget(first, "Image_next");
    EXPECT_EQ(button->getOpacity(), 0);
    advance(0.5f);
    EXPECT_EQ(button->getOpacity(), 255);
    EXPECT_GT(picture->getOpacity(), 0);
    EXPECT_LT(picture->getOpacity(), 255);
    EXPECT_EQ(arrow->getOpacity(), 0);
    // A tap during the entrance is lost.
    EXPECT_FALSE(tapPage());
    advance(2.5f);
    EXPECT_EQ(picture->getOpacity(), 255);
    EXPECT_FALSE(first->isWaitingForTap());
    advance(0.5f);
    EXPECT_EQ(arrow->getOpacity(), 255);
    EXPECT_TRUE(first->isWaitingForTap());
    EXPECT_EQ(page(2), nullptr);
}

TEST_F(NewGuideTest, ArrowBobsFifteenPointsAboveAndBelowItsPlace) {
    startPages();
    engine::Widget* arrow = widget(page(1), "Image_next");
    const float place = arrow->getPositionY();
    advance(3.5f);
    float low = place, high = place;
    // Looks at each of 180 frames (3 s) so that both ends of the swing are met; a few samples
    // could miss them.
    for (int frame = 0; frame < 180; ++frame) {
        step(1);
        low = std::min(low, arrow->getPositionY());
        high = std::max(high, arrow->getPositionY());
    }
    EXPECT_NEAR(high - place, 15.0f, 0.01f);
    EXPECT_NEAR(place - low, 15.0f, 0.01f);
}

TEST_F(NewGuideTest, TheFivePagesFollowOneAnotherAndTheLastOpensCharacterCreation) {
    const char* const kNames[] = {"NewGuide", "NewGuideTwo", "NewGuideThree", "NewGuideFour"};
    startPages();
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        NewGuide* shown = page(number);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getPage(), number);
        EXPECT_STREQ(shown->screenName(), kNames[number - 1]);
        // Page four needs 0.4 s more, since its eye opens before its arrow.
        advance(number == 4 ? 3.9f : 3.5f);
        ASSERT_TRUE(shown->isWaitingForTap());
        ASSERT_TRUE(tapPage());
        // A second tap while the page fades turns nothing more.
        tapPage();
        // advance(0.9f) is 55 frames and the 0.2 s after it 13 more. The old page must still be
        // there at the first stop and be replaced by the second, so the change lies between about
        // 0.92 s and 1.13 s.
        advance(0.9f);
        EXPECT_EQ(page(number + 1), nullptr);
        EXPECT_LT(widget(shown, nullptr)->getOpacity(), 255);
        advance(0.2f);
        EXPECT_EQ(pagesOnScene(), 1);
        EXPECT_EQ(page(number), nullptr);
        ASSERT_NE(page(number + 1), nullptr);
    }
    NewGuide* last = page(5);
    EXPECT_STREQ(last->screenName(), "NewGuideFive");
    engine::Widget* closing = last->layoutRoot()->getChildByName("Image_bg_guodu");
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->getZOrder(), 20);
    advance(3.5f);
    ASSERT_TRUE(tapPage());
    // The last page leaves more slowly: after 61 frames the closing picture is showing and the
    // page is still there, after 37 more it is gone and CreateChar is on the scene.
    advance(1.0f);
    EXPECT_GT(closing->getOpacity(), 0);
    EXPECT_NE(page(5), nullptr);
    advance(0.6f);
    EXPECT_EQ(page(5), nullptr);
    EXPECT_EQ(pagesOnScene(), 0);
    const auto& children = scene->getChildren();
    EXPECT_EQ(std::count_if(children.begin(), children.end(),
                            [](engine::Node* n) { return dynamic_cast<CreateChar*>(n); }),
              1);
}

TEST_F(NewGuideTest, PageFourOpensItsEyeBeforeTheArrow) {
    runScene();
    NewGuideFour* four = NewGuideFour::create();
    scene->addChild(four, 0, NewGuide::kFirstPageTag + 3);
    step(1);
    engine::Widget* eye = widget(four, "Image_yan");
    engine::Widget* arrow = widget(four, "Image_next");
    advance(3.0f);
    EXPECT_EQ(arrow->getOpacity(), 0);
    advance(0.4f);
    EXPECT_EQ(eye->getOpacity(), 255);
    EXPECT_EQ(arrow->getOpacity(), 0);
    EXPECT_FALSE(four->isWaitingForTap());
    advance(0.5f);
    EXPECT_EQ(arrow->getOpacity(), 255);
    EXPECT_TRUE(four->isWaitingForTap());
}

TEST_F(NewGuideTest, PageFiveStarBlinksForever) {
    runScene();
    NewGuideFive* five = NewGuideFive::create();
    scene->addChild(five, 0, NewGuide::kFirstPageTag + 4);
    step(1);
    engine::Widget* star = widget(five, "Image_star");
    // One blink lasts 180 frames, bright at 90 and dark at 180. The bounds of 250 and 5 allow for
    // the frame stepped before the loop.
    for (int cycle = 0; cycle < 3; ++cycle) {
        step(90);  // 1.5 s
        EXPECT_GE(star->getOpacity(), 250) << cycle;
        step(90);
        EXPECT_LE(star->getOpacity(), 5) << cycle;
    }
}

TEST_F(NewGuideTest, PageScalesUpOnlyOnWindowsLargerThanItsPicture) {
    // The last row exceeds 750 x 1334 in both directions, and each axis is then scaled by itself:
    // 800 / 750 is about 1.067 and 1400 / 1334 about 1.049. Exceeding one side alone leaves both
    // scales at 1.
    struct Case {
        float width, height, scaleX, scaleY;
    } cases[] = {
        {640, 960, 1, 1},
        {640, 1400, 1, 1},  // taller but not wider
        {800, 1200, 1, 1},  // wider but not taller
        {800, 1400, 800.0f / 750, 1400.0f / 1334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Each case needs a reset director and touch dispatcher, so the fixture's set-up and
        // clean-up are run by hand here, besides the runs gtest makes around the test.
        SetUp();
        startPages(c.width, c.height);
        engine::Widget* button = widget(page(1), nullptr);
        EXPECT_FLOAT_EQ(button->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(button->getScaleY(), c.scaleY);
        EXPECT_EQ(button->getPosition(), engine::Vec2(c.width / 2, c.height / 2));
        TearDown();
    }
}

}  // namespace
