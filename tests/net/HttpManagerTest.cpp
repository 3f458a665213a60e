/*
 * Runs HttpManager against servers on the loopback interface and checks the code it returns
 * together with what it left in the TovaData store. The fixture rebuilds the store before each
 * test, and send() writes the server's address into it, because messageSend takes its target from
 * there. A reply is a leading result code, followed for some actions by a JSON object whose fields
 * go to the store. Failed logins must leave the stored key alone, so several tests plant "before"
 * and look for it afterwards.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "data/TovaData.h"
#include "net/HttpManager.h"
#include "platform/Log.h"
#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"
#include "support/LogCapture.h"
#include "support/LoopbackPeers.h"
#include "support/TestEnv.h"

using namespace tova;
using Server = tova::test::HttpTestServer;

namespace {

Json::Value account(const std::string& name, const std::string& password) {
    Json::Value body(Json::objectValue);
    body["username"] = name;
    body["password"] = password;
    return body;
}

// Answers every request with the same reply.
Server::Handler always(const Server::Reply& reply) {
    // The reply is captured by value: callers may pass a temporary that is gone once the server is
    // constructed, while the handler runs later.
    return [reply](const Server::Request&) { return reply; };
}

Server::Reply text(const std::string& body) {
    Server::Reply reply;
    reply.body = body;
    return reply;
}

class HttpManagerTest : public ::testing::Test {
protected:
    void SetUp() override { store_ = TovaDataTestAccess::rebuild(); }
    // Sets the address on every call, so one test can move from server to server. Tests whose peer
    // is not a Server set accountServerUrl themselves.
    int send(Server& server, const std::string& action, const Json::Value& body) {
        store_->accountServerUrl = server.baseUrl();
        return HttpManager::getInstance()->messageSend(action, body);
    }
    TovaData* store_ = nullptr;
};

}  // namespace

TEST_F(HttpManagerTest, LoginPostsTheCompactBodyAndStoresTheAnswer) {
    Server server(always(text(
        R"(1{"skey":"abc","loginTime":"t0","durationDay":4,"isGetLoginPrize":1,"serverList":[)"
        R"({"name":"One","ip":"10.0.0.1","httpPort":80,"socketPort":9001,"state":1,"recommend":0},)"
        R"({"name":"Two","ip":"10.0.0.2","httpPort":81,"socketPort":9002,"state":2,"recommend":1}]})")));
    EXPECT_EQ(send(server, "login", account("u1", "p1")), 1);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/tova-account/login");
    // The keys were added with username first; password leads here because Json::Value keeps
    // object members sorted by key.
    EXPECT_EQ(requests[0].body, R"({"password":"p1","username":"u1"})");

    EXPECT_EQ(store_->loginSkey, "abc");
    EXPECT_EQ(store_->loginTime, "t0");
    EXPECT_EQ(store_->loginDays, 4);
    EXPECT_EQ(store_->loginPrizeTaken, 1);
    ASSERT_EQ(store_->serverList.size(), 2u);
    EXPECT_STREQ(store_->serverList[0].name, "One");
    EXPECT_EQ(store_->serverList[1].socketPort, 9002);
    EXPECT_STREQ(store_->curServer.ip, "10.0.0.2");
    EXPECT_EQ(store_->curServer.state, 2);
}

TEST_F(HttpManagerTest, LoginWithoutRecommendedServerKeepsTheCurrentOne) {
    std::snprintf(store_->curServer.name, sizeof store_->curServer.name, "%s", "kept");
    // Three stale entries let the later size check tell replacing from appending: one accepted
    // server gives 1, appending it would give 4.
    store_->serverList.resize(3);
    Server server(always(text(
        R"(1{"skey":"s","serverList":[{"name":"A","ip":"1.2.3.4","socketPort":9001,"recommend":0},{"name":"B","ip":"1.2.3.5","socketPort":65536},{"name":"C","ip":"1.2.3.6"}]})")));
    EXPECT_EQ(send(server, "fastlogin", account("g", "g")), 1);
    EXPECT_STREQ(store_->curServer.name, "kept");
    // A server whose game port no connection can open is left out.
    ASSERT_EQ(store_->serverList.size(), 1u);
    // B is dropped because 65536 is one above the highest TCP port, and C because it names no
    // socketPort.
    EXPECT_STREQ(store_->serverList[0].ip, "1.2.3.4");

    Server empty(always(text(R"(1{"skey":"abc","serverList":[]})")));
    EXPECT_EQ(send(empty, "login", account("u", "p")), 1);
    EXPECT_EQ(store_->loginSkey, "abc");
    EXPECT_TRUE(store_->serverList.empty());
}

TEST_F(HttpManagerTest, ResultCodes) {
    struct Case {
        std::string action;
        std::string reply;
        int result;
    };
    // A reply of 0 turns into -1 for the known actions, negative codes pass through, and an
    // unknown action yields 1 even for 0. reg needs no object after its code, so abc and a bare 1
    // both give 1. The nested array is 1 + 30000 + 30000 = 60001 bytes, below the 65536 byte reply
    // limit, so it reaches the parser and must end as a result code, not as an exhausted stack or
    // an exception.
    const std::vector<Case> cases = {
        {"login", "0", -1},
        {"login", "-3", -3},
        {"login", "-4", -4},
        {"fastlogin", "-4", -4},
        {"reg", "0", -1},
        {"reg", "abc", 1},
        {"reg", "1", 1},
        {"channelreg", "-3", -3},
        {"createPayOrder", "0", -1},
        {"unknown", "0", 1},
        // Not the documented object: the service failed, whatever it meant.
        {"login", "1not json", 53},
        {"login", "1[1,2]", 53},
        {"fastlogin", "", 53},
        {"login", "1" + std::string(30000, '[') + std::string(30000, ']'), 53},
        {"channelreg", "1{\"qId\"", 53},
        {"createPayOrder", "1garbage", 53},
    };
    for (const Case& c : cases) {
        store_->loginSkey = "before";
        Server server(always(text(c.reply)));
        EXPECT_EQ(send(server, c.action, account("u", "p")), c.result)
            << c.action << " " << c.reply;
        EXPECT_EQ(store_->loginSkey, "before") << c.reply;
    }
}

TEST_F(HttpManagerTest, ConnectionFailures) {
    store_->loginSkey = "before";
    // Nothing listens on this port, so the connection is refused. The result 7 is shared with the
    // error status below and with the time-outs, whereas a peer that closes without a reply gives
    // 52.
    store_->accountServerUrl = "http://127.0.0.1:" + std::to_string(test::TcpPeer::unusedPort());
    EXPECT_EQ(HttpManager::getInstance()->messageSend("login", account("u", "p")), 7);

    Server::Reply nothing;
    nothing.closeWithoutReply = true;
    Server silent(always(nothing));
    EXPECT_EQ(send(silent, "login", account("u", "p")), 52);

    // An error status is no answer of the service.
    Server::Reply failing = text("1{\"skey\":\"x\"}");
    // The body alone would pass as a good login; if the status were ignored, loginSkey would
    // become x.
    failing.status = 500;
    Server broken(always(failing));
    EXPECT_EQ(send(broken, "login", account("u", "p")), 7);
    EXPECT_EQ(store_->loginSkey, "before");

    // The next good request is not confused by what the failed ones left behind.
    Server good(always(text("1{\"skey\":\"after\"}")));
    EXPECT_EQ(send(good, "login", account("u", "p")), 1);
    EXPECT_EQ(store_->loginSkey, "after");
}

TEST_F(HttpManagerTest, AServiceThatNeverAnswersTimesOutAs7) {
    // Declared outside both blocks so that it collects the messages of both cases, while each
    // setting object lives only for its own block.
    test::LogCapture log;
    {
        // Connected, but no reply ever comes: the total time-out.
        test::ScopedSetting total("TOVA_ACCOUNT_TIMEOUT", "0.5");
        test::TcpPeer silent;
        store_->accountServerUrl = "http://127.0.0.1:" + std::to_string(silent.port());
        EXPECT_EQ(HttpManager::getInstance()->messageSend("login", account("u", "p")), 7);
    }
    {
        // The connection itself never opens: the connect time-out, well before the total one.
        test::ScopedSetting connect("TOVA_ACCOUNT_CONNECT_TIMEOUT", "0.3");
        test::UnansweredPort unanswered;
        store_->accountServerUrl = "http://127.0.0.1:" + std::to_string(unanswered.port());
        EXPECT_EQ(HttpManager::getInstance()->messageSend("login", account("u", "p")), 7);
    }
    // A refused connection also returns 7, so the logged text is what shows that both calls really
    // ran into a time-out.
    EXPECT_EQ(log.count("HttpManager: login: Timeout was reached"), 2);
}

TEST_F(HttpManagerTest, ReplyLimitIs65536Bytes) {
    // "1" + {"skey":"aaa..."} of exactly 65536 bytes is parsed as exactly the rest.
    const std::string frame = "1{\"skey\":\"\"}";
    // The frame is 12 bytes, so the key gets 65536 - 12 = 65524 letters and the whole reply lands
    // exactly on the limit.
    const std::string skey(HttpManager::kReplyLimit - frame.size(), 'a');
    const std::string reply = "1{\"skey\":\"" + skey + "\"}";
    ASSERT_EQ(reply.size(), 65536u);
    Server fits(always(text(reply)));
    EXPECT_EQ(send(fits, "login", account("u", "p")), 1);
    EXPECT_EQ(store_->loginSkey, skey);

    // One byte more stops the transfer; the cut reply does not parse and nothing is stored.
    store_->loginSkey = "before";
    Server over(always(text("1{\"skey\":\"" + skey + "a\"}")));
    EXPECT_EQ(send(over, "login", account("u", "p")), HttpManager::kBadReply);
    EXPECT_EQ(store_->loginSkey, "before");
}

TEST_F(HttpManagerTest, ChannelRegistrationRemembersTheAccountWithAProtectedPassword) {
    test::TestEnv::freshUserDefaults("channelreg");
    const std::string dir = test::TestEnv::makeDir("protected");
    engine::ProtectedStorage::getInstance()->setDirectory(dir);
    store_->channelId = 3;
    std::vector<std::string> lines;
    std::mutex mutex;
    // The sink uses lines and mutex by reference, so the previous sink has to be put back while
    // both still exist. That happens right after the request, ahead of the ASSERT that can leave
    // the test early.
    auto previous = engine::setLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    Server server(always(
        text(R"(1{"qId":"q-secret-77","uName":"Nell","uId":"u9","uSex":"f","uArea":"north"})")));
    Json::Value body(Json::objectValue);
    body["channelId"] = 3;
    body["channelToken"] = "token-secret-55";
    EXPECT_EQ(send(server, "channelreg", body), 1);
    engine::setLogSink(previous);

    const ChannelUserInfo* user = store_->playerInfo->channelUser;
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->channelId, 3);
    EXPECT_STREQ(user->qId, "q-secret-77");
    EXPECT_STREQ(user->uName, "Nell");
    EXPECT_STREQ(user->uId, "u9");
    EXPECT_STREQ(user->uSex, "f");
    EXPECT_STREQ(user->uArea, "north");
    // The channel's qId serves as both account name and password: the name goes to the plain
    // defaults, the password to ProtectedStorage, and the defaults must return an empty text for
    // it.
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("username"), "q-secret-77");
    EXPECT_EQ(engine::ProtectedStorage::getInstance()->getString("password"), "q-secret-77");
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("password"), "");

    // The password is in no file of the protected folder, and no secret is in the log.
    DIR* folder = opendir(dir.c_str());
    ASSERT_NE(folder, nullptr);
    int files = 0;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        ++files;
        // The path is joined without a separator, so makeDir has to return the folder with its
        // trailing slash.
        EXPECT_EQ(test::readFile(dir + entry->d_name).find("q-secret-77"), std::string::npos);
    }
    closedir(folder);
    // Also proves that the loop saw files at all; an empty folder would pass the search above
    // without checking anything.
    EXPECT_EQ(files, 2);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("token-secret-55"), std::string::npos) << line;
        EXPECT_EQ(line.find("q-secret-77"), std::string::npos) << line;
    }
}

TEST_F(HttpManagerTest, PaymentOrderStoresItsId) {
    Server server(always(text(R"(1{"wholeOrderId":"W-123"})")));
    Json::Value body(Json::objectValue);
    body["productId"] = "p1";
    EXPECT_EQ(send(server, "createPayOrder", body), 1);
    // TovaRequests::buyDiamondWithChannel sends this id as wholeOrderId, which ties the socket
    // request to the order created here.
    EXPECT_EQ(store_->payOrderId, "W-123");
}

TEST_F(HttpManagerTest, CheckUpdateStoresThePackageSizeInKilobytes) {
    test::TestEnv::freshUserDefaults("check-update");
    // The updater keeps the address of its first use, so its server lives as long as the process.
    static Server* server = new Server([](const Server::Request& request) {
        // The line break must not count as part of the version, since an installed version of 5
        // has to match it at the end of the test.
        if (request.path == "/versionAndroid.txt") return text("5\n");
        // These 3000 bytes have to be reported as 3; whole division by 1024 would give 2.
        if (request.path == "/ResourcesAndroid.zip") return text(std::string(3000, 'p'));
        Server::Reply missing;
        missing.status = 404;
        return missing;
    });
    store_->accountServerUrl = server->baseUrl();
    HttpManager* http = HttpManager::getInstance();
    EXPECT_EQ(http->getAssetsManager(), http->getAssetsManager());
    // The server is static and keeps its request log, so only what is added after this point is
    // checked.
    const size_t before = server->requests().size();
    EXPECT_EQ(http->checkUpdate(), 1);
    EXPECT_EQ(store_->updatePackageSize, 3);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].path, "/versionAndroid.txt");
    EXPECT_EQ(requests[before + 1].method, "HEAD");

    // Once that version is installed there is nothing to do.
    engine::UserDefault::getInstance()->setStringForKey("assetsVersion", "5");
    EXPECT_EQ(http->checkUpdate(), 0);
    EXPECT_EQ(store_->updatePackageSize, 0);
}
