/*
 * Drives the home page, the shop, the options and the loss of the connection through real widgets,
 * with a loopback peer at the other end of the socket. Player and store data are filled in before
 * a screen is shown; afterwards taps, notifications or server frames make it act. Results are read
 * from the widgets, from the recorded requests and from the bytes the peer receives. Frames must
 * be stepped between an action and its check wherever the effect comes through the main loop or
 * the socket.
 */
#include <cstring>
#include <memory>

#include "ChannelSdkStandIn.h"
#include "base/Value.h"
#include "cards/KazubianchengNew.h"
#include "home/HomeFixture.h"
#include "home/Shangcheng.h"
#include "home/Shezhi.h"
#include "home/Shouye.h"
#include "home/Xuanxiang.h"
#include "home/Zhongzhuanzhan.h"
#include "net/AccountRequests.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/Audio.h"
#include "platform/NotificationCenter.h"
#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"
#include "shell/Login.h"
#include "shell/MainScene.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/MotaiDialog.h"
#include "ui/Slider.h"

using namespace tova;

namespace {

class HomePageTest : public test::ConnectedScreenFixture {
protected:
    // The id picks the table row the card is copied from, while the seq names this one owned card.
    // Deck slots refer to the seq, so the two numbers are kept different here.
    void addCard(int seq, int id) {
        CardInfo card = data->addCardAnotherPropertiesById(id);
        card.id = id;
        card.seq = seq;
        card.lv = 1;
        data->playerInfo->cards.push_back(card);
    }
    static engine::Button* slot(Shouye* home, int k) {
        return home->deckButtons()->at<engine::Button>(static_cast<size_t>(k));
    }
    static bool drawn(engine::Button* button) { return button->getChildrenCount() > 0; }
};

}  // namespace

TEST_F(HomePageTest, DeckShowsItsCardsAndAnEditEmptiesASlot) {
    addCard(101, 1011);
    addCard(103, 1021);
    addCard(105, 1031);
    int* group = data->playerInfo->baseInfo->cardgroup;
    // Each slot holds the seq of an owned card, or -1 for an empty slot.
    group[0] = 101, group[1] = -1, group[2] = 103, group[3] = -1, group[4] = 105;
    Shouye* home = show<Shouye>();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->deckButtons()->count(), 5u);
    const bool expected[5] = {true, false, true, false, true};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(drawn(slot(home, k)), expected[k]) << k;
    EXPECT_EQ(slot(home, 1)->getNormalPicture().getName(), "kapai_xiao.png");
    EXPECT_FALSE(widget<engine::Widget>("Btn_huodong")->isVisible());

    group[0] = -1;
    // Writing to the deck array tells the page nothing; it reads the slots again on this post.
    engine::NotificationCenter::getInstance()->postNotification("refresh_kazu");
    EXPECT_EQ(slot(home, 0)->getNormalPicture().getName(), "kapai_xiao.png");
    EXPECT_TRUE(drawn(slot(home, 2)));

    // Any deck card opens the deck editor over the home page.
    ASSERT_TRUE(tapWidget(slot(home, 2)));
    step(1);
    engine::Node* editor = nullptr;
    for (engine::Node* child : home->getChildren())
        if (dynamic_cast<KazubianchengNew*>(child)) editor = child;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getZOrder(), Shouye::kDeckEditorZOrder);
}

TEST_F(HomePageTest, TheNewMarkFollowsTheTransitItemsWithinASecond) {
    show<Shouye>();
    auto* mark = widget<engine::Widget>("Button_zhongzhuanzhan/Image_new");
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
    // Nothing is posted about the new item, so the page has to look at the list by itself, and the
    // test gives it one second for that.
    data->playerInfo->transits.push_back(TransitInfo());
    seconds(1.0);
    EXPECT_TRUE(mark->isVisible());
    data->playerInfo->transits.clear();
    seconds(1.0);
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(HomePageTest, DraggingOffTheTransitButtonRestoresItWithoutOpeningTheStation) {
    Shouye* home = show<Shouye>();
    auto* button = widget<engine::Widget>("Button_zhongzhuanzhan");
    auto* mark = widget<engine::Widget>("Button_zhongzhuanzhan/Image_new");
    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    const engine::Vec2 centre = engine::TouchDispatcher::worldCentreOf(button);
    ASSERT_TRUE(touches->touchBegan(centre));
    EXPECT_FLOAT_EQ(mark->getScale(), 3.1f);
    touches->touchMoved(engine::Vec2(600, 900));
    touches->touchEnded(engine::Vec2(600, 900));
    EXPECT_FLOAT_EQ(mark->getScale(), 1.0f);
    step(1);
    // The flag collects over both searches: it must still be false after the drag, and only the
    // tap further down may turn it true.
    bool station = false;
    for (engine::Node* child : home->getChildren())
        station = station || dynamic_cast<Zhongzhuanzhan*>(child) != nullptr;
    EXPECT_FALSE(station);
    // A tap that ends on it opens the station.
    ASSERT_TRUE(tap("Button_zhongzhuanzhan"));
    EXPECT_FLOAT_EQ(mark->getScale(), 1.0f);
    step(1);
    for (engine::Node* child : home->getChildren())
        station = station || dynamic_cast<Zhongzhuanzhan*>(child) != nullptr;
    EXPECT_TRUE(station);
}

namespace {

class ShopTest : public test::ConnectedScreenFixture {
protected:
    // The store list has to be full before a test shows the shop, because the shop copies the
    // packages and works from that copy from then on.
    void SetUp() override {
        ConnectedScreenFixture::SetUp();
        data->playerInfo->baseInfo->playerId = 42;
        auto* channel = new ChannelUserInfo();
        std::snprintf(channel->qId, sizeof channel->qId, "%s", "q-777");
        data->playerInfo->setChannelUser(channel);
        // The 24-byte lead-in of the shipped descriptions.
        add(1, 60, "6元", "6元", "超值钻石礼包售价6元", "10.0");
        add(2, 300, "30元", "36元", "超值钻石礼包售价30元", "9.5");
        add(3, 680, "68元", "68元", "超值钻石礼包售价68元", "10.0");
        add(4, 10, "1元", "1元", "超值钻石礼包售价一元", "10.0");  // no digits after the lead-in
        add(5, 10, "1元", "1元", "short", "10.0");
        ChannelSdkStandIn::install("token");
    }
    void TearDown() override {
        ChannelSdkStandIn::uninstall();
        ConnectedScreenFixture::TearDown();
    }
    void add(int id, int num, const char* pri, const char* hpri, const char* desc,
             const char* disc) {
        DiamondInfo d;
        d.id = id;
        d.num = num;
        // The fields are fixed-size character arrays; snprintf cuts a text that is too long and
        // still ends it with a zero.
        std::snprintf(d.pri, sizeof d.pri, "%s", pri);
        std::snprintf(d.hpri, sizeof d.hpri, "%s", hpri);
        std::snprintf(d.desc, sizeof d.desc, "%s", desc);
        std::snprintf(d.disc, sizeof d.disc, "%s", disc);
        data->storeList->diamonds.push_back(d);
    }
    engine::Widget* row(Shangcheng* shop, size_t i) { return shop->diamondList()->getItem(i); }
    // The buy button of a row is named after its package.
    engine::Widget* buyButton(Shangcheng* shop, size_t i) {
        return row(shop, i)->getChildByName(std::to_string(shop->diamonds()[i].id));
    }
    bool buy(Shangcheng* shop, size_t i) { return tapWidget(buyButton(shop, i)); }
};

}  // namespace

TEST_F(ShopTest, RowsShowTheBadgeThePricesAndTheTexts) {
    Shangcheng* shop = show<Shangcheng>();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->diamondList()->getItems().size(), 5u);
    EXPECT_FALSE(widget<engine::Widget>("List_daoju")->isVisible());
    const struct {
        size_t row;
        const char* badge;
        bool discount;
    } cases[] = {{0, "hot.png", false}, {1, "sale.png", true}};
    // Row 0 has equal prices and a discount value of 10.0, so it carries the plain badge. Row 1
    // costs 30 instead of 36 at 9.5, so it gets the sale badge and the discount panel.
    for (const auto& c : cases) {
        engine::Widget* r = row(shop, c.row);
        EXPECT_EQ(r->getChildByName<engine::ImageView>("img_type")->getPicture().getName(),
                  c.badge);
        EXPECT_EQ(r->getChildByName("panel_dazhe")->isVisible(), c.discount);
    }
    engine::Widget* sale = row(shop, 1);
    // The two price labels are easy to swap: this one shows `hpri`, the price before the discount,
    // and the next shows `pri`, the price to pay.
    EXPECT_EQ(sale->getChildByName<engine::Label>("lab_price")->getText(), "36元");
    EXPECT_EQ(sale->getChildByName<engine::Label>("lab_item_price")->getText(), "30元");
    EXPECT_EQ(sale->getChildByName<engine::Label>("lab_item_name")->getText(),
              data->getTextByIdWithIntValue(1024, 300));
    EXPECT_EQ(sale->getChildByName<engine::Label>("lab_miaoshu1")->getText(),
              data->getTextByIdWithStrValue(1025, "30元") + "," +
                  data->getTextByIdWithIntValue(1026, 300));
    ASSERT_NE(buyButton(shop, 1), nullptr);
    EXPECT_EQ(buyButton(shop, 1)->getTag(), 2);
    EXPECT_FALSE(sale->getChildByName("lab_xiangou")->isVisible());
}

TEST_F(ShopTest, APurchaseOrdersPaysAndAsksTheServerToCredit) {
    Shangcheng* shop = show<Shangcheng>();
    // The reply is set up before the tap, as the order goes out during it. A leading 1 means the
    // order was accepted and the JSON after it brings the order number; the refused order in a
    // later test is answered with 0.
    answer("createPayOrder", R"(1{"wholeOrderId":"ORDER-1"})");
    ASSERT_TRUE(buy(shop, 1));
    EXPECT_EQ(actions(), std::vector<std::string>{"createPayOrder"});
    Json::Value order;
    ASSERT_TRUE(Json::Reader().parse(lastBody("createPayOrder"), order));
    EXPECT_EQ(order["channelName"].asString(), "360");
    EXPECT_EQ(order["channelUserId"].asString(), "q-777");
    EXPECT_EQ(order["playerName"].asString(), "q-777");
    EXPECT_EQ(order["playerId"].asInt(), 42);
    EXPECT_EQ(order["productId"].asInt(), 2);
    // Name and amount both come from the price read out of the package's description: 30 becomes
    // "30.00 CNY" here and the integer 30 below.
    EXPECT_EQ(order["productName"].asString(), "30.00 CNY");
    EXPECT_EQ(order["orderPrice"].asInt(), 30);
    EXPECT_EQ(data->payOrderId, "ORDER-1");
    // The stand-in's payment comes back on the main thread as "sdkPaySuccess" 2.
    EXPECT_EQ(ChannelSdkStandIn::paymentRequests(), 1);
    step(1);
    EXPECT_EQ(sent, std::vector<int>{351});
    EXPECT_TRUE(nextOnWire(TovaRequests::buyDiamondWithChannel("超值钻石礼包售价30元")));

    // Three outcomes can be told apart: -1 if the watcher was never called, -2 if it was called
    // without an integer, otherwise the number that came along.
    int animated = -1;
    struct Watcher : engine::Ref {
        int* seen;
        void heard(engine::Ref* object) {
            auto* n = dynamic_cast<engine::Integer*>(object);
            *seen = n ? n->getValue() : -2;
        }
    } watcher;
    watcher.seen = &animated;
    engine::NotificationCenter::getInstance()->addObserver(&watcher, &Watcher::heard,
                                                           "add_buydiamond_ani");
    engine::NotificationCenter::getInstance()->postNotification("MSG_BUYZUANSHI_302",
                                                                engine::Integer::create(300));
    // The watcher lives on the stack, so it must be unregistered before the function ends.
    engine::NotificationCenter::getInstance()->removeAllObservers(&watcher);
    EXPECT_EQ(animated, 300);

    engine::NotificationCenter::getInstance()->postNotification("buy_diamond_error");
    EXPECT_EQ(popUp(), text(1027));
}

// A platform that reports one payment twice: one report goes out, and the refusal the server
// would give a second one never takes back the credit of the first.
TEST_F(ShopTest, APaymentReportedTwiceIsCreditedOnce) {
    // This test sends real server frames, so the scene needs the node that takes them off the
    // connection and acts on them.
    scene->addChild(SocketProtocolManager::create());
    Shangcheng* shop = show<Shangcheng>();
    ChannelSdkStandIn::setPaymentMode(ChannelSdkStandIn::PaymentMode::Twice);
    answer("createPayOrder", R"(1{"wholeOrderId":"ORDER-2"})");
    ASSERT_TRUE(buy(shop, 1));
    step(2);
    EXPECT_EQ(sent, std::vector<int>{351});
    ASSERT_TRUE(nextOnWire(TovaRequests::buyDiamondWithChannel("超值钻石礼包售价30元")));
    // The next order is reported again.
    answer("createPayOrder", R"(1{"wholeOrderId":"ORDER-3"})");
    // The guard against a second report holds for one order: after a new order the next payment
    // goes out again, which makes two requests for four reports.
    ASSERT_TRUE(buy(shop, 1));
    step(2);
    EXPECT_EQ(sent, (std::vector<int>{351, 351}));

    // Credit and refusal side by side, before the dispatcher's next look.
    const int64_t before = data->playerInfo->baseInfo->diamond;
    // Both frames go out in one write, so they can arrive together. The first adds 300 diamonds;
    // the second is a refusal that must neither take them back nor open a pop-up.
    ASSERT_TRUE(peer.write(test::encodedFrame(351, R"({"result":1,"diamond":300})") +
                           test::encodedFrame(351, R"({"result":0,"message":"已到账"})")));
    EXPECT_TRUE(test::waitUntil([&] {
        step(1);
        return data->playerInfo->baseInfo->diamond != before;
    }));
    // The wait above ends as soon as the balance changes, so these extra frames give the refusal
    // time to be handled before the checks.
    step(30);
    EXPECT_EQ(data->playerInfo->baseInfo->diamond, before + 300);
    EXPECT_EQ(popUp(), "none");
}

TEST_F(ShopTest, PriceRulesAndGuards) {
    Shangcheng* shop = show<Shangcheng>();
    answer("createPayOrder", "0");
    // No digits after the lead-in: ordered at 0.
    ASSERT_TRUE(buy(shop, 3));
    Json::Value order;
    ASSERT_TRUE(Json::Reader().parse(lastBody("createPayOrder"), order));
    EXPECT_EQ(order["orderPrice"].asInt(), 0);
    EXPECT_EQ(order["productName"].asString(), "0.00 CNY");
    // A refused order starts no payment.
    EXPECT_EQ(ChannelSdkStandIn::paymentRequests(), 0);
    // Called for its effect: it empties the list of recorded actions, so that the check below sees
    // only what the next two taps cause.
    actions();
    // A description shorter than its lead-in, or a package number outside the snapshot: no
    // request at all.
    ASSERT_TRUE(buy(shop, 4));
    // The button is still found by its name "1"; the tag is what the purchase goes by. With
    // packages 1 to 5, tag 9 matches none, so the tap is taken but no order is sent.
    buyButton(shop, 0)->setTag(9);
    ASSERT_TRUE(buy(shop, 0));
    EXPECT_TRUE(actions().empty());
    step(1);
    EXPECT_TRUE(sent.empty());

    // The lead-in is eight characters of three UTF-8 bytes each, 24 in all. The digits after it
    // are read up to the first other character, which gives 68.
    EXPECT_EQ(AccountRequests::priceOf("超值钻石礼包售价68元"), 68);
    // A text too short to hold the lead-in gives -1, which is kept apart from 0, the price of a
    // text without digits.
    EXPECT_EQ(AccountRequests::priceOf("short"), -1);
    // Twenty nines don't fit into 64 bits, so the reading must end above the limit and not wrap
    // round to a small or negative price.
    EXPECT_GT(AccountRequests::priceOf("超值钻石礼包售价99999999999999999999"),
              AccountRequests::kMaxPrice);
}

TEST_F(ShopTest, APaymentReportNamesThePackageOfTheSnapshot) {
    show<Shangcheng>();
    data->payOrderId = "ORDER-3";
    data->storeList->diamonds.clear();  // the shop keeps its own copy
    // Of these numbers only 3 names one of the packages 1 to 5, so a single request goes out, with
    // the text of the third package.
    for (int n : {3, 0, 6, -1}) {
        engine::NotificationCenter::getInstance()->postNotification("sdkPaySuccess",
                                                                    engine::Integer::create(n));
    }
    EXPECT_EQ(sent, std::vector<int>{351});
    EXPECT_TRUE(nextOnWire(TovaRequests::buyDiamondWithChannel("超值钻石礼包售价68元")));
}

namespace {

class OptionsTest : public test::ConnectedScreenFixture {
protected:
    MainScene* openOptions() {
        engine::Director::getInstance()->replaceScene(MainScene::scene());
        step(2);
        auto* main = dynamic_cast<MainScene*>(topScreen());
        EXPECT_NE(main, nullptr);
        if (!main) return nullptr;
        EXPECT_TRUE(tap("Img_xiadi/Btn_xuanxiang"));
        step(1);
        EXPECT_NE(dynamic_cast<Xuanxiang*>(main->tabLayer()), nullptr);
        return main;
    }
};

}  // namespace

TEST_F(OptionsTest, LogOutCancelKeepsThePlayerAndConfirmGoesBackToTheStart) {
    data->loginPrizeTaken = 1;
    RememberedAccount::remember("alice9", "secret9");
    data->playerInfo->baseInfo->diamond = 77;
    data->playerInfo->friends.push_back(FriendInfo());
    MainScene* main = openOptions();
    ASSERT_NE(main, nullptr);
    auto* options = main->tabLayer();

    ASSERT_TRUE(tap("Image_bg/Image_kuang_2/Button_tuichu"));
    step(1);
    ASSERT_NE(options->getChildByTag(Xuanxiang::kDialogTag), nullptr);
    ASSERT_TRUE(tap("img_di/Panel_duihuakuang/btn_quxiao"));
    seconds(1);
    EXPECT_EQ(options->getChildByTag(Xuanxiang::kDialogTag), nullptr);
    EXPECT_EQ(RememberedAccount::name(), "alice9");
    EXPECT_EQ(runningScreen(), "MainScene");
    EXPECT_FALSE((SocketManager::getInstance()->client()->state() == SocketClient::kStopped));

    ASSERT_TRUE(tap("Image_bg/Image_kuang_2/Button_tuichu"));
    step(1);
    ASSERT_TRUE(tap("img_di/Panel_duihuakuang/btn_queding"));
    seconds(0.5);
    EXPECT_EQ(RememberedAccount::name(), "");
    EXPECT_EQ(RememberedAccount::password(), "");
    EXPECT_TRUE((SocketManager::getInstance()->client()->state() == SocketClient::kStopped));
    // Logging out drops the base info altogether, so nothing may read through this pointer
    // afterwards.
    EXPECT_EQ(data->playerInfo->baseInfo, nullptr);
    EXPECT_TRUE(data->playerInfo->friends.empty());
    EXPECT_FALSE(data->channelLoggedIn);
    // The start scene comes through the 1 s cross-fade.
    engine::Director* director = engine::Director::getInstance();
    EXPECT_TRUE(director->isInTransition());
    // The count is capped at 120, so a cross-fade that never ends fails the checks below instead
    // of hanging the test. The fade lasts about 60 frames, and up to half of them may have passed
    // in the 0.5 s above, which leaves 30 to 61.
    int frames = 0;
    while (director->isInTransition() && frames < 120) step(1), ++frames;
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 61);
    EXPECT_EQ(runningScreen(), "StartScene");
}

TEST_F(OptionsTest, MusicOffThenOnStartsTheTrackAndTheSliderStoresTheVolume) {
    data->musicOn = true;
    // The setting starts as on while nothing is playing, so the music heard at the end must have
    // been started by the second tap.
    engine::AudioEngine::getInstance()->stopBackgroundMusic();
    Shezhi* settings = show<Shezhi>();
    ASSERT_NE(settings, nullptr);
    auto* music = widget<engine::Button>("Image_bg/Btn_music");
    EXPECT_EQ(music->getNormalPicture().getName(), "on.png");
    ASSERT_TRUE(tap("Image_bg/Btn_music"));
    EXPECT_EQ(music->getNormalPicture().getName(), "off.png");
    EXPECT_FALSE(data->musicOn);
    EXPECT_FALSE(engine::UserDefault::getInstance()->getBoolForKey("isMusicOn"));
    ASSERT_TRUE(tap("Image_bg/Btn_music"));
    EXPECT_EQ(music->getNormalPicture().getName(), "on.png");
    EXPECT_TRUE(data->musicOn);
    EXPECT_EQ(engine::AudioEngine::getInstance()->currentBackgroundMusic(), "music/mbg.mp3");
    EXPECT_TRUE(engine::AudioEngine::getInstance()->isBackgroundMusicPlaying());

    auto* slider = widget<engine::Slider>("Image_bg/Sld_vol");
    ASSERT_NE(slider, nullptr);
    const engine::Vec2 centre = engine::TouchDispatcher::worldCentreOf(slider);
    const float width = slider->getContentSize().width;
    engine::TouchDispatcher* touches = engine::TouchDispatcher::getInstance();
    // The left edge is the centre less half the width, and 0.4 of the width is added to it: on a
    // slider 200 wide that is 20 left of the centre.
    const engine::Vec2 at40(centre.x - width / 2 + 0.4f * width, centre.y);
    ASSERT_TRUE(touches->touchBegan(at40));
    touches->touchEnded(at40);
    EXPECT_EQ(slider->getPercent(), 40);
    EXPECT_FLOAT_EQ(data->musicVolume, 0.4f);
    EXPECT_FLOAT_EQ(engine::UserDefault::getInstance()->getFloatForKey("MusicVol"), 0.4f);

    settings->retain();  // to see it leave
    ASSERT_TRUE(tap("Image_bg/btn_close"));
    step(1);
    EXPECT_EQ(settings->getParent(), nullptr);
    settings->release();
}

namespace {

class LostConnectionTest : public test::ConnectedScreenFixture {};

}  // namespace

// The connection lost while a scene (the battle) is pushed over the main scene: the pop-up's
// closing leads to the start scene, and nothing of the old game stays alive below it.
TEST_F(LostConnectionTest, NothingOfTheGameStaysBelowTheStartScene) {
    SocketProtocolManager::setPopUpHook(&CustomPop::show);
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    // Declared outside the loop, so the second round's peer stays alive until the test ends.
    std::unique_ptr<test::TcpPeer> again;
    // The second round connects anew and repeats the whole path, which would show anything the
    // first one left behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        test::TcpPeer* server = &peer;
        if (round > 0) {
            again = std::make_unique<test::TcpPeer>();
            server = again.get();
            SocketManager::getInstance()->startSocket("127.0.0.1", server->port());
            ASSERT_TRUE(server->accept());
        }
        engine::Director* director = engine::Director::getInstance();
        director->replaceScene(MainScene::scene());
        step(2);
        engine::Scene* battle = engine::Scene::create();
        // The node that notices the lost connection sits in the pushed scene, so the way back to
        // the start has to clear the main scene beneath it as well.
        battle->addChild(SocketProtocolManager::create());
        director->pushScene(battle);
        step(2);
        ASSERT_EQ(director->getSceneCount(), 2u);
        server->closeClient();
        // The closed socket is noticed some time later, so frames are stepped until the pop-up is
        // there.
        EXPECT_TRUE(test::waitUntil([&] {
            step(1);
            return popUp() != "none";
        }));
        EXPECT_EQ(popUp(), text(1007));
        ASSERT_TRUE(tap("img_zhong/Button_queding"));
        step(1);
        settle();
        EXPECT_EQ(runningScreen(), "StartScene");
        EXPECT_EQ(director->getSceneCount(), 1u);
        // An observer left under this name would mean that a screen of the old game is still alive
        // and would answer the next such post.
        EXPECT_EQ(centre->observerCount("to_root_scene"), 0u);
    }
    // The hook is static and outlives the test, so it is cleared for the tests that follow.
    SocketProtocolManager::setPopUpHook(nullptr);
}
