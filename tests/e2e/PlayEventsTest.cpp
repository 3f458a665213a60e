// What scripts/play plays, told by the headless player's events file: the new player's journey,
// then the same player starting again on the same writable folder.

#include <algorithm>

#include "e2e/PlayerRuns.h"

namespace e2e {
namespace {

using PlayEventsTest = PlayerRunsTest;

TEST_F(PlayEventsTest, TheNewPlayerReachesTheGuideAndComesBackWithoutIt) {
    ASSERT_EQ(play("newplayer"), 0) << output("newplayer");
    ASSERT_EQ(play("returning"), 0) << output("returning");
    const std::vector<Event> all = readEvents(eventsPath());
    const std::vector<Event> first = runOf(all, "newplayer");
    const std::vector<Event> second = runOf(all, "returning");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    EXPECT_EQ(names(first, "scene"), (std::vector<std::string>{"StartScene", "Login", "NewGuide",
                                                               "Gonggao", "MainScene"}));
    std::vector<std::string> pages;
    for (const std::string& layer : names(first, "layer"))
        if (layer.rfind("NewGuide", 0) == 0) pages.push_back(layer);
    EXPECT_EQ(pages, (std::vector<std::string>{"NewGuide", "NewGuideTwo", "NewGuideThree",
                                               "NewGuideFour", "NewGuideFive"}));
    EXPECT_EQ(requests(first),
              (std::vector<int>{999, 218, 201, 212, 217, 213, 214, 215, 211, 301, 219, 220, 304}));
    // In that order: the pages come between the first link and the creation, the guide's first
    // step after the main scene appeared.
    auto at = [&first](const std::string& kind, const std::string& name) {
        return std::find_if(first.begin(), first.end(),
                            [&](const Event& e) { return e.kind == kind && e.name == name; }) -
               first.begin();
    };
    EXPECT_LT(at("request", "218"), at("layer", "NewGuide"));
    EXPECT_LT(at("layer", "NewGuideFive"), at("request", "201"));
    EXPECT_LT(at("scene", "MainScene"), at("guide", "Xinshouyindao"));
    std::vector<int> steps;
    for (const Event& e : first)
        if (e.kind == "guide") steps.push_back(e.step);
    EXPECT_EQ(steps, std::vector<int>{1});

    // The returning player: logged in by itself, no creation, no guide.
    EXPECT_EQ(names(second, "scene"),
              (std::vector<std::string>{"StartScene", "Login", "Gonggao", "MainScene"}));
    EXPECT_EQ(requests(second),
              (std::vector<int>{999, 218, 212, 217, 213, 214, 215, 211, 301, 219, 220, 304}));
    EXPECT_TRUE(names(second, "guide").empty());
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM characters", 0), 1);
}

}  // namespace
}  // namespace e2e
