// The home tabs against the development server: the shop's purchase through the account
// service's order and the payment stand-in, the daily sign-in, the transit station and the
// friends screens, each on the real screens.

#include "ChannelSdkStandIn.h"
#include "base/Value.h"
#include "cards/TovaCardWidgets.h"
#include "e2e/E2eFixture.h"
#include "friends/FriendTabs.h"
#include "friends/Shejiao.h"
#include "home/Qiandao.h"
#include "home/Shangcheng.h"
#include "home/Zhongzhuanzhan.h"
#include "net/TovaRequests.h"
#include "shell/MainScene.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"

namespace e2e {
namespace {

// Taps the real widgets, then compares the client's figures with the stored ones. The lookups
// return null and tap() returns false on failure, so the tests must assert on them.
class RewardsTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        tova::registerCardWidgets();  // as the launch does: the layouts name the card widgets
    }
    // currentPop is static and would outlast the test; a later await() would then read the old
    // pointer as a refusal.
    void TearDown() override {
        tova::CustomPop::currentPop = nullptr;
        E2eTest::TearDown();
    }
    // A main scene of a returning player (no guide over the tabs) in place of the one the entry
    // ended on.
    tova::MainScene* mainScene() {
        data->isXinshou = false;
        engine::Director::getInstance()->replaceScene(tova::MainScene::scene());
        // The frames let the new scene take over before the running scene is read.
        engine::Director::getInstance()->stepFrames(2);
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        for (engine::Node* child : running->getChildren())
            if (auto* main = dynamic_cast<tova::MainScene*>(child)) return main;
        // Null when the running scene has no main scene as a direct child; callers check it before
        // use.
        return nullptr;
    }
    // Resolves `path` from the screen's layout root. A null screen or a widget that is not a W
    // gives null, which tap() turns into false, so one ASSERT_TRUE(tap(under(...))) covers both
    // the lookup and the touch. The text in `problem` is dropped.
    template <class W = engine::Widget>
    static W* under(tova::ScreenBase* screen, const std::string& path) {
        std::string problem;
        return screen ? dynamic_cast<W*>(tova::ScreenBase::resolve(
                            screen->layoutRoot(), path, tova::WidgetKind::Widget, problem))
                      : nullptr;
    }
    static bool tap(engine::Widget* widget) {
        return widget && engine::TouchDispatcher::getInstance()->tapWidget(widget);
    }
    // Virtual time at 60 frames a second, rounded to the nearest frame: 2.1 gives 126 frames and
    // 0.3 gives 18.
    static void seconds(double s) {
        engine::Director::getInstance()->stepFrames(static_cast<int>(s * 60 + 0.5));
    }
    static void closePopUp() {
        if (tova::CustomPop::currentPop)
            tova::CustomPop::currentPop->removeFromParentAndCleanup(true);
        tova::CustomPop::currentPop = nullptr;
    }
    // Looks at direct children only and returns the first match. `parent` must not be null.
    template <class T>
    static T* child(engine::Node* parent) {
        for (engine::Node* c : parent->getChildren())
            if (auto* found = dynamic_cast<T*>(c)) return found;
        return nullptr;
    }
};

}  // namespace

TEST_F(RewardsTest, ADiamondPurchaseIsCreditedOnceAndAnimated) {
    enter("buyer01");
    data->loginPrizeTaken = 1;  // no sign-in pop-up over the tabs
    // The counter is static, so the test compares against its value here instead of expecting an
    // absolute count.
    const int paidBefore = tova::ChannelSdkStandIn::paymentRequests();
    tova::MainScene* main = mainScene();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(tap(under(main, "Img_xiadi/Btn_shangcheng")));
    engine::Director::getInstance()->stepFrames(1);
    auto* shop = dynamic_cast<tova::Shangcheng*>(main->tabLayer());
    ASSERT_NE(shop, nullptr);
    ASSERT_FALSE(shop->diamonds().empty());
    // Copied, so that the id and amount stay usable whatever happens to the shop's list during the
    // purchase.
    const tova::DiamondInfo package = shop->diamonds().front();
    const int32_t before = base()->diamond;

    // The button in a list item is named by its package id; item 0 belongs to the front package
    // taken above.
    ASSERT_TRUE(tap(shop->diamondList()->getItem(0)->getChildByName(std::to_string(package.id))));
    EXPECT_EQ(tova::ChannelSdkStandIn::paymentRequests(), paidBefore + 1);
    EXPECT_FALSE(data->payOrderId.empty());
    ASSERT_EQ(journey->await("MSG_BUYZUANSHI_302"), RequestJourney::Answer::Notified)
        << server.log();
    EXPECT_EQ(base()->diamond, before + package.num);
    EXPECT_EQ(stored("diamond"), before + package.num);
    EXPECT_NE(main->getChildByTag(tova::MainScene::kPurchaseTag), nullptr);

    // The platform reporting the same payment again: no second report goes out, and nothing more
    // is credited.
    engine::NotificationCenter::getInstance()->postNotification(
        "sdkPaySuccess", engine::Integer::create(package.id));
    // Sixty frames give a wrongly repeated report the time to go out before the log is counted.
    seconds(1);
    // The server's lines reach its log through a pipe, a little after its answers.
    ASSERT_TRUE(server.logShows("cmd=351"));
    const std::string log = server.logSoFar();
    size_t reports = 0;
    // Searching on from at + 1 steps past the match just counted; from `at` itself the loop would
    // find the same one forever.
    for (size_t at = log.find("cmd=351"); at != std::string::npos; at = log.find("cmd=351", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << log;
    EXPECT_EQ(base()->diamond, before + package.num);
    EXPECT_EQ(stored("diamond"), before + package.num);
}

// Claims once through the screen and once by a direct request, because the screen stops offering
// the prize and could not show that the server refuses too.
TEST_F(RewardsTest, TheSignInPrizeIsCreditedOnceADay) {
    enter("signer01");
    // The sign-in must still be open for this player, or the screen awaited below would not
    // appear.
    ASSERT_EQ(data->loginPrizeTaken, 0);
    tova::MainScene* main = mainScene();
    ASSERT_NE(main, nullptr);
    seconds(2.1);  // the sign-in opens by itself
    auto* signIn = child<tova::Qiandao>(main);
    ASSERT_NE(signIn, nullptr);
    const int64_t money = stored("money"), diamonds = stored("diamond");
    // loginDays counts from 1 and the slots from 0, so the first day's prize is slot(0).
    ASSERT_TRUE(tap(signIn->slot(data->loginDays - 1)->getChildByName("btn_prize")));
    ASSERT_EQ(journey->await("MSG_GETLOGINPRIZE_401"), RequestJourney::Answer::Notified)
        << server.log();
    // The prize pop-up is looked for only after another 30 frames, not straight after the
    // notification.
    seconds(0.5);
    ASSERT_NE(tova::CustomPop::currentPop, nullptr);
    EXPECT_FALSE(tova::CustomPop::currentPop->shownText().empty());
    EXPECT_EQ(data->loginPrizeTaken, 1);
    // The sum is compared, so the check holds whether the prize is paid in money or in diamonds.
    EXPECT_GT(stored("money") + stored("diamond"), money + diamonds);
    EXPECT_EQ(base()->money, stored("money"));
    EXPECT_EQ(base()->diamond, stored("diamond"));
    closePopUp();

    // The screen asks no more; the server refuses a second claim the same day.
    const int64_t afterMoney = stored("money"), afterDiamonds = stored("diamond");
    // Refused means that a pop-up ended the wait, so a time-out would fail here; the balances
    // below then show that nothing was paid.
    EXPECT_EQ(journey->exchange(tova::TovaRequests::getLoginPrize(), "MSG_GETLOGINPRIZE_401"),
              RequestJourney::Answer::Refused);
    EXPECT_EQ(stored("money"), afterMoney);
    EXPECT_EQ(stored("diamond"), afterDiamonds);
}

TEST_F(RewardsTest, TransitItemsAreCollectedOnce) {
    enter("collector1");
    data->loginPrizeTaken = 1;
    ASSERT_FALSE(data->playerInfo->transits.empty());  // the welcome item
    // Joined before collecting, since the list is empty afterwards and the repeated request needs
    // the same ids.
    const std::string ids = tova::Zhongzhuanzhan::joinedIds(data->playerInfo->transits);
    tova::MainScene* main = mainScene();
    ASSERT_NE(main, nullptr);
    tova::ScreenBase* home = dynamic_cast<tova::ScreenBase*>(main->tabLayer());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(tap(under(home, "Button_zhongzhuanzhan")));
    engine::Director::getInstance()->stepFrames(1);
    // The station opens as a child of the tab layer, unlike the sign-in, which is a child of the
    // main scene itself.
    auto* station = child<tova::Zhongzhuanzhan>(main->tabLayer());
    ASSERT_NE(station, nullptr);
    const int64_t money = stored("money"), diamonds = stored("diamond");
    ASSERT_TRUE(tap(under(station, "Image_bg/Button_onekey")));
    ASSERT_EQ(journey->await("MSG_CHARGETRANSIT_402"), RequestJourney::Answer::Notified)
        << server.log();
    // The client's list and the table must agree: nothing left to collect in either.
    EXPECT_TRUE(data->playerInfo->transits.empty());
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM transits WHERE owner = ? AND collected = 0",
                             data->playerId),
              0);
    EXPECT_EQ(base()->money, stored("money"));
    // Equality is allowed here, so an item that pays neither money nor diamonds does not fail the
    // test.
    EXPECT_GE(stored("money") + stored("diamond"), money + diamonds);
    closePopUp();
    const int64_t afterMoney = stored("money"), afterDiamonds = stored("diamond");

    // The same items asked for again bring nothing.
    journey->exchange(tova::TovaRequests::chargeTransit(ids), "MSG_CHARGETRANSIT_402");
    // The outcome of the repeated request is left open; only the unchanged balances matter, and a
    // pop-up it may have raised is closed.
    closePopUp();
    EXPECT_EQ(stored("money"), afterMoney);
    EXPECT_EQ(stored("diamond"), afterDiamonds);
}

// One client plays both friends in turn: B exists first so that the search can find it, A asks, B
// accepts, and A comes back to see the result. What passes between them goes through the server.
TEST_F(RewardsTest, TheFriendFlowWorksOnBothSides) {
    enter("friendb01", "乙方");
    // Saved now, because playerId is A's after the next entry, while the result's button and the
    // request's row are looked up by B's id.
    const int32_t bId = data->playerId;
    freshClient();
    enter("frienda01", "甲方");
    const int32_t aId = data->playerId;

    // A searches for B and asks.
    ASSERT_NE(mainScene(), nullptr);
    // The friends screen is put straight on the running scene, not opened from a tab. Its first
    // friend list (501) is awaited before anything is tapped.
    auto* social = tova::Shejiao::create();
    engine::Director::getInstance()->getRunningScene()->addChild(social);
    ASSERT_EQ(journey->await("MSG_GETFRIENDLIST_501"), RequestJourney::Answer::Notified);
    ASSERT_TRUE(tap(under(social, "img_zhong/Image_hengtiao/Button_sousuo")));
    // The tabs are found by tag: 0 is the friend list, 1 the requests and 2 the search.
    auto* search = dynamic_cast<tova::Haoyousousuo*>(social->getChildByTag(2));
    ASSERT_NE(search, nullptr);
    auto* field =
        under<engine::TextField>(search, "img_zhong/Panel_shuru/Image_shurubg/TextField_name");
    ASSERT_NE(field, nullptr);
    // The tap's result is not checked; the text goes in through insertText(), and detaching ends
    // the input before the search is tapped.
    tap(field);
    field->insertText("乙方");
    field->detachWithIME();
    ASSERT_TRUE(tap(under(search, "img_zhong/Panel_shuru/Button_sousuo")));
    ASSERT_EQ(journey->await("MSG_SEARCHFRIEND_506"), RequestJourney::Answer::Notified)
        << server.log();
    auto* results = under<engine::ListView>(search, "img_zhong/Panel_jieguo/ListView_jieguo");
    ASSERT_EQ(results->getItems().size(), 1u);
    // The button is named by the found player's id, so the tap also proves that the one result is
    // B.
    ASSERT_TRUE(tap(results->getItem(0)->getChildByName(std::to_string(bId))));
    ASSERT_EQ(journey->await("MSG_SENDFRIENDREQ_502"), RequestJourney::Answer::Notified)
        << server.log();
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM friend_requests WHERE to_id = ?", bId), 1);

    // B accepts.
    freshClient();
    enter("friendb01", "乙方");
    ASSERT_NE(mainScene(), nullptr);
    // A new screen for the new entry; the one A used belonged to the earlier scene.
    social = tova::Shejiao::create();
    engine::Director::getInstance()->getRunningScene()->addChild(social);
    ASSERT_EQ(journey->await("MSG_GETFRIENDLIST_501"), RequestJourney::Answer::Notified);
    ASSERT_TRUE(tap(under(social, "img_zhong/Image_hengtiao/Button_shenqing")));
    ASSERT_EQ(journey->await("MSG_GETFRIENDREQ_508"), RequestJourney::Answer::Notified)
        << server.log();
    // In this list the accept button carries the id of the player who asked, here A's.
    auto* requests = dynamic_cast<tova::Haoyouqingqiu*>(social->getChildByTag(1));
    ASSERT_NE(requests, nullptr);
    auto* asked = under<engine::ListView>(requests, "img_zhong/ListView_qingqiu");
    ASSERT_EQ(asked->getItems().size(), 1u);
    ASSERT_TRUE(tap(asked->getItem(0)->getChildByName(std::to_string(aId))));  // accept
    ASSERT_EQ(journey->await("MSG_ACCEPTFRIENDREQ_503"), RequestJourney::Answer::Notified)
        << server.log();
    // Read right after the acceptance, with no new friend list asked for: the answer itself must
    // have updated the client.
    ASSERT_EQ(data->playerInfo->friends.size(), 1u);
    EXPECT_EQ(data->playerInfo->friends[0].fid, aId);

    // A's list shows B.
    freshClient();
    enter("frienda01", "甲方");
    ASSERT_NE(mainScene(), nullptr);
    social = tova::Shejiao::create();
    engine::Director::getInstance()->getRunningScene()->addChild(social);
    ASSERT_EQ(journey->await("MSG_GETFRIENDLIST_501"), RequestJourney::Answer::Notified);
    // A did nothing since asking, so B can only be here through the acceptance stored by the
    // server.
    ASSERT_EQ(data->playerInfo->friends.size(), 1u);
    EXPECT_EQ(data->playerInfo->friends[0].fid, bId);
    auto* list = dynamic_cast<tova::Haoyouliebiao*>(social->getChildByTag(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(under<engine::ListView>(list, "img_zhong/ListView_haoyou")->getItems().size(), 1u);
    // The label is read after 18 more frames, not directly after the list arrives; its 1 is the
    // single friend checked above.
    seconds(0.3);
    EXPECT_EQ(
        under<engine::Label>(social, "img_zhong/Image_hengtiao/Button_haoyou/Image_di/Label_haoyou")
            ->getText(),
        "1/20");
}

}  // namespace e2e
