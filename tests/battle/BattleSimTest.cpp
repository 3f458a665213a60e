// Whole battles played by the simulator's policy through the battle core, and tova-sim on the
// sample content.

#include <gtest/gtest.h>

#include <cstdio>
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
    EXPECT_EQ(won.damagePerTurn, (std::vector<int32_t>{100, 100, 50, 100, 100, 50}));
    EXPECT_EQ(won.damageDealt, 500);
    EXPECT_EQ(won.playerHpLeft, 10);
    EXPECT_TRUE(won.combos.empty());
    EXPECT_EQ(data->battleWin, 1);

    // With 150 HP the player falls to monster 0's strike in turn 4: 150 - 50 - 50 - 30 - 30.
    threeMonsters(30);
    const BattleRecord lost = playBattle(core, 200);
    EXPECT_EQ(lost.outcome, Outcome::Loss);
    EXPECT_EQ(lost.playerTurns, 4);
    EXPECT_EQ(lost.damagePerTurn, (std::vector<int32_t>{100, 100, 50, 100}));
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
    EXPECT_EQ(record.damagePerTurn, (std::vector<int32_t>{550, 300, 300, 100}));
    EXPECT_EQ(record.combos, (std::map<int32_t, int32_t>{{801001, 4}}));
    EXPECT_EQ(record.playerHpLeft, 110);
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
         {"stage         1-1-1 normal", "win rate", "turns to win", "damage/turn",
          "friend card   level 35, multiplier 7.00", "deck slot 5"})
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
