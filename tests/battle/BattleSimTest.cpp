// Whole battles played by the simulator's policy through the battle core, and tova-sim on the
// sample content.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "battle/BattleFixture.h"
#include "battle/BattleSim.h"
#include "data/TableLoader.h"

using namespace tova;
using tova::test::BattleTest;
using tova::test::CardSpec;
using Outcome = BattleRecord::Outcome;

namespace {

class SimTest : public BattleTest {
protected:
    // Five copies of one card; monsters 0, 1, 2 with 250, 150 and 100 HP striking for 30, 20
    // and 10.
    void threeMonsters(int32_t cardHp, int32_t skill = 0, int32_t lead = 250) {
        CardSpec spec;
        spec.atk = 100;
        spec.hp = cardHp;
        spec.skill = skill;
        setDeck(std::vector<std::optional<CardSpec>>(5, spec));
        setMonsters({{901, lead, 30}, {902, 150, 20}, {903, 100, 10}});
    }

    // Loads the packed sample tables; the temporary file they pass through is one of our own.
    void loadSampleContent() {
        const std::string own = test::TestEnv::makeDir("sim-resources");
        test::writeFile(own + "ash/temp.xml", "");
        paths.emplace(std::vector<std::string>{own, test::TestEnv::packedResources()});
        loadAllTables();
        ASSERT_FALSE(data->tables.card->empty());
        ASSERT_FALSE(data->tables.ptfb->empty());
    }

    std::optional<test::SearchPathScope> paths;
};

}  // namespace

// By hand: every card is a single 100 on the weakest monster. Turn 1 fells monster 2; turns 2
// and 3 take monster 1 (100, then the last 50); turns 4 to 6 take monster 0 (100, 100, 50). The
// player (5 x 40 = 200 HP) takes 30 + 20 in turns 1 and 2, 30 in turns 3 to 5: 10 left.
TEST_F(SimTest, AWholeBattleMatchesTheHandComputedOutcome) {
    threeMonsters(40);
    const BattleRecord won = playBattle(core, 200);
    EXPECT_EQ(won.outcome, Outcome::Win);
    EXPECT_EQ(won.playerTurns, 6);
    EXPECT_EQ(won.damagePerTurn, (std::vector<int64_t>{100, 100, 50, 100, 100, 50}));
    EXPECT_EQ(won.damageDealt, 500);
    EXPECT_EQ(won.playerHpLeft, 10);
    EXPECT_TRUE(won.combos.empty());
    EXPECT_EQ(data->battleWin, 1);

    // With 150 HP the player falls to monster 0's strike in turn 4: 150 - 50 - 50 - 30 - 30.
    threeMonsters(30);
    const BattleRecord lost = playBattle(core, 200);
    EXPECT_EQ(lost.outcome, Outcome::Loss);
    EXPECT_EQ(lost.playerTurns, 4);
    EXPECT_EQ(lost.damagePerTurn, (std::vector<int64_t>{100, 100, 50, 100}));
    EXPECT_EQ(lost.playerHpLeft, 0);
    EXPECT_EQ(data->battleWin, 0);

    EXPECT_EQ(playBattle(core, 3).outcome, Outcome::Unfinished);
}

// By hand: every card's skill takes the four others (level skill, no level needed), so each
// attack is (int)(4 x 100 x 0.5 + 100 x 1) = 300 on every living monster: turn 1 takes 300, 150
// and 100; monster 0 (1000) falls in turn 4 to the last 100. Only monster 0 is left to strike:
// 200 - 3 x 30 = 110.
TEST_F(SimTest, CombosStrikeEveryLivingMonster) {
    addSkillRow(data->tables.skillLevel, 1, {});
    auto* row = static_cast<engine::Dictionary*>(data->tables.skillLevel->lastObject());
    row->setObject(engine::String::create("0.5"), "skill_ratio_second");
    threeMonsters(40, 801001, 1000);
    const BattleRecord record = playBattle(core, 200);
    EXPECT_EQ(record.outcome, Outcome::Win);
    EXPECT_EQ(record.damagePerTurn, (std::vector<int64_t>{550, 300, 300, 100}));
    EXPECT_EQ(record.combos, (std::map<int32_t, int32_t>{{801001, 4}}));
    EXPECT_EQ(record.playerHpLeft, 110);
}

// Three monsters at the largest HP all fall to one combo: the turn takes three times 2^31 - 1.
TEST_F(SimTest, DamageOfATurnIsCountedBeyondTwoToTheThirtyFirst) {
    addSkillRow(data->tables.skillLevel, 1, {});
    CardSpec spec;
    spec.atk = 1 << 30;  // the combo's 5 x 2^30 is held at 2^31 - 1 per target
    spec.hp = 100;
    spec.skill = 801001;
    setDeck(std::vector<std::optional<CardSpec>>(5, spec));
    const int32_t most = 2147483647;
    setMonsters({{901, most, 1}, {902, most, 1}, {903, most, 1}});
    const BattleRecord record = playBattle(core, 10);
    EXPECT_EQ(record.outcome, Outcome::Win);
    EXPECT_EQ(record.damagePerTurn, (std::vector<int64_t>{int64_t{3} * most}));
    EXPECT_EQ(record.damageDealt, int64_t{3} * most);
}

// The deals' seconds: gaps drawn over the whole range and nothing outside it; runs of
// neighbouring seeds share no second, so their deals are unrelated.
TEST(DealClockTest, GapsSpanTheirRangeAndNeighbouringSeedsShareNoSecond) {
    DealClock clock(1700000000, 5, 15);
    std::map<std::time_t, int> gaps;
    std::set<std::time_t> seconds;
    std::time_t last = clock();
    seconds.insert(last);
    for (int deal = 0; deal < 2000; ++deal) {
        const std::time_t now = clock();
        ++gaps[now - last];
        seconds.insert(now);
        last = now;
    }
    ASSERT_EQ(gaps.size(), 11u);  // every gap of 5..15 s
    EXPECT_EQ(gaps.begin()->first, 5);
    EXPECT_EQ(gaps.rbegin()->first, 15);
    for (const auto& [gap, count] : gaps) EXPECT_GT(count, 100) << gap;  // about 182 each

    DealClock neighbour(1700000001, 5, 15);
    int shared = 0;
    for (int deal = 0; deal < 2000; ++deal) shared += static_cast<int>(seconds.count(neighbour()));
    EXPECT_EQ(shared, 0);
    EXPECT_GT(std::llabs(static_cast<long long>(neighbour.start() - clock.start())), 100000);

    DealClock fixed(3, 1, 1);  // a fixed gap is still to be had
    const std::time_t first = fixed();
    EXPECT_EQ(fixed(), first + 1);
    EXPECT_EQ(DealClock(3, 1, 1)(), first);  // a seed replays its run
}

TEST(WinRateIntervalTest, WilsonScoreInterval) {
    struct Case {
        int32_t wins, battles;
        double low, high;
    };
    for (const Case& c : std::vector<Case>{{50, 100, 0.4038, 0.5962},
                                           {0, 10, 0.0, 0.2775},
                                           {10, 10, 0.7225, 1.0},
                                           {575, 1000, 0.5441, 0.6053},
                                           {0, 0, 0.0, 1.0}}) {
        SCOPED_TRACE(std::to_string(c.wins) + " of " + std::to_string(c.battles));
        const Interval interval = winRateInterval(c.wins, c.battles);
        EXPECT_NEAR(interval.low, c.low, 5e-5);
        EXPECT_NEAR(interval.high, c.high, 5e-5);
    }
}

TEST_F(SimTest, SampleContentSimulationIsRepeatableAndReports) {
    loadSampleContent();
    SimConfig config;
    config.deck = starterDeck();
    for (const auto& card : config.deck) ASSERT_TRUE(card);
    config.battles = 40;
    config.seed = 12345;
    config.friendLevel = 35;

    SimReport first, second;
    std::string error;
    ASSERT_TRUE(runSimulation(config, first, error)) << error;
    int32_t progressCalls = 0;
    ASSERT_TRUE(runSimulation(config, second, error, [&](int32_t done, int32_t total) {
        EXPECT_EQ(done, ++progressCalls);
        EXPECT_EQ(total, 40);
    }));
    EXPECT_EQ(progressCalls, 40);
    EXPECT_EQ(first.wins + first.losses + first.unfinished, 40);
    EXPECT_EQ(first.wins, second.wins);
    EXPECT_EQ(first.turnsToWin, second.turnsToWin);
    EXPECT_EQ(first.damageDealt, second.damageDealt);
    EXPECT_EQ(first.combos, second.combos);
    EXPECT_GT(first.damageDealt, 0);

    // The cards come with their figures at the level from the card table.
    const CardStats lv1 = cardStatsAtLevel(config.deck[0]->id, 1);
    const CardStats lv5 = cardStatsAtLevel(config.deck[0]->id, 5);
    EXPECT_GT(lv1.atk, 0);
    EXPECT_GT(lv5.atk, lv1.atk);
    EXPECT_EQ(data->playerInfo->cards.front().atk, lv1.atk);

    std::ostringstream out;
    writeReport(first, out);
    const std::string text = out.str();
    for (const char* part :
         {"stage         1-1-1 normal", "win rate", "95 % confidence", "turns to win",
          "damage/turn", "friend card   level 35, multiplier 7.00", "deck slot 5",
          "battles       40 (seed 12345: deals from second", "5 to 15 s apart"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    SimConfig wrong = config;
    wrong.deck[2]->id = 424242;
    EXPECT_FALSE(runSimulation(wrong, first, error));
    EXPECT_EQ(error, "card 424242 is not in the card table");
    wrong = config;
    wrong.zhang = 99;
    EXPECT_FALSE(runSimulation(wrong, first, error));
    EXPECT_EQ(error, "stage 99-1-1 is not in the normal stage table");
}

namespace {

// Runs the built tool; returns its exit status and standard output.
int runTool(const std::string& arguments, std::string& output) {
    const std::string command = std::string(TOVA_BINARY_DIR) + "/tova-sim " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    output.clear();
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return pclose(pipe);
}

}  // namespace

TEST(TovaSim, RunsOnTheSampleContentAndPrintsItsReport) {
    std::string out;
    ASSERT_EQ(runTool("--battles 30 --seed 7 --stage 1-2-1 --friend 20", out), 0) << out;
    for (const char* part : {"Tova battle simulator", "stage         1-2-1 normal", "monster 0",
                             "win rate", "damage/turn", "combos fired"})
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    EXPECT_EQ(out.find('\r'), std::string::npos);  // no progress bar into a pipe

    std::string again;
    ASSERT_EQ(runTool("--battles 30 --seed 7 --stage 1-2-1 --friend 20", again), 0);
    EXPECT_EQ(again, out);

    ASSERT_EQ(runTool("--card 1300:10:500:2000 --card - --battles 5 --seed 1", out), 0) << out;
    EXPECT_NE(out.find("lv 10  atk 500  hp 2000"), std::string::npos) << out;
    EXPECT_EQ(out.find("deck slot 2"), std::string::npos) << out;

    EXPECT_NE(runTool("--stage 9-9-9", out), 0);
    EXPECT_NE(out.find("stage 9-9-9 is not in the normal stage table"), std::string::npos) << out;
    EXPECT_NE(runTool("--card x", out), 0);
    EXPECT_NE(out.find("--card wants"), std::string::npos) << out;

    ASSERT_EQ(runTool("--battles 5 --seed 7 --deal-gap 2-9", out), 0) << out;
    EXPECT_NE(out.find("2 to 9 s apart"), std::string::npos) << out;
    ASSERT_EQ(runTool("--battles 5 --seed 7 --deal-gap 4", out), 0) << out;
    EXPECT_NE(out.find("4 to 4 s apart"), std::string::npos) << out;
    // Numbers past the range are refused, also where long is 32 bits wide.
    for (const char* seed : {"99999999999", "2147483648", "-1"}) {
        EXPECT_NE(runTool(std::string("--seed ") + seed, out), 0) << seed;
        EXPECT_NE(out.find("--seed wants"), std::string::npos) << seed << ": " << out;
    }
    for (const char* gap : {"0", "9-2", "x", "1-2-3", "-3", ""}) {
        EXPECT_NE(runTool(std::string("--deal-gap '") + gap + "'", out), 0) << gap;
        EXPECT_NE(out.find("--deal-gap wants"), std::string::npos) << gap << ": " << out;
    }
}

TEST(DeckFromBagTest, StrongestFiveOrTheNamedSeqs) {
    std::vector<CardInfo> bag;
    for (int seq = 1; seq <= 7; ++seq) {
        CardInfo card;
        card.seq = seq;
        card.id = 1000 + seq;
        card.lv = seq;
        card.atk = seq == 2 ? 500 : 100 + seq;  // seq 2 the strongest
        card.hp = 10 * seq;
        bag.push_back(card);
    }
    bag[5].atk = bag[4].atk;  // seqs 5 and 6 tie: bag order decides
    std::array<std::optional<SimCard>, BattleCore::kBoardSlots> deck;
    std::string error;
    ASSERT_TRUE(deckFromBag(bag, {}, deck, error));
    std::vector<int32_t> ids;
    for (const auto& slot : deck) ids.push_back(slot ? slot->id : -1);
    EXPECT_EQ(ids, (std::vector<int32_t>{1002, 1007, 1005, 1006, 1004}));
    EXPECT_EQ(deck[0]->atk, 500);
    EXPECT_EQ(deck[0]->lv, 2);

    ASSERT_TRUE(deckFromBag(bag, {3, 1}, deck, error));
    EXPECT_EQ(deck[0]->id, 1003);
    EXPECT_EQ(deck[1]->hp, 10);
    EXPECT_FALSE(deck[2].has_value());

    EXPECT_FALSE(deckFromBag(bag, {9}, deck, error));
    EXPECT_NE(error.find("9"), std::string::npos);
    EXPECT_FALSE(deckFromBag({}, {}, deck, error));
    EXPECT_FALSE(deckFromBag(bag, {1, 2, 3, 4, 5, 6}, deck, error));
}
