/*
 * Drives the friends screen and its three tabs by taps and checks the rows, the model and the
 * requests sent. Shejiao keeps the open tab as a child tagged 0 for the friends, 1 for the
 * requests and 2 for the search. A server answer is played in two steps: the test fills
 * data->playerInfo where the answer carries a list, then posts the notification that makes the tab
 * read it. Requests are checked by number in sent or in full with nextOnWire.
 */
#include <cstdio>

#include "cards/CardDetail.h"
#include "friends/FriendTabs.h"
#include "friends/Shejiao.h"
#include "home/HomeFixture.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/TextField.h"

using namespace tova;

namespace {

// Makes a player with a fixed friendship card. The id 1011 matters to the tests, since the row's
// card button is named after it. A name too long for the field is cut and still ends in a null
// character.
FriendInfo player(int fid, const char* name, int level = 5) {
    FriendInfo f;
    f.fid = fid;
    f.flv = level;
    std::snprintf(f.fname, sizeof f.fname, "%s", name);
    f.fcid = 1011;
    f.fclv = 3;
    f.fcatk = 120;
    f.fchp = 400;
    return f;
}

class FriendsTest : public test::ConnectedScreenFixture {
protected:
    // Stands for the arrival of an answer. The model has to be filled before the call, because the
    // screens read it while the notification is handled.
    static void post(const char* name) {
        engine::NotificationCenter::getInstance()->postNotification(name);
    }
    // Null when no child has the tag and also when the child is of another class, so one check
    // covers both which tab is open and what it is.
    template <class Tab>
    Tab* tab(Shejiao* social, int tag) {
        return dynamic_cast<Tab*>(social->getChildByTag(tag));
    }
    // Finds a list by its path below the layer's layout root. Gives null for a layer that is not a
    // ScreenBase; the text in problem is not passed on.
    static engine::ListView* list(engine::Node* layer, const char* path) {
        auto* screen = dynamic_cast<ScreenBase*>(layer);
        std::string problem;
        return screen ? dynamic_cast<engine::ListView*>(ScreenBase::resolve(
                            screen->layoutRoot(), path, WidgetKind::ListView, problem))
                      : nullptr;
    }
    // The names on screen in row order. Together with fids() this lets a test compare the rows
    // with the model, which need not agree.
    static std::vector<std::string> names(engine::ListView* rows) {
        std::vector<std::string> shown;
        for (engine::Widget* row : rows->getItems())
            shown.push_back(row->getChildByName<engine::Label>("Label_name")->getText());
        return shown;
    }
    static std::vector<int> fids(const std::vector<FriendInfo>& list) {
        std::vector<int> ids;
        for (const FriendInfo& f : list) ids.push_back(f.fid);
        return ids;
    }
    // The row's button named after its player.
    static engine::Widget* action(engine::ListView* rows, size_t i, int fid) {
        return rows->getItem(i)->getChildByName(std::to_string(fid));
    }
};

}  // namespace

TEST_F(FriendsTest, TheCountFollowsTheFriendsAndTheShownTabSendsNothing) {
    // Filled before the screen is shown, so the count is right from the start: 7 friends give
    // "7/20".
    for (int i = 0; i < 7; ++i) data->playerInfo->friends.push_back(player(10 + i, "f"));
    Shejiao* social = show<Shejiao>();
    ASSERT_NE(social, nullptr);
    const std::string count = "img_zhong/Image_hengtiao/Button_haoyou/Image_di/Label_haoyou";
    EXPECT_EQ(under<engine::Label>(social, count)->getText(), "7/20");
    // Opening the screen asks for the friend list, once.
    EXPECT_EQ(sent, std::vector<int>{501});
    // Changes the model without posting anything, so the label has to pick up the new count by
    // itself as time passes.
    data->playerInfo->friends.push_back(player(30, "g"));
    seconds(0.25);
    EXPECT_EQ(under<engine::Label>(social, count)->getText(), "8/20");

    // Kept to compare by address: tapping the tab already open must neither build it again nor
    // send a second 501.
    engine::Node* friends = social->getChildByTag(0);
    ASSERT_NE(tab<Haoyouliebiao>(social, 0), nullptr);
    ASSERT_TRUE(tapUnder(social, "img_zhong/Image_hengtiao/Button_haoyou"));
    EXPECT_EQ(social->getChildByTag(0), friends);
    EXPECT_EQ(sent, std::vector<int>{501});

    ASSERT_TRUE(tapUnder(social, "img_zhong/Image_hengtiao/Button_shenqing"));
    EXPECT_EQ(sent, (std::vector<int>{501, 508}));
    // The old tab is removed when another opens, so there is one tab at a time.
    EXPECT_EQ(social->getChildByTag(0), nullptr);
    EXPECT_NE(tab<Haoyouqingqiu>(social, 1), nullptr);
    EXPECT_EQ(under<engine::Button>(social, "img_zhong/Image_hengtiao/Button_shenqing")
                  ->getNormalPicture()
                  .getName(),
              "fenye1.png");
    ASSERT_TRUE(tapUnder(social, "img_zhong/Image_hengtiao/Button_sousuo"));
    EXPECT_NE(tab<Haoyousousuo>(social, 2), nullptr);
    EXPECT_EQ(social->getChildByTag(1), nullptr);
    EXPECT_FALSE(under(social, "img_zhong/Image_bg")->isVisible());
    EXPECT_EQ(sent, (std::vector<int>{501, 508}));  // the search asks nothing on opening
}

TEST_F(FriendsTest, DeletingRemovesExactlyTheTouchedRowAndEveryEntryOfThatPlayer) {
    Shejiao* social = show<Shejiao>();
    auto* friends = tab<Haoyouliebiao>(social, 0);
    ASSERT_NE(friends, nullptr);
    // Player 12 stands in the list twice, as B and B2, to tell the removal of a row from the
    // removal of a player.
    data->playerInfo->friends = {player(11, "A", 7), player(12, "B"), player(13, "C"),
                                 player(12, "B2")};
    post("MSG_GETFRIENDLIST_501");
    engine::ListView* rows = list(friends, "img_zhong/ListView_haoyou");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"A", "B", "C", "B2"}));
    engine::Widget* first = rows->getItem(0);
    EXPECT_EQ(first->getChildByName<engine::Label>("Label_lv")->getText(), "LV.7");
    EXPECT_EQ(first->getChildByName<engine::Label>("Label_denglu")->getText(),
              data->getTextByIdWithIntValue(1004, 3));
    // The template row is part of the layout and must not show beside its copies.
    EXPECT_FALSE(rows->getItemModel()->isVisible());

    // The friendship card opens in full with the friend's own figures.
    ASSERT_TRUE(tapWidget(first->getChildByName("1011")));
    ASSERT_NE(CardDetail::shown(), nullptr);
    // Taken away by hand before the test goes on to tap the rows.
    CardDetail::shown()->removeFromParentAndCleanup(true);

    ASSERT_TRUE(tapWidget(action(rows, 1, 12)));
    // The wire is read in order, so the list request from opening the screen has to be taken off
    // before the delete request.
    EXPECT_TRUE(nextOnWire(TovaRequests::getFriendList()));
    EXPECT_TRUE(nextOnWire(TovaRequests::delFriend(12)));
    post("MSG_DELFRIEND_507");
    // From here the two sides differ: the model loses both entries of player 12, while the list
    // loses the touched row B and keeps B2.
    EXPECT_EQ(fids(data->playerInfo->friends), (std::vector<int>{11, 13}));
    EXPECT_EQ(names(rows), (std::vector<std::string>{"A", "C", "B2"}));
    // The row written as index 2 now stands at 1: the touched one still goes. The player comes
    // from the row, not from the button's name.
    engine::Widget* remove = action(rows, 1, 13);
    ASSERT_NE(remove, nullptr);
    // With the id gone from the button's name, a request for player 13 can only come from the
    // row's own record.
    remove->setName("Button_jiechu");
    ASSERT_TRUE(tapWidget(remove));
    EXPECT_TRUE(nextOnWire(TovaRequests::delFriend(13)));
    post("MSG_DELFRIEND_507");
    EXPECT_EQ(names(rows), (std::vector<std::string>{"A", "B2"}));
    EXPECT_EQ(fids(data->playerInfo->friends), (std::vector<int>{11}));
    // An answer nobody here asked for changes nothing.
    post("MSG_DELFRIEND_507");
    // No delete is waiting any more, so a repeated answer must not take another row.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"A", "B2"}));
}

TEST_F(FriendsTest, AcceptMovesTheRequesterToTheFriendsAndRefuseOnlyRemoves) {
    Shejiao* social = show<Shejiao>();
    ASSERT_TRUE(tapUnder(social, "img_zhong/Image_hengtiao/Button_shenqing"));
    auto* requests = tab<Haoyouqingqiu>(social, 1);
    ASSERT_NE(requests, nullptr);
    data->playerInfo->friendReqs = {player(21, "P"), player(22, "Q")};
    post("MSG_GETFRIENDREQ_508");
    engine::ListView* rows = list(requests, "img_zhong/ListView_qingqiu");
    ASSERT_EQ(rows->getItems().size(), 2u);
    // The lookup gives the first child of that name, which is the accept button.
    engine::Widget* accept = rows->getItem(0)->getChildByName(std::to_string(21));
    ASSERT_NE(accept, nullptr);
    // Both buttons of a row carry the player's id; the first is accept.
    sent.clear();
    ASSERT_TRUE(tapWidget(accept));
    EXPECT_EQ(sent, std::vector<int>{503});
    post("MSG_ACCEPTFRIENDREQ_503");
    // The player moves in the model and the row goes only now, with the answer; the tap itself has
    // just sent 503.
    EXPECT_EQ(fids(data->playerInfo->friends), std::vector<int>{21});
    EXPECT_EQ(fids(data->playerInfo->friendReqs), std::vector<int>{22});
    EXPECT_EQ(names(rows), std::vector<std::string>{"Q"});

    engine::Widget* refuse = nullptr;
    // The loop does not stop at a match, so the later of the two buttons named "22" remains, which
    // is refuse.
    for (engine::Node* child : rows->getItem(0)->getChildren())
        if (auto* w = dynamic_cast<engine::Widget*>(child))
            if (w->getName() == "22") refuse = w;  // the last of the two
    ASSERT_NE(refuse, nullptr);
    ASSERT_TRUE(tapWidget(refuse));
    EXPECT_EQ(sent, (std::vector<int>{503, 504}));
    post("MSG_REFUSEFRIENDREQ_504");
    // Refusing must not add player 22: the friends are still the one accepted before.
    EXPECT_EQ(fids(data->playerInfo->friends), std::vector<int>{21});
    EXPECT_TRUE(data->playerInfo->friendReqs.empty());
    EXPECT_TRUE(rows->getItems().empty());
}

TEST_F(FriendsTest, SearchAskAndSearchAgain) {
    Shejiao* social = show<Shejiao>();
    ASSERT_TRUE(tapUnder(social, "img_zhong/Image_hengtiao/Button_sousuo"));
    auto* search = tab<Haoyousousuo>(social, 2);
    ASSERT_NE(search, nullptr);
    // Drops the request sent when the screen opened, so the checks below see what the search
    // itself sends.
    sent.clear();
    // The field is still empty: a message comes up and no request goes out.
    ASSERT_TRUE(tapUnder(search, "img_zhong/Panel_shuru/Button_sousuo"));
    EXPECT_EQ(popUp(), text(1005));
    EXPECT_TRUE(sent.empty());
    closePopUp();

    auto* field =
        under<engine::TextField>(search, "img_zhong/Panel_shuru/Image_shurubg/TextField_name");
    ASSERT_NE(field, nullptr);
    // The tap starts the input, insertText stands for the keyboard, and detachWithIME ends the
    // input before the search button is tapped.
    tapWidget(field);
    field->insertText("bob");
    field->detachWithIME();
    ASSERT_TRUE(tapUnder(search, "img_zhong/Panel_shuru/Button_sousuo"));
    EXPECT_EQ(sent, std::vector<int>{506});
    data->playerInfo->searchResults = {player(31, "bob"), player(32, "bobby")};
    post("MSG_SEARCHFRIEND_506");
    engine::ListView* rows = list(search, "img_zhong/Panel_jieguo/ListView_jieguo");
    EXPECT_EQ(names(rows), (std::vector<std::string>{"bob", "bobby"}));
    // The answer swaps the panels: the results take the place of the input.
    EXPECT_FALSE(under(search, "img_zhong/Panel_shuru")->isVisible());
    EXPECT_EQ(rows->getItem(0)->getChildByName<engine::Label>("Label_denglu")->getText(),
              data->getTextByIdWithIntValue(1004, 1));
    // A second search shows only its own results.
    data->playerInfo->searchResults = {player(33, "bo")};
    // The rows of the first answer, bob and bobby, have to go before the new one is added.
    post("MSG_SEARCHFRIEND_506");
    EXPECT_EQ(names(rows), std::vector<std::string>{"bo"});

    sent.clear();
    auto* ask = dynamic_cast<engine::Button*>(action(rows, 0, 33));
    ASSERT_TRUE(tapWidget(ask));
    EXPECT_EQ(sent, std::vector<int>{502});
    post("MSG_SENDFRIENDREQ_502");
    // The button changes only with the answer: another picture, another caption image and no more
    // touches.
    EXPECT_EQ(ask->getNormalPicture().getName(), "anniu3.png");
    EXPECT_EQ(ask->getChildByName<engine::ImageView>("Image_30")->getPicture().getName(),
              "yishenqing.png");
    EXPECT_FALSE(ask->isTouchEnabled());
    sent.clear();
    // The result of the tap is not checked, as the button no longer takes touches; what counts is
    // that no second request goes out.
    tapWidget(ask);
    EXPECT_TRUE(sent.empty());

    ASSERT_TRUE(tapUnder(search, "img_zhong/Panel_jieguo/Button_chongxinsousuo"));
    // Searching again empties the old results in the model too, not just on screen.
    EXPECT_TRUE(data->playerInfo->searchResults.empty());
    EXPECT_TRUE(under(search, "img_zhong/Panel_shuru")->isVisible());
    EXPECT_FALSE(under(search, "img_zhong/Panel_jieguo")->isVisible());

    social->retain();  // to see it leave
    ASSERT_TRUE(tapUnder(social, "img_zhong/Image_lanhengtiao/Button_fanhui"));
    // Gives the screen a step to leave. The reference taken above keeps the object readable for
    // the parent check and has to be given back after it.
    step(1);
    EXPECT_EQ(social->getParent(), nullptr);
    social->release();
}
