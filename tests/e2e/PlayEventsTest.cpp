// What scripts/play plays, told by the headless player's events file: a new player through the
// whole newbie guide, then the same player starting again on the same writable folder; and a new
// player who leaves in the middle of the guide and comes back.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "e2e/PlayerRuns.h"

namespace e2e {
namespace {

using PlayEventsTest = PlayerRunsTest;

// The guide's steps told in `events`, in order.
std::vector<int> guideSteps(const std::vector<Event>& events) {
    std::vector<int> steps;
    for (const Event& e : events)
        if (e.kind == "guide") steps.push_back(e.step);
    return steps;
}

// Where the overlay of guide step `step` shows first, or the end.
size_t stepIndex(const std::vector<Event>& events, int step) {
    return static_cast<size_t>(
        std::find_if(events.begin(), events.end(),
                     [&](const Event& e) { return e.kind == "guide" && e.step == step; }) -
        events.begin());
}

// The first link to the main scene, as a new player (with the creation, 201) and a returning
// player send it.
const std::vector<int> kNewPlayerEntry = {999, 218, 201, 212, 217, 213, 214,
                                          215, 211, 301, 219, 220, 304};
const std::vector<int> kReturningEntry = {999, 218, 212, 217, 213, 214,
                                          215, 211, 301, 219, 220, 304};

// With no script the player plays what fits the device: the new player's journey where there is
// no character yet, the returning one's where there is, each entry as such a player sends it.
TEST_F(PlayEventsTest, WithNoScriptTheDeviceWithoutACharacterIsNewAndThenReturns) {
    ASSERT_EQ(play(""), 0) << output("");
    // The second run also keeps the server's answers, each body once, as the screens' fuzz target
    // reads them: the id on the first line, the body after it.
    const std::string answers = dir + "answers/";
    std::filesystem::create_directories(answers);
    ASSERT_EQ(play("", "A", {"--answers", answers}), 0) << output("");
    std::set<int> kept;
    for (const auto& entry : std::filesystem::directory_iterator(answers)) {
        const std::string seed = tova::test::readFile(entry.path().string());
        const int id = std::atoi(seed.c_str());
        kept.insert(id);
        EXPECT_EQ(seed.substr(0, seed.find('\n') + 2), std::to_string(id) + "\n{") << seed;
    }
    EXPECT_EQ(kept, std::set<int>(kReturningEntry.begin(), kReturningEntry.end()));
    const std::vector<Event> all = readEvents(eventsPath());
    // Told as both until the first link answers, then as the one that fits.
    EXPECT_EQ(names(all, "script"),
              (std::vector<std::string>{"newplayer or returning", "newplayer",
                                        "newplayer or returning", "returning"}));
    // Each run's first link and announcement come before the choice.
    EXPECT_EQ(requests(runOf(all, "newplayer or returning")),
              (std::vector<int>{999, 218, 999, 218}));
    EXPECT_EQ(requests(runOf(all, "newplayer")),
              std::vector<int>(kNewPlayerEntry.begin() + 2, kNewPlayerEntry.end()));
    EXPECT_EQ(requests(runOf(all, "returning")),
              std::vector<int>(kReturningEntry.begin() + 2, kReturningEntry.end()));
    // A second device of the same build is new again.
    ASSERT_EQ(play("", "B", {"--set", "NICK=乙方"}), 0) << output("", "B");
    EXPECT_EQ(names(readEvents(eventsPath()), "script").back(), "newplayer");
}

TEST_F(PlayEventsTest, TheNewPlayerPlaysTheWholeGuideAndComesBackWithoutIt) {
    ASSERT_EQ(play("guide"), 0) << output("guide");
    ASSERT_EQ(play("returning"), 0) << output("returning");
    const std::vector<Event> all = readEvents(eventsPath());
    const std::vector<Event> first = runOf(all, "guide");
    const std::vector<Event> second = runOf(all, "returning");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    // The battle is pushed over the main scene and popped back to it, where the guide ends.
    EXPECT_EQ(names(first, "scene"),
              (std::vector<std::string>{"StartScene", "Login", "NewGuide", "Gonggao", "MainScene",
                                        "Zhandou", "MainScene"}));
    std::vector<std::string> pages;
    for (const std::string& layer : names(first, "layer"))
        if (layer.rfind("NewGuide", 0) == 0) pages.push_back(layer);
    EXPECT_EQ(pages, (std::vector<std::string>{"NewGuide", "NewGuideTwo", "NewGuideThree",
                                               "NewGuideFour", "NewGuideFive"}));
    EXPECT_LT(indexOf(first, "request", "218"), indexOf(first, "layer", "NewGuide"));
    EXPECT_LT(indexOf(first, "layer", "NewGuideFive"), indexOf(first, "request", "201"));
    EXPECT_LT(indexOf(first, "scene", "MainScene"), stepIndex(first, 1));

    // Every step with an overlay of its own, in the guide's order: the draw and its reveal, the
    // story tab to the first stage, the battle's two guided turns, the result, the way back, the
    // enhancement with its two pickers, and the closing words. The steps that are only
    // notifications (3 to 5, 9, 15, 16, 19, 21, 25, 29, 31) show nothing.
    EXPECT_EQ(guideSteps(first), (std::vector<int>{1,  2,  6,  7,  8,  10, 11, 12, 13, 14, 17,
                                                   18, 20, 22, 23, 24, 26, 27, 28, 30, 32}));
    // The entry, then the guide's draw, the partner list, the battle's start and result, and the
    // enhancement; each sent from its step.
    const std::vector<int> sent = requests(first);
    std::vector<int> expected = kNewPlayerEntry;
    expected.insert(expected.end(), {315, 509, 253, 256, 262});
    EXPECT_EQ(sent, expected);
    EXPECT_LT(stepIndex(first, 2), indexOf(first, "request", "315"));
    EXPECT_LT(indexOf(first, "request", "315"), stepIndex(first, 6));
    EXPECT_LT(stepIndex(first, 12), indexOf(first, "request", "253"));
    EXPECT_LT(indexOf(first, "scene", "Zhandou"), stepIndex(first, 13));
    EXPECT_LT(indexOf(first, "request", "256"), stepIndex(first, 17));
    EXPECT_LT(stepIndex(first, 30), indexOf(first, "request", "262"));
    for (int id : {315, 253, 256, 262}) EXPECT_EQ(answerTo(first, id), 1) << id;
    // The guide's end, on the main scene, and then the sign-in it held back.
    EXPECT_LT(stepIndex(first, 32), indexOf(first, "notification", "MSG_XSYD_32"));
    EXPECT_LT(indexOf(first, "notification", "MSG_XSYD_32"), indexOf(first, "layer", "Qiandao"));
    EXPECT_EQ(names(first, "scene").back(), "MainScene");

    // The returning player: logged in by itself, no creation, no guide.
    EXPECT_EQ(names(second, "scene"),
              (std::vector<std::string>{"StartScene", "Login", "Gonggao", "MainScene"}));
    EXPECT_EQ(requests(second), kReturningEntry);
    EXPECT_TRUE(guideSteps(second).empty());
    // One character of a player (the server's resident partners have theirs, made for the
    // guide's partner choice).
    EXPECT_EQ(devtest::dbInt(db,
                             "SELECT COUNT(*) FROM characters c JOIN accounts a ON a.id = c.id "
                             "WHERE a.username NOT LIKE 'resident:%' AND c.id > ?",
                             0),
              1);
}

// Leaving the app ends the guide: the player comes back as one with a character, and the screens
// the guide led through open without it (here the draw screen, left once its cards were turned).
TEST_F(PlayEventsTest, APlayerWhoLeavesInTheMiddleOfTheGuideComesBackWithoutIt) {
    // The scripts of this test beside the journeys they include.
    for (const char* name : {"newplayer", "returning", "returning-no-prize"})
        std::filesystem::copy_file(std::string(TOVA_SOURCE_DIR) + "/journeys/" + name + ".txt",
                                   dir + name + ".txt");
    tova::test::writeFile(dir + "left.txt", R"(include newplayer
step 1
tap btn_big
step 1
tap btn_big
step 1
tap myname
wait guide 2 5
step 1
tap btn_big
step 1
tap myname
wait layer ChoukaNei 10
wait touchable Btn_card1 10
tap Btn_card1
tap Btn_card2
tap Btn_card3
tap Btn_card4
tap Btn_card5
tap Btn_card6
wait guide 6 5
)");
    tova::test::writeFile(dir + "back.txt", R"(include returning-no-prize
wait guide end 1
tap Img_xiadi/Btn_chouka
wait layer ChoukaWai 5
step 2
)");
    ASSERT_EQ(play(dir + "left.txt"), 0) << output(dir + "left.txt");
    ASSERT_EQ(play(dir + "back.txt"), 0) << output(dir + "back.txt");
    const std::vector<Event> all = readEvents(eventsPath());
    const std::vector<Event> left = runOf(all, "left");
    const std::vector<Event> back = runOf(all, "back");
    EXPECT_EQ(guideSteps(left), (std::vector<int>{1, 2, 6}));
    ASSERT_FALSE(back.empty());
    EXPECT_TRUE(guideSteps(back).empty());
    EXPECT_EQ(requests(back), kReturningEntry);
    const std::vector<std::string> layers = names(back, "layer");
    EXPECT_NE(std::find(layers.begin(), layers.end(), "ChoukaWai"), layers.end());
}

}  // namespace
}  // namespace e2e
