/*
 * Drives the card widgets, the paging view and the detail popup the way a screen would: a CardInfo
 * goes in, and picture names, child tags, positions and label texts are read back. The fixture
 * registers the widget classes before each test, so a layout can name them. Animation and scene
 * changes move on as a test steps the Director, so the number of steps between an action and its
 * check matters. The popup is reached through static calls on CardDetail, and its tests follow
 * that one shared layer through refill, close and scene change.
 */
#include <gtest/gtest.h>

#include <string>

#include "cards/CardDetail.h"
#include "cards/TovaCardWidgets.h"
#include "data/TextCopy.h"
#include "platform/FileUtils.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/TestEnv.h"
#include "ui/Label.h"
#include "ui/LayoutReader.h"
#include "ui/ScreenFixture.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

using namespace tova;

namespace {

// Attack, hp, class and seq are fixed, and the detail test reads the first three back as text
// (1200, 3400, 2). Callers vary the rest. Id 1234 is expected to give pictures numbered 123, so
// the last digit plays no part in a picture's name.
CardInfo card(int id, int star, int lv = 7, int group = 3) {
    CardInfo c;
    c.id = id;
    c.seq = 42;
    c.star = star;
    c.lv = lv;
    c.group = group;
    c.atk = 1200;
    c.hp = 3400;
    c.skill = 0;
    c.cardClass = 2;
    return c;
}

// A null node and a node of another type both give the marker text, so a missing part fails as a
// plain text mismatch and does not crash the test.
std::string pictureOf(engine::Node* node) {
    auto* image = dynamic_cast<engine::ImageView*>(node);
    return image ? image->getPicture().getName() : "(not an image)";
}

class CardWidgetsTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        registerCardWidgets();
    }
};

}  // namespace

TEST_F(CardWidgetsTest, FrameGradeFollowsTheStarsWhileTheStarPictureKeepsTheNumber) {
    // Stars 0 to 2 share the lowest frame, 3 and 4 the middle one, and 5 the top one. The values 6
    // and -1 fall outside and take the lowest frame, while the star picture is still named after
    // the raw number: 6 gives 6xing.png and -1 gives -1xing.png.
    const struct {
        int star;
        const char* grade;
    } cases[] = {{0, "tong"}, {1, "tong"}, {2, "tong"}, {3, "yin"},
                 {4, "yin"},  {5, "jin"},  {6, "tong"}, {-1, "tong"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.star);
        EXPECT_STREQ(TovaCardBtn::getPinzhiName(c.star), c.grade);
        TovaCardBtn* button = TovaCardBtn::create();
        button->initUI(card(1234, c.star));
        EXPECT_EQ(button->getNormalPicture().getName(),
                  std::string("tovacard/small/small_") + c.grade + ".png");
        EXPECT_EQ(button->getPressedPicture().getName(), button->getNormalPicture().getName());
        EXPECT_EQ(button->getDisabledPicture().getName(), "");
        EXPECT_EQ(pictureOf(button->getChildByTag(kCardStarsTag)),
                  "tovacard/small/" + std::to_string(c.star) + "xing.png");
        TovaCardImg* image = TovaCardImg::create();
        image->initHeadUI(card(1234, c.star));
        EXPECT_EQ(image->getPicture().getName(),
                  std::string("tovacard/head/head_") + c.grade + ".png");
    }
}

TEST_F(CardWidgetsTest, SmallStyleCarriesItsPartsAtTheirPlacesAndARedrawReplacesThem) {
    // The button and the image are separate classes that must lay out the small style alike, so
    // one set of expectations runs over both.
    for (bool onButton : {true, false}) {
        SCOPED_TRACE(onButton ? "button" : "image");
        engine::Widget* widget = nullptr;
        if (onButton) {
            TovaCardBtn* button = TovaCardBtn::create();
            // Only the level differs between the two calls, 3 and then 17, so the text "17"
            // checked below can come from the second call alone.
            button->initUI(card(1234, 4, 3, 5));
            button->initUI(card(1234, 4, 17, 5));  // a redraw leaves one set of parts
            widget = button;
        } else {
            TovaCardImg* image = TovaCardImg::create();
            image->initUI(card(1234, 4, 3, 5));
            image->initUI(card(1234, 4, 17, 5));
            EXPECT_EQ(image->getPicture().getName(), "tovacard/small/small_yin.png");
            widget = image;
        }
        EXPECT_TRUE(widget->isTouchEnabled());
        // Portrait, group, level plate, stars and level label make five. Parts left over from the
        // first call would raise the count.
        ASSERT_EQ(widget->getChildrenCount(), 5u);
        // The level label is not in this table because it is a Label, for which pictureOf gives
        // only the marker text. Its z of 4 puts it above the plate at 3 and below the stars at 6.
        const struct {
            int tag;
            int z;
            float x, y;
            const char* picture;
        } parts[] = {
            {kCardPortraitTag, 1, 0, 11, "card/small/123_s.png"},
            {kCardGroupTag, 2, 38, 58, "tovacard/small/group_5.png"},
            {kCardLevelPlateTag, 3, -39, -67, "tovacard/small/small_lv.png"},
            {kCardStarsTag, 6, 19, -71, "tovacard/small/4xing.png"},
        };
        for (const auto& part : parts) {
            engine::Node* node = widget->getChildByTag(part.tag);
            // A missing part ends the test here, since the lines below dereference the node; the
            // streamed tag tells which part it was.
            ASSERT_NE(node, nullptr) << part.tag;
            EXPECT_EQ(node->getZOrder(), part.z);
            EXPECT_EQ(node->getPosition(), engine::Vec2(part.x, part.y));
            EXPECT_EQ(pictureOf(node), part.picture);
        }
        auto* level = widget->getChildByTag<engine::Label>(kCardLevelTag);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->getText(), "17");
        EXPECT_EQ(level->getZOrder(), 4);
        // Two points below the plate's centre, black, 12 points, 32 by 14.
        EXPECT_EQ(level->getPosition(), engine::Vec2(-39, -69));
        EXPECT_EQ(level->getColor(), engine::Color3B(0, 0, 0));
        EXPECT_EQ(level->getFontSize(), 12);
        EXPECT_EQ(level->getSize(), engine::Size(32, 14));
    }
}

TEST_F(CardWidgetsTest, HeadStyleHasNoLevelPlate) {
    TovaCardBtn* button = TovaCardBtn::create();
    // The small style comes first because it does have a level plate. Finding none after
    // initHeadUI shows that a change of style also clears the parts of the style before it.
    button->initUI(card(1234, 5));
    button->initHeadUI(card(1234, 5, 9, 2));
    EXPECT_EQ(button->getNormalPicture().getName(), "tovacard/head/head_jin.png");
    EXPECT_EQ(button->getChildByTag(kCardLevelPlateTag), nullptr);
    EXPECT_EQ(pictureOf(button->getChildByTag(kCardPortraitTag)), "card/head/123_h.png");
    EXPECT_EQ(button->getChildByTag(kCardPortraitTag)->getPosition(), engine::Vec2(0, 2));
    EXPECT_EQ(pictureOf(button->getChildByTag(kCardGroupTag)), "tovacard/head/group_2.png");
    EXPECT_EQ(button->getChildByTag(kCardGroupTag)->getPosition(), engine::Vec2(26, 27));
    auto* level = button->getChildByTag<engine::Label>(kCardLevelTag);
    ASSERT_NE(level, nullptr);
    // The head style writes "LV." before the number, where the small style shows the bare number.
    EXPECT_EQ(level->getText(), "LV.9");
    EXPECT_EQ(level->getPosition(), engine::Vec2(22, -32));
    EXPECT_EQ(button->getChildByTag(kCardStarsTag)->getPosition(), engine::Vec2(0, -47));
    button->resetUI();
    EXPECT_EQ(button->getChildrenCount(), 0u);
}

TEST_F(CardWidgetsTest, MediumStyleScalesTheSmallCardToTheWidgetsWidth) {
    TovaCardBtn* button = TovaCardBtn::create();
    // The expected scales imply a small card 114 points wide: 57 / 114 = 0.5 here and 228 / 114 =
    // 2 for the image below. The heights 80 and 300 do not stand in that ratio, so the horizontal
    // scale follows the width.
    button->setSize(engine::Size(57, 80));
    button->initMediumUI(card(1234, 3));
    // All parts hang under one container, so a single scale fits the whole small card to the
    // widget.
    ASSERT_EQ(button->getChildrenCount(), 1u);
    engine::Node* container = button->getChildren().front();
    EXPECT_FLOAT_EQ(container->getScaleX(), 0.5f);
    // The container has a picture of its own but no opacity: it is there to hold and scale the
    // parts, not to be seen.
    EXPECT_EQ(container->getOpacity(), 0);
    EXPECT_EQ(pictureOf(container), "card/small/123_s.png");
    EXPECT_EQ(button->getNormalPicture().getName(), "tovacard/small/small_yin.png");
    EXPECT_NE(container->getChildByTag(kCardLevelPlateTag), nullptr);
    EXPECT_EQ(container->getChildByTag(kCardFrameTag), nullptr);  // the button draws the frame

    // The image keeps its own picture and carries the frame in the container.
    TovaCardImg* image = TovaCardImg::create();
    image->loadTexture("card/medium/123_m.png");
    image->setSize(engine::Size(228, 300));
    image->initMediumUI(card(1234, 5));
    // The second call must replace the container; a stacked one would make the child count below
    // two.
    image->initMediumUI(card(1234, 5));
    EXPECT_EQ(image->getPicture().getName(), "card/medium/123_m.png");
    ASSERT_EQ(image->getChildrenCount(), 1u);
    engine::Node* imageContainer = image->getChildren().front();
    EXPECT_FLOAT_EQ(imageContainer->getScaleX(), 2.0f);
    EXPECT_EQ(pictureOf(imageContainer->getChildByTag(kCardFrameTag)),
              "tovacard/small/small_jin.png");
    // The frame lies at the bottom, under the small style's parts, which start at z 1.
    EXPECT_EQ(imageContainer->getChildByTag(kCardFrameTag)->getZOrder(), 0);
    // The five parts of the small style plus the frame.
    EXPECT_EQ(imageContainer->getChildrenCount(), 6u);
}

// The flip takes 0.5 s in two halves of 0.25 s. The back turns from 0 to 90 degrees and hides,
// then the face turns from 270 to 360. Both 90 and 270 are edge-on, so the swap falls at the
// moment when neither side can be seen.
TEST_F(CardWidgetsTest, FanCardTurnsTheBackAwayThenTheFaceIn) {
    TovaFanCard* fan = TovaFanCard::create("face.png", "back.png", 0.5f, 0, card(1234, 5));
    ASSERT_NE(fan, nullptr);
    scene->addChild(fan);
    engine::Node* face = fan->getChildByTag(TovaFanCard::kFaceTag);
    engine::Node* back = fan->getChildByTag(TovaFanCard::kBackTag);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(face->isVisible());
    engine::Director* director = engine::Director::getInstance();
    director->stepFrames(30);  // nothing happens before the card is opened
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(back->getOrbitCamera().angleZ, 0);

    for (int round = 0; round < 2; ++round) {  // opening again replays the flip
        SCOPED_TRACE(round);
        // In the second round the face is showing and the back is hidden, so openCard has to
        // restore the starting state before it turns anything.
        fan->openCard();
        director->mainLoop(0);  // the first frame of an action adds no time
        director->mainLoop(0.125f);
        EXPECT_TRUE(back->isVisible());
        EXPECT_FALSE(face->isVisible());
        // Half of the first 0.25 s has passed, so the back has made half of its quarter turn: 90 *
        // 0.5 = 45 degrees.
        EXPECT_NEAR(back->getOrbitCamera().angleZ, 45, 0.01);
        director->mainLoop(0.125f);  // 0.25 s: the back is edge-on and hides, the face shows
        EXPECT_FALSE(back->isVisible());
        EXPECT_TRUE(face->isVisible());
        EXPECT_NEAR(face->getOrbitCamera().angleZ, 270, 0.01);
        director->mainLoop(0.25f);  // 0.5 s: the face lies flat
        EXPECT_NEAR(face->getOrbitCamera().angleZ, 360, 0.01);
        director->stepFrames(5);
    }
}

TEST_F(CardWidgetsTest, PageViewDragsRecordTheirDirectionButNeverTurnThePage) {
    const std::string folder = test::TestEnv::makeDir("card-layouts");
    // With the folder on the search path, the reader finds the layout by its bare file name.
    engine::FileUtils::getInstance()->addSearchPath(folder, true);
    // The content is JSON in spite of the extension. Both pages are as large as the view, 400 by
    // 300, so one page fills it.
    test::writeFile(folder + "pages.csb", R"({"root": {"class": "Layout",
            "size": [640, 960], "children": [{"class": "TovaPageView", "name": "pages",
            "position": [0, 0], "size": [400, 300], "children": [
              {"class": "Layout", "name": "p0", "size": [400, 300]},
              {"class": "Layout", "name": "p1", "size": [400, 300]}]}]}})");
    engine::Widget* root = engine::LayoutReader::getInstance()->widgetFromFile("pages.csb");
    ASSERT_NE(root, nullptr);
    auto* pages = root->getChildByName<TovaPageView>("pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isClippingEnabled());
    EXPECT_EQ(pages->getPages().size(), 2u);
    engine::TouchGroup* group = engine::TouchGroup::create();
    group->addWidget(root);
    scene->addChild(group);
    engine::Director::getInstance()->stepFrames(1);

    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    // The drag covers 280 of the view's 400 points, more than half a page, and still must not turn
    // it.
    ASSERT_TRUE(touches->touchBegan(engine::Vec2(300, 150)));
    touches->touchMoved(engine::Vec2(200, 150));
    touches->touchMoved(engine::Vec2(20, 150));
    EXPECT_EQ(pages->getDragDirection(), engine::PageDragDirection::Left);
    EXPECT_EQ(pages->getPages()[0]->getPosition(), engine::Vec2(0, 0));  // the page never moved
    touches->touchEnded(engine::Vec2(20, 150));
    EXPECT_EQ(pages->getCurPageIndex(), 0u);
    ASSERT_TRUE(touches->touchBegan(engine::Vec2(20, 150)));
    // A drag of 370 points the other way; the recorded direction has to change from Left to Right
    // and not keep its first value.
    touches->touchMoved(engine::Vec2(390, 150));
    EXPECT_EQ(pages->getDragDirection(), engine::PageDragDirection::Right);
    touches->touchEnded(engine::Vec2(390, 150));
    EXPECT_EQ(pages->getCurPageIndex(), 0u);
    pages->scrollToPage(1);  // only the owning screen turns pages
    EXPECT_EQ(pages->getCurPageIndex(), 1u);
}

TEST_F(CardWidgetsTest, CardDetailShowsOneCardAndOneTapClosesIt) {
    int closed = 0;
    // Counts the posts through a pointer to a local of this test, so it must stop observing before
    // the test returns.
    struct Counter : engine::Ref {
        int* count;
        void seen(engine::Ref*) { ++*count; }
    };
    Counter* counter = new Counter();
    counter->count = &closed;
    engine::NotificationCenter::getInstance()->addObserver(counter, &Counter::seen,
                                                           "show_carddetail_over");

    CardInfo shown = card(1234, 5, 12, 0);
    copyText(shown.name, "青龙");
    copyText(shown.card_desc, "守护东方");
    // A different card is shown first, so the labels checked below prove that the second show
    // refilled the layer.
    CardDetail::show(card(1111, 1));
    CardDetail* detail = CardDetail::shown();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->problems(), 0);
    CardDetail::show(shown);  // refills the one shown
    EXPECT_EQ(CardDetail::shown(), detail);
    int onScene = 0;
    // Adds one for each child that is this very layer. The second show must not have added it to
    // the scene again.
    for (engine::Node* child : scene->getChildren()) onScene += child == detail;
    EXPECT_EQ(onScene, 1);

    engine::Widget* root = detail->layoutRoot();
    const auto label = [&](const char* name) {
        auto* found = root->getChildByName<engine::Label>(name);
        return found ? found->getText() : std::string("(missing)");
    };
    EXPECT_EQ(label("Lab_name1"), "青龙");
    EXPECT_EQ(label("Lab_lv"), "12");
    EXPECT_EQ(label("Lab_attack"), "1200");
    EXPECT_EQ(label("Lab_hp"), "3400");
    EXPECT_EQ(label("Lab_star"), "5");
    EXPECT_EQ(label("Lab_class"), "2");
    EXPECT_EQ(label("Lab_carddesc"), "守护东方");
    EXPECT_EQ(label("Lab_group"), TovaData::getCData()->getTextById(1052));
    // Two empty texts would also compare equal above, so the looked-up text has to hold something.
    EXPECT_FALSE(label("Lab_group").empty());
    auto* icon = root->getChildByName<engine::ImageView>("Image_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getPicture().getName(), "card/medium/123_m.png");
    ASSERT_EQ(icon->getChildrenCount(), 1u);  // the scaled small card over the picture

    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    engine::Director::getInstance()->stepFrames(1);
    ASSERT_TRUE(touches->touchBegan(engine::Vec2(30, 30)));
    touches->touchCancelled(engine::Vec2(30, 30));  // a cancelled touch does not close
    EXPECT_EQ(CardDetail::shown(), detail);
    ASSERT_TRUE(touches->touchBegan(engine::Vec2(30, 30)));
    touches->touchEnded(engine::Vec2(30, 30));
    // shown() is null and the notification has gone out as soon as the touch ends, while the
    // scene's children are checked one frame later.
    EXPECT_EQ(CardDetail::shown(), nullptr);
    EXPECT_EQ(closed, 1);
    engine::Director::getInstance()->stepFrames(1);
    EXPECT_TRUE(scene->getChildren().empty());

    CardDetail::show(shown);  // a new layer after a close
    EXPECT_NE(CardDetail::shown(), nullptr);
    // The observer is taken off before its release, so a later post cannot reach a freed object.
    engine::NotificationCenter::getInstance()->removeAllObservers(counter);
    counter->release();
}

// The layer goes away with its scene without a tap. The pointer behind shown() has to be dropped
// then, or the next show would fill a layer that is no longer on screen.
TEST_F(CardWidgetsTest, ADetailThatLeavesWithItsSceneIsNotFilledAgain) {
    CardDetail::show(card(1234, 3));
    ASSERT_NE(CardDetail::shown(), nullptr);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    engine::Director::getInstance()->stepFrames(2);
    EXPECT_EQ(CardDetail::shown(), nullptr);
    CardDetail::show(card(1234, 3));  // on the new scene, a layer of its own
    ASSERT_NE(CardDetail::shown(), nullptr);
    // The fixture's own scene has been replaced by now, so the parent is compared with the running
    // scene.
    EXPECT_EQ(CardDetail::shown()->getParent(), engine::Director::getInstance()->getRunningScene());
}
