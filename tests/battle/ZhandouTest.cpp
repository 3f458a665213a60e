// The battle on screen, driven as a player drives it: the scene is pushed, the virtual clock runs
// the animation chain, and cards are dragged with real touches.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "base/Dictionary.h"
#include "base/Value.h"
#include "battle/Zhandou.h"
#include "battle/ZhandouAutoplay.h"
#include "battle/Zhandoujieguo.h"
#include "cards/TovaCardWidgets.h"
#include "data/DataFixtures.h"
#include "friends/Jiahaoyou.h"
#include "guide/Xinshouyindao.h"
#include "platform/NotificationCenter.h"
#include "scene/LabelBMFont.h"
#include "scene/Sprite.h"
#include "story/ConversationLayer.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/LoadingBar.h"
#include "ui/ScreenFixture.h"

using namespace tova;
using tova::test::addRow;

namespace {

constexpr int kLevelSkill = 801001;  // 8010 level 1: every other card is a partner

// A test fills the deck and the monsters first and calls start() after that, since start() pushes
// the scene that reads them. start() also sets `battle`, which centreOf, drag, firstSlot and
// untilPlayerTurn dereference without a check, so none of them may run before it. `posted` grows
// for the length of one test and is counted by postsOf.
class ZhandouTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // A peer that never answers: requests go out, their answers are posted by the tests.
        SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
        // A failed ASSERT returns from SetUp at once, so nothing below would be prepared.
        ASSERT_TRUE(peer.accept());
        data->playerInfo->setBaseInfo(new BaseInfo());
        data->playerInfo->battleFriend = FriendInfo();
        // A fid of -1 stands for no partner: the autoplay then opens its telling with "no
        // partner". Tests that want one overwrite this field before start().
        data->playerInfo->battleFriend.fid = -1;
        // Stage 9-2-9, the same three numbers that addConversation writes into its rows. If the
        // two differed, the conversations would belong to another stage.
        data->curZhangId = 9;
        data->curJieId = 2;
        data->curXiaoguanId = 9;
        data->fbMode = 0;
        // The dragged card counts 1.5 times and each partner 0.5 times. With five cards of attack
        // 100 a combo deals 4 x 100 x 0.5 + 100 x 1.5 = 350, and with one partner 50 + 150 = 200.
        addRow(data->tables.skillLevel, {{"type", "1"},
                                         {"need_level", "1"},
                                         {"skill_ratio_main", "1.5"},
                                         {"skill_ratio_second", "0.5"},
                                         {"skill_img", "801001.png"},
                                         {"skill_name_img", "skillname_801001.png"}});
        // Only names listed here reach `posted`; postsOf gives 0 for every other name, however
        // often it is posted.
        for (const char* name : {"MSG_NEWZHANDOUSHENGLI_256", "refresh_gushinei_xiaoguan",
                                 "del_addedlayer", "222222", "111111", "88998899"})
            record(name);
    }
    void TearDown() override {
        // The observers hold `this` and are keyed by the address of a member, so they must go
        // before the fixture does, or a later post would call into a dead object.
        engine::NotificationCenter::getInstance()->removeAllObservers(&observer);
        ScreenFixture::TearDown();
    }

    // Five copies of one card: whatever the deal draws, every dealt card is alike.
    void setDeck(int32_t atk, int32_t hp, int32_t skill) {
        // Calling setDeck again replaces the deck instead of adding to it.
        data->playerInfo->cards.clear();
        for (int i = 0; i < 5; ++i) {
            CardInfo card;
            card.id = 1011;
            card.seq = 100 + i;
            card.atk = atk;
            card.hp = hp;
            card.lv = 1;
            card.star = 3;
            card.group = 2;
            card.skill = skill;
            data->playerInfo->cards.push_back(card);
            // The deck refers to its cards by seq, not by id: all five share the id 1011, and only
            // the seq numbers 100 to 104 tell them apart.
            data->playerInfo->baseInfo->cardgroup[i] = card.seq;
        }
        // Comes last because it sums up the cards and the deck slots set above: five cards of 200
        // HP give the player 1000 HP. A test that empties slots afterwards does not run it again.
        data->computeDeckTotals();
    }
    // Each pair is HP first and attack second, the reverse of setDeck's order. The monsters get
    // the ids 9001, 9002 and so on in list order, and monster(0) is the first of them.
    void setMonsters(std::initializer_list<std::pair<int32_t, int32_t>> hpAndAtk) {
        // Only the list of ids is emptied. The rows stay in the monster table, so a second call in
        // one test would add further rows for 9001 onwards.
        data->curFbInfo.monsterIds.clear();
        int32_t id = 9001;
        for (const auto& [hp, atk] : hpAndAtk) {
            const std::string ids = std::to_string(id), hps = std::to_string(hp),
                              atks = std::to_string(atk);
            addRow(data->tables.monster,
                   {{"id", ids.c_str()}, {"base_hp", hps.c_str()}, {"base_attack", atks.c_str()}});
            data->curFbInfo.monsterIds.push_back(id++);
        }
    }
    // Adds one line of conversation for the stage of SetUp. The tests use timing 2 for the
    // conversation before the battle and 4 for the one that follows a loss.
    void addConversation(int timing) {
        const std::string t = std::to_string(timing);
        addRow(data->tables.duihua, {{"zhang", "9"},
                                     {"jie", "2"},
                                     {"guan", "9"},
                                     {"timing", t.c_str()},
                                     {"pos", "0"},
                                     {"image", "1.png"},
                                     {"name", "%m"},
                                     {"content", "line"}});
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The null
    // result is what stops a test, through ASSERT_TRUE(start()).
    Zhandou* start() {
        engine::Director::getInstance()->pushScene(Zhandou::scene());
        step(2);
        battle = find<Zhandou>(engine::Director::getInstance()->getRunningScene());
        EXPECT_NE(battle, nullptr);
        if (battle) {
            EXPECT_EQ(battle->problems(), 0);
        }
        return battle;
    }
    // Searches depth first and returns the first match: a child is tested before its own
    // descendants, and those before the next sibling. The parent itself is never tested, and a
    // null parent gives null.
    template <class T>
    static T* find(engine::Node* parent) {
        if (!parent) return nullptr;
        for (engine::Node* child : parent->getChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
            if (T* below = find<T>(child)) return below;
        }
        return nullptr;
    }
    // Steps the clock until `reached` holds; false after `limit` seconds.
    static bool until(const std::function<bool()>& reached, double limit = 30) {
        // The limit is turned into frames at 60 a second, so the default of 30 seconds is 1800
        // steps. The condition is tested before each step, so one that already holds costs no
        // time.
        for (int frame = 0; frame < limit * 60; ++frame) {
            if (reached()) return true;
            step(1);
        }
        // Tested once more, so that a condition met by the very last step still counts.
        return reached();
    }
    // The autoplay plays the battle until its result shows, then until it told the rewards.
    bool autoplayToResult(ZhandouAutoplay& autoplay) {
        return until(
            [&] {
                // The autoplay acts inside the condition, so it gets one call per frame, before
                // the check. A condition with side effects works here because until() calls it
                // exactly once per step.
                autoplay.frame();
                return find<Zhandoujieguo>(battle) != nullptr;
            },
            120);
    }
    // `told` must be the vector that the autoplay's callback fills, or the wait would run to its
    // limit.
    static bool autoplayToRewards(ZhandouAutoplay& autoplay, const std::vector<std::string>& told) {
        return until([&] {
            autoplay.frame();
            // rfind with position 0 matches only at the start of the line. The empty test comes
            // first because back() on an empty vector is undefined.
            return !told.empty() && told.back().rfind("rewards:", 0) == 0;
        });
    }
    // The timer alone is not enough: the buttons are dealt disabled and a drag needs one that
    // takes touches. Only the first occupied slot is looked at, so this cannot wait for a guide
    // turn, where just the card in slot 2 is enabled.
    bool untilPlayerTurn() {
        return until([this] {
            return battle->core().timerRunning() && battle->cardButton(firstSlot()) &&
                   battle->cardButton(firstSlot())->isTouchEnabled();
        });
    }
    // The lowest occupied board slot, or -1 when the board is empty. Slots run from 0 to 4 and may
    // have gaps.
    int32_t firstSlot() const {
        for (int32_t s = 0; s < 5; ++s)
            if (battle->core().isOnBoard(s)) return s;
        return -1;
    }
    // In world coordinates, which is what the touch dispatcher takes. The button's own position is
    // relative to the fan, and the fan is rotated.
    engine::Vec2 centreOf(int32_t slot) const {
        return engine::TouchDispatcher::worldCentreOf(battle->cardButton(slot));
    }
    // A drag of the card in `slot` to `to`, lifted there (or held when `lift` is false).
    void drag(int32_t slot, const engine::Vec2& to, bool lift = true) {
        auto* touches = engine::TouchDispatcher::getInstance();
        // Read before the touch begins, because the button follows the finger afterwards.
        const engine::Vec2 from = centreOf(slot);
        // A failed ASSERT leaves drag() only; the calling test goes on.
        ASSERT_TRUE(touches->touchBegan(from));
        // The finger passes the halfway point first, so the card sees a movement and not one jump.
        // With `lift` false the finger stays down, and the test goes on with touchMoved or
        // touchEnded itself.
        touches->touchMoved((from + to) * 0.5f);
        touches->touchMoved(to);
        if (lift) touches->touchEnded(to);
    }
    engine::Vec2 aboveMonster(int m) const {
        // Monster 0 stands in the middle column, 1 on the left and 2 on the right of a screen 640
        // wide. The height of 600 is above the release line; 200 and 250, used elsewhere, are
        // below it.
        const float x[] = {320, 100, 540};
        return engine::Vec2(x[m], 600);
    }
    int postsOf(const std::string& name) const {
        int n = 0;
        for (const auto& post : posted) n += post.first == name ? 1 : 0;
        return n;
    }
    void record(const std::string& name) {
        engine::NotificationCenter::getInstance()->addObserver(
            &observer, name, [this, name](engine::Ref* object) {
                // Posts without an object, or with one that is not an Integer, are kept with -1.
                // The dictionary of rewards posted by answerResult is such a case.
                auto* number = dynamic_cast<engine::Integer*>(object);
                posted.emplace_back(name, number ? number->getValue() : -1);
            });
    }
    // The horizontal scale of the monster's HP bar, which is the share of HP left: 1 when unhurt,
    // 200/300 after a hit of 100 on 300. It gives -1 if the node found is not a widget.
    static float barScale(Zhandou* z, int m) {
        auto* bar = dynamic_cast<engine::Widget*>(
            z->monsterLayout(m)->getChildByName("Xuetiaobg")->getChildByName("Xuetiao"));
        return bar ? bar->getScaleX() : -1;
    }
    // What the server's answer to 256 posts: the dispatcher also ends the wait layer.
    static void answerResult(std::vector<int> cards = {}, std::vector<int> mats = {},
                             std::vector<int> props = {}) {
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        // The tests post the answer themselves and bypass the dispatcher, so the wait layer has to
        // be removed by hand.
        running->removeChildByTag(9999);
        engine::Dictionary* rewards = engine::Dictionary::create();
        // An empty list becomes an empty array, so all three keys are present in every answer,
        // even in one without rewards.
        auto list = [](const std::vector<int>& ids) {
            engine::Array* a = engine::Array::create();
            for (int id : ids) a->addObject(engine::Integer::create(id));
            return a;
        };
        rewards->setObject(list(cards), "cardIds");
        rewards->setObject(list(mats), "matIds");
        rewards->setObject(list(props), "propIds");
        engine::NotificationCenter::getInstance()->postNotification("MSG_NEWZHANDOUSHENGLI_256",
                                                                    rewards);
    }
    int sentCount(int id) const {
        int n = 0;
        for (int s : sent) n += s == id ? 1 : 0;
        return n;
    }
    // The battle is pushed on top of the fixture's own scene, so that scene runs again only once
    // the battle has been popped.
    bool battleScenePopped() const {
        return engine::Director::getInstance()->getRunningScene() == scene;
    }

    test::TcpPeer peer;
    Zhandou* battle = nullptr;
    // Serves only as the key under which the observers are registered and removed; its value is
    // never read.
    engine::Integer observer{0};
    // Name and number in the order of posting, so back() is the latest recorded post.
    std::vector<std::pair<std::string, int>> posted;
};

TEST_F(ZhandouTest, OpeningDealsStackedDisabledCardsAndFansThemOutForTheTurn) {
    setDeck(100, 200, 0);
    setMonsters({{300, 10}, {300, 10}, {300, 10}});
    ASSERT_TRUE(start());
    // The first deal: five buttons on the fan, tagged and named by slot, stacked and disabled.
    engine::Layout* fan = battle->cardFan();
    ASSERT_NE(fan, nullptr);
    // The fan rests at half a turn while the cards are stacked. Opening it for the turn takes it
    // to -360, and the next deal ends at -720.
    EXPECT_FLOAT_EQ(fan->getRotation(), -180);
    // The place for each card by its position in the hand: card k goes to anchor places[k].
    // "Point_crowd" anchors hold the stack and "Point_" anchors the open fan, both with the same
    // numbers.
    const std::vector<int> places = Zhandou::anchorsFor(5);
    for (int k = 0; k < 5; ++k) {
        auto* button = dynamic_cast<TovaCardBtn*>(fan->getChildByTag(Zhandou::kCardTagBase + k));
        ASSERT_NE(button, nullptr);
        // Tags count the slots from 0, names from 1.
        EXPECT_EQ(button->getName(), "Btn_card" + std::to_string(k + 1));
        EXPECT_FALSE(button->isTouchEnabled());
        EXPECT_EQ(button->getPosition(), battle->anchor("Point_crowd", places[k]).position);
    }
    for (int m = 0; m < 3; ++m) EXPECT_FLOAT_EQ(battle->monsterLayout(m)->getScale(), 0.01f);
    ASSERT_TRUE(untilPlayerTurn());
    EXPECT_FLOAT_EQ(fan->getRotation(), -360);
    for (int k = 0; k < 5; ++k) {
        TovaCardBtn* button = battle->cardButton(k);
        EXPECT_TRUE(button->isTouchEnabled());
        EXPECT_EQ(button->getPosition(), battle->anchor("Point_", places[k]).position);
        EXPECT_EQ(button->getChildByTag(Zhandou::kHintArrowTag), nullptr) << "no combos";
    }
    // The middle monster is drawn larger than the left one, 0.9 against 0.7. Both grew from the
    // 0.01 checked above.
    EXPECT_FLOAT_EQ(battle->monsterLayout(0)->getScale(), 0.9f);
    EXPECT_FLOAT_EQ(battle->monsterLayout(1)->getScale(), 0.7f);
    // Still full because until() returns in the first frame in which the cards take touches.
    EXPECT_EQ(battle->timeBar()->getPercent(), 100);
}

// A whole battle from the opening to the result, played turn by turn with touches.
TEST_F(ZhandouTest, WholeBattlePlayedTurnByTurnEndsInTheResult) {
    setDeck(100, 200, 0);
    // With 150 HP against 100 damage a monster needs two hits, so three of them take six turns.
    setMonsters({{150, 20}, {150, 20}, {150, 20}});
    ASSERT_TRUE(start());
    std::vector<std::string> told;
    ZhandouAutoplay autoplay([&told](const std::string& line) { told.push_back(line); });
    ASSERT_TRUE(autoplayToResult(autoplay));
    // Two hits for each monster, the weakest first; after each turn the living ones strike.
    EXPECT_EQ(autoplay.turnsPlayed(), 6);
    EXPECT_EQ(data->battleWin, 1);
    // After turn 1 three monsters strike, after turns 2 and 3 two, after turns 4 and 5 one. The
    // last falls in turn 6 and nobody strikes back. That is 9 strikes of 20, so 820 HP are left.
    EXPECT_EQ(battle->core().player().curHp, 1000 - 20 * (3 + 2 + 2 + 1 + 1));
    EXPECT_EQ(sentCount(256), 1);
    // Told as a player follows it: who fights whom, the deal, the play, what it did and what the
    // monsters' strikes took, the outcome.
    ASSERT_GE(told.size(), 4u);
    // Guards the four indexed reads below.
    EXPECT_EQ(told[0],
              "battle on stage 9-2-9: monster 9001 (150 HP), monster 9002 (150 HP) and monster "
              "9003 (150 HP) against your 1000 HP; no partner");
    EXPECT_EQ(told[1],
              "turn 1: dealt card 1011 (attack 100), card 1011 (attack 100), card 1011 "
              "(attack 100), card 1011 (attack 100) and card 1011 (attack 100)");
    EXPECT_EQ(told[2], "  you drag card 1011 onto monster 9001: 100 damage");
    EXPECT_EQ(told[3],
              "  monster 9001 50/150 (-100), monster 9002 150/150 and monster 9003 150/150; the "
              "monsters strike you for 60, you have 940/1000 HP");
    EXPECT_EQ(told.back(), "won after 6 turns with 820/1000 HP left");
    answerResult({1011});
    ASSERT_TRUE(autoplayToRewards(autoplay, told));
    EXPECT_EQ(told.back(), "rewards: 0 gold (0 now) and the card 1011");
}

// The friendship points a partner's card paid are told with the rewards.
TEST_F(ZhandouTest, TheRewardsTellTheFriendshipPointsAPartnersCardPaid) {
    setDeck(100, 200, 0);
    // 50 HP fall to one hit of 100, so the battle is over after three attacks.
    setMonsters({{50, 1}, {50, 1}, {50, 1}});
    ASSERT_TRUE(start());
    std::vector<std::string> told;
    ZhandouAutoplay autoplay([&told](const std::string& line) { told.push_back(line); });
    ASSERT_TRUE(autoplayToResult(autoplay));
    // Added after the battle has ended and before the answer is posted. The rewards line gives
    // both the gain and the new total, here 10 and 10.
    data->playerInfo->baseInfo->friendcoin += 10;  // as the dispatcher stores the answer's
    answerResult();
    ASSERT_TRUE(autoplayToRewards(autoplay, told));
    EXPECT_EQ(told.back(), "rewards: 0 gold (0 now) and 10 friendship points (10 now)");
}

// Combos are told by the names of their cards, and the partner's card by its lender, its
// cooldown and its blow once the autoplay calls on it.
TEST_F(ZhandouTest, AutoplayTellsCombosByNameAndCallsOnThePartnersCardWhenItDealsMore) {
    setDeck(100, 200, kLevelSkill);
    // snprintf cuts the name to the size of the array and always ends it with a zero.
    for (CardInfo& card : data->playerInfo->cards)
        std::snprintf(card.name, sizeof card.name, "%s", "孔丘");
    // Far more HP than one combo and the partner's blow take together (350 + 9000), so the battle
    // is still going when the partner is called on.
    setMonsters({{100000, 1}, {100000, 1}, {100000, 1}});
    FriendInfo& partner = data->playerInfo->battleFriend;
    partner.fid = 77;
    partner.fcid = 1011;
    partner.fclv = 90;  // cooldown 1 at the start, multiplier 18
    std::snprintf(partner.fname, sizeof partner.fname, "%s", "路人");
    ASSERT_TRUE(start());
    std::vector<std::string> told;
    ZhandouAutoplay autoplay([&told](const std::string& line) { told.push_back(line); });
    // Counts whole lines that are equal, so a line told twice fails as well as one never told.
    auto saidOnce = [&told](const std::string& line) {
        return std::count(told.begin(), told.end(), line) == 1;
    };
    ASSERT_TRUE(until(
        [&] {
            autoplay.frame();
            return !told.empty() && told.back().rfind("  you call on", 0) == 0;
        },
        60));
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told[0].find("against your 1000 HP; 路人 lends card 1011 (level 90)"),
              std::string::npos)
        << told[0];
    const std::string combo = "孔丘 (attack 100, combo with all the others)";
    EXPECT_TRUE(saidOnce("turn 1: dealt " + combo + ", " + combo + ", " + combo + ", " + combo +
                         " and " + combo + "; the partner's card is ready next turn"));
    // 4 x 100 x 0.5 + 100 x 1.5 on every monster, then 5 x 100 x 18 from the partner.
    EXPECT_TRUE(saidOnce("  you drag 孔丘 with its combo onto the monsters: 350 to every one"));
    EXPECT_EQ(told.back(), "  you call on the partner's card: 9000 to every monster");
    EXPECT_NE(told[told.size() - 2].find("; the partner's card is ready"), std::string::npos);
}

TEST_F(ZhandouTest, SingleAttackHitsOneMonsterAndADropBelowTheLineReturnsTheCard) {
    setDeck(100, 200, 0);
    setMonsters({{300, 10}, {300, 10}, {300, 10}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());

    // Below the release line the card goes back to its place; the turn goes on.
    const engine::Vec2 home = battle->cardButton(0)->getPosition();
    drag(0, engine::Vec2(320, 200));
    EXPECT_EQ(battle->cardButton(0)->getPosition(), home);
    EXPECT_EQ(battle->draggedSlot(), -1);
    EXPECT_TRUE(battle->core().timerRunning());
    EXPECT_EQ(postsOf("111111"), 0);

    // Held over the left column: monster 1's reticle and the range marker show.
    drag(0, aboveMonster(1), false);
    // Order 30 brings a reticle in front, and -30 puts it behind the screen. The nodes exist all
    // the time, so the test reads their order and not their presence.
    EXPECT_EQ(battle->getChildByTag(Zhandou::kReticleTagBase + 1)->getZOrder(), 30);
    EXPECT_EQ(battle->getChildByTag(Zhandou::kReticleTagBase + 0)->getZOrder(), -30);
    EXPECT_EQ(battle->rangeMarker()->getZOrder(), 5);
    engine::TouchDispatcher::getInstance()->touchEnded(aboveMonster(1));
    // Two drags have been made by now and only the second one attacked, which gives 2 posts of the
    // first name and 1 of the second.
    EXPECT_EQ(postsOf("222222"), 2);
    EXPECT_EQ(postsOf("111111"), 1);
    EXPECT_FALSE(battle->cardButton(0)->isVisible());
    EXPECT_FALSE(battle->core().timerRunning());
    EXPECT_EQ(battle->rangeMarker()->getZOrder(), -29);

    // The hit lands some frames after the release, so it is waited for. The card is already hidden
    // and the timer stopped before that.
    ASSERT_TRUE(until([this] { return battle->core().monster(1).curHp < 300; }, 2));
    EXPECT_EQ(battle->core().monster(1).curHp, 200);
    EXPECT_EQ(battle->core().monster(0).curHp, 300);
    auto* number = dynamic_cast<engine::LabelBMFont*>(battle->getChildByTag(Zhandou::kDamageTag));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getString(), "100");
    // Gives the HP bar time to shrink to its new length before it is measured.
    seconds(0.6);
    EXPECT_NEAR(barScale(battle, 1), 200.0f / 300.0f, 1e-5);
    EXPECT_FLOAT_EQ(barScale(battle, 0), 1);
    // The remaining four close ranks on the fan positions for four.
    const std::vector<int> four = Zhandou::anchorsFor(4);
    // Slot 0 is empty, but the other cards keep their slot numbers. Slot k therefore moves to the
    // place of index k - 1.
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(battle->cardButton(k)->getPosition(),
                  battle->anchor("Point_", four[static_cast<size_t>(k - 1)]).position);
}

TEST_F(ZhandouTest, MonstersTurnStrikesInOrderDrainsTheHpBarAndDealsAgain) {
    setDeck(100, 200, 0);  // deck HP 1000
    setMonsters({{300, 50}, {300, 100}, {300, 5}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());
    // Monster 0 drops to 200 of 300 HP and survives, so all three strike: 50 + 100 + 5 = 155.
    drag(0, aboveMonster(0));
    // Every living monster strikes once; the bar drains to what is left, one percent at a time.
    ASSERT_TRUE(until([this] { return battle->core().player().curHp == 1000 - 155; }, 15));
    // 845 of 1000 HP is 84.5 percent, and the bar stops at the whole number below.
    ASSERT_TRUE(until([this] { return battle->hpBar()->getPercent() == 84; }, 5));
    seconds(1);
    EXPECT_EQ(battle->hpBar()->getPercent(), 84) << "the bar never drains past its target";
    EXPECT_EQ(battle->core().turn(), 2);
    // The cards went out, the fan turned, and a full new deal is fanned out for turn 2.
    ASSERT_TRUE(untilPlayerTurn());
    for (int k = 0; k < 5; ++k) {
        ASSERT_NE(battle->cardButton(k), nullptr);
        EXPECT_TRUE(battle->cardButton(k)->isVisible());
    }
    // Two full turns: the fan reached -360 in the first turn and made another full turn with the
    // new deal.
    EXPECT_FLOAT_EQ(battle->cardFan()->getRotation(), -720);
}

TEST_F(ZhandouTest, ComboRaisesItsPartnersOnlyAboveTheLineAndHitsEveryMonster) {
    setDeck(100, 200, kLevelSkill);
    setMonsters({{1000, 10}, {1000, 10}, {1000, 10}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());
    for (int k = 0; k < 5; ++k)
        EXPECT_NE(battle->cardButton(k)->getChildByTag(Zhandou::kHintArrowTag), nullptr);

    const std::vector<int> five = Zhandou::anchorsFor(5);
    // The finger stays down until touchEnded below, so the card crosses the line up, down and up
    // again within one drag.
    drag(2, engine::Vec2(320, 200), false);  // held below the line
    EXPECT_EQ(battle->cardButton(0)->getPosition(), battle->anchor("Point_", five[0]).position);
    EXPECT_EQ(battle->cardButton(0)->getChildByTag(Zhandou::kShineClipTag), nullptr);
    auto* touches = engine::TouchDispatcher::getInstance();
    touches->touchMoved(engine::Vec2(320, 600));  // above: raised with a shine
    // Slot 2 is left out because it is the card under the finger.
    for (int k : {0, 1, 3, 4}) {
        EXPECT_EQ(battle->cardButton(k)->getPosition(),
                  battle->anchor("Point_up", five[k]).position);
        EXPECT_NE(battle->cardButton(k)->getChildByTag(Zhandou::kShineClipTag), nullptr);
    }
    // A combo hits every monster, so all three are marked, whichever column the finger is over.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(battle->getChildByTag(Zhandou::kReticleTagBase + m)->getZOrder(), 30);
    // Three times its width, to span the three columns.
    EXPECT_FLOAT_EQ(battle->rangeMarker()->getScaleX(), 3);
    touches->touchMoved(engine::Vec2(320, 250));  // back below: back in the fan
    EXPECT_EQ(battle->cardButton(0)->getPosition(), battle->anchor("Point_", five[0]).position);
    EXPECT_EQ(battle->cardButton(0)->getChildByTag(Zhandou::kShineClipTag), nullptr);
    // Released over the left column only, and the hit still reaches all three monsters.
    touches->touchMoved(engine::Vec2(100, 600));
    touches->touchEnded(engine::Vec2(100, 600));

    // (4 x 100 x 0.5 + 100 x 1.5) = 350 on every monster, after the combo show.
    ASSERT_TRUE(
        until([this] { return battle->cardFan()->getChildByTag(Zhandou::kSpeedLinesTag); }, 3));
    EXPECT_NE(battle->cardFan()->getChildByTag(Zhandou::kSkillHeadTag), nullptr);
    EXPECT_NE(battle->cardFan()->getChildByTag(Zhandou::kBlackBackdropTag), nullptr);
    ASSERT_TRUE(until([this] { return battle->core().monster(2).curHp < 1000; }, 5));
    for (int m = 0; m < 3; ++m) EXPECT_EQ(battle->core().monster(m).curHp, 650);
    // The show is cleared away by the time the damage lands.
    EXPECT_EQ(battle->cardFan()->getChildByTag(Zhandou::kSpeedLinesTag), nullptr);
    // A combo uses up all its cards, the four partners as well as the dragged one.
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(battle->cardButton(k)->isVisible());
}

TEST_F(ZhandouTest, ComboWithOnePartnerLinesUpAtTheirPlaces) {
    // The guide's fixed first deal (deck slots 2, 1, 4, 3, 2) from a deck holding only slots 1
    // and 3: board slots 1 and 3 hold one card each, each the other's only partner.
    data->isXinshou = true;
    setDeck(100, 200, kLevelSkill);
    // Deck slots 0, 2 and 4 are emptied. The fixed deal 2, 1, 4, 3, 2 then leaves board slots 0, 2
    // and 4 without a card, while slot 1 gets deck slot 1 and slot 3 gets deck slot 3.
    for (int i : {0, 2, 4}) data->playerInfo->baseInfo->cardgroup[i] = -1;
    setMonsters({{1000, 10}, {1000, 10}, {1000, 10}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());
    // An empty board slot has no button at all, not a hidden one.
    ASSERT_EQ(battle->cardButton(0), nullptr);
    ASSERT_NE(battle->cardButton(3), nullptr);
    EXPECT_EQ(battle->getChildByTag(Xinshouyindao::kTag), nullptr) << "no card in slot 2";
    drag(1, aboveMonster(0));
    // The buttons are children of the rotated fan, so their places on the screen can be compared
    // only in world coordinates.
    auto worldX = [this](int32_t slot) {
        return battle->cardButton(slot)->convertToWorldSpaceAR(engine::Vec2()).x;
    };
    // The partner comes in from the right (1.11 W) and lines up at 0.61 W; the card at 0.4 W.
    ASSERT_TRUE(until([&] { return std::abs(worldX(3) - 1.11f * 640) < 0.5f; }, 1));
    // 1.11 x 640 is about 710, beyond the right edge; 0.61 x 640 is about 390 and 0.4 x 640 is
    // 256. The two waits must come in this order, as the partner passes the first place before the
    // second.
    ASSERT_TRUE(until([&] { return std::abs(worldX(3) - 0.61f * 640) < 0.5f; }, 1));
    seconds(0.2);
    EXPECT_NEAR(worldX(1), 0.4f * 640, 0.5f);
    ASSERT_TRUE(until([this] { return battle->core().monster(0).curHp < 1600; }, 5));
    // In the guide a monster of 1000 base HP starts with 1600.
    EXPECT_EQ(battle->core().monster(0).curHp, 1600 - 200);  // 100 x 0.5 + 100 x 1.5
}

TEST_F(ZhandouTest, FriendCardFiresOnlyOnceCooledDownAndHitsAllForItsMultiple) {
    setDeck(100, 200, 0);
    setMonsters({{100000, 1}, {100000, 1}, {100000, 1}});
    data->playerInfo->battleFriend.fid = 77;
    data->playerInfo->battleFriend.fclv = 90;  // cooldown 2, reset 1, multiplier 18
    data->playerInfo->battleFriend.isFriend = 1;
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());
    EXPECT_EQ(battle->cooldownLabel()->getText(), "1");
    EXPECT_TRUE(battle->cooldownLabel()->isVisible());
    // The tap is accepted by the button even while the card is cooling down. That nothing follows
    // shows in the timer, which is still running a second later.
    EXPECT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(battle->friendButton()));
    seconds(1);
    EXPECT_TRUE(battle->core().timerRunning()) << "not ready: the press does nothing";

    // An ordinary attack, made to end the turn and let the cooldown run down. Its 100 damage is
    // why monster 0 is checked against a lower number at the end.
    drag(0, aboveMonster(0));
    ASSERT_TRUE(
        until([this] { return battle->core().turn() == 2 && battle->core().timerRunning(); }, 20));
    EXPECT_FALSE(battle->cooldownLabel()->isVisible());
    EXPECT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(battle->friendButton()));
    // 5 x 100 x 18 on every monster, after the release animation and the group attack.
    ASSERT_TRUE(until([this] { return battle->core().monster(2).curHp < 100000; }, 5));
    // 100000 - 9000 = 91000, and 90900 for monster 0.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(battle->core().monster(m).curHp, 100000 - 9000 - (m == 0 ? 100 : 0));
    // Calling on the partner starts the cooldown again.
    EXPECT_EQ(battle->core().friendCooldown(), 2);
}

TEST_F(ZhandouTest, TimerRunningOutDuringADragPutsTheCardBackBeforeTheMonstersTurn) {
    setDeck(100, 200, 0);
    setMonsters({{300, 10}, {300, 10}, {300, 10}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());
    const engine::Vec2 home = battle->cardButton(0)->getPosition();
    // Held over a monster, where lifting the finger would attack. Running out of time must cancel
    // the drag and not complete it.
    drag(0, aboveMonster(0), false);
    ASSERT_EQ(battle->draggedSlot(), 0);
    ASSERT_TRUE(until([this] { return !battle->core().timerRunning(); }, 31));
    EXPECT_EQ(battle->draggedSlot(), -1);
    EXPECT_EQ(battle->cardButton(0)->getPosition(), home);
    EXPECT_EQ(battle->timeBar()->getPercent(), 0);
    // The finger lifted later does nothing: no attack, the monsters strike, the turn stays.
    engine::TouchDispatcher::getInstance()->touchEnded(aboveMonster(0));
    EXPECT_EQ(postsOf("111111"), 0);
    // Three monsters with attack 10. They strike although the player did nothing in this turn.
    ASSERT_TRUE(until([this] { return battle->core().player().curHp == 1000 - 30; }, 10));
    EXPECT_EQ(battle->core().monster(0).curHp, 300);
    EXPECT_EQ(battle->core().turn(), 1);
}

TEST_F(ZhandouTest, WinWithNoRewardsShowsOnlyTheGoldIconThenOkReturnsToTheMap) {
    // The combo deals 4 x 500 x 0.5 + 500 x 1.5 = 1750 to every monster, so one drag wins the
    // battle.
    setDeck(500, 200, kLevelSkill);
    setMonsters({{100, 10}, {100, 10}, {100, 10}});
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());
    drag(0, aboveMonster(0));
    Zhandoujieguo* result = nullptr;
    // The condition stores what it finds, so `result` is set when the wait succeeds.
    ASSERT_TRUE(until([&] { return (result = find<Zhandoujieguo>(battle)) != nullptr; }, 10));
    EXPECT_EQ(data->battleWin, 1);
    EXPECT_EQ(sentCount(256), 1);
    EXPECT_EQ(result->problems(), 0);
    // After a win the button stays hidden until the server's answer has been shown.
    EXPECT_FALSE(result->okButton()->isVisible());
    answerResult();
    ASSERT_TRUE(until([&] { return result->okButton()->isVisible(); }, 5));
    // Gold is always shown, even when the three lists are empty, and takes the first anchor then.
    ASSERT_EQ(result->prizeIcons().size(), 1u);
    EXPECT_EQ(result->prizeIcons()[0]->getPicture().getName(), "icons/gold.png");
    EXPECT_EQ(result->prizeIcons()[0]->getPosition(),
              result->layoutRoot()->getChildByName("Point_1")->getPosition());
    // The OK button of the winning panel; the losing panel has its own under another parent.
    EXPECT_TRUE(tap("Img_jianglibg/Btn_queding"));
    step(2);
    EXPECT_TRUE(battleScenePopped());
    EXPECT_EQ(postsOf("refresh_gushinei_xiaoguan"), 1);
    EXPECT_EQ(postsOf("del_addedlayer"), 1);
}

TEST_F(ZhandouTest, RewardsPopInCardsThenMaterialsThenPropsThenGold) {
    // Must be set before the result layer is made, because the layer shows a win or a loss by it.
    // No battle is played here: the layer goes straight onto the fixture's scene.
    data->battleWin = 1;
    Zhandoujieguo* result = Zhandoujieguo::create();
    scene->addChild(result);
    step(1);
    answerResult({1011, 2021}, {5}, {307});
    ASSERT_TRUE(until([&] { return result->okButton()->isVisible(); }, 5));
    std::vector<std::string> shown;
    for (engine::ImageView* icon : result->prizeIcons())
        shown.push_back(icon->getPicture().getName());
    // A card's picture drops the last digit of its id: 1011 gives 101_h.png and 2021 gives
    // 202_h.png.
    const std::vector<std::string> expected = {"card/head/101_h.png", "card/head/202_h.png",
                                               "material/5.png", "prop/item7", "icons/gold.png"};
    EXPECT_EQ(shown, expected);
    for (engine::ImageView* icon : result->prizeIcons()) {
        // The icons grow and fade in; once OK shows, even the last one has finished.
        EXPECT_FLOAT_EQ(icon->getScale(), 1);
        EXPECT_EQ(icon->getOpacity(), 255);
    }
}

TEST_F(ZhandouTest, RewardsPastTheNinthStayInTheBagAndGoldTakesTheTenthAnchor) {
    data->battleWin = 1;
    Zhandoujieguo* result = Zhandoujieguo::create();
    scene->addChild(result);
    step(1);
    // Six cards and three materials fill the nine places, so the three props get no icon and gold
    // comes tenth.
    answerResult({1011, 1011, 1011, 1011, 1011, 1011}, {5, 6, 7}, {301, 302, 303});
    ASSERT_TRUE(until([&] { return result->okButton()->isVisible(); }, 10));
    ASSERT_EQ(result->prizeIcons().size(), 10u);
    EXPECT_EQ(result->prizeIcons().back()->getPicture().getName(), "icons/gold.png");
    EXPECT_EQ(result->prizeIcons().back()->getPosition(),
              result->layoutRoot()->getChildByName("Point_10")->getPosition());
    EXPECT_EQ(result->propIds().size(), 3u) << "every reward is kept, only the icons stop";
}

TEST_F(ZhandouTest, AWinWhoseAnswerNeverComesLetsThePlayerLeave) {
    data->battleWin = 1;
    Zhandoujieguo* result = Zhandoujieguo::create();
    scene->addChild(result);
    step(1);
    // Only the wait layer goes; no answer is posted.
    engine::Director::getInstance()->getRunningScene()->removeChildByTag(9999);
    seconds(Zhandoujieguo::kReplyTimeout - 1);
    EXPECT_FALSE(result->okButton()->isVisible());
    // Half a second past the timeout in total.
    seconds(1.5);
    EXPECT_TRUE(result->okButton()->isVisible());
    EXPECT_TRUE(result->prizeIcons().empty());
    answerResult({1011});  // too late: nothing more pops in
    step(60);
    EXPECT_TRUE(result->prizeIcons().empty());
}

TEST_F(ZhandouTest, LossSendsNothingAndOkWorksAtOnceAfterTheClosingConversation) {
    // An attack of 1 cannot fell a monster, and one strike of 100 is more than the player's 50 HP,
    // so the battle is lost in the first turn.
    setDeck(1, 10, 0);  // deck HP 50
    setMonsters({{300, 100}, {300, 100}, {300, 100}});
    addConversation(4);
    ASSERT_TRUE(start());
    ASSERT_TRUE(untilPlayerTurn());
    drag(0, aboveMonster(0));
    ConversationLayer* closing = nullptr;
    ASSERT_TRUE(until([&] { return (closing = find<ConversationLayer>(battle)) != nullptr; }, 15));
    // Already decided while the conversation is on screen, before the result layer exists.
    EXPECT_EQ(data->battleWin, 0);
    EXPECT_EQ(find<Zhandoujieguo>(battle), nullptr) << "the conversation comes first";
    // The conversation has a single line, so one tap ends it.
    EXPECT_TRUE(tap("Img_di"));
    step(1);
    Zhandoujieguo* result = find<Zhandoujieguo>(battle);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(sentCount(256), 0);
    EXPECT_TRUE(result->okButton()->isVisible());
    EXPECT_TRUE(tap("Img_shibaibg/Btn_queding"));
    step(2);
    EXPECT_TRUE(battleScenePopped());
}

TEST_F(ZhandouTest, OpeningConversationHoldsTheBattleUntilItEnds) {
    setDeck(100, 200, 0);
    setMonsters({{300, 10}, {300, 10}, {300, 10}});
    addConversation(2);
    ASSERT_TRUE(start());
    // Time alone must not start the battle: after six seconds the fan is still in its stacked
    // position.
    seconds(6);
    EXPECT_FALSE(battle->core().timerRunning());
    EXPECT_FLOAT_EQ(battle->cardFan()->getRotation(), -180);
    EXPECT_TRUE(tap("Img_di"));
    ASSERT_TRUE(untilPlayerTurn());
}

// The leave paths after OK on a win: a borrowed stranger's card offers the friendship first.
TEST_F(ZhandouTest, LeavePathsWithAFriendAStrangerAndNoPartner) {
    struct Case {
        int32_t fid;
        int32_t isFriend;
        bool offer;
    };
    for (const Case& c : {Case{-1, -1, false}, Case{77, 1, false}, Case{77, 0, true}}) {
        // Makes one number of the case for the failure message, such as 771 for a friend and 770
        // for a stranger.
        SCOPED_TRACE(c.fid * 10 + c.isFriend);
        // Both lists run on through the whole test, so without clearing them the counts of one
        // case would include those of the last.
        posted.clear();
        sent.clear();
        data->playerInfo->battleFriend.fid = c.fid;
        data->playerInfo->battleFriend.isFriend = c.isFriend;
        std::snprintf(data->playerInfo->battleFriend.fname,
                      sizeof data->playerInfo->battleFriend.fname, "%s", "路人");
        data->battleWin = 1;
        engine::Director::getInstance()->pushScene(Zhandou::scene());
        step(2);
        Zhandou* z = find<Zhandou>(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(z, nullptr);
        // The result is laid over a battle that was never played; only the way out is under test.
        // Each case pushes its own scene and pops it again.
        Zhandoujieguo* result = Zhandoujieguo::create();
        z->addChild(result, Zhandou::kResultZOrder);
        step(1);
        answerResult();
        ASSERT_TRUE(until([&] { return result->okButton()->isVisible(); }, 5));
        ASSERT_TRUE(tap("Img_jianglibg/Btn_queding"));
        step(2);
        if (!c.offer) {
            EXPECT_TRUE(battleScenePopped());
            EXPECT_EQ(postsOf("refresh_gushinei_xiaoguan"), 1);
            continue;
        }
        // The offer sits inside the result layer, whose own layout is hidden meanwhile and whose
        // scene must stay.
        Jiahaoyou* offer = find<Jiahaoyou>(result);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->problems(), 0);
        EXPECT_FALSE(result->layoutRoot()->isVisible());
        EXPECT_FALSE(battleScenePopped());
        EXPECT_TRUE(tap("btn_shenqing"));
        EXPECT_EQ(sentCount(502), 1);
        // Stands in for the dispatcher, as in answerResult: first the wait layer ends, then the
        // answer is posted.
        engine::Director::getInstance()->getRunningScene()->removeChildByTag(9999);
        engine::NotificationCenter::getInstance()->postNotification("MSG_SENDFRIENDREQ_502");
        EXPECT_TRUE(tap("btn_queding"));
        step(2);
        EXPECT_TRUE(battleScenePopped());
        EXPECT_EQ(postsOf("refresh_gushinei_xiaoguan"), 1);
        EXPECT_EQ(postsOf("del_addedlayer"), 1);
    }
}

TEST_F(ZhandouTest, GuideTurnLaysItsOverlayOverTheThirdCard) {
    data->isXinshou = true;
    setDeck(100, 200, 0);
    setMonsters({{300, 10}, {300, 10}, {300, 10}});
    ASSERT_TRUE(start());
    // Waits for the overlay and not with untilPlayerTurn, because slot 0 stays disabled in this
    // turn.
    ASSERT_TRUE(until([this] { return battle->getChildByTag(Xinshouyindao::kTag) != nullptr; }));
    EXPECT_EQ(postsOf("88998899"), 1);
    // The post that announced the overlay is the latest one, and its number is the guide step, 13
    // here and 14 in the next turn.
    EXPECT_EQ(posted.back().second, 13);
    EXPECT_EQ(battle->getChildByTag(Xinshouyindao::kTag)->getZOrder(), 120);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(battle->cardButton(k)->isTouchEnabled(), k == 2);
    // The master's two lines, then the hint over the card, which is dragged through the hole.
    EXPECT_TRUE(tap("btn_big"));
    EXPECT_TRUE(tap("btn_big"));
    // The overlay lies above everything, so this also shows that touches on the card get through
    // it.
    drag(2, aboveMonster(0));
    step(1);
    EXPECT_EQ(battle->getChildByTag(Xinshouyindao::kTag), nullptr);
    // 900 is what 300 base HP come to in the guide.
    ASSERT_TRUE(until([this] { return battle->core().monster(0).curHp < 900; }, 3));
}

TEST_F(ZhandouTest, AutoplayReadsTheGuideAndPlaysItsCardThroughTheHoleInBothGuideTurns) {
    data->isXinshou = true;
    setDeck(100, 200, 0);
    setMonsters({{300, 10}, {300, 10}, {300, 10}});
    ASSERT_TRUE(start());
    std::vector<std::string> told;
    ZhandouAutoplay autoplay([&told](const std::string& line) { told.push_back(line); });
    // Allows 300 seconds where autoplayToResult has 120: the guide raises the monsters' HP, so at
    // 100 damage a turn the battle is much longer.
    ASSERT_TRUE(until(
        [&] {
            autoplay.frame();
            return find<Zhandoujieguo>(battle) != nullptr;
        },
        300));
    EXPECT_EQ(data->battleWin, 1);
    // Both guide turns laid their overlay, and each was closed by the card's attack.
    std::vector<int> guideTurns;
    // Keeps only the overlay posts, in order, so a third overlay or a swapped order would fail the
    // comparison.
    for (const auto& [name, number] : posted)
        if (name == "88998899") guideTurns.push_back(number);
    EXPECT_EQ(guideTurns, (std::vector<int>{13, 14}));
    // Each turn ended with an attack; none ran out of time.
    EXPECT_EQ(postsOf("111111"), autoplay.turnsPlayed());
    EXPECT_EQ(battle->getChildByTag(Xinshouyindao::kTag), nullptr);
    // The master's lines were read one tap each, and one card was dragged per turn (in the
    // guide's turns only its card takes touches).
    std::vector<std::string> guideLines;
    int drags = 0;
    for (const std::string& line : told) {
        if (line.rfind("guide step", 0) == 0) guideLines.push_back(line);
        if (line.rfind("  you drag ", 0) == 0) ++drags;
    }
    // The last line of each step gets no tap of its own: it is the hint, and the drag answers it.
    EXPECT_EQ(guideLines,
              (std::vector<std::string>{"guide step 13: the master's line 1 of 3 read",
                                        "guide step 13: the master's line 2 of 3 read",
                                        "guide step 14: the master's line 1 of 2 read"}));
    EXPECT_GE(drags, 2);
    EXPECT_EQ(drags, autoplay.turnsPlayed());
}

}  // namespace
