#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player.h"
#include "Script.h"
#include "data/TovaData.h"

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

// "wait guide" takes a step number or the guide's end; the end is reached once the store's flag
// is clear and no overlay is left.
TEST(JourneyScript, WaitGuideTakesAStepOrTheEnd) {
    const struct {
        const char* text;
        bool parses;
    } cases[] = {{"wait guide 13\n", true},    {"wait guide end 5\n", true},
                 {"wait guide\n", false},      {"wait guide 1.5\n", false},
                 {"wait guide next\n", false}, {"wait guide 123\n", false}};
    for (const auto& c : cases) {
        player::Script script;
        std::string error;
        EXPECT_EQ(player::Script::parse("t", c.text, {}, script, error), c.parses) << c.text;
    }

    player::Script script;
    std::string error;
    ASSERT_TRUE(player::Script::parse("t", "wait guide end 0.5\n", {}, script, error)) << error;
    tova::TovaData::getCData()->isXinshou = true;
    player::Player running;
    EXPECT_FALSE(running.run(script));
    EXPECT_NE(running.error().find("no end of the guide within 0.5 s"), std::string::npos)
        << running.error();
    tova::TovaData::getCData()->isXinshou = false;
    player::Player over;
    EXPECT_TRUE(over.run(script)) << over.error();
}
