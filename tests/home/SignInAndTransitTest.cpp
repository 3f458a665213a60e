/*
 * Drives the sign-in layer and the transit station with taps and checks three things: the request
 * that goes out, what the widgets show, and what the player's data holds afterwards. The sign-in
 * tests let the peer write a framed answer, so the claim passes through the dispatcher. The
 * transit tests post the answer's notification by hand and look only at the layer's side. Data is
 * filled in before a layer is shown, and frames are stepped by hand, so a test can act in the
 * middle of an animation.
 */
#include "actions/ActionManager.h"
#include "base/Value.h"
#include "home/HomeFixture.h"
#include "home/Qiandao.h"
#include "home/Zhongzhuanzhan.h"
#include "net/SocketProtocolManager.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ListView.h"

using namespace tova;

namespace {

class SignInTest : public test::ConnectedScreenFixture {
protected:
    void SetUp() override {
        ConnectedScreenFixture::SetUp();
        // The prize table sets the number of slots. Five rows or more leave at least two grey
        // slots behind day 3, the day that two of the cases below use.
        ASSERT_NE(data->tables.loginPrize, nullptr);
        rows = static_cast<int>(data->tables.loginPrize->count());
        ASSERT_GE(rows, 5);
    }
    // The server's answer to the claim, through the dispatcher, up to the frame in which today's
    // stamp starts to fly.
    void answerSignIn(Qiandao* signIn) {
        // Taking the claim off the wire first proves that the request really left before the peer
        // answers it.
        ASSERT_TRUE(nextOnWire(TovaRequests::getLoginPrize()));
        ASSERT_TRUE(peer.write(test::encodedFrame(
            401, R"({"result":1,"content":"10 diamonds","money":0,"diamond":10})")));
        // Slot 1 is day 2: the callers set loginDays to 2, so this is today's stamp.
        auto* stamp = signIn->slot(1)->getChildByName<engine::Widget>("img_qiandao");
        // Steps one frame at a time and stops at the first one that shows the stamp, so the caller
        // can still tap or close while it is moving.
        ASSERT_TRUE(test::waitUntil([&] {
            step(1);
            return stamp->isVisible();
        }));
    }
    // "stamped", "open" (today, waiting for its tap) or "grey", as the slot shows it.
    static std::string look(Qiandao* signIn, int day) {
        engine::ImageView* slot = signIn->slot(day);
        if (!slot) return "missing";
        auto* stamp = slot->getChildByName<engine::ImageView>("img_qiandao");
        auto* light = slot->getChildByName<engine::ImageView>("img_guang");
        auto* prize = slot->getChildByName<engine::Button>("btn_prize");
        const engine::Color3B colour = prize->getColor();
        // Grey needs the 166 tint with both light and stamp hidden. A slot that mixes the signs of
        // two states falls through to "other" and matches none of the expected looks.
        if (colour.r == 166 && colour.g == 166 && colour.b == 166 && !light->isVisible() &&
            !stamp->isVisible())
            return "grey";
        if (light->isVisible() && stamp->isVisible() &&
            stamp->getPicture().getName() == "qd_qiandao.png")
            return "stamped";
        if (light->isVisible() && !stamp->isVisible()) return "open";
        return "other";
    }
    int rows = 0;
};

}  // namespace

TEST_F(SignInTest, SlotsFollowTheDayAndOnlyTodaysUntakenPrizeTakesATap) {
    // Days count from 1 and slots from 0, so today is slot days - 1. With days 3 and nothing
    // taken, slots 0 and 1 are stamped, slot 2 is open and the rest are grey; once taken, slot 2
    // is stamped too.
    const struct {
        int days;
        int taken;
        int open;  // the slot that takes a tap, -1 for none
    } cases[] = {
        {3, 0, 2}, {3, 1, -1}, {rows + 2, 0, -1},  // more days than rows: every slot an earlier day
    };
    for (const auto& c : cases) {
        // Puts both inputs into one number for the failure text: 3 days and taken 1 print as 31.
        SCOPED_TRACE(c.days * 10 + c.taken);
        // The layer of the previous case has to go, and the new values have to be in place, before
        // show builds the next one.
        scene->removeAllChildren();
        data->loginDays = c.days;
        data->loginPrizeTaken = c.taken;
        Qiandao* signIn = show<Qiandao>();
        ASSERT_NE(signIn, nullptr);
        for (int day = 0; day < rows; ++day) {
            const bool earlier = day < c.days - 1 || (day == c.days - 1 && c.taken);
            const std::string expected = day == c.open ? "open" : earlier ? "stamped" : "grey";
            EXPECT_EQ(look(signIn, day), expected) << "day " << day + 1;
            auto* number = signIn->slot(day)->getChildByName<engine::Label>("lab_shuzi");
            EXPECT_EQ(number->getText(), std::to_string(day + 1));
        }
        // The taps come in a loop of their own, after all the looks are checked, so a claim cannot
        // change a slot that is still to be compared.
        for (int day = 0; day < rows; ++day) {
            sent.clear();
            tapWidget(signIn->slot(day)->getChildByName<engine::Widget>("btn_prize"));
            EXPECT_EQ(sent, day == c.open ? std::vector<int>{401} : std::vector<int>{})
                << "day " << day + 1;
            if (day == c.open) {
                EXPECT_TRUE(nextOnWire(TovaRequests::getLoginPrize()));
            }
        }
    }
}

TEST_F(SignInTest, TheClaimStampsTodayShowsThePrizeAndASecondTapSendsNothing) {
    // Only the two tests in which the peer answers add this node to the scene.
    scene->addChild(SocketProtocolManager::create());
    data->loginDays = 2;
    Qiandao* signIn = show<Qiandao>();
    ASSERT_NE(signIn, nullptr);
    engine::Widget* prize = signIn->slot(1)->getChildByName<engine::Widget>("btn_prize");
    tapWidget(prize);
    EXPECT_EQ(sent, std::vector<int>{401});
    answerSignIn(signIn);
    // sent is not cleared in this test, so the last comparison with a single 401 covers this tap
    // as well as the one after the pop-up.
    tapWidget(prize);  // while the stamp flies
    seconds(0.5);
    EXPECT_EQ(popUp(), "10 diamonds");
    EXPECT_EQ(data->loginPrizeTaken, 1);
    EXPECT_EQ(look(signIn, 1), "stamped");
    EXPECT_EQ(signIn->slot(1)->getChildByName<engine::Widget>("img_qiandao")->getOpacity(), 255);
    // With the pop-up gone, only the slot's own state can keep the next tap from sending.
    closePopUp();
    tapWidget(prize);
    EXPECT_EQ(sent, std::vector<int>{401});
    // The close button takes the layer away.
    signIn->retain();  // to see it leave
    ASSERT_TRUE(tapUnder(signIn, "img_zhong/img_compent/btn_guanbi"));
    step(1);
    EXPECT_EQ(signIn->getParent(), nullptr);
    // Gives back the reference taken above, which kept the pointer valid after the parent let go
    // of the layer.
    signIn->release();
}

// The prize counts as taken once the server's answer is in: a player who closes the layer before
// the stamp has landed finds the day stamped when the layer opens again.
TEST_F(SignInTest, ClosingTheLayerWhileTheStampFliesKeepsTheDayTaken) {
    scene->addChild(SocketProtocolManager::create());
    data->loginDays = 2;
    Qiandao* signIn = show<Qiandao>();
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(tapWidget(signIn->slot(1)->getChildByName<engine::Widget>("btn_prize")));
    answerSignIn(signIn);
    ASSERT_TRUE(tapUnder(signIn, "img_zhong/img_compent/btn_guanbi"));
    // Longer than the half second in which the test above sees the stamp land and the pop-up open,
    // so a late pop-up would show by now.
    seconds(1);
    EXPECT_EQ(popUp(), "none");
    EXPECT_EQ(data->loginPrizeTaken, 1);

    sent.clear();
    Qiandao* again = show<Qiandao>();
    ASSERT_NE(again, nullptr);
    // The second layer builds its slots from the data alone, so the stamp here comes from
    // loginPrizeTaken and not from the animation.
    EXPECT_EQ(look(again, 1), "stamped");
    tapWidget(again->slot(1)->getChildByName<engine::Widget>("btn_prize"));
    EXPECT_EQ(sent, std::vector<int>{});
}

namespace {

class TransitTest : public test::ConnectedScreenFixture {
protected:
    // Replaces the stored items with one per id, in the given order. An id may appear more than
    // once.
    void give(std::initializer_list<int> ids) {
        data->playerInfo->transits.clear();
        for (int id : ids) {
            TransitInfo item;
            item.id = id;
            item.name = "item " + std::to_string(id);
            item.desc = "from the arena";
            data->playerInfo->transits.push_back(item);
        }
    }
    // Gives the label's text as it stands, including the blank at its end, or "missing" if the
    // path leads to no label.
    static std::string count(Zhongzhuanzhan* station) {
        auto* label = under<engine::Label>(station, "Image_bg/Image_heidi/Label_num");
        return label ? label->getText() : "missing";
    }
    std::vector<int> storeIds() const {
        std::vector<int> ids;
        for (const TransitInfo& item : data->playerInfo->transits) ids.push_back(item.id);
        return ids;
    }
};

}  // namespace

TEST_F(TransitTest, AnEmptyStationShowsZeroAndCollectAllSendsNothing) {
    Zhongzhuanzhan* station = show<Zhongzhuanzhan>();
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(count(station), "0 / 200 ");
    EXPECT_TRUE(station->list()->getItems().empty());
    ASSERT_TRUE(tapUnder(station, "Image_bg/Button_onekey"));
    EXPECT_TRUE(sent.empty());
    // With no ids to collect, the tap leaves the mode at 0.
    EXPECT_EQ(station->chargeMode(), 0);
}

TEST_F(TransitTest, CollectAllSendsTheIdsJoinedByCommasAndEmptiesTheStation) {
    give({7, 9, 12});
    Zhongzhuanzhan* station = show<Zhongzhuanzhan>();
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(count(station), "3 / 200 ");
    ASSERT_EQ(station->list()->getItems().size(), 3u);
    engine::Widget* second = station->list()->getItem(1);
    // A row carries the item's id as its tag and its own index as its name: the second row has tag
    // 9 and name "1".
    EXPECT_EQ(second->getTag(), 9);
    EXPECT_EQ(second->getName(), "1");
    ASSERT_TRUE(tapUnder(station, "Image_bg/Button_onekey"));
    EXPECT_EQ(sent, std::vector<int>{402});
    EXPECT_TRUE(nextOnWire(TovaRequests::chargeTransit("7,9,12")));
    // Stands in for the dispatcher's answer. The text to show travels as the notification's
    // object.
    engine::NotificationCenter::getInstance()->postNotification(
        "MSG_CHARGETRANSIT_402", engine::String::create("gold +300"));
    seconds(0.3);
    EXPECT_TRUE(data->playerInfo->transits.empty());
    EXPECT_EQ(count(station), "0 / 200 ");
    EXPECT_EQ(popUp(), "gold +300");
    // Looks at whatever rows the list still holds; they have to be faded out completely.
    for (engine::Widget* row : station->list()->getItems()) EXPECT_EQ(row->getOpacity(), 0);
}

TEST_F(TransitTest, CollectingOneRemovesEveryItemOfItsIdAndMovesTheLaterRowsUp) {
    give({5, 8, 5, 6});
    Zhongzhuanzhan* station = show<Zhongzhuanzhan>();
    ASSERT_NE(station, nullptr);
    // A copy of the pointers, so the indices below keep meaning the rows as they were before the
    // collection.
    const std::vector<engine::Widget*> rows = station->list()->getItems();
    ASSERT_EQ(rows.size(), 4u);
    const float before = rows[1]->getPosition().y;
    ASSERT_TRUE(tapWidget(rows[0]));
    EXPECT_TRUE(nextOnWire(TovaRequests::chargeTransit("5")));
    engine::NotificationCenter::getInstance()->postNotification("MSG_CHARGETRANSIT_402",
                                                                engine::String::create("done"));
    seconds(0.5);
    // The request names 5 once, yet both items with that id leave the store: 5, 8, 5, 6 becomes 8,
    // 6.
    EXPECT_EQ(storeIds(), (std::vector<int>{8, 6}));
    EXPECT_EQ(count(station), "2 / 200 ");
    EXPECT_EQ(rows[0]->getOpacity(), 0);
    // Larger y is higher up. One collected row lay above this one, so it rises by one row height.
    EXPECT_FLOAT_EQ(rows[1]->getPosition().y, before + rows[1]->getContentSize().height);
    // The collected row takes no second tap.
    sent.clear();
    tapWidget(rows[0]);
    EXPECT_TRUE(sent.empty());
}
