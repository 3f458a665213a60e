#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ChannelSdkStandIn.h"
#include "Player.h"
#include "Script.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "platform/Audio.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/GlobeLayer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LoadingBar.h"
#include "ui/TouchGroup.h"

// The checks of what a screen shows: a label's text without its surrounding spaces, the picture
// of an image or of a button in its present state, a hidden widget, and the music.
TEST(JourneyScript, ChecksReadTextsPicturesVisibilityAndTheMusic) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    engine::Scene* scene = engine::Scene::create();
    engine::TouchGroup* group = engine::TouchGroup::create();
    engine::Layout* root = engine::Layout::create();
    root->setName("root");
    engine::Label* count = engine::Label::create();
    count->setName("count");
    // The trailing space is the point: "2 / 200" must still match, while "2 / 20" must not, so a
    // mere beginning of the text is not enough.
    count->setText("2 / 200 ");
    engine::ImageView* stamp = engine::ImageView::create();
    stamp->setName("stamp");
    stamp->loadTexture("stamped.png", engine::TextureSource::Frame);
    engine::Button* music = engine::Button::create();
    music->setName("music");
    music->loadTextures("on.png", "pressed.png", "", engine::TextureSource::Frame);
    engine::Layout* box = engine::Layout::create();
    box->setName("box");
    // Only the box is hidden; `mark` keeps its own visible flag and counts as hidden through its
    // parent.
    box->setVisible(false);
    engine::ImageView* mark = engine::ImageView::create();
    mark->setName("mark");
    box->addChild(mark);
    for (engine::Widget* w : std::vector<engine::Widget*>{count, stamp, music, box})
        root->addChild(w);
    group->addWidget(root);
    scene->addChild(group);
    director->runWithScene(scene);
    director->stepFrames(1);
    // The table expects silence, so music left playing by another test is stopped first.
    engine::AudioEngine::getInstance()->stopBackgroundMusic();

    const struct {
        const char* line;
        bool passes;
    } cases[] = {
        {"check count 2 / 200", true},
        {"check count 2 / 20", false},
        {"check picture stamp stamped.png", true},
        {"check picture stamp other.png", false},
        {"check picture music on.png", true},  // not pressed: the normal picture
        {"check picture music pressed.png", false},
        {"check picture count x.png", false},  // a label has no picture
        {"check hidden box/mark", true},       // under a hidden parent
        {"check hidden nothing", true},
        {"check hidden stamp", false},
        {"check music off", true},
        {"check music on", false},
    };
    for (const auto& c : cases) {
        player::Script script;
        std::string error;
        ASSERT_TRUE(player::Script::parse("t", std::string(c.line) + "\n", {}, script, error))
            << error;
        // A new player for each line, so no error carries over from the line before.
        player::Player journey;
        EXPECT_EQ(journey.run(script), c.passes) << c.line << ": " << journey.error();
    }
    engine::AudioEngine::getInstance()->playBackgroundMusic("music/mbg.mp3", true);
    player::Script on;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "check music on\n", {}, on, error));
    EXPECT_TRUE(player::Player().run(on));
    engine::AudioEngine::getInstance()->stopBackgroundMusic();

    // In turn: a missing picture name, a missing path, one path too many and a word that is
    // neither on nor off.
    for (const char* malformed :
         {"check picture stamp\n", "check hidden\n", "check hidden a b\n", "check music loud\n"}) {
        player::Script script;
        EXPECT_FALSE(player::Script::parse("t", malformed, {}, script, error)) << malformed;
    }
    director->reset();
}

namespace {

// A scene of one touch group with a root panel over the whole window, for the tester's checks.
struct TesterScene {
    engine::Scene* scene = nullptr;
    engine::Layout* root = nullptr;
    TesterScene() {
        engine::Director* director = engine::Director::getInstance();
        director->reset();
        scene = engine::Scene::create();
        root = engine::Layout::create();
        engine::TouchGroup* group = engine::TouchGroup::create();
        root->setName("root");
        root->setSize(engine::Size(640, 960));
        group->addWidget(root);
        scene->addChild(group);
        director->runWithScene(scene);
        director->stepFrames(1);
    }
    ~TesterScene() {
        tova::CustomPop::currentPop = nullptr;
        engine::Director::getInstance()->reset();
    }
    engine::Button* button(const char* name, float y, bool touch = true) {
        engine::Button* b = engine::Button::create();
        b->setName(name);
        b->setSize(engine::Size(100, 50));
        b->setPosition(engine::Vec2(320, y));
        b->setTouchEnabled(touch);
        root->addChild(b);
        return b;
    }
};

bool plays(const std::string& text, std::string* error = nullptr) {
    player::Script script;
    std::string why;
    if (!player::Script::parse("t", text, {}, script, why)) {
        ADD_FAILURE() << text << ": " << why;
        return false;
    }
    player::Player journey;
    const bool played = journey.run(script);
    if (error) *error = journey.error();
    return played;
}

}  // namespace

// What a tester checks of a widget: whether a tap would reach it (shown, on, not covered),
// whether it goes away, and how full a bar is.
TEST(JourneyScript, TouchabilityHidingAndBarsAreChecked) {
    TesterScene s;
    s.button("free", 100);
    s.button("off", 200, false);
    s.button("under", 300);
    s.button("lid", 300);  // drawn after "under", over it
    s.button("gone", 400)->setVisible(false);
    engine::LoadingBar* bar = engine::LoadingBar::create();
    bar->setName("bar");
    bar->setPercent(40);
    s.root->addChild(bar);
    engine::Label* label = engine::Label::create();
    label->setName("label");
    s.root->addChild(label);

    const struct {
        const char* line;
        bool passes;
        const char* why;  // part of the failure's message
    } cases[] = {
        {"check touchable root/free", true, ""},
        {"check touchable root/off", false, "takes no touch"},
        {"check touchable root/under", false, "covered by \"root/lid\""},
        {"check touchable root/gone", false, "hidden"},
        {"check touchable root/nothing", false, "no such widget"},
        {"check untouchable root/off", true, ""},
        {"check untouchable root/under", true, ""},
        {"check untouchable root/gone", true, ""},
        {"check untouchable root/free", false, "it takes touches"},
        {"check untouchable root/nothing", false, "no such widget"},
        {"check bar root/bar 40", true, ""},
        {"check bar root/bar 41%", true, ""},  // within one percent
        {"check bar root/bar 39.2", true, ""},
        {"check bar root/bar 42", false, "at 40 %"},
        {"check bar root/bar 0", false, "at 40 %"},
        {"check bar root/label 40", false, "no loading bar"},
        {"wait hidden root/gone 0.1", true, ""},
        {"wait hidden root/nothing 0.1", true, ""},
        {"wait hidden root/free 0.1", false, "no hidden root/free within 0.1 s"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(plays(std::string(c.line) + "\n", &error), c.passes) << c.line << ": " << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.line << ": " << error;
    }
    // A widget that stops taking touches after a moment: the wait sees it go.
    engine::Widget* free = player::Player::findWidget("root/free");
    free->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.5f),
                                 engine::CallFunc::create([free] { free->setVisible(false); })));
    EXPECT_TRUE(plays("wait hidden root/free 1\ncheck untouchable root/free\n"));

    for (const char* malformed :
         {"check touchable\n", "check untouchable a b\n", "check bar root/bar\n",
          "check bar root/bar 101\n", "check bar root/bar -1\n", "check bar root/bar x\n",
          "wait hidden\n", "wait hidden a 0\n"}) {
        player::Script script;
        std::string error;
        EXPECT_FALSE(player::Script::parse("t", malformed, {}, script, error)) << malformed;
    }
}

// The back key goes to the topmost screen that takes it; the game's screens ask the platform for
// its exit dialog. With no screen taking it the step fails.
TEST(JourneyScript, TheBackKeyGoesToTheTopmostScreen) {
    TesterScene s;
    std::string error;
    EXPECT_FALSE(plays("back\n", &error));
    EXPECT_NE(error.find("no screen takes the back key"), std::string::npos) << error;

    tova::ChannelSdkStandIn::install("back-key");
    auto* screen = new tova::GlobeLayer();
    screen->autorelease();
    s.scene->addChild(screen);
    engine::Director::getInstance()->stepFrames(1);
    const int before = tova::ChannelSdkStandIn::exitRequests();
    EXPECT_TRUE(plays("back\nback\n", &error)) << error;
    EXPECT_EQ(tova::ChannelSdkStandIn::exitRequests(), before + 2);
    tova::ChannelSdkStandIn::uninstall();

    for (const char* malformed : {"back now\n"}) {
        player::Script script;
        EXPECT_FALSE(player::Script::parse("t", malformed, {}, script, error)) << malformed;
    }
}

// An expectation holds the next action to its answer: the named pop-up, or a refusal of the
// server. Another pop-up, or none once the action is settled, fails the action's line.
TEST(JourneyScript, AnExpectationHoldsTheNextActionToItsPopUp) {
    TesterScene s;
    s.button("pops", 100)->addTouchEventListener([](engine::Ref*, engine::TouchEventType type) {
        if (type == engine::TouchEventType::Ended) tova::CustomPop::show("金币不足", 0);
    });
    s.button("quiet", 200);
    const struct {
        const char* text;
        bool passes;
        const char* why;
    } cases[] = {
        {"expect popup 金币不足\ntap root/pops\n", true, ""},
        {"expect popup 钻石不足\ntap root/pops\n", false, "it shows \"金币不足\""},
        {"expect popup 金币不足\ntap root/quiet\n", false, "nothing was asked of the server"},
        {"expect refusal\ntap root/pops\n", false, "came with no refusal"},
        {"expect refusal\ntap root/quiet\n", false, "expected a refusal"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(plays(c.text, &error), c.passes) << c.text << ": " << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
        // A failure names the action's line.
        if (c.passes) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("t line 2"), std::string::npos) << error;
        }
        if (tova::CustomPop::currentPop) {
            tova::CustomPop::currentPop->removeFromParent();
            tova::CustomPop::currentPop = nullptr;
        }
    }
    // A pop-up shown before the action is not its answer.
    tova::CustomPop::show("金币不足", 0);
    EXPECT_FALSE(plays("expect popup 金币不足\ntap root/quiet\n"));

    for (const char* malformed :
         {"expect popup\ntap root/pops\n", "expect\ntap root/pops\n",
          "expect refusal now\ntap root/pops\n", "expect refusal\ncheck root/pops x\n",
          "expect refusal\n", "expect popup a\nsay then\ntap root/pops\n"}) {
        player::Script script;
        std::string error;
        EXPECT_FALSE(player::Script::parse("t", malformed, {}, script, error)) << malformed;
    }
}

// Real time passes with the game's clock following it frame by frame.
TEST(JourneyScript, RealTimeMovesTheGameClockWithTheWallClock) {
    TesterScene s;
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "wait real 0.25\n", {}, script, error)) << error;
    player::Player journey;
    const auto started = std::chrono::steady_clock::now();
    const uint64_t frames = engine::Director::getInstance()->getTotalFrames();
    ASSERT_TRUE(journey.run(script)) << journey.error();
    // The step never ends before the wall clock has moved as far.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames() - frames, 15u);
    EXPECT_NEAR(journey.virtualSeconds(), 0.25, 1e-6);
    for (const char* malformed : {"wait real\n", "wait real 0\n", "wait real 1 2\n"})
        EXPECT_FALSE(player::Script::parse("t", malformed, {}, script, error)) << malformed;
}
