/*
 * Tests the choice of a helping friend before a battle, from the offered list to the battle scene.
 * The fixture sets up a stage, and open() shows the screen and plays the server's part by filling
 * randomFriends and posting the 509 notification. Tests then tap rows and the start button, post
 * the 253 answer and look at battleFriend and the new scene. The rows are looked up afresh on each
 * call, since a new list replaces them.
 */
#include "battle/Zhandou.h"
#include "cards/CardDetail.h"
#include "friends/Haoyouxuanze.h"
#include "story/StoryFixture.h"
#include "ui/ListView.h"

using namespace tova;

namespace {

class HaoyouxuanzeTest : public test::StoryFixture {
protected:
    // The base fixture comes first, because connect() and the stage data build on it. The stage
    // ids and curFbInfo describe the same stage and should be changed together.
    void SetUp() override {
        StoryFixture::SetUp();
        connect();
        // The stage the preparation below would have chosen.
        data->curZhangId = data->curJieId = data->curXiaoguanId = 1;
        data->curFbInfo = data->getFbGuanInfoById(1, 1, 1, 0);
    }
    // The battle layer of the running scene, once a pushed scene has been applied.
    static Zhandou* battle() {
        // Without this step the running scene could still be the old one. The result is null when
        // no direct child of the scene is a battle layer.
        step(1);
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        for (engine::Node* child : running ? running->getChildren() : std::vector<engine::Node*>{})
            if (auto* found = dynamic_cast<Zhandou*>(child)) return found;
        return nullptr;
    }
    static FriendInfo player(int fid, const char* name, int isFriend) {
        FriendInfo who;
        who.fid = fid;
        // The level depends on the id so that rows can be told apart: player 42 shows LV.52.
        who.flv = 10 + fid;
        std::snprintf(who.fname, sizeof who.fname, "%s", name);
        who.fcid = 1010;
        who.fclv = 7;
        who.fcatk = 321;
        who.fchp = 654;
        who.isFriend = isFriend;
        return who;
    }
    Haoyouxuanze* open(std::vector<FriendInfo> offered) {
        Haoyouxuanze* choice = Haoyouxuanze::create();
        scene->addChild(choice);
        step(1);
        EXPECT_EQ(choice->problems(), 0);
        // The list has to be in place before the notification, which carries no players itself.
        // Any rows expected by a test exist only after the post.
        data->playerInfo->randomFriends = std::move(offered);
        engine::NotificationCenter::getInstance()->postNotification("MSG_GETRANDOMFRIENDLIST_509");
        return choice;
    }
    engine::Widget* row(size_t i) {
        return dynamic_cast<engine::ListView*>(widget("img_zhong/ListView_haoyou"))->getItem(i);
    }
    // "background caption button-picture touch" of a row.
    std::string looks(size_t i, int fid) {
        // Packs the row's whole appearance into one string, so a single comparison catches a
        // picture that changed without the others.
        engine::Widget* r = row(i);
        auto* background = r->getChildByName<engine::ImageView>("Image_di");
        auto* button = r->getChildByName<engine::Button>(std::to_string(fid));
        auto* caption = button->getChildByName<engine::ImageView>("Image_30");
        return background->getPicture().getName() + " " + caption->getPicture().getName() + " " +
               button->getNormalPicture().getName() + " " +
               (button->isTouchEnabled() ? "touch" : "untouchable");
    }
    // Returns whether the tap landed, which is false for a button that takes no touch.
    bool tapJoin(size_t i, int fid) {
        return engine::TouchDispatcher::getInstance()->tapWidget(
            row(i)->getChildByName(std::to_string(fid)));
    }
};

TEST_F(HaoyouxuanzeTest, RowsMarkFriendsAndASingleChoiceMovesAndGoesToTheBattle) {
    Haoyouxuanze* choice = open({player(41, "甲", 1), player(42, "乙", 0), player(43, "丙", 0)});
    EXPECT_EQ(sent.front(), 509);
    ASSERT_EQ(choice->offered().size(), 3u);
    EXPECT_TRUE(row(0)->getChildByName("Image_haoyoubiaozhi")->isVisible());
    EXPECT_FALSE(row(1)->getChildByName("Image_haoyoubiaozhi")->isVisible());
    EXPECT_EQ(row(1)->getChildByName<engine::Label>("Label_name")->getText(), "乙");
    EXPECT_EQ(row(1)->getChildByName<engine::Label>("Label_lv")->getText(), "LV.52");
    EXPECT_EQ(row(1)->getChildByName<engine::Label>("Label_denglu")->getText(), "助战卡 Lv.7");

    // Row 2 is chosen first and then row 0, so the checks below can show that row 2 went back to
    // its unchosen look and only one row stays marked.
    ASSERT_TRUE(tapJoin(2, 43));
    ASSERT_TRUE(tapJoin(0, 41));
    EXPECT_EQ(choice->chosenRow(), 0);
    EXPECT_EQ(choice->chosenFid(), 41);
    EXPECT_EQ(looks(0, 41), "xuanzhong.png yixuanze.png anniu3.png untouchable");
    EXPECT_EQ(looks(1, 42), "xuanxiang2.png canzhan.png anniu1.png touch");
    EXPECT_EQ(looks(2, 43), "xuanxiang2.png canzhan.png anniu1.png touch");
    EXPECT_FALSE(tapJoin(0, 41));  // the chosen row's button takes no touch

    sent.clear();
    ASSERT_TRUE(tap("img_zhong/Button_tiaozhan"));
    EXPECT_EQ(sent, std::vector<int>{253});
    // Stands in for the server's reply to the start request; the partner and the battle layer are
    // checked only after it.
    engine::NotificationCenter::getInstance()->postNotification("MSG_NEWZHANDOUKAISHI_253");
    const FriendInfo& partner = data->playerInfo->battleFriend;
    EXPECT_EQ(partner.fid, 41);
    EXPECT_STREQ(partner.fname, "甲");
    EXPECT_EQ(partner.isFriend, 1);
    Zhandou* fight = battle();
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(fight->problems(), 0);
    EXPECT_EQ(engine::Director::getInstance()->getSceneCount(), 2u);  // pushed over the map
}

TEST_F(HaoyouxuanzeTest, StartingWithoutAPartnerClearsTheLastOne) {
    // A partner left from an earlier battle is planted here. Starting with no row chosen must
    // replace it with id -1 and an empty name, or player 99 would join again.
    data->playerInfo->battleFriend = player(99, "旧", 1);
    open({player(41, "甲", 1)});
    ASSERT_TRUE(tap("img_zhong/Button_tiaozhan"));
    EXPECT_EQ(sent.back(), 253);
    engine::NotificationCenter::getInstance()->postNotification("MSG_NEWZHANDOUKAISHI_253");
    EXPECT_EQ(data->playerInfo->battleFriend.fid, -1);
    EXPECT_STREQ(data->playerInfo->battleFriend.fname, "");
    EXPECT_NE(battle(), nullptr);
}

// The friend list is requested but never answered. The row template must stay hidden meanwhile,
// and the start button must work without waiting, giving 509 and then 253.
TEST_F(HaoyouxuanzeTest, WithoutTheListTheBattleStillStarts) {
    Haoyouxuanze* choice = Haoyouxuanze::create();
    scene->addChild(choice);
    step(1);
    EXPECT_FALSE(widget("img_zhong/Panel_muban")->isVisible());
    ASSERT_TRUE(tap("img_zhong/Button_tiaozhan"));
    EXPECT_EQ(sent, (std::vector<int>{509, 253}));
}

TEST_F(HaoyouxuanzeTest, ASecondListStartsTheChoiceOverAndBackSendsNothing) {
    Haoyouxuanze* choice = open({player(41, "甲", 1), player(42, "乙", 0)});
    ASSERT_TRUE(tapJoin(1, 42));
    // The new list has one row, so the earlier choice of index 1 would point past its end; the
    // choice has to fall back to -1.
    data->playerInfo->randomFriends = {player(43, "丙", 0)};
    engine::NotificationCenter::getInstance()->postNotification("MSG_GETRANDOMFRIENDLIST_509");
    EXPECT_EQ(
        dynamic_cast<engine::ListView*>(widget("img_zhong/ListView_haoyou"))->getItems().size(),
        1u);
    EXPECT_EQ(choice->chosenRow(), -1);
    sent.clear();
    ASSERT_TRUE(tap("img_zhong/Image_lanhengtiao/Button_fanhui"));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(topScreen(), nullptr);
}

TEST_F(HaoyouxuanzeTest, ARowsCardShowsThePartnersFriendshipCard) {
    open({player(41, "甲", 1)});
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(
        row(0)->getChildByName("1010")));  // the card button is named by the card's id
    ASSERT_NE(CardDetail::shown(), nullptr);
    // Level, attack and health are the figures player() put in the friend's record, not those of a
    // card the user owns. The name below belongs to the card, which is why it is not the player's
    // name.
    EXPECT_EQ(labelText("Image_bg/Lab_lv"), "7");
    EXPECT_EQ(labelText("Image_bg/Lab_attack"), "321");
    EXPECT_EQ(labelText("Image_bg/Lab_hp"), "654");
    EXPECT_EQ(labelText("Image_bg/Lab_name1"), "孔丘");
}

}  // namespace
