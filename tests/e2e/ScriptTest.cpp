#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player.h"
#include "Script.h"
#include "base/Ref.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/TouchDispatcher.h"
#include "ui/TouchGroup.h"

// The journey scripts' "shot" step: a named picture where the host draws one.
TEST(JourneyScript, AShotNamesItsPictureAndTheHostTakesIt) {
    const struct {
        const char* text;
        bool parses;
    } cases[] = {{"shot title\n", true}, {"shot\n", false}, {"shot a b\n", false}};
    for (const auto& c : cases) {
        player::Script script;
        std::string error;
        EXPECT_EQ(player::Script::parse("t", c.text, {}, script, error), c.parses) << c.text;
        if (!c.parses) {
            EXPECT_NE(error.find("shot needs one name"), std::string::npos) << error;
        }
    }

    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "shot first\nshot second\n", {}, script, error));
    std::vector<std::string> taken;
    player::Player journey;
    journey.setShotHook([&](const std::string& name) {
        taken.push_back(name);
        return name != "second";  // a picture that cannot be written fails its step
    });
    EXPECT_FALSE(journey.run(script));
    EXPECT_EQ(taken, (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(journey.error().find("no picture"), std::string::npos) << journey.error();
}

// The "look" step names one widget; a widget that is not there fails it with the line.
TEST(JourneyScript, ALookNeedsOnePathAndAWidgetThere) {
    const struct {
        const char* text;
        bool parses;
    } cases[] = {{"look panel\n", true}, {"look\n", false}, {"look a b\n", false}};
    for (const auto& c : cases) {
        player::Script script;
        std::string error;
        EXPECT_EQ(player::Script::parse("t", c.text, {}, script, error), c.parses) << c.text;
        if (!c.parses) {
            EXPECT_NE(error.find("look needs one path"), std::string::npos) << error;
        }
    }
    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "say first\nlook nowhere/at_all\n", {}, script, error));
    player::Player journey;
    EXPECT_FALSE(journey.run(script));
    EXPECT_NE(journey.error().find("line 2"), std::string::npos) << journey.error();
    EXPECT_NE(journey.error().find("no widget to look at"), std::string::npos) << journey.error();
}

// A button whose panel is hidden is not on the screen: waiting for it runs out and tapping it
// fails; once the panel shows, the same steps reach it.
TEST(JourneyScript, AButtonOfAHiddenPanelIsNotShown) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    engine::TouchGroup* group = engine::TouchGroup::create();
    scene->addChild(group);
    engine::Layout* panel = engine::Layout::create();
    panel->setName("panel");
    panel->setSize(engine::Size(200, 200));
    group->addChild(panel);
    engine::Button* ok = engine::Button::create();
    ok->setName("ok");
    ok->setSize(engine::Size(80, 40));
    ok->setPosition(engine::Vec2(100, 100));
    int taps = 0;
    ok->addTouchEventListener([&taps](engine::Ref*, engine::TouchEventType type) {
        if (type == engine::TouchEventType::Ended) ++taps;
    });
    panel->addChild(ok);
    director->runWithScene(scene);
    director->stepFrames(1);

    auto run = [](const std::string& text, std::string& error) {
        player::Script script;
        EXPECT_TRUE(player::Script::parse("t", text, {}, script, error)) << error;
        player::Player journey;
        const bool played = journey.run(script);
        error = journey.error();
        return played;
    };
    std::string error;
    panel->setVisible(false);
    EXPECT_FALSE(run("wait widget panel/ok 0.5\n", error));
    EXPECT_NE(error.find("no widget panel/ok within 0.5 s"), std::string::npos) << error;
    EXPECT_FALSE(run("wait touchable panel/ok 0.5\n", error));
    EXPECT_FALSE(run("tap panel/ok\n", error));
    EXPECT_NE(error.find("no widget to tap"), std::string::npos) << error;
    EXPECT_EQ(taps, 0);

    panel->setVisible(true);
    EXPECT_TRUE(run("wait touchable panel/ok 0.5\ntap panel/ok\n", error)) << error;
    EXPECT_EQ(taps, 1);

    director->reset();
    engine::TouchDispatcher::getInstance()->reset();
    engine::AutoreleasePool::getInstance()->clear();
}
