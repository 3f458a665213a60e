// The battle rules through the core, in the order the battle layer calls them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "battle/BattleFixture.h"

using namespace tova;
using tova::test::BattleTest;
using tova::test::CardSpec;
using tova::test::mask;
using J = BattleCore::Judgement;

namespace {

constexpr float kWidth = 640.0f;

CardSpec card(int32_t id, int32_t atk, int32_t star = 1, int32_t skill = 0) {
    CardSpec spec;
    spec.id = id;
    spec.atk = atk;
    spec.star = star;
    spec.skill = skill;
    return spec;
}

// Five copies of one card: every deal fills the board with it.
std::vector<std::optional<CardSpec>> fullDeck(int32_t atk) {
    return std::vector<std::optional<CardSpec>>(5, card(1011, atk));
}

// The x of the middle of the column where a monster stands: 1 left, 0 middle, 2 right.
float columnOf(int32_t monster) {
    const float centre[3] = {kWidth / 2, kWidth / 6, kWidth * 5 / 6};
    return centre[monster];
}

class RulesTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        core.setScreenWidth(kWidth);
    }

    // A single attack by the card in `slot` on `monster`, through to the judgement.
    J singleAttack(int32_t slot, int32_t monster) {
        core.selectCard(slot);
        EXPECT_TRUE(core.singleAttack());
        core.fadeEnemy(columnOf(monster));
        EXPECT_EQ(core.target(), monster);
        EXPECT_TRUE(core.startCardAttack());
        core.xuetiaoReduce(monster);
        EXPECT_TRUE(core.hitShown());
        return core.luojiPanding();
    }

    // The guide battle's deck: X, the 300-attack card, has a star skill that takes the two 5-star
    // cards (the second of them of `fiveStarAtk`) as partners, at 1.5 for X and 0.5 for each.
    void setGuideComboDeck(int32_t fiveStarAtk) {
        data->isXinshou = true;
        addSkillRow(data->tables.skillStar, 1, {{"is_need", "1"}, {"star", "5"}, {"need", "2"}});
        auto* row = static_cast<engine::Dictionary*>(data->tables.skillStar->lastObject());
        row->setObject(engine::String::create("1.5"), "skill_ratio_main");
        row->setObject(engine::String::create("0.5"), "skill_ratio_second");
        setDeck({card(1011, 50), card(1021, fiveStarAtk, 5), card(1031, 300, 1, 800301),
                 card(1041, 50), card(1051, 200, 5)});
    }
};

}  // namespace

// The guide deals fixed picks: turn 1 gives [X, 100, 200, 50, X], turn 2 [X, 100, 50, X, 200],
// X being a 300-attack card whose skill takes the two 5-star cards as partners.
TEST_F(RulesTest, GuideBattleDealsFixedCardsAndTheComboHitsEveryLivingMonster) {
    setGuideComboDeck(100);
    setMonsters({{901, 1000, 10}, {902, 1000, 10}, {903, 40, 10}});
    core.initData();

    EXPECT_EQ(core.timerTotal(), 1000.0f);
    EXPECT_EQ(core.monster(0).maxHp, 1600);  // the lead monster's extra guide HP
    EXPECT_EQ(core.monster(0).curHp, 1600);
    EXPECT_EQ(core.monster(1).maxHp, 1000);

    core.shengchengCard();
    EXPECT_EQ(boardIds(), (std::vector<int32_t>{1031, 1021, 1051, 1041, 1031}));
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(core.board()[static_cast<size_t>(i)]->boardIndex, i);
    openTurn();
    ASSERT_TRUE(core.comboTable()[0]);
    EXPECT_EQ(*core.comboTable()[0], mask({1, 2}));
    EXPECT_FALSE(core.comboTable()[3]);

    // Turn 1: the 50-attack card alone fells the 40-HP monster on the right.
    EXPECT_EQ(singleAttack(3, 2), J::MonstersTurn);
    EXPECT_EQ(core.damage(), 50);
    EXPECT_TRUE(core.monster(2).dead);
    EXPECT_FALSE(core.isOnBoard(3));
    EXPECT_EQ(monstersStrike(), J::NextMonster);

    // Turn 2: (int)(100 x 0.5 + 200 x 0.5 + 300 x 1.5) = 600 to each of the two living monsters.
    core.shengchengCard();
    EXPECT_EQ(boardIds(), (std::vector<int32_t>{1031, 1021, 1041, 1031, 1051}));
    openTurn();
    core.selectCard(0);
    EXPECT_FALSE(core.singleAttack());
    EXPECT_EQ(core.selectedMask(), mask({1, 4}));
    core.fadeEnemy(1.0f);
    EXPECT_EQ(core.target(), BattleCore::kTargetAll);
    ASSERT_TRUE(core.startCardAttack());
    EXPECT_EQ(core.damage(), 600);
    EXPECT_EQ(core.attackTargets(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(core.hitsToWait(), 2);
    for (int32_t slot : {0, 1, 4}) EXPECT_FALSE(core.isOnBoard(slot));
    for (int32_t slot : {2, 3}) EXPECT_TRUE(core.isOnBoard(slot));
    core.quntixuetiaoReduce();
    EXPECT_EQ(core.monster(0).curHp, 1000);
    EXPECT_EQ(core.monster(1).curHp, 400);
    EXPECT_EQ(core.monster(2).curHp, 0);
    EXPECT_FALSE(core.hitShown());
    EXPECT_TRUE(core.hitShown());
    EXPECT_EQ(core.luojiPanding(), J::MonstersTurn);
    EXPECT_EQ(core.turn(), 3);
}

TEST_F(RulesTest, AComboDamageWithAFractionIsTruncated) {
    setGuideComboDeck(101);
    setMonsters({{901, 1000, 10}, {902, 1000, 10}, {903, 1000, 10}});
    core.initData();
    core.shengchengCard();
    openTurn();
    ASSERT_TRUE(core.comboTable()[0]);
    ASSERT_EQ(*core.comboTable()[0], mask({1, 2}));
    // 101 x 0.5 + 200 x 0.5 + 300 x 1.5 = 600.5: the fraction is dropped, never rounded up.
    EXPECT_EQ(core.cardDamage(0), 600);
    core.selectCard(0);
    core.fadeEnemy(columnOf(0));
    ASSERT_TRUE(core.startCardAttack());
    EXPECT_EQ(core.damage(), 600);
}

TEST_F(RulesTest, ATimeoutKeepsTheTurnSoTheGuideDealRepeats) {
    data->isXinshou = true;
    setDeck({card(1011, 10), card(1021, 10), card(1031, 10), card(1041, 10), card(1051, 10)});
    setMonsters({{901, 1000, 1}, {902, 1000, 1}, {903, 1000, 1}});
    core.initData();
    const std::vector<int32_t> firstTurn = {1031, 1021, 1051, 1041, 1031};

    core.shengchengCard();
    EXPECT_EQ(boardIds(), firstTurn);
    openTurn();
    core.selectCard(1);
    // The guide's 1000 s timer: in single precision the percentage is still just above 0 after
    // the 1000th tick and falls below it at the 1001st.
    for (int tick = 1; tick <= 1000; ++tick) ASSERT_FALSE(core.reduceJishitiao(1.0f).expired);
    EXPECT_EQ(core.selectedSlot(), 1);
    const BattleCore::TimerTick last = core.reduceJishitiao(1.0f);
    EXPECT_TRUE(last.expired);
    EXPECT_EQ(core.selectedSlot(), -1);  // the dragged card is dropped
    EXPECT_EQ(core.turn(), 1);
    EXPECT_EQ(core.phase(), BattleCore::Phase::MonstersTurn);
    EXPECT_EQ(monstersStrike(), J::NextMonster);

    core.shengchengCard();
    EXPECT_EQ(boardIds(), firstTurn);
    openTurn();
    EXPECT_EQ(singleAttack(0, 0), J::MonstersTurn);
    EXPECT_EQ(core.turn(), 2);
    monstersStrike();
    core.shengchengCard();
    EXPECT_EQ(boardIds(), (std::vector<int32_t>{1031, 1021, 1041, 1031, 1051}));
}

TEST_F(RulesTest, TheThirtiethTickEndsA30SecondTurnWithoutAnAttack) {
    setDeck(fullDeck(10));
    setMonsters({{901, 100, 5}, {902, 100, 5}, {903, 100, 5}});
    core.initData();
    EXPECT_EQ(core.timerTotal(), 30.0f);
    core.shengchengCard();
    openTurn();

    EXPECT_EQ(core.reduceJishitiao(1.0f).shownPercent, 96);
    for (int tick = 2; tick <= 28; ++tick) ASSERT_FALSE(core.reduceJishitiao(1.0f).expired);
    const BattleCore::TimerTick tick29 = core.reduceJishitiao(1.0f);
    EXPECT_FALSE(tick29.expired);
    EXPECT_EQ(tick29.shownPercent, 3);
    const BattleCore::TimerTick tick30 = core.reduceJishitiao(1.0f);
    EXPECT_TRUE(tick30.expired);
    EXPECT_EQ(tick30.shownPercent, 0);
    EXPECT_FALSE(core.timerRunning());
    EXPECT_EQ(core.turn(), 1);

    // The timer is stopped: further ticks change nothing, and the player can no longer attack.
    const float stoppedAt = core.timerPercent();
    EXPECT_FALSE(core.reduceJishitiao(1.0f).expired);
    EXPECT_EQ(core.timerPercent(), stoppedAt);
    core.selectCard(0);
    core.fadeEnemy(columnOf(0));
    EXPECT_FALSE(core.startCardAttack());

    // The monsters act, each once, in order 0, 1, 2.
    for (int32_t m = 0; m < 3; ++m) {
        ASSERT_EQ(core.monsterAttackStart(), m);
        core.playerxuetiaoReduce();
        EXPECT_EQ(core.luojiPanding(), J::NextMonster);
    }
    EXPECT_EQ(core.monsterAttackStart(), -1);
    EXPECT_EQ(core.player().curHp, core.player().maxHp - 15);

    // The next turn's timer starts full.
    core.shengchengCard();
    openTurn();
    EXPECT_EQ(core.reduceJishitiao(1.0f).shownPercent, 96);
}

// Each step of the battle's single-precision arithmetic rounds on its own. A compiler that fuses a
// multiply and an add into one rounding (GCC's default on arm64) ends a 30-second turn a tick late
// and loses a point of these sums.
TEST_F(RulesTest, EverySingleStepRoundsOnItsOwn) {
    setMonsters({{901, 1000, 1}, {902, 1000, 1}, {903, 1000, 1}});

    // The tick on which the turn timer runs out: the 30th of a 30 s turn, the 1001st of the
    // guide's 1000 s one.
    for (const bool guide : {false, true}) {
        data->isXinshou = guide;
        setDeck(fullDeck(10));
        core.initData();
        core.shengchengCard();
        openTurn();
        int tick = 1;
        while (!core.reduceJishitiao(1.0f).expired) ASSERT_LT(++tick, 2000);
        EXPECT_EQ(tick, guide ? 1001 : 30) << core.timerTotal() << " s";
    }

    // The guide's fixed first deal puts deck slots 2, 1, 4, 3, 2 on board slots 0 to 4.
    data->isXinshou = true;

    // A combo of the card (main ratio) and one partner (second ratio): partner first, then card.
    struct Combo {
        int32_t atk;
        const char* main;
        int32_t partnerAtk;
        const char* second;
        int32_t damage;
    } combos[] = {{11, "1.2", 94, "0.7", 79},  // 65.8 + 13.2
                  {300, "1.5", 101, "0.5", 500}};
    int32_t level = 0;
    for (const Combo& c : combos) {
        ++level;  // a star skill of its own for each case: a 5-star partner, one needed
        addSkillRow(data->tables.skillStar, level,
                    {{"is_need", "1"}, {"star", "5"}, {"need", "1"}});
        auto* row = static_cast<engine::Dictionary*>(data->tables.skillStar->lastObject());
        row->setObject(engine::String::create(c.main), "skill_ratio_main");
        row->setObject(engine::String::create(c.second), "skill_ratio_second");
        setDeck({std::nullopt, card(1021, c.partnerAtk, 5), card(1031, c.atk, 1, 800300 + level)});
        core.initData();
        core.shengchengCard();
        openTurn();
        ASSERT_TRUE(core.comboTable()[0]) << c.atk;
        ASSERT_EQ(*core.comboTable()[0], mask({1})) << c.atk;
        EXPECT_EQ(core.cardDamage(0), c.damage)
            << c.atk << " x " << c.main << " + " << c.partnerAtk << " x " << c.second;
    }

    // A friend's hit: every card on the board times level / 50 x 10, in board order.
    struct Friend {
        int32_t level;
        int32_t first, second;
        int32_t damage;
    } friends[] = {{1, 1, 9, 2}, {1, 9, 1, 2}, {36, 1, 1, 14}};
    for (const Friend& f : friends) {
        setDeck(
            {std::nullopt, card(1021, f.first), std::nullopt, std::nullopt, card(1051, f.second)});
        setFriend(f.level);
        core.initData();
        core.shengchengCard();
        EXPECT_EQ(core.friendDamage(), f.damage)
            << "level " << f.level << ": " << f.first << " + " << f.second;
    }
}

TEST_F(RulesTest, ATimeoutAfterAMonstersTurnLetsEveryMonsterActAgain) {
    setDeck(fullDeck(10));
    setMonsters({{901, 100000, 5}, {902, 100000, 5}, {903, 100000, 5}});
    core.initData();
    // Turn 1: an attack, then the monsters' turn, which leaves each of them marked as acted.
    core.shengchengCard();
    openTurn();
    EXPECT_EQ(singleAttack(0, 0), J::MonstersTurn);
    EXPECT_EQ(monstersStrike(), J::NextMonster);
    EXPECT_EQ(core.player().curHp, core.player().maxHp - 15);

    // Turn 2 runs out: all three strike again, each once, in order.
    core.shengchengCard();
    openTurn();
    int ticks = 0;
    while (!core.reduceJishitiao(1.0f).expired) ASSERT_LT(++ticks, 100);
    for (int32_t m = 0; m < 3; ++m) {
        ASSERT_EQ(core.monsterAttackStart(), m);
        core.playerxuetiaoReduce();
        EXPECT_EQ(core.luojiPanding(), J::NextMonster);
    }
    EXPECT_EQ(core.monsterAttackStart(), -1);
    EXPECT_EQ(core.player().curHp, core.player().maxHp - 30);
}

TEST_F(RulesTest, ExactlyZeroHpFellsAMonsterAndLosesThePlayer) {
    setDeck(fullDeck(100));
    data->playerInfo->baseInfo->deckHp = 30;
    setMonsters({{901, 101, 10}, {902, 100, 20}, {903, 500, 0}});
    core.initData();
    EXPECT_EQ(core.player().curHp, 30);
    core.shengchengCard();
    openTurn();

    EXPECT_EQ(singleAttack(0, 1), J::MonstersTurn);
    EXPECT_EQ(core.monster(1).curHp, 0);
    EXPECT_TRUE(core.monster(1).dead);
    EXPECT_EQ(core.deadMonsters(), 1);
    EXPECT_EQ(core.getLastAliveMonsterIndex(), 2);

    EXPECT_EQ(core.monsterAttackStart(), 0);
    core.playerxuetiaoReduce();
    EXPECT_EQ(core.luojiPanding(), J::NextMonster);
    EXPECT_EQ(core.monsterAttackStart(), 2);  // monster 1 has fallen
    core.playerxuetiaoReduce();
    EXPECT_EQ(core.luojiPanding(), J::NextMonster);  // an attack of 0 leaves the player at 20
    EXPECT_EQ(core.monsterAttackStart(), -1);

    core.shengchengCard();
    openTurn();
    EXPECT_EQ(singleAttack(0, 0), J::MonstersTurn);
    EXPECT_EQ(core.monster(0).curHp, 1);
    EXPECT_FALSE(core.monster(0).dead);  // 1 HP stands

    data->battleWin = 1;
    EXPECT_EQ(core.monsterAttackStart(), 0);
    core.playerxuetiaoReduce();
    EXPECT_EQ(core.luojiPanding(), J::NextMonster);
    EXPECT_EQ(core.player().curHp, 10);
    EXPECT_EQ(core.monsterAttackStart(), 2);
    core.playerxuetiaoReduce();
    EXPECT_EQ(core.luojiPanding(), J::NextMonster);
    EXPECT_EQ(core.monsterAttackStart(), -1);
    core.shengchengCard();
    openTurn();
    EXPECT_EQ(singleAttack(0, 2), J::MonstersTurn);
    EXPECT_EQ(core.monsterAttackStart(), 0);
    core.playerxuetiaoReduce();  // 10 - 10: exactly 0
    EXPECT_EQ(core.player().curHp, 0);
    EXPECT_TRUE(core.player().dead);
    EXPECT_EQ(core.luojiPanding(), J::Loss);
    EXPECT_EQ(data->battleWin, 0);
    EXPECT_EQ(core.phase(), BattleCore::Phase::Over);
}

TEST_F(RulesTest, FellingTheLastMonsterWins) {
    setDeck(fullDeck(100));
    setMonsters({{901, 100, 10}, {902, 100, 10}, {903, 100, 10}});
    core.initData();
    data->battleWin = 0;
    for (int32_t m : {1, 2}) {
        core.shengchengCard();
        openTurn();
        EXPECT_EQ(singleAttack(0, m), J::MonstersTurn);
        monstersStrike();
    }
    core.shengchengCard();
    openTurn();
    EXPECT_EQ(singleAttack(0, 0), J::Win);
    EXPECT_EQ(data->battleWin, 1);
    EXPECT_EQ(core.deadMonsters(), 3);
    EXPECT_EQ(core.getLastAliveMonsterIndex(), 0);
}

TEST_F(RulesTest, FriendOfLevel35IsReadyAtTheEighthTurnAndEightTurnsAfterAUse) {
    setFriend(35);
    setDeck({card(1011, 10), card(1021, 20), card(1031, 30), card(1041, 40), card(1051, 50)});
    setMonsters({{901, 100000, 0}, {902, 100000, 0}, {903, 100000, 0}});
    core.initData();
    EXPECT_TRUE(core.friendPresent());
    EXPECT_EQ(core.friendCooldown(), 8);
    EXPECT_EQ(core.friendMultiplier(), 7.0f);

    int32_t friendTurns = 0;
    for (int32_t turn = 1; turn <= 16; ++turn) {
        SCOPED_TRACE(turn);
        core.shengchengCard();
        core.madeZuheByRand();
        EXPECT_FALSE(core.friendCardTouchover());  // not yet the player's turn
        const BattleCore::FriendRound round = core.reduceFriendCardRound();
        core.startTurnTimer();
        const bool expectReady = turn == 8 || turn == 16;
        EXPECT_EQ(round.ready, expectReady);
        EXPECT_EQ(round.remaining, turn <= 8 ? 8 - turn : 16 - turn);
        if (!expectReady) {
            EXPECT_FALSE(core.friendCardTouchover());
            EXPECT_EQ(core.phase(), BattleCore::Phase::PlayerTurn);
            EXPECT_EQ(singleAttack(0, 0), J::MonstersTurn);
        } else {
            int32_t boardAtk = 0;
            for (const auto& c : core.board()) boardAtk += c->atk;
            ASSERT_TRUE(core.friendCardTouchover());
            ++friendTurns;
            EXPECT_EQ(core.damage(), boardAtk * 7);
            EXPECT_EQ(core.attackTargets(), (std::vector<int32_t>{0, 1, 2}));
            EXPECT_EQ(core.hitsToWait(), 3);
            EXPECT_FALSE(core.timerRunning());
            EXPECT_FALSE(core.friendCardTouchover());  // used: cooling down again
            core.quntixuetiaoReduce();
            core.hitShown();
            core.hitShown();
            ASSERT_TRUE(core.hitShown());
            EXPECT_EQ(core.luojiPanding(), J::MonstersTurn);
        }
        monstersStrike();
    }
    EXPECT_EQ(friendTurns, 2);
}

TEST_F(RulesTest, FriendMultiplierAndCooldownsFollowTheLevel) {
    setDeck(fullDeck(1));
    setMonsters({{901, 1000, 0}, {902, 1000, 0}, {903, 1000, 0}});

    setFriend(36);
    core.initData();
    // 36 / 50 x 10 in single precision: 7.2 to float precision, a step above the float 7.2.
    EXPECT_EQ(core.friendMultiplier(), 7.20000029f);
    EXPECT_EQ(core.friendCooldown(), 8);
    core.shengchengCard();
    EXPECT_EQ(core.friendDamage(), 36);  // five times 7.2, truncated

    // No friend (a default record, as before any choice): nothing to fire, the cooldown label
    // has nothing to show.
    data->playerInfo->battleFriend = FriendInfo();
    core.initData();
    EXPECT_FALSE(core.friendPresent());
    core.shengchengCard();
    openTurn();
    EXPECT_FALSE(core.reduceFriendCardRound().ready);
    EXPECT_FALSE(core.friendCardTouchover());

    // Past level 110 the counts would go negative and the card would never be ready: it is
    // ready at once and again at the next turn after each use.
    setFriend(150);
    core.initData();
    core.shengchengCard();
    core.madeZuheByRand();
    EXPECT_TRUE(core.reduceFriendCardRound().ready);
    core.startTurnTimer();
    ASSERT_TRUE(core.friendCardTouchover());
    EXPECT_EQ(core.friendCooldown(), 1);
    EXPECT_EQ(core.damage(), 150);  // five cards of 1 times 30
    core.quntixuetiaoReduce();
    EXPECT_EQ(core.luojiPanding(), J::MonstersTurn);
    monstersStrike();
    core.shengchengCard();
    EXPECT_TRUE(core.reduceFriendCardRound().ready);
}

TEST_F(RulesTest, TargetColumnsHaveStrictBoundsAndSkipFallenOrHiddenMonsters) {
    setDeck(fullDeck(100));
    setMonsters({{901, 1000, 0}, {902, 100, 0}, {903, 1000, 0}});
    core.initData();
    core.shengchengCard();
    openTurn();

    core.fadeEnemy(320.0f);
    EXPECT_EQ(core.target(), -1);  // nothing selected

    core.selectCard(0);
    const float third = kWidth / 3.0f, twoThirds = 2.0f * kWidth / 3.0f;
    const struct {
        float x;
        int32_t target;
    } columns[] = {
        {-5.0f, -1}, {0.0f, -1},      {0.001f, 1},
        {100.0f, 1}, {third, -1},     {std::nextafter(third, 1000.0f), 0},
        {320.0f, 0}, {twoThirds, -1}, {std::nextafter(twoThirds, 1000.0f), 2},
        {639.9f, 2}, {kWidth, -1},    {700.0f, -1},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.x);
        core.fadeEnemy(c.x);
        EXPECT_EQ(core.target(), c.target);
    }

    // Hidden: monsters 1 and 2 cannot be aimed at, the lead monster still can.
    core.setMonsterShown(2, false);
    core.fadeEnemy(500.0f);
    EXPECT_EQ(core.target(), -1);
    core.setMonsterShown(0, false);
    core.fadeEnemy(320.0f);
    EXPECT_EQ(core.target(), 0);
    core.setMonsterShown(0, true);
    core.setMonsterShown(2, true);

    // A release with no target changes nothing: the card stays, the timer runs on.
    core.fadeEnemy(kWidth);
    EXPECT_FALSE(core.startCardAttack());
    EXPECT_TRUE(core.isOnBoard(0));
    EXPECT_TRUE(core.timerRunning());
    EXPECT_EQ(core.phase(), BattleCore::Phase::PlayerTurn);

    // Fallen: monster 1 can no longer be aimed at.
    EXPECT_EQ(singleAttack(0, 1), J::MonstersTurn);
    monstersStrike();
    core.shengchengCard();
    openTurn();
    core.selectCard(0);
    core.fadeEnemy(100.0f);
    EXPECT_EQ(core.target(), -1);
    core.fadeEnemy(320.0f);
    EXPECT_EQ(core.target(), 0);
}

TEST_F(RulesTest, EveryDealReseedsFromTheClockAndSkipsEmptyDeckSlots) {
    setDeck({card(1011, 10), std::nullopt, card(1031, 30), std::nullopt, card(1051, 50)});
    setMonsters({{901, 100, 0}, {902, 100, 0}, {903, 100, 0}});
    setFriend(50);  // multiplier 10
    core.initData();
    const int32_t deckIds[5] = {1011, -1, 1031, -1, 1051};

    for (std::time_t second : {std::time_t(1700000000), std::time_t(1700000001)}) {
        SCOPED_TRACE(second);
        clock = second;
        srand48(static_cast<long>(second));
        std::vector<int32_t> expected;
        for (int i = 0; i < 5; ++i) expected.push_back(deckIds[lrand48() % 5]);
        lrand48();  // whatever else draws from the sequence, the deal starts afresh
        core.shengchengCard();
        EXPECT_EQ(boardIds(), expected);

        int32_t onBoard = 0, atk = 0;
        for (int32_t i = 0; i < 5; ++i) {
            const auto& c = core.board()[static_cast<size_t>(i)];
            EXPECT_EQ(core.isOnBoard(i), c.has_value());
            if (!c) continue;
            EXPECT_EQ(c->boardIndex, i);
            ++onBoard;
            atk += c->atk;
        }
        EXPECT_GT(onBoard, 0);
        EXPECT_EQ(core.friendDamage(), atk * 10);  // over the cards actually dealt
    }
}

TEST_F(RulesTest, AStageWithFewerThanThreeMonstersLeavesTheMissingPlacesFallen) {
    setDeck(fullDeck(100));
    setMonsters({{901, 100, 1}, {902, 100, 1}});
    core.initData();
    EXPECT_TRUE(core.monster(2).dead);
    EXPECT_EQ(core.monsterId(2), -1);
    EXPECT_EQ(core.getLastAliveMonsterIndex(), 2);
    EXPECT_EQ(core.deadMonsters(), 1);

    core.shengchengCard();
    openTurn();
    core.selectCard(0);
    core.fadeEnemy(columnOf(2));
    EXPECT_EQ(core.target(), -1);
    EXPECT_EQ(singleAttack(0, 1), J::MonstersTurn);
    EXPECT_EQ(core.monsterAttackStart(), 0);  // the empty place never strikes
    core.playerxuetiaoReduce();
    core.luojiPanding();
    EXPECT_EQ(core.monsterAttackStart(), -1);
    core.shengchengCard();
    openTurn();
    EXPECT_EQ(singleAttack(0, 0), J::Win);

    // Only the first three of a longer list are used.
    setMonsters({{904, 70, 1}, {905, 80, 1}, {906, 90, 1}, {907, 5, 1}});
    core.initData();
    EXPECT_EQ(core.monster(0).maxHp, 70);
    EXPECT_EQ(core.monster(2).maxHp, 90);
    EXPECT_EQ(core.getLastAliveMonsterIndex(), 3);
}

// Attack figures come from the server: a negative one deals nothing rather than healing, and a
// combined attack beyond the int32 range is held at its top instead of overflowing.
TEST_F(RulesTest, DamageIsNeverNegativeAndSaturatesAtTheTop) {
    addSkillRow(data->tables.skillLevel, 1, {});
    setDeck(std::vector<std::optional<CardSpec>>(5, card(1011, 100, 1, 801001)));
    for (CardInfo& bagCard : data->playerInfo->cards) bagCard.atk = 2000000000;
    setMonsters({{901, 2147483647, -40}, {902, 100, 0}, {903, 100, 0}});
    core.initData();
    core.shengchengCard();
    openTurn();
    EXPECT_EQ(core.cardDamage(0), 2147483647);
    core.selectCard(0);
    core.fadeEnemy(columnOf(0));
    ASSERT_TRUE(core.startCardAttack());
    core.quntixuetiaoReduce();
    EXPECT_EQ(core.monster(0).curHp, 0);
    EXPECT_EQ(core.luojiPanding(), J::Win);

    setDeck(fullDeck(-50));
    setMonsters({{904, 100, -40}, {905, 100, 0}, {906, 100, 0}});
    core.initData();
    core.shengchengCard();
    openTurn();
    EXPECT_EQ(singleAttack(0, 0), J::MonstersTurn);
    EXPECT_EQ(core.damage(), 0);
    EXPECT_EQ(core.monster(0).curHp, 100);
    const int32_t hp = core.player().curHp;
    EXPECT_EQ(monstersStrike(), J::NextMonster);
    EXPECT_EQ(core.player().curHp, hp);  // a negative monster attack heals nobody either
}
