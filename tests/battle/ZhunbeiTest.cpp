/*
 * Drives the stage preparation screen through its widgets and reads back what it shows, sends and
 * opens. The fixture writes the chosen stage and the deck into the shared data first and creates
 * the screen afterwards, because the screen takes its content from there. From the open screen the
 * tests go on by taps or posted notifications, then look for the layer that has appeared or gone
 * as a child of the screen or of a scene. The reward anchor calculation is checked on its own,
 * without a screen.
 */
#include "battle/Zhandou.h"
#include "battle/Zhunbei.h"
#include "cards/KazubianchengNew.h"
#include "cards/TovaCardWidgets.h"
#include "data/TableRow.h"
#include "friends/Haoyouxuanze.h"
#include "guide/Xinshouyindao.h"
#include "story/StoryFixture.h"
#include "support/LogCapture.h"
#include "ui/Layout.h"
#include "ui/TouchGroup.h"

using namespace tova;

namespace {

// The two slot helpers count differently: deckCard numbers the deck from 0, slotPicture numbers
// the Btn_card widgets from 1. A card put in with deckCard(2, ...) is read back with
// slotPicture(3).
class ZhunbeiTest : public test::StoryFixture {
protected:
    // The stage has to be in data before create() runs. The scene holds the screen, so the
    // returned pointer must not be used once the screen has closed or been removed.
    Zhunbei* open(int zhang = 1, int jie = 1, int guan = 1, int mode = 0) {
        data->curZhangId = zhang;
        data->curJieId = jie;
        data->curXiaoguanId = guan;
        data->fbMode = mode;
        Zhunbei* preparation = Zhunbei::create();
        scene->addChild(preparation);
        step(1);
        EXPECT_EQ(preparation->problems(), 0);
        return preparation;
    }
    // A bag card of the content's first card type in deck slot `slot`.
    void deckCard(int slot, int seq, int id) {
        // The deck slot stores the card's seq, not its id, so each card added in one test needs a
        // seq of its own.
        CardInfo card = data->addCardAnotherPropertiesById(id);
        card.seq = seq;
        card.lv = 3;
        data->playerInfo->cards.push_back(card);
        data->playerInfo->baseInfo->cardgroup[slot] = seq;
    }
    // The card a slot shows (the picture of its card display), or its own picture when empty.
    static std::string slotPicture(int slot) {
        auto* button = dynamic_cast<engine::Button*>(
            widget("img_zhong/panel_di/Btn_card" + std::to_string(slot)));
        // A missing button or a first child that is no image is returned as a marker text, so the
        // caller's comparison fails with a readable value.
        if (!button) return "missing";
        if (button->getChildren().empty()) return button->getNormalPicture().getName();
        auto* display = dynamic_cast<engine::ImageView*>(button->getChildren().front());
        return display ? display->getPicture().getName() : "?";
    }
};

TEST(ZhunbeiPrizes, AnchorsForOneToFiveRewardsStayCentred) {
    // With nine anchors, 0 to 8, a row of n rewards starts at 5 - n and takes every second anchor:
    // n = 2 gives 3 and 5, n = 5 gives 0 to 8. The middle is 4 each time. Counts outside 1 to 5
    // give no anchors.
    const std::vector<std::vector<int>> expected = {
        {}, {4}, {3, 5}, {2, 4, 6}, {1, 3, 5, 7}, {0, 2, 4, 6, 8}, {},
    };
    for (int count = 0; count <= 6; ++count)
        EXPECT_EQ(Zhunbei::getPrizeAnchors(count), expected[static_cast<size_t>(count)]) << count;
    EXPECT_TRUE(Zhunbei::getPrizeAnchors(-1).empty());
}

TEST_F(ZhunbeiTest, ShowsTheStageItsRewardsAndTheDeck) {
    deckCard(0, 11, 1010);
    deckCard(2, 12, 1380);
    data->playerInfo->baseInfo->deckAttack = 1234;
    data->playerInfo->baseInfo->deckHp = 5678;
    Zhunbei* preparation = open(1, 1, 2);
    EXPECT_EQ(data->curFbInfo.xiaoguan_id, 2);
    EXPECT_EQ(imageShown("img_zhong/panel_shang/img_bossicon"), "monster/2002.png");

    // Stage 1-1-2 drops three cards: on the anchors 2, 4 and 6.
    auto* prizes = dynamic_cast<engine::Layout*>(widget("img_zhong/panel_prize"));
    std::vector<engine::Vec2> expected;
    // The positions are read from the point widgets, so moving those in the layout does not break
    // the test.
    for (int anchor : {2, 4, 6})
        expected.push_back(
            widget("img_zhong/panel_prize/point_" + std::to_string(anchor))->getPosition());
    EXPECT_EQ(preparation->getPrizePos(3), expected);
    std::vector<std::string> shown;
    // The panel also holds the point widgets, so the reward boxes are picked out by their
    // background picture.
    for (engine::Node* child : prizes->getChildren())
        if (auto* box = dynamic_cast<engine::ImageView*>(child))
            if (box->getPicture().getName() == "xiaofangge.png") {
                // shown.size() is still the index of the current box here, because its head is
                // added only afterwards. This relies on the boxes being children in reward order.
                EXPECT_TRUE(box->getPosition() == expected[shown.size()]);
                auto* head = dynamic_cast<engine::ImageView*>(box->getChildren().back());
                shown.push_back(head->getPicture().getName());
            }
    EXPECT_EQ(shown, (std::vector<std::string>{"card/head/139_h.png", "card/head/140_h.png",
                                               "card/head/113_h.png"}));

    // The picture number is the card id without its last digit: 1010 gives 101, 1380 gives 138.
    EXPECT_EQ(slotPicture(1), "card/small/101_s.png");
    EXPECT_EQ(slotPicture(2), "kapai_xiao.png");  // empty: the layout's picture
    EXPECT_EQ(slotPicture(3), "card/small/138_s.png");
    auto* atlas = dynamic_cast<engine::LabelAtlas*>(
        widget("img_zhong/panel_di/img_zhandouli/atlas_zhandouli"));
    EXPECT_EQ(atlas->getText(), "1234");
    atlas = dynamic_cast<engine::LabelAtlas*>(
        widget("img_zhong/panel_di/img_shengming/atlas_shengming"));
    EXPECT_EQ(atlas->getText(), "5678");

    // The deck changes under the preparation: slot 1 empties, slot 2 fills.
    data->playerInfo->baseInfo->cardgroup[0] = -1;
    deckCard(1, 13, 1010);
    // No frame is stepped before the checks, so the screen has to redraw its slots while the
    // notification is being posted.
    engine::NotificationCenter::getInstance()->postNotification("refresh_kazu");
    EXPECT_EQ(slotPicture(1), "kapai_xiao.png");
    EXPECT_TRUE(widget("img_zhong/panel_di/Btn_card1")->getChildren().empty());
    EXPECT_EQ(slotPicture(2), "card/small/101_s.png");

    // Any slot, the empty one too, opens the deck editor over the preparation.
    ASSERT_TRUE(tap("img_zhong/panel_di/Btn_card1"));
    KazubianchengNew* editor = childOf<KazubianchengNew>(preparation);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getZOrder(), KazubianchengNew::kZOrder);
}

TEST_F(ZhunbeiTest, EnterOpensTheFriendChoiceAndBackOrTheBattleEndCloses) {
    connect();
    Zhunbei* preparation = open();
    // Drops whatever opening the screen has sent, so that the check below sees the tap's request
    // alone.
    sent.clear();
    ASSERT_TRUE(tap("img_zhong/panel_shang/btn_jinru"));
    EXPECT_NE(childOf<Haoyouxuanze>(preparation), nullptr);
    EXPECT_EQ(sent, std::vector<int>{509});
    // This closes the whole preparation, not just the friend choice on it, so preparation must not
    // be used after this line.
    engine::NotificationCenter::getInstance()->postNotification("del_addedlayer");
    EXPECT_EQ(childOf<Zhunbei>(scene), nullptr);

    open();
    ASSERT_TRUE(tap("img_zhong/img_fanhuidi/btn_fanhui"));
    EXPECT_EQ(childOf<Zhunbei>(scene), nullptr);
}

TEST_F(ZhunbeiTest, AStageWithoutAKnownMonsterIsRefused) {
    // The monster lists of stage 1-1-1: none of them in the monster table, none at all, and one
    // known among unknown ones (which can be fought).
    struct Case {
        const char* monsters;
        bool refused;
    } cases[] = {{"9991,9992", true}, {"0", true}, {"9991,2001", false}};
    for (const Case& c : cases) {
        // The row is changed in the loaded table itself, before the screen opens, and each case
        // overwrites the list of the one before.
        for (engine::Ref* r : *data->tables.ptfb) {
            auto* row = dynamic_cast<engine::Dictionary*>(r);
            if (rowInt(row, "zhang_id") == 1 && rowInt(row, "jie_id") == 1 &&
                rowInt(row, "xiaoguan_id") == 1)
                row->setObject(engine::String::create(c.monsters), "monster");
        }
        // A fresh capture for each case keeps the expected count at 1 instead of adding up over
        // the cases.
        test::LogCapture log;
        // c refers to the array element itself, so its address equals cases in the first pass only
        // and the connection is made once.
        if (&c == cases) connect();
        Zhunbei* preparation = open();
        sent.clear();
        tap("img_zhong/panel_shang/btn_jinru");
        EXPECT_EQ(childOf<Haoyouxuanze>(preparation) == nullptr, c.refused) << c.monsters;
        if (c.refused) {
            EXPECT_EQ(popUp(), "关卡1-1-1的怪物数据有误，暂时无法挑战") << c.monsters;
            EXPECT_EQ(log.count("stage 1-1-1"), 1) << c.monsters;
            EXPECT_TRUE(sent.empty()) << c.monsters;
        }
        closePopUp();
        // Without this the next case would open a second preparation on the same scene.
        preparation->removeFromParentAndCleanup(true);
    }
}

TEST_F(ZhunbeiTest, TheOlderStartAnswerPushesTheBattleOverTheStillPreparation) {
    Zhunbei* preparation = open();
    engine::NotificationCenter::getInstance()->postNotification("MSG_ZHANDOUKAISHI_252");
    step(1);
    EXPECT_EQ(engine::Director::getInstance()->getSceneCount(), 2u);
    // The battle sits on a pushed scene of its own. The old scene stays beneath it with the
    // preparation, whose touches must be off by then.
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, scene);
    EXPECT_NE(childOf<Zhandou>(running), nullptr);
    EXPECT_FALSE(preparation->touchGroup()->isTouchEnabled());
}

TEST_F(ZhunbeiTest, GuideStepElevenEntersTheBattle) {
    // Has to be set before open(), since the overlay is expected as soon as the screen is there.
    data->isXinshou = true;
    Zhunbei* preparation = open();
    auto* overlay = dynamic_cast<Xinshouyindao*>(preparation->guideOverlay());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getStep(), 11);
    // The finished step travels as the notification's object. It takes the place of the tap on the
    // enter button: the overlay of step 11 goes, and the friend choice opens with step 12 on it.
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_11",
                                                                engine::Integer::create(11));
    EXPECT_EQ(preparation->guideOverlay(), nullptr);
    auto* friends = childOf<Haoyouxuanze>(preparation);
    ASSERT_NE(friends, nullptr);
    auto* step12 = dynamic_cast<Xinshouyindao*>(friends->guideOverlay());
    ASSERT_NE(step12, nullptr);
    EXPECT_EQ(step12->getStep(), 12);
}

}  // namespace
