// The story's first stage played on the screens by the headless player, as
// `scripts/play --script story-stage` plays it: a device that made its character comes back,
// opens the story tab, the section and the stage, talks, prepares, borrows a partner's card,
// fights, takes the rewards and is back on the stage map. Its events tell the way; the server's
// database and the stage map the player looked at must tell the same progress.

#include <algorithm>
#include <map>

#include "e2e/PlayerRuns.h"

namespace e2e {
namespace {

struct StageLook {
    std::string picture;
    bool touchable = false;
};

// The stage buttons of a "look" at the stage map's path panel, by stage number.
std::map<int, StageLook> stagesOf(const Event& look) {
    std::map<int, StageLook> stages;
    for (const Json::Value& child : look.json["children"]) {
        const std::string name = child["name"].asString();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        stages[std::stoi(name)] = {child["shows"].asString(), child["touchable"].asBool()};
    }
    return stages;
}

// What a stage map shows for a section the progress has reached at `guan`: the stages before it
// cleared, that one current, the rest locked and untouchable.
void expectMapAt(const std::map<int, StageLook>& stages, int64_t guan, const char* when) {
    ASSERT_FALSE(stages.empty()) << when;
    for (const auto& [number, look] : stages) {
        const char* suffix = number < guan ? "_3.png" : number == guan ? "_1.png" : "_5.png";
        const std::string& p = look.picture;
        EXPECT_TRUE(p.size() > 6 && p.compare(p.size() - 6, 6, suffix) == 0)
            << when << ": stage " << number << " shows " << p << ", progress at " << guan;
        EXPECT_EQ(look.touchable, number <= guan) << when << ": stage " << number;
    }
}

class StoryStageTest : public PlayerRunsTest {};

TEST_F(StoryStageTest, TheFirstStageWonOnTheScreensMovesTheStoredProgressAndTheStageMapAlike) {
    ASSERT_EQ(play("newplayer"), 0) << output("newplayer");
    ASSERT_EQ(play("story-stage"), 0) << output("story-stage") << server.log();
    const std::vector<Event> events = runOf(readEvents(eventsPath()), "story-stage");
    ASSERT_FALSE(events.empty());

    // The way, in order: each screen of the stage, the battle's start, the battle, its report
    // (sent as the result screen is made) and the result screen.
    const std::pair<const char*, const char*> way[] = {
        {"layer", "GushiWaiNew"}, {"layer", "GushiNei"},      {"layer", "ConversationLayer"},
        {"layer", "Zhunbei"},     {"layer", "Haoyouxuanze"},  {"answer", "509"},
        {"request", "253"},       {"answer", "253"},          {"scene", "Zhandou"},
        {"request", "256"},       {"layer", "Zhandoujieguo"}, {"answer", "256"},
        {"layer", "Jiahaoyou"},   {"answer", "502"},
    };
    size_t last = 0;
    for (const auto& [kind, name] : way) {
        const size_t found = indexOf(events, kind, name, last);
        ASSERT_LT(found, events.size()) << kind << " " << name << " after event " << last;
        last = found;
    }
    for (const char* command : {"509", "253", "256"}) {
        size_t answers = 0;
        for (const Event& e : events) {
            if (e.kind != "answer" || e.name != command) continue;
            ++answers;
            EXPECT_EQ(e.result, 1) << command;
        }
        EXPECT_EQ(answers, 1u) << command;
    }

    // The stage map before the stage and the refreshed one it came back to.
    std::vector<size_t> looks;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == "look" && events[i].name == "panle_lujing") looks.push_back(i);
    ASSERT_GE(looks.size(), 2u);
    EXPECT_LT(looks.front(), indexOf(events, "request", "253"));
    EXPECT_GT(looks.back(), indexOf(events, "answer", "256"));

    const int64_t me = devtest::dbInt(db, "SELECT MIN(id) FROM characters WHERE ? = 0", 0);
    auto stored = [&](const char* column) {
        return devtest::dbInt(db, std::string("SELECT ") + column + " FROM characters WHERE id = ?",
                              me);
    };
    EXPECT_EQ(stored("pt_zhang"), 1);
    EXPECT_EQ(stored("pt_jie"), 1);
    EXPECT_EQ(stored("pt_guan"), 2);
    expectMapAt(stagesOf(events[looks.front()]), 1, "before the battle");
    expectMapAt(stagesOf(events[looks.back()]), stored("pt_guan"), "after the battle");

    // The first win's rewards are stored: the stage's gold and a card of its pool, and half the
    // stage's friendship points for the stranger whose card was borrowed.
    const devtest::ContentRow stage = devtest::contentRow(
        "xml/ptfbnew.xml", {{"zhang_id", "1"}, {"jie_id", "1"}, {"xiaoguan_id", "1"}});
    ASSERT_FALSE(stage.empty());
    EXPECT_GE(stored("money"), 5000 + devtest::num(stage, "money_min"));
    EXPECT_LE(stored("money"), 5000 + devtest::num(stage, "money_max"));
    EXPECT_EQ(stored("friendcoin"), 200 + devtest::num(stage, "friendcoin") / 2);
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM cards WHERE owner = ?", me), 6);
}

}  // namespace
}  // namespace e2e
