#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChannelSdkStandIn.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "data/TextCopy.h"
#include "guide/NewGuide.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/FileUtils.h"
#include "platform/NotificationCenter.h"
#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"
#include "shell/CreateChar.h"
#include "shell/Gonggao.h"
#include "shell/HotUpdateLayer.h"
#include "shell/Login.h"
#include "shell/Register.h"
#include "shell/StartScene.h"
#include "shell/Xuanfu.h"
#include "support/NetFixtures.h"
#include "ui/Button.h"
#include "ui/CustomPop.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ScreenFixture.h"
#include "ui/WaitLayer.h"

using namespace tova;

namespace {

// An accepted reply is the digit 1 with the JSON directly behind it, while the refusals in these
// tests are bare codes such as -4 or 0. It lists one server, so the login can go on to the server
// selection.
const char* const kLoginReply =
    "1{\"skey\":\"key1\",\"loginTime\":\"2026-01-01 08:00:00\",\"isGetLoginPrize\":1,"
    "\"serverList\":[{\"name\":\"一区\",\"ip\":\"127.0.0.1\",\"socketPort\":1,\"state\":1,"
    "\"recommend\":1}]}";

class EntryScreensTest : public test::ScreenFixture {
protected:
    // Puts a new screen into the current scene and runs one frame before the test looks at it. The
    // checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a value;
    // callers that need the pointer assert it themselves. An earlier screen stays in the scene, so
    // tests that show one again first remove the children.
    template <class T>
    T* show() {
        T* screen = T::create();
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        scene->addChild(screen);
        step(1);
        EXPECT_EQ(screen->problems(), 0);
        return screen;
    }
    // Finds a widget by its slash-separated path. The result is null both when nothing is found
    // and when the widget is of another type, so tests also use null to prove that a dialog has
    // gone.
    template <class W>
    W* widget(const std::string& path) {
        return dynamic_cast<W*>(engine::TouchDispatcher::getInstance()->findWidget(path));
    }
};

}  // namespace

TEST_F(EntryScreensTest, StartSceneAsksTheChannelFirstAndRegistersOnTheNextTap) {
    ChannelSdkStandIn::install("token-1");
    StartScene* start = show<StartScene>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(widget<engine::Label>("Button_tap/Label_tap")->getText(), text(1001));
    seconds(1.1);  // the button fades in before it takes touches

    // Before the channel login: the platform's login starts, nothing goes to the service.
    ASSERT_TRUE(tap("Button_tap"));
    EXPECT_EQ(ChannelSdkStandIn::loginRequests(), 1);
    EXPECT_TRUE(actions().empty());
    step(1);  // the token reaches the main thread
    EXPECT_TRUE(data->channelLoggedIn);
    EXPECT_EQ(start->channelToken(), "token-1");
    // A later login replaces the token.
    engine::NotificationCenter::getInstance()->postNotification("opopopopopopop",
                                                                engine::String::create("token-2"));
    // There is no step() in between: posting a notification runs its observers before it returns.
    EXPECT_EQ(start->channelToken(), "token-2");

    // Each refusal of the registration shows its text; the player can tap again.
    const struct {
        const char* reply;
        int status;
        int textId;
    } refusals[] = {
        {"-4", 200, 1040}, {"-3", 200, 1043}, {"0", 200, 1040}, {"", 500, 1044}, {"", 0, 1041}};
    // The reply must be set before the tap, since the pop-up is expected right after it without a
    // frame. With an empty body the status decides: 500 gives text 1044, and 0, meaning no reply,
    // gives 1041. Closing the pop-up frees the button for the next round.
    for (const auto& r : refusals) {
        answer("channelreg", r.reply, r.status);
        ASSERT_TRUE(tap("Button_tap")) << r.reply;
        EXPECT_EQ(actions(), std::vector<std::string>{"channelreg"});
        EXPECT_EQ(popUp(), text(r.textId)) << r.reply;
        closePopUp();
    }

    // Accepted: the channel user goes to the platform, the update check finds nothing and the
    // login scene follows through the 1 s cross-fade.
    answer("channelreg", "1{\"qId\":\"q1\",\"uId\":\"7\",\"uName\":\"n\",\"uSex\":\"m\"}");
    ASSERT_TRUE(tap("Button_tap"));
    EXPECT_EQ(ChannelSdkStandIn::channelUserId(), "7");
    // One tap leads to all three requests: the registration, the version check and then a login
    // that nobody tapped for. That this last one has no prepared reply must not raise a pop-up.
    EXPECT_EQ(actions(), (std::vector<std::string>{"channelreg", "/versionAndroid.txt", "login"}));
    EXPECT_EQ(popUp(), "none");
    settle();
    EXPECT_EQ(runningScreen(), "Login");
    // The back key asks the platform for its exit dialog; nothing else happens here.
    EXPECT_TRUE(engine::Director::getInstance()->dispatchBackKey());
    EXPECT_EQ(ChannelSdkStandIn::exitRequests(), 1);
    EXPECT_EQ(runningScreen(), "Login");
    ChannelSdkStandIn::uninstall();
}

TEST_F(EntryScreensTest, UpdateScreenShowsSizeProgressSuccessAndNetworkError) {
    data->updatePackageSize = 0;
    HotUpdateLayer* update = show<HotUpdateLayer>();
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(widget<engine::Label>("img_zhong/Label_gonggao")->getText(),
              data->getTextByIdWithIntValue(1003, 0));
    auto* bar = widget<engine::LoadingBar>("img_zhong/Prg_jindu");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Demands a path longer than the nine characters of the bare folder name.
    EXPECT_TRUE(update->downloadDir().size() > std::string("resources").size());

    // A network failure during the download (nothing offered here): its text, no retry.
    ASSERT_TRUE(tap("img_zhong/Btn_update"));
    EXPECT_TRUE(update->isUpdating());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(widget<engine::Button>("img_zhong/Btn_update")->isVisible());
    // The download callbacks are called directly from here on, which gives each outcome a fixed
    // moment without a real transfer.
    update->onError(engine::AssetsManager::kNetwork);
    EXPECT_EQ(widget<engine::Label>("img_zhong/Label_jindu")->getText(), "network error");
    update->onError(engine::AssetsManager::kUncompress);  // other codes change nothing
    EXPECT_EQ(widget<engine::Label>("img_zhong/Label_jindu")->getText(), "network error");

    // Progress replaces the error text, so an earlier failure does not stick to the label.
    update->onProgress(100);
    EXPECT_EQ(bar->getPercent(), 100);
    EXPECT_EQ(widget<engine::Label>("img_zhong/Label_jindu")->getText(), "downloading 100%");
    update->onSuccess();
    EXPECT_EQ(widget<engine::Label>("img_zhong/Label_jindu")->getText(), "download ok");
    seconds(1.9);
    EXPECT_EQ(runningScreen(), "");  // the 2 s fade still plays
    settle();
    EXPECT_EQ(runningScreen(), "Login");
}

// The download runs while the screen goes on drawing its progress; leaving the screen in the
// middle cuts it, and nothing of the package is unpacked or recorded.
TEST_F(EntryScreensTest, UpdateScreenDrawsTheProgressAndLeavingItCancels) {
    std::mutex mutex;
    std::condition_variable changed;
    bool halfway = false;
    bool letGo = false;
    bool served = false;
    {
        std::lock_guard<std::mutex> lock(accounts().mutex);
        accounts().replies["/versionAndroid.txt"].body = "9";
        test::HttpTestServer::Reply& package = accounts().replies["/ResourcesAndroid.zip"];
        package.body = std::string(2 << 20, 'p');
        package.halfway = [&] {
            std::unique_lock<std::mutex> hold(mutex);
            halfway = true;
            changed.wait_for(hold, std::chrono::seconds(20), [&] { return letGo; });
            served = true;
            changed.notify_all();
        };
    }
    HotUpdateLayer* update = show<HotUpdateLayer>();
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(tap("img_zhong/Btn_update"));
    auto* bar = widget<engine::LoadingBar>("img_zhong/Prg_jindu");
    auto* status = widget<engine::Label>("img_zhong/Label_jindu");
    ASSERT_TRUE(bar && status);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            step(1);
            return bar->getPercent() >= 40;
        },
        std::chrono::seconds(30)));
    EXPECT_LT(bar->getPercent(), 100);
    EXPECT_EQ(status->getText(), "downloading " + std::to_string(bar->getPercent()) + "%");
    EXPECT_TRUE(update->isUpdating());

    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    step(2);
    {
        // The server's thread holds this test's mutex and condition until it has left the hook:
        // wait for that before they go out of scope, and take the hook out of the shared replies.
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(halfway);
        letGo = true;
        changed.notify_all();
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return served; }));
    }
    {
        std::lock_guard<std::mutex> lock(accounts().mutex);
        accounts().replies["/ResourcesAndroid.zip"].halfway = nullptr;
    }
    step(5);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    EXPECT_FALSE(files->isFileExist(files->getWritablePath() + "resources/.package.zip.part"));
    EXPECT_EQ(engine::AssetsManager::getVersion(), "");
}

TEST_F(EntryScreensTest, LoginChecksItsFieldsAndNamesEachRefusal) {
    show<Login>();
    EXPECT_EQ(widget<engine::Label>("img_zhong/img_ver/Lab_ver")->getText(),
              data->getTextByIdWithStrValue(1037, "1.2.3"));
    struct Case {
        const char* name;
        const char* password;
        const char* reply;
        int textId;
        bool asked;
    } cases[] = {
        {"", "abc", "", 1045, false},
        {"ab_c", "abc", "", 1042, false},
        {"abc", "p w", "", 1042, false},
        {"abc", "abc", "-4", 1040, true},
        {"abc", "abc", "-3", 1043, true},
        {"abc", "abc", "0", 1040, true},
        // Not the documented answer, or no server that a connection could open.
        {"abc", "abc", "1<html>busy</html>", 1041, true},
        {"abc", "abc", "1{\"skey\":\"k\",\"serverList\":[]}", 1075, true},
        {"abc", "abc", "1{\"skey\":\"k\",\"serverList\":[{\"name\":\"a\",\"socketPort\":0}]}", 1075,
         true},
    };
    // Without a reply, or without the service.
    const struct {
        int status;
        int textId;
    } unreachable[] = {{0, 1041}, {500, 1044}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password + " " + c.reply);
        answer("login", c.reply);
        type("img_zhong/TextField_username", c.name);
        type("img_zhong/TextField_password", c.password);
        ASSERT_TRUE(tap("img_zhong/Btn_login"));
        EXPECT_EQ(actions().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(popUp(), text(c.textId));
        // No server selection opened.
        EXPECT_EQ(widget<engine::ListView>("Panel_serverlist/List_server"), nullptr);
        closePopUp();
        seconds(0.5);  // the keyboard shifts are over
    }
    for (const auto& u : unreachable) {
        answer("login", "", u.status);
        ASSERT_TRUE(tap("img_zhong/Btn_login"));
        EXPECT_EQ(popUp(), text(u.textId)) << u.status;
        closePopUp();
    }
    // Remembered as typed, the password only in the protected storage.
    EXPECT_EQ(RememberedAccount::name(), "abc");
    EXPECT_EQ(RememberedAccount::password(), "abc");
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("password"), "");

    answer("login", kLoginReply);
    ASSERT_TRUE(tap("img_zhong/Btn_login"));
    EXPECT_EQ(popUp(), "none");
    EXPECT_EQ(runningScreen(), "Login");
    EXPECT_NE(widget<engine::Button>("img_zhong/Btn_lianjie"), nullptr);  // the server selection
}

TEST_F(EntryScreensTest, AFieldThatTakesTheKeyboardClearsAndLiftsTheScreen) {
    Login* login = show<Login>();
    ASSERT_NE(login, nullptr);
    auto* name = widget<engine::TextField>("img_zhong/TextField_username");
    ASSERT_NE(name, nullptr);
    // Gives the field some text, so that the clearing can be seen.
    name->setText("old");
    // The resting height is taken before the tap: the screen must rise by exactly kKeyboardShift
    // and later come back to this same value.
    const float y = login->getPositionY();
    ASSERT_TRUE(tap("img_zhong/TextField_username"));
    EXPECT_EQ(name->getText(), "");
    step(16);  // 0.225 s from the frame after the tap
    EXPECT_FLOAT_EQ(login->getPositionY(), y + Login::kKeyboardShift);
    name->detachWithIME();
    step(16);
    EXPECT_FLOAT_EQ(login->getPositionY(), y);
}

TEST_F(EntryScreensTest, RememberedAccountLogsInAloneAndOnlyWithBothParts) {
    // The account has to be stored before the screen is shown, because Login fills its field and
    // decides about the automatic login as it opens.
    RememberedAccount::remember("saved1", "");
    show<Login>();
    EXPECT_EQ(widget<engine::TextField>("img_zhong/TextField_username")->getText(), "saved1");
    EXPECT_TRUE(actions().empty());  // a name without a password: no automatic login

    RememberedAccount::remember("saved1", "pw1");
    // The same reply brings up text 1040 after a tap on the login button.
    answer("login", "0");
    // Without this the old login would stay in the scene, and the paths could lead to its widgets.
    scene->removeAllChildren();
    show<Login>();
    EXPECT_EQ(actions(), std::vector<std::string>{"login"});
    EXPECT_EQ(popUp(), "none");  // a failed automatic login is silent

    answer("login", kLoginReply);
    scene->removeAllChildren();
    show<Login>();
    EXPECT_EQ(actions(), std::vector<std::string>{"login"});
    EXPECT_NE(widget<engine::Button>("img_zhong/Btn_lianjie"), nullptr);
}

TEST_F(EntryScreensTest, FastLoginInventsOneAccountPerSecondAndNamesItsRefusals) {
    // The account is computed from the given second alone: 1000 gives the same name twice, 1001
    // another one.
    EXPECT_EQ(Login::fastLoginAccount(1000), Login::fastLoginAccount(1000));
    EXPECT_NE(Login::fastLoginAccount(1000), Login::fastLoginAccount(1001));
    const std::string account = Login::fastLoginAccount(1000);
    EXPECT_EQ(account.size(), 8u);
    EXPECT_TRUE(isValidAccountText(account));

    show<Login>();
    for (const auto& [reply, textId] :
         std::vector<std::pair<std::string, int>>{{"-4", 1040}, {"", 1041}}) {
        // An empty reply is sent with status 500. The fast login shows 1041 for it, where the
        // ordinary login shows 1044.
        answer("fastlogin", reply, reply.empty() ? 500 : 200);
        ASSERT_TRUE(tap("img_zhong/Btn_fastlogin"));
        EXPECT_EQ(popUp(), text(textId)) << reply;
        closePopUp();
    }
    // One invented string of eight characters serves as both name and password, and it is
    // remembered although both attempts were refused.
    EXPECT_EQ(RememberedAccount::name(), RememberedAccount::password());
    EXPECT_EQ(RememberedAccount::name().size(), 8u);
}

TEST_F(EntryScreensTest, RegistrationRulesAndAnAcceptedAccountFillTheLogin) {
    show<Login>();
    // On the login this button opens the registration dialog. The dialog has widgets under the
    // same paths, so from here on Btn_reg and the name field mean the dialog's own until it
    // closes.
    ASSERT_TRUE(tap("img_zhong/Btn_reg"));
    step(1);
    struct Case {
        const char* name;
        const char* password;
        const char* confirm;
        int textId;
    } cases[] = {
        {"abc", "abcd", "abce", 1033},  // the confirmation differs in one character
        {"abc", "abcd", "", 1033},      // an empty confirmation differs too
        {"", "", "", 1032},
        {"a_b", "abcd", "abcd", 1028},
    };
    // The cases separate the rules from one another. With three empty fields the confirmation
    // agrees, which leaves the missing name to be refused with 1032; a_b has matching passwords,
    // which leaves the underscore, 1028.
    for (const Case& c : cases) {
        type("img_zhong/TextField_username", c.name);
        type("img_zhong/TextField_password", c.password);
        type("img_zhong/TextField_confirm_password", c.confirm);
        ASSERT_TRUE(tap("img_zhong/Btn_reg"));
        EXPECT_EQ(popUp(), text(c.textId)) << c.name << "/" << c.confirm;
        closePopUp();
        seconds(0.5);
    }
    // None of the four refusals above reached the service.
    EXPECT_TRUE(actions().empty());

    // The password field still holds abcd from the last case, so a matching confirmation and a
    // valid name are enough.
    type("img_zhong/TextField_confirm_password", "abcd");
    type("img_zhong/TextField_username", "newname");
    // The body is 0 both times, so the status makes the difference: 1030 is the service's refusal,
    // 1031 a missing reply.
    for (const auto& [status, textId] : std::vector<std::pair<int, int>>{{200, 1030}, {0, 1031}}) {
        answer("reg", "0", status);
        ASSERT_TRUE(tap("img_zhong/Btn_reg"));
        EXPECT_EQ(popUp(), text(textId)) << status;
        closePopUp();
        seconds(0.5);
    }

    answer("reg", "1");
    ASSERT_TRUE(tap("img_zhong/Btn_reg"));
    EXPECT_EQ(popUp(), text(1029));
    closePopUp();
    // The dialog leaves after its pop-up is closed; the name field looked up below must be the
    // login's, which has the same path.
    step(1);
    // The dialog went; the login took the account.
    EXPECT_EQ(widget<engine::TextField>("img_zhong/TextField_confirm_password"), nullptr);
    EXPECT_EQ(widget<engine::TextField>("img_zhong/TextField_username")->getText(), "newname");
    EXPECT_EQ(RememberedAccount::password(), "abcd");
}

TEST_F(EntryScreensTest, OneServerCarriesTheBadgeAndTheListSwitchesViews) {
    GameServer only;
    copyText(only.name, "一区");
    copyText(only.ip, "127.0.0.1");
    only.socketPort = 1;
    // The selection reads both the list and the current server when it opens, so they are set
    // before show().
    data->serverList = {only};
    data->curServer = only;
    Xuanfu* selection = show<Xuanfu>();
    ASSERT_NE(selection, nullptr);
    auto* list = widget<engine::ListView>("Panel_serverlist/List_server");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItems().size(), 1u);
    // List entries hold a child named after their index, here 0, and the badge is that child's own
    // child called new.
    engine::Widget* entry = list->getItem(0)->getChildByName("0");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->getChildByName("new"), nullptr);
    EXPECT_EQ(widget<engine::Label>("img_zhong/Btn_xuanfu/Lab_servername")->getText(), "一区");

    ASSERT_TRUE(tap("img_zhong/Btn_xuanfu"));
    EXPECT_FALSE(widget<engine::Widget>("img_zhong/Btn_lianjie")->isVisible());
    EXPECT_EQ(widget<engine::Label>("Panel_serverlist/Btn_tuijian/Lab_servername")->getText(),
              "一区");
    // The entry is already at hand as a pointer, so it is tapped directly instead of by path.
    // Choosing it brings back the view with the connect button.
    ASSERT_TRUE(engine::TouchDispatcher::getInstance()->tapWidget(entry));
    EXPECT_TRUE(widget<engine::Widget>("img_zhong/Btn_lianjie")->isVisible());
    EXPECT_FALSE(widget<engine::Widget>("Panel_serverlist")->isVisible());
}

TEST_F(EntryScreensTest, FirstLinkLeadsAPlayerWithACharacterToTheAnnouncementAndANewOneAway) {
    engine::NotificationCenter* centre = engine::NotificationCenter::getInstance();
    for (int hadRole : {1, 0}) {
        SCOPED_TRACE(hadRole);
        // The first pass ends in another scene. show() adds to the scene member, so each pass
        // makes a new scene and has it running before the selection is shown.
        scene = engine::Scene::create();
        engine::Director::getInstance()->replaceScene(scene);
        step(1);
        show<Xuanfu>();
        engine::Dictionary* firstLink = engine::Dictionary::create();
        // The object comes first and the key second. 1 stands for a player who already has a
        // character, 0 for one without.
        firstLink->setObject(engine::Integer::create(hadRole), "hadrole");
        centre->postNotification("MSG_FIRSTLINK_999", firstLink);
        centre->postNotification("MSG_GETGONGGAO_218");
        // The flag is the reverse of hadrole and is set before another frame runs; the change of
        // scene needs settle().
        EXPECT_EQ(data->isXinshou, hadRole == 0);
        settle();
        EXPECT_EQ(runningScreen(), hadRole ? "Gonggao" : "NewGuide");
    }
}

// An answer the game cannot act on (no JSON, no "result", a first link without a readable
// "hadrole") ends in the bad-data pop-up, and the player is not sent anywhere on a guess.
TEST_F(EntryScreensTest, AnswersThatCannotBeActedOnEndInTheBadDataPopUp) {
    const struct {
        int id;
        const char* body;
    } cases[] = {
        {999, R"({"result":1,"playerId":5})"},
        {999, R"({"result":1,"playerId":5,"hadrole":"1"})"},
        {999, R"({"result":1,"playerId":5,"hadrole":[1]})"},
        {218, R"({"gonggao":"hello"})"},
        {218, R"({"result":"1","gonggao":"hello"})"},
        {218, "not json"},
    };
    SocketProtocolManager::setPopUpHook(&CustomPop::show);  // as the launch sets it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        scene = engine::Scene::create();
        engine::Director::getInstance()->replaceScene(scene);
        step(1);
        scene->addChild(SocketProtocolManager::create());
        show<Xuanfu>();
        test::TcpPeer peer;
        SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
        ASSERT_TRUE(peer.accept());
        data->isXinshou = false;
        ASSERT_TRUE(peer.write(test::encodedFrame(c.id, c.body)));
        EXPECT_TRUE(test::waitUntil([&] {
            step(1);
            return popUp() != "none";
        }));
        EXPECT_EQ(popUp(), text(1013));
        seconds(1);
        EXPECT_EQ(runningScreen(), "Xuanfu");
        EXPECT_FALSE(data->isXinshou);
        closePopUp();
        SocketManager::getInstance()->stopSocket();
    }
    SocketProtocolManager::setPopUpHook(nullptr);
}

// A refused name (taken, or too long for the server) leaves the screen as it was: the player
// types another one and sends it.
TEST_F(EntryScreensTest, AfterARefusedNameTheNextOneCanBeSent) {
    SocketManager::getInstance()->setWaitLayerHook(&WaitLayer::addToRunningScene);
    SocketProtocolManager::setPopUpHook(&CustomPop::show);
    scene->addChild(SocketProtocolManager::create());
    show<CreateChar>();
    test::TcpPeer peer;
    SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    const char* const names[] = {"七个汉字的名字", "旅 人"};
    for (const char* name : names) {
        type("img_zhong/TextField_jueseming", name);
        ASSERT_TRUE(tap("img_zhong/Btn_chuangjianjuese"));
        EXPECT_EQ(scene->getChildByTag(WaitLayer::kTag) != nullptr, true) << name;
        ASSERT_TRUE(peer.write(test::encodedFrame(201, R"({"result":0,"message":"名字不可用"})")));
        EXPECT_TRUE(test::waitUntil([&] {
            step(1);
            return popUp() != "none";
        }));
        EXPECT_EQ(popUp(), "名字不可用");
        ASSERT_TRUE(tap("img_zhong/Button_queding"));  // the pop-up's OK
        step(1);
    }
    EXPECT_EQ(sent, (std::vector<int>{201, 201}));
    EXPECT_EQ(scene->getChildByTag(WaitLayer::kTag), nullptr);
    SocketManager::getInstance()->setWaitLayerHook(nullptr);
    SocketProtocolManager::setPopUpHook(nullptr);
}

TEST_F(EntryScreensTest, CharacterNameRules) {
    // Each of these names contains a refused mark: an underscore, exclamation mark, colon, at
    // sign, bracket, brace or tilde.
    for (const char* name : {"a_b", "a!b", "名字:", "x@y", "[k]", "{k}", "~"})
        EXPECT_FALSE(isValidCharacterName(name)) << name;
    // Spaces, #, hyphens, full stops, slashes and quotes pass, so the rule bars certain marks, not
    // punctuation as a whole.
    for (const char* name : {"有 空格", "旅行者", "abc123", "a#b", "a-b.c/d", "\"q\""})
        EXPECT_TRUE(isValidCharacterName(name)) << name;

    show<CreateChar>();
    const struct {
        const char* name;
        int textId;
    } refused[] = {{"", 1019}, {"旅_人", 1017}};
    for (const auto& r : refused) {
        type("img_zhong/TextField_jueseming", r.name);
        ASSERT_TRUE(tap("img_zhong/Btn_chuangjianjuese"));
        EXPECT_EQ(popUp(), text(r.textId)) << r.name;
        closePopUp();
        seconds(0.5);
    }
    // An accepted name goes out as 201 (on a connection to a peer).
    test::TcpPeer peer;
    // The screen sends over the shared SocketManager, so a local peer has to accept the connection
    // before the tap. The peer never answers; the test posts the notification of the answer
    // itself.
    SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    type("img_zhong/TextField_jueseming", "旅 人");
    ASSERT_TRUE(tap("img_zhong/Btn_chuangjianjuese"));
    EXPECT_EQ(popUp(), "none");
    EXPECT_EQ(sent, std::vector<int>{201});
    engine::NotificationCenter::getInstance()->postNotification("MSG_CREATECHAR_201");
    settle();
    EXPECT_EQ(runningScreen(), "Gonggao");
}

TEST_F(EntryScreensTest, AnnouncementBreaksLinesAtFullStops) {
    const struct {
        const char* content;
        const char* shown;
    } cases[] = {
        {"First news. Second news.", "First news.\n Second news.\n"},
        {"First news. Second news", "First news.\n"},
        {"One.. Two.", "One.\n\n Two.\n"},  // an empty line between
        {"no stop", ""},
    };
    // The text is cut at full stops, and what follows the last one is dropped: "Second news"
    // without a stop vanishes, and "no stop" leaves the label empty. In "One.. Two." the pieces
    // are "One", an empty one and " Two"; the empty piece adds a bare line break without a stop of
    // its own.
    for (const auto& c : cases) {
        // The screen takes the text when it is created, hence a new one for each case.
        data->gonggaoContent = c.content;
        scene->removeAllChildren();
        show<Gonggao>();
        EXPECT_EQ(widget<engine::Label>("img_zhong/Label_gonggao")->getText(), c.shown)
            << c.content;
    }
}

// Every way a connected screen of the entry flow can fail ends in a pop-up, and its closing
// leads to the start scene, from where the player logs in again: a refused, unreadable, cut or
// missing answer to the loading, and the connection lost on the server selection, on a story
// page or on the character creation.
TEST_F(EntryScreensTest, EveryFailureOnTheWayInEndsInAPopUpThatLeadsToTheStart) {
    enum class Screen { Loading, Selection, StoryPage, Creation };
    enum class Fault { Refused, Unreadable, Cut, Missing };
    const struct {
        Screen screen;
        Fault fault;
        int textId;  // of the pop-up; 0: the server's message
    } cases[] = {
        {Screen::Loading, Fault::Refused, 0},  {Screen::Loading, Fault::Unreadable, 1013},
        {Screen::Loading, Fault::Cut, 1007},   {Screen::Loading, Fault::Missing, 1012},
        {Screen::Selection, Fault::Cut, 1007}, {Screen::StoryPage, Fault::Cut, 1007},
        {Screen::Creation, Fault::Cut, 1007},
    };
    test::ScopedSetting quick("TOVA_ANSWER_TIMEOUT", "0.5");
    SocketProtocolManager::setPopUpHook(&CustomPop::show);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.screen) * 10 + static_cast<int>(c.fault));
        sent.clear();
        auto peer = std::make_unique<test::TcpPeer>();
        SocketManager::getInstance()->startSocket("127.0.0.1", peer->port());
        ASSERT_TRUE(peer->accept());
        engine::Scene* shown = nullptr;
        switch (c.screen) {
            case Screen::Loading:
                shown = Gonggao::scene();
                break;
            case Screen::Selection:
                shown = Login::scene();
                break;
            case Screen::StoryPage:
                shown = NewGuide::scene();
                break;
            case Screen::Creation:
                shown = engine::Scene::create();
                shown->addChild(SocketProtocolManager::create());
                shown->addChild(CreateChar::create());
                break;
        }
        engine::Director::getInstance()->replaceScene(shown);
        step(2);
        if (c.screen == Screen::Selection) {
            auto* login = dynamic_cast<Login*>(topScreen());
            ASSERT_NE(login, nullptr);
            login->addChild(Xuanfu::create());
            step(1);
        }
        if (c.screen == Screen::Loading) {
            ASSERT_TRUE(tap("img_zhong/Btn_ok"));
            EXPECT_EQ(sent.back(), 212);
        }
        switch (c.fault) {
            case Fault::Refused:
                ASSERT_TRUE(peer->write(
                    test::encodedFrame(212, R"({"result":0,"message":"服务器维护中"})")));
                break;
            case Fault::Unreadable:
                ASSERT_TRUE(peer->write(test::encodedFrame(212, "{\"result\":1,")));
                break;
            case Fault::Cut:
                peer->closeClient();
                break;
            case Fault::Missing:
                break;
        }
        EXPECT_TRUE(test::waitUntil(
            [&] {
                step(1);
                return popUp() != "none";
            },
            std::chrono::seconds(20)));
        EXPECT_EQ(popUp(), c.textId ? text(c.textId) : std::string("服务器维护中"));
        ASSERT_TRUE(tap("img_zhong/Button_queding"));
        step(1);
        settle();
        EXPECT_EQ(runningScreen(), "StartScene");
        SocketManager::getInstance()->stopSocket();
    }
    SocketProtocolManager::setPopUpHook(nullptr);
}

TEST_F(EntryScreensTest, LoadingChainRunsInItsOrderWithItsProgressAndOkActsOnce) {
    test::TcpPeer peer;
    SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    Gonggao* loading = show<Gonggao>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->tableList().size(), 23u);
    EXPECT_FALSE(widget<engine::Widget>("Image_prgbg")->isVisible());
    ASSERT_TRUE(tap("img_zhong/Btn_ok"));
    // The result of this tap is ignored on purpose; what counts is that 212 has been sent once.
    tap("img_zhong/Btn_ok");  // the second tap finds the button disabled
    EXPECT_EQ(sent, std::vector<int>{212});
    EXPECT_TRUE(widget<engine::Widget>("Image_prgbg")->isVisible());
    EXPECT_FALSE(widget<engine::Widget>("Image_gonggaobg")->isVisible());

    const struct {
        const char* answer;
        // The command that the answer must trigger; 0 marks the end of the chain, where nothing
        // more is sent.
        int next;
    } chain[] = {
        {"MSG_GETPROPINFO_212", 217},       {"MSG_GETMATERIAL_217", 213},
        {"MSG_GETEQUIPINFO_213", 214},      {"MSG_GETALLCARD_214", 215},
        {"MSG_GETJINDU_215", 211},          {"MSG_GETCHARINFO_211", 301},
        {"MSG_STORELIST_301", 219},         {"MSG_GETTRANSITINFO_219", 220},
        {"MSG_GETSOCIALCARDINFO_220", 304}, {"MSG_GETDIAMONDLIST_304", 0},
    };
    engine::Widget* bar = widget<engine::Widget>("Image_prgbg/Image_prg");
    int percent = 0;
    for (const auto& link : chain) {
        // Emptied for each link, so the comparison below sees just the command this answer caused.
        sent.clear();
        engine::NotificationCenter::getInstance()->postNotification(link.answer);
        // Ten answers of ten percent each make 100. After the third, MSG_GETEQUIPINFO_213, the
        // progress is 30 and the bar's scale 0.3.
        percent += 10;
        // The figure jumps at once, whereas the bar glides to it, which is why its scale is
        // checked after more frames.
        EXPECT_EQ(loading->progress(), percent) << link.answer;
        EXPECT_EQ(sent, link.next ? std::vector<int>{link.next} : std::vector<int>{})
            << link.answer;
        // The last answer starts the change to the main scene, so the bar is not measured again.
        if (percent == 100) break;
        step(13);  // the bar's 0.2 s
        EXPECT_FLOAT_EQ(bar->getScaleX(), percent / 100.0f);
    }
    settle();
    EXPECT_EQ(runningScreen(), "MainScene");
}
