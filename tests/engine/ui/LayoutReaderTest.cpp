/*
 * Loads small JSON layouts through LayoutReader and checks the widgets, animations, log lines and
 * cached files that result. The fixture writes its files into a scratch content folder and
 * registers CardButton before a test body runs, because a layout naming an unregistered class
 * fails to load. Loading a screen also makes its animations available from LayoutAnimationManager,
 * which the tests look up by file and animation name. Time moves only through frames(), at 60
 * frames a second, and the first frame after a play applies time 0, so n frames reach (n - 1) / 60
 * s.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UiTestSupport.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutAnimation.h"
#include "ui/LayoutReader.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/SceneReader.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

using namespace engine;
using namespace engine::test;

namespace {

// A class of the game's kind: a button subclass the layouts place by name.
class CardButton : public Button {
public:
    static CardButton* create() { return createAutoreleased<CardButton>(); }
    // Gives the new object as a Ref*, the return type of the plain function registered under the
    // class name; create() keeps the exact type for C++ callers.
    static Ref* createInstance() { return create(); }
};

// The layout most tests load. In a raw string the "\n" of lab_zi stays a backslash and an n, which
// the JSON parser turns into a line break. Several entries are there for an edge case: a sheet and
// pictures that do not exist, a percent above 100, a text longer than maxLength, two labels of one
// name, a track whose node matches no widget, and an animation without a duration. Tracks name
// their node by a bare name, by a path with slashes, or by "." for the root.
const char* const kScreen = R"({
  "sheets": ["test/test0.plist", "test/missing0.plist"],
  "root": { "class": "Layout", "name": "root", "size": [640, 960], "children": [
    { "class": "ImageView", "name": "img_zhong", "position": [320, 480], "size": [600, 800],
      "texture": {"frame": "dikuang.png"}, "opacity": 200, "colour": [166, 166, 166],
      "children": [
        { "class": "CardButton", "name": "Btn_card1", "tag": 1001, "position": [-100, 0],
          "normal": {"frame": "kapai.png"}, "cardId": 5, "z": 3, "scale": 0.5, "rotation": 15 },
        { "class": "Button", "name": "btn_queding", "tag": 111, "position": [0, -300],
          "size": [120, 50], "normal": {"file": "missing/anniu.png"}, "title": "OK",
          "bright": false },
        { "class": "Label", "name": "lab_zi", "text": "two\nlines", "fontSize": 20,
          "colour": [255, 0, 0], "hAlign": "center" },
        { "class": "Layout", "name": "panel_di", "anchor": [0.5, 0.5], "size": [200, 100],
          "visible": false, "clipping": true, "children": [
            { "class": "Label", "name": "lab_zi", "text": "inner" } ] },
        { "class": "LoadingBar", "name": "Prg_hp", "percent": 140, "direction": "right" },
        { "class": "Slider", "name": "Sld_vol", "percent": 35, "size": [300, 20] },
        { "class": "TextField", "name": "TextField_username", "placeholder": "Name",
          "maxLength": 3, "text": "abcdef", "touchEnabled": true },
        { "class": "LabelAtlas", "name": "atlas_zhandouli", "text": "123",
          "charMap": "missing/digits.png", "itemWidth": 18, "itemHeight": 24 },
        { "class": "ListView", "name": "List_server", "size": [200, 300], "itemMargin": 4,
          "children": [ { "class": "Layout", "name": "row", "size": [200, 60] } ] },
        { "class": "PageView", "name": "PageView_ditu", "size": [300, 200], "children": [
            { "class": "Layout", "size": [300, 200] }, { "class": "Layout", "size": [300, 200] } ] }
      ] } ] },
  "animations": [
    { "name": "dialogover", "duration": 0.5, "tracks": [
        { "node": "img_zhong", "property": "opacity",
          "frames": [ {"time": 0, "value": 255}, {"time": 0.5, "value": 0} ] },
        { "node": "img_zhong/panel_di", "property": "visible",
          "frames": [ {"time": 0.25, "value": true} ] },
        { "node": "Btn_card1", "property": "position",
          "frames": [ {"time": 0.1, "value": [-100, 0]}, {"time": 0.3, "value": [-100, 100]} ] },
        { "node": "no_such_widget", "property": "scale", "frames": [ {"time": 0, "value": 2} ] } ] },
    { "name": "dialogout", "tracks": [
        { "node": ".", "property": "scale",
          "frames": [ {"time": 0, "value": 0.5}, {"time": 0.2, "value": [1, 2]} ] } ] }
  ]
})";

// Each test gets a new fixture object, so the content folder is made before SetUp and outlives
// TearDown, while the factory and the readers are singletons that pass from test to test.
class LayoutReaderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Has to come before the first load of kScreen, or that load would stop at Btn_card1 and
        // give null.
        ObjectFactory::getInstance()->registerType("CardButton", &CardButton::createInstance);
        // The frame sizes matter below: kapai.png is 114 by 160, which the card takes as its own
        // size, while dikuang.png is 100 by 100 and must not override the 600 by 800 given to
        // img_zhong.
        content_.write("test/test0.plist", R"({"frames": {
            "dikuang.png": {"rect": [0, 0, 100, 100]}, "kapai.png": {"rect": [0, 0, 114, 160]}}})");
        content_.write("test/screen.csb", kScreen);
    }
    void TearDown() override {
        // The factory outlives the test, so the class is taken out again here. The base TearDown
        // comes last because it empties the UI caches and leads to the leak check.
        ObjectFactory::getInstance()->removeType("CardButton");
        UiTest::TearDown();
    }
    ContentFolder content_{"layouts"};
};

TEST_F(LayoutReaderTest, BuildsTheTreeWithItsPropertiesAndRegisteredClasses) {
    LogCapture logs;
    Widget* root = LayoutReader::getInstance()->widgetFromFile("test/screen.csb");
    ASSERT_NE(root, nullptr);
    // The missing sheet and the missing pictures of kScreen must log nothing. The streamed
    // lines[0] is evaluated only when the check fails, so an empty list is never indexed.
    EXPECT_TRUE(logs.lines.empty()) << logs.lines[0];
    // The sheet named in the layout was loaded along with it; nothing else in this test asks for
    // test0.plist.
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("kapai.png"), nullptr);

    // No anchor is given for the root or the image: a Layout starts at its lower left corner, an
    // ImageView at its centre.
    EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));
    auto* image = root->getChildByName<ImageView>("img_zhong");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getSize(), Size(600, 800));  // the given size wins over the frame's
    EXPECT_EQ(image->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(image->getOpacity(), 200);
    EXPECT_EQ(image->getColor(), Color3B(166, 166, 166));
    EXPECT_EQ(image->getPicture().getName(), "dikuang.png");

    // The cast looks at the real type of the object, so a plain Button built in place of the
    // registered class would give null here.
    auto* card = dynamic_cast<CardButton*>(image->getChildByName("Btn_card1"));
    ASSERT_NE(card, nullptr) << "the registered class is built";
    EXPECT_EQ(card->getTag(), 1001);
    EXPECT_EQ(card->getCardId(), 5);
    // The layout gives a cardId but no sequence number, which therefore keeps its default of -1.
    EXPECT_EQ(card->getCardSeq(), -1);
    EXPECT_EQ(card->getZOrder(), 3);
    // A single number for "scale" sets both axes. The size checked below stays the unscaled 114 by
    // 160.
    EXPECT_EQ(card->getScaleY(), 0.5f);
    EXPECT_EQ(card->getRotation(), 15);
    EXPECT_EQ(card->getSize(), Size(114, 160));  // no size given: the frame's
    EXPECT_TRUE(card->isTouchEnabled());         // buttons take touches unless told otherwise
    // Children of an image sit from its centre.
    const Vec2 world = card->convertToWorldSpaceAR(Vec2());
    // The image stands at (320, 480) and the card at (-100, 0) from its centre, which makes (220,
    // 480). The card's own scale and rotation turn about its anchor point and so do not move it.
    EXPECT_NEAR(world.x, 220, 1e-3);
    EXPECT_NEAR(world.y, 480, 1e-3);

    auto* ok = image->getChildByName<Button>("btn_queding");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getTag(), 111);
    EXPECT_FALSE(ok->getNormalPicture().isLoaded());  // a missing picture shows nothing
    // With no picture loaded there is no frame to take a size from, so the button's extent rests
    // on the given size alone.
    EXPECT_EQ(ok->getSize(), Size(120, 50));
    EXPECT_EQ(ok->getTitleText(), "OK");
    EXPECT_FALSE(ok->isBright());

    // Duplicate names: the lookup goes through the parent the screen names.
    EXPECT_EQ(image->getChildByName<Label>("lab_zi")->getText(), "two\nlines");
    // The widest line has 5 letters at 10 units each, half the font size of 20, and two lines of
    // 20 make the height of 40.
    EXPECT_EQ(image->getChildByName<Label>("lab_zi")->getSize(), Size(50, 40));  // "lines"
    auto* panel = image->getChildByName<Layout>("panel_di");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(panel->isClippingEnabled());
    // The same name one level down finds the other label, so a lookup by name depends on the
    // parent it starts from.
    EXPECT_EQ(panel->getChildByName<Label>("lab_zi")->getText(), "inner");

    // The 140 in the layout is limited to 100.
    EXPECT_EQ(image->getChildByName<LoadingBar>("Prg_hp")->getPercent(), 100);
    EXPECT_EQ(image->getChildByName<LoadingBar>("Prg_hp")->getDirection(),
              LoadingBarDirection::Right);
    EXPECT_EQ(image->getChildByName<Slider>("Sld_vol")->getPercent(), 35);
    // maxLength is 3, so "abcdef" is cut even though the text comes from the layout and not from
    // typing.
    EXPECT_EQ(image->getChildByName<TextField>("TextField_username")->getText(), "abc");
    auto* atlas = image->getChildByName<LabelAtlas>("atlas_zhandouli");
    ASSERT_NE(atlas, nullptr);
    // Three characters of 18 by 24 make 54 by 24. The size comes from the item size in the layout,
    // since the digit picture does not exist, and five characters make 90 after setText.
    EXPECT_EQ(atlas->getSize(), Size(54, 24));
    atlas->setText("99999");
    EXPECT_EQ(atlas->getSize(), Size(90, 24));
    auto* list = image->getChildByName<ListView>("List_server");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 1u);
    // Rows are stacked from the top: a row 60 high in a list 300 high starts at 300 - 60 = 240.
    // The margin of 4 has no effect with a single row.
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(0, 240));
    // The two pages have no name, which is allowed: both are still added as pages.
    EXPECT_EQ(image->getChildByName<PageView>("PageView_ditu")->getPages().size(), 2u);
}

TEST_F(LayoutReaderTest, AnimationLengthIsKnownAndItPlaysOnTheVirtualClock) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    Widget* root = LayoutReader::getInstance()->widgetFromFile("test/screen.csb");
    ASSERT_NE(root, nullptr);
    // The tree hangs in the running scene before anything plays, so that frames() reaches its
    // widgets.
    group->addWidget(root);
    Widget* image = root->getChildByName("img_zhong");
    Widget* panel = image->getChildByName("panel_di");
    Widget* card = image->getChildByName("Btn_card1");

    LayoutAnimationManager* animations = LayoutAnimationManager::getInstance();
    // The file was loaded as "test/screen.csb" but is found without its folder too; the dialogout
    // lookup below uses the full name.
    LayoutAnimation* over = animations->getAnimation("screen.csb", "dialogover");
    ASSERT_NE(over, nullptr);
    EXPECT_FLOAT_EQ(over->getTotalTime(), 0.5f);
    EXPECT_FLOAT_EQ(animations->getAnimation("test/screen.csb", "dialogout")->getTotalTime(),
                    0.2f);  // no duration: the last key frame
    EXPECT_EQ(animations->getAnimation("screen.csb", "none"), nullptr);
    // The animation name exists but that file was never loaded, so nothing plays and the result is
    // null.
    EXPECT_EQ(animations->playAnimation("other.csb", "dialogover"), nullptr);

    // Playing hands back the same object the lookup gave, so a caller may keep either pointer.
    ASSERT_EQ(animations->playAnimation("screen.csb", "dialogover"), over);
    EXPECT_TRUE(over->isPlaying());
    frames(1);  // the first frame starts the tracks at time 0
    EXPECT_EQ(image->getOpacity(), 255);
    EXPECT_EQ(card->getPosition(), Vec2(-100, 0));  // before its first key: the layout's value
    frames(9);                                      // 0.15 s
    // The card moves from y 0 at 0.1 s to y 100 at 0.3 s. At 0.15 s it has done 0.05 / 0.2, a
    // quarter of the way, which is 25.
    EXPECT_NEAR(card->getPositionY(), 25, 0.01);
    // The only key of this track is at 0.25 s. Until then the panel keeps the hidden state from
    // the layout.
    EXPECT_FALSE(panel->isVisible());
    frames(6);  // 0.25 s
    // Half of the fade from 255 to 0 is 127.5, which is rounded to 128 and not cut to 127.
    EXPECT_EQ(image->getOpacity(), 128);
    EXPECT_TRUE(panel->isVisible());
    frames(14);  // 0.4833 s
    // 29 / 60 s is the last frame before the end; the card's track passed its last key at 0.3 s,
    // yet the animation counts as playing until its full length is over.
    EXPECT_TRUE(over->isPlaying());
    frames(1);  // 0.5 s: every track ends on its last key frame
    EXPECT_EQ(image->getOpacity(), 0);
    EXPECT_EQ(card->getPosition(), Vec2(-100, 100));
    EXPECT_FALSE(over->isPlaying());

    // Playing again restarts it; the root may be the target itself.
    over->play();
    frames(1);
    // The opacity stood at 0 after the first run, so 255 shows that the restart went back to the
    // first key.
    EXPECT_EQ(image->getOpacity(), 255);
    // dialogover is still under way. The two do not disturb each other here, since this one scales
    // the root and the other has no track on it.
    animations->playAnimation("screen.csb", "dialogout");
    frames(7);  // 0.1 s
    // Halfway to 0.2 s the scale is halfway from 0.5 to [1, 2]: x is 0.75 and y is 1.25. A single
    // number and a pair may follow each other in one track.
    EXPECT_NEAR(root->getScaleX(), 0.75f, 1e-4);
    EXPECT_NEAR(root->getScaleY(), 1.25f, 1e-4);
}

TEST_F(LayoutReaderTest, AnAnimationCallsBackInTheFrameItEndsAndOnlyThen) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    Widget* root = LayoutReader::getInstance()->widgetFromFile("test/screen.csb");
    ASSERT_NE(root, nullptr);
    group->addWidget(root);
    Widget* image = root->getChildByName("img_zhong");
    LayoutAnimationManager* animations = LayoutAnimationManager::getInstance();
    int ends = 0;
    // No opacity can be -1, so this value would show that the call never came.
    int opacityAtEnd = -1;
    // Reads the image at the moment of the call, so it may only run while that widget exists; the
    // later cases, where the layout is removed, rely on the call being dropped.
    auto counted = [&] {
        ++ends;
        opacityAtEnd = image->getOpacity();
    };
    // An unknown name gives null and the callback is dropped, not run at once: the count is still
    // 0 at the first check below.
    EXPECT_EQ(animations->playAnimation("screen.csb", "none", counted), nullptr);
    LayoutAnimation* over = animations->playAnimation("screen.csb", "dialogover", counted);
    ASSERT_NE(over, nullptr);
    frames(30);  // 0.4833 s of its 0.5 s
    EXPECT_EQ(ends, 0);
    frames(1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(opacityAtEnd, 0);  // called after the last key frame was applied
    // Well past the end, to show that the call comes once per play.
    frames(40);
    EXPECT_EQ(ends, 1);

    // Stopped, or played again without a call, before the end: no call.
    over->play(counted);
    // Ten frames reach 0.15 s, so the animation is cut off well before its end.
    frames(10);
    over->stop();
    over->play(counted);
    frames(10);
    // A play without a callback also discards the one from the play it interrupts. The 40 frames
    // that follow take this run past its end, and the count stays at 1.
    over->play();
    frames(40);
    EXPECT_EQ(ends, 1);
    // Its widgets leaving with clean-up: no call.
    over->play(counted);
    frames(10);
    // Nothing calls stop() here: it is the removal that ends the tracks, and the 40 frames would
    // have covered the rest of the run.
    root->removeFromParent();
    frames(40);
    EXPECT_EQ(ends, 1);

    // An animation none of whose widgets is in the layout still ends on time.
    content_.write("test/ghost.csb", R"({"root": {"class": "Layout"}, "animations": [
        {"name": "ghost", "duration": 0.1, "tracks": [
            {"node": "gone", "property": "opacity", "frames": [{"time": 0, "value": 0}]}]}]})");
    Widget* ghost = LayoutReader::getInstance()->widgetFromFile("test/ghost.csb");
    ASSERT_NE(ghost, nullptr);
    group->addWidget(ghost);
    // Captures only the counter, not the image, whose layout has been removed by now.
    LayoutAnimation* lonely = animations->playAnimation("ghost.csb", "ghost", [&ends] { ++ends; });
    ASSERT_NE(lonely, nullptr);
    // The animation counts as playing although no track found a widget; its length of 0.1 s alone
    // decides the end.
    EXPECT_TRUE(lonely->isPlaying());
    // Six frames reach 5 / 60 = 0.083 s, just short of 0.1 s; the seventh reaches it.
    frames(6);
    EXPECT_EQ(ends, 1);
    frames(1);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(lonely->isPlaying());

    // The screens purge the scene reader when they close, once or several times.
    SceneReader::getInstance()->purge();
    SceneReader::getInstance()->purge();
}

TEST_F(LayoutReaderTest, AnimationsOutliveTheirWidgetsSafely) {
    Scene* scene = runScene();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);
    group->addWidget(LayoutReader::getInstance()->widgetFromFile("test/screen.csb"));
    // The test holds no reference of its own to the animation. The pointer has to stay usable
    // after the widgets are gone, which the calls after clear() depend on.
    LayoutAnimation* over =
        LayoutAnimationManager::getInstance()->playAnimation("screen.csb", "dialogover");
    ASSERT_NE(over, nullptr);
    frames(3);
    group->clear();  // the screen closes mid-animation
    frames(3);
    EXPECT_FALSE(over->isPlaying());
    EXPECT_FLOAT_EQ(over->getTotalTime(), 0.5f);  // the dialog still knows how long to wait
    over->play();                                 // nothing left to move
    EXPECT_FALSE(over->isPlaying());
    // Runs past the time the cut-off animation would have taken, so a track still reaching for a
    // removed widget would show up here.
    frames(40);

    // A widget taken out without clean-up keeps its (paused) track; stopping it is safe.
    Widget* root = LayoutReader::getInstance()->widgetFromFile("test/screen.csb");
    group->addWidget(root);
    // A second load rebinds the layout's animations: they are looked up again.
    over = LayoutAnimationManager::getInstance()->playAnimation("screen.csb", "dialogover");
    ASSERT_NE(over, nullptr);
    frames(2);
    Widget* card = root->getChildByName("img_zhong")->getChildByName("Btn_card1");
    // The parent's reference goes with the removal, so the test takes one to keep the card alive
    // outside the tree.
    card->retain();
    card->removeFromParentAndCleanup(false);
    // Removes the other widgets and their tracks. The card's paused track is then the one left,
    // and it keeps the animation playing below.
    group->clear();
    frames(2);
    EXPECT_TRUE(over->isPlaying());
    // Given back before stop() on purpose: stopping has to cope with a track whose widget has no
    // parent and is no longer held by the test.
    card->release();
    over->stop();
    EXPECT_FALSE(over->isPlaying());
    frames(1);

    // Purging while an animation plays lets it run to its end.
    group->addWidget(LayoutReader::getInstance()->widgetFromFile("test/screen.csb"));
    LayoutAnimationManager::getInstance()->playAnimation("screen.csb", "dialogover");
    // Both caches are emptied in mid-play. The name can no longer be looked up, but the running
    // tracks go on.
    LayoutAnimationManager::getInstance()->purge();
    LayoutReader::getInstance()->purge();
    EXPECT_EQ(LayoutReader::getInstance()->getCachedFileCount(), 0u);
    EXPECT_EQ(LayoutAnimationManager::getInstance()->getAnimation("screen.csb", "dialogover"),
              nullptr);
    // 31 frames reach 0.5 s, where the fade ends at 0.
    frames(31);
    EXPECT_EQ(group->getWidgetByName("img_zhong")->getOpacity(), 0);
}

TEST_F(LayoutReaderTest, RegisteredClassesSurviveTheItemModelCopy) {
    content_.write("test/rows.csb", R"({"root": {"class": "Layout", "children": [
        {"class": "ListView", "name": "ListView_haoyou", "size": [300, 400]},
        {"class": "Layout", "name": "Panel_muban", "size": [300, 80], "children": [
            {"class": "CardButton", "name": "Button_card", "position": [40, 40]}]}]}})");
    Widget* root = LayoutReader::getInstance()->widgetFromFile("test/rows.csb");
    ASSERT_NE(root, nullptr);
    auto* list = root->getChildByName<ListView>("ListView_haoyou");
    // The model is an ordinary child of the same layout. CardButton has no copying code of its
    // own, so its class has to be kept by the way the list copies the model.
    list->setItemModel(root->getChildByName("Panel_muban"));
    list->pushBackDefaultItem();
    // Looks at the copy in the list and not at the model: both the child's name and its registered
    // class must have come across.
    EXPECT_NE(dynamic_cast<CardButton*>(list->getItem(0)->getChildByName("Button_card")), nullptr);
}

TEST_F(LayoutReaderTest, MissingOrMalformedLayoutsLogOneLineAndGiveNull) {
    // One broken layout with a part of the log line it must cause.
    struct Case {
        const char* file;
        const char* contents;  // null: the file is not written
        const char* logged;
    };
    // In bad/binary.csb the space after \xff matters: without it the c of "csb" would be read as
    // one more hex digit. In bad/twice.csb the repeated key is an error, so neither of the two
    // positions is quietly preferred.
    const Case cases[] = {
        {"bad/missing.csb", nullptr, "file not found"},
        {"bad/binary.csb", "\x01\x02\xff csb", "not valid JSON"},
        {"bad/cut.csb", R"({"root": {"class": "Layout", "children": [)", "not valid JSON"},
        {"bad/noroot.csb", R"({"sheets": []})", "no \"root\" widget"},
        {"bad/noclass.csb", R"({"root": {"name": "x"}})", "has no \"class\""},
        {"bad/unknown.csb",
         R"({"root": {"class": "Layout", "children": [{"class": "TovaCardBtn", "name": "b"}]}})",
         "root > \"b\": unknown widget class \"TovaCardBtn\""},
        {"bad/position.csb", R"({"root": {"class": "Button", "name": "b", "position": "left"}})",
         "\"position\" must be a pair of numbers"},
        {"bad/opacity.csb", R"({"root": {"class": "ImageView", "opacity": 300}})",
         "\"opacity\" must be an integer from 0 to 255"},
        {"bad/texture.csb", R"({"root": {"class": "ImageView", "texture": "a.png"}})",
         "\"texture\" must be a picture"},
        {"bad/children.csb", R"({"root": {"class": "Layout", "children": {}}})",
         "\"children\" must be a list"},
        {"bad/order.csb", R"({"root": {"class": "Layout"}, "animations": [{"name": "a",
            "tracks": [{"node": "x", "property": "opacity",
                        "frames": [{"time": 1, "value": 0}, {"time": 0.5, "value": 1}]}]}]})",
         "animation \"a\": key frames of \"x\" are not in time order"},
        {"bad/property.csb", R"({"root": {"class": "Layout"}, "animations": [{"name": "a",
            "tracks": [{"node": "x", "property": "colour", "frames": []}]}]})",
         "has no valid \"property\""},
        {"bad/twice.csb",
         R"({"root": {"class": "Button", "position": [1, 2], "position": [3, 4]}})",
         "Duplicate key: 'position'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.contents) content_.write(c.file, c.contents);
        // Made anew for each case and after the file is written, so it holds the lines of this one
        // load.
        LogCapture logs;
        EXPECT_EQ(LayoutReader::getInstance()->widgetFromFile(c.file), nullptr);
        // Stops the test when the count is wrong, since the checks below index the first line.
        ASSERT_EQ(logs.lines.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the line begins with the file's name.
        EXPECT_EQ(logs.lines[0].rfind(std::string("layout ") + c.file + ": ", 0), 0u)
            << logs.lines[0];
        EXPECT_NE(logs.lines[0].find(c.logged), std::string::npos) << logs.lines[0];
    }
}

TEST_F(LayoutReaderTest, KeysNothingReadsAreLoggedOncePerLoadWithTheWidgetPath) {
    {
        LogCapture logs;  // every key of the full screen is one its widget's class reads
        ASSERT_NE(LayoutReader::getInstance()->widgetFromFile("test/screen.csb"), nullptr);
        EXPECT_TRUE(logs.lines.empty()) << logs.lines[0];
    }
    // Comments and trailing commas are part of the format.
    content_.write("test/typos.csb", R"({
      // a button and its label, with the usual slips of a hand-written file
      "root": { "class": "Layout", "comment": "notes are welcome",
        "children": [
          { "class": "Button", "name": "Btn_ok", "postion": [10, 20], "color": [1, 2, 3],
            "children": [ { "class": "Label", "name": "Lab_text", "texture": {}, } ] },
        ], },
      "sheet": [],
      "animations": [ { "name": "show", "tracks": [ { "node": "Btn_ok", "property": "opacity",
          "frames": [ { "time": 0, "value": 0, "ease": "in" } ] } ] } ],
    })");
    LogCapture logs;
    Widget* root = LayoutReader::getInstance()->widgetFromFile("test/typos.csb");
    ASSERT_NE(root, nullptr);
    // The misspelt "postion" does not set anything, so the button stays at the default place.
    EXPECT_EQ(root->getChildByName("Btn_ok")->getPosition(), Vec2(0, 0));  // ignored, not guessed
    const std::string prefix = "layout test/typos.csb: ";
    // Comparing the whole list fixes the order as well: the document first, then animations, then
    // widgets from the root down. Within a widget the keys come sorted, "color" before "postion",
    // although the file has them the other way round. "comment" is accepted, a near miss gets a
    // suggestion, and "texture" is unknown here because a Label does not read it, while an
    // ImageView does.
    const std::vector<std::string> expected = {
        prefix + "document: unknown key \"sheet\" is ignored (did you mean \"sheets\"?)",
        prefix + "animation \"show\" > track of \"Btn_ok\": unknown key \"ease\" is ignored",
        prefix + "root > \"Btn_ok\": unknown key \"color\" is ignored (did you mean \"colour\"?)",
        prefix +
            "root > \"Btn_ok\": unknown key \"postion\" is ignored (did you mean \"position\"?)",
        prefix + "root > \"Btn_ok\" > \"Lab_text\": unknown key \"texture\" is ignored",
    };
    EXPECT_EQ(logs.lines, expected);
    // Emptied so that the last check sees the second load alone. The file is still cached under
    // the same search paths, and its reports are not repeated.
    logs.lines.clear();
    ASSERT_NE(LayoutReader::getInstance()->widgetFromFile("test/typos.csb"), nullptr);
    EXPECT_TRUE(logs.lines.empty());
}

}  // namespace

TEST_F(LayoutReaderTest, KeepsEachParsedFileUntilTheSearchPathsChange) {
    // Loads the file by the same name each time and gives the root's name, or "(none)" after a
    // failed load, so a failure shows up as a readable difference.
    auto rootName = [] {
        Widget* root = LayoutReader::getInstance()->widgetFromFile("test/small.csb");
        return root ? root->getName() : std::string("(none)");
    };
    // The first piece ends with the quote that opens the name and the second begins with the quote
    // that closes it: "before" gives {"root": {"class": "Widget", "name": "before"}}.
    auto layout = [](const std::string& name) {
        return R"({"root": {"class": "Widget", "name": ")" + name + R"("}})";
    };
    content_.write("test/small.csb", layout("before"));
    EXPECT_EQ(rootName(), "before");
    // Changed on disk under the same search paths (the screens shown again): the parse is kept.
    content_.write("test/small.csb", layout("after"));
    EXPECT_EQ(rootName(), "before");
    // An update download puts its folder first: the same name may now be another file.
    {
        // Puts its folder in front of the search paths when made and takes it away at the end of
        // the block, so the paths change twice.
        ContentFolder update("update");
        update.write("test/small.csb", layout("updated"));
        EXPECT_EQ(rootName(), "updated");
    }
    // The paths are back to what they were, but the old parse is not: the file is read again and
    // now gives the text written second.
    EXPECT_EQ(rootName(), "after");
}
