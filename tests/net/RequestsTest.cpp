/*
 * Pins down the exact text of the requests the client sends, both the socket commands of
 * TovaRequests and the account service calls of AccountRequests. Many builders take their values
 * from the TovaData store, so the tests fill the store first and build afterwards. Bodies are
 * compared as text, which also catches a changed key order, added spaces or missing escaping. The
 * last test sends two requests through SocketManager to a loopback peer and checks the bytes that
 * arrive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/TextCopy.h"
#include "data/TovaData.h"
#include "net/AccountRequests.h"
#include "net/SocketClient.h"
#include "net/SocketManager.h"
#include "net/TovaRequests.h"
#include "support/LoopbackPeers.h"
#include "support/TestEnv.h"

using namespace tova;

namespace {

// Keeps a function instead of a finished Request, so that plain builders and lambdas with
// arguments fit the same table and the request is built in the loop.
struct Expected {
    std::function<Request()> build;
    int commandId;
    std::string body;
    bool withWaitLayer;
};

// A store with a value in every field the requests read.
TovaData* filledStore() {
    TovaData* d = TovaDataTestAccess::rebuild();
    d->playerId = 42;
    // The quote inside the key makes escaping visible: the body must carry a backslash before it.
    d->loginSkey = "sk\"1";
    d->loginTime = "2026-12-23 06:00:00";
    d->curZhangId = 2;
    d->curJieId = 3;
    d->curXiaoguanId = 4;
    // Goes out as diff 2, so the number in the body is not the stored one.
    d->fbMode = 1;
    d->battleWin = 1;
    d->qMaincardSeq = 9;
    d->jMaincardSeq = 10;
    d->jFukaSeq = 11;
    // Slots 0 and 2 are filled with a gap between them. The material list leaves gaps out and
    // gives 5,6, while the deck below keeps its positions and gives 12,-1,7,-1,-1.
    d->sucaiSeqs[0] = 5;
    d->sucaiSeqs[2] = 6;
    d->loginDays = 3;
    d->payOrderId = "ord-1";
    d->diamondOrder.quantity = 60;
    std::snprintf(d->diamondOrder.desc, sizeof d->diamondOrder.desc, "%s", "60 diamonds");
    d->diamondOrder.purchaseRef = "ref";
    d->playerInfo->baseInfo = new BaseInfo();
    d->playerInfo->baseInfo->cardgroup[0] = 12;
    d->playerInfo->baseInfo->cardgroup[2] = 7;
    d->playerInfo->battleFriend.fid = 77;
    d->playerInfo->battleFriend.isFriend = 1;
    return d;
}

}  // namespace

TEST(Requests, EveryBodyIsCompactAndSortedByKey) {
    filledStore();
    using namespace TovaRequests;
    // The flag does not follow from the body: getCharInfo and getFriendList both send just plyid,
    // yet the first has no wait layer and the second has one.
    const std::vector<Expected> table = {
        {firstLink, 999, R"({"skey":"sk\"1"})", true},
        {getGonggao, 218, R"({"gonggaoid":1})", true},
        {[] { return createChar("Ann", "hello"); }, 201,
         R"({"desc":"hello","icon":"xxx.png","nick":"Ann","party":2,"sex":1})", true},
        {getCharInfo, 211, R"({"plyid":42})", false},
        {getPropInfo, 212, R"({"plyid":42})", false},
        {getEquipInfo, 213, R"({"plyid":42})", false},
        {getAllCard, 214, R"({"plyid":42})", false},
        {getJindu, 215, R"({"plyid":42})", false},
        {getMaterialInfo, 217, R"({"commandId":217,"plyid":42})", false},
        {getTransitInfo, 219, R"({"loginTime":"2026-12-23 06:00:00"})", false},
        {getSocialCard, 220, R"({"plyid":42})", false},
        {getStoreList, 301, R"({"plyid":42})", false},
        {getDiamondList, 304, R"({"plyid":42})", false},
        {sendKazu, 222, R"({"cardgroup":"12,-1,7,-1,-1"})", true},
        {[] { return updateSocialCard(8); }, 505, R"({"cardSeq":8})", true},
        {qianghua, 262, R"({"owner":9,"res":"5,6"})", true},
        {jinjie, 264, R"({"owner":10,"slaver":11})", true},
        {[] { return yiciChouka(0); }, 313, R"({"type":0})", true},
        {[] { return shiciChouka(1); }, 315, R"({"type":1})", true},
        {zhandoukaishi, 252, R"({"diff":2,"guan":4,"jie":3,"zhang":2})", true},
        {newZhandoukaishi, 253, R"({"diff":2,"guan":4,"jie":3,"zhang":2})", true},
        {zhandoujieguo, 256,
         R"({"diff":2,"friendId":77,"guan":4,"isFriend":1,"jie":3,"win":1,"zhang":2})", true},
        {getFriendList, 501, R"({"plyid":42})", true},
        {[] { return delFriend(3); }, 507, R"({"friendId":3})", true},
        {getFriendReq, 508, R"({"plyid":42})", true},
        {[] { return acceptFriendReq(4); }, 503, R"({"friendId":4})", true},
        {[] { return refuseFriendReq(5); }, 504, R"({"friendId":5})", true},
        {[] { return searchFriend("Bo b"); }, 506, R"({"friendName":"Bo b"})", true},
        {[] { return friendReq(6); }, 502, R"({"friendId":6})", true},
        {getRandomFriendList, 509, R"({"plyid":42})", true},
        {[] { return buyGoods(2, 31); }, 303, R"({"id":31,"type":2})", true},
        {buyDiamond, 302,
         R"({"backKey":"ref","diamondDesc":"60 diamonds","plyid":42,"quantity":60})", true},
        {[] { return buyDiamondWithChannel("pack"); }, 351,
         R"({"diamondDesc":"pack","wholeOrderId":"ord-1"})", true},
        {getLoginPrize, 401, R"({"dayNum":3})", true},
        {[] { return chargeTransit("1,2"); }, 402, R"({"chargeTransitIds":"1,2"})", true},
        {heartbeat, 666, R"({"6":666})", false},
    };
    for (const Expected& e : table) {
        const Request r = e.build();
        EXPECT_EQ(r.commandId, e.commandId);
        EXPECT_EQ(r.body, e.body) << e.commandId;
        EXPECT_EQ(r.withWaitLayer, e.withWaitLayer) << e.commandId;
    }
}

TEST(Requests, EdgeCasesOfTheStore) {
    TovaData* d = filledStore();
    // No partner: both -1.
    d->playerInfo->battleFriend.fid = -1;
    // isFriend is still 1 here, so the -1 in the body has to come from the missing fid.
    d->playerInfo->battleFriend.isFriend = 1;
    EXPECT_EQ(TovaRequests::zhandoujieguo().body,
              R"({"diff":2,"friendId":-1,"guan":4,"isFriend":-1,"jie":3,"win":1,"zhang":2})");
    // No materials: an empty text; a deck without a character record: five empty slots.
    d->resetSelectedSucaiSeq();
    EXPECT_EQ(TovaRequests::qianghua().body, R"({"owner":9,"res":""})");
    // Index 9 shows that the scan reaches this far and that empty slots before the first material
    // add no comma.
    d->sucaiSeqs[9] = 14;
    EXPECT_EQ(TovaRequests::qianghua().body, R"({"owner":9,"res":"14"})");
    delete d->playerInfo->baseInfo;
    // Clearing the pointer after the delete is required: sendKazu would otherwise read freed
    // memory instead of finding no record.
    d->playerInfo->baseInfo = nullptr;
    EXPECT_EQ(TovaRequests::sendKazu().body, R"({"cardgroup":"-1,-1,-1,-1,-1"})");
    // Player text is escaped by the writer, never spliced into the body.
    EXPECT_EQ(TovaRequests::searchFriend("a\",\"plyid\":1").body,
              R"({"friendName":"a\",\"plyid\":1"})");
}

TEST(Requests, AccountServiceBodies) {
    TovaData* d = filledStore();
    d->channelId = 3;
    auto* user = new ChannelUserInfo();
    // This id fills both channelUserId and playerName in the order, and its quote has to come out
    // escaped in both.
    copyText(user->qId, "q\"7");
    d->playerInfo->setChannelUser(user);
    // The order reads playerId from this record and not from the store's own field: further down,
    // with the record gone, it sends 0 although the store still holds 42.
    d->playerInfo->baseInfo->playerId = 42;
    // Unlike the table of socket requests, these are built while the array is initialised, so the
    // channel, its user and the record must be set above it.
    const struct {
        AccountRequest request;
        const char* action;
        const char* body;
    } cases[] = {
        {AccountRequests::login("amy", "p\"w"), "login", R"({"password":"p\"w","username":"amy"})"},
        {AccountRequests::fastLogin("quick1"), "fastlogin",
         R"({"password":"quick1","username":"quick1"})"},
        {AccountRequests::reg("a", "b"), "reg", R"({"password":"b","username":"a"})"},
        {AccountRequests::channelReg("tok"), "channelreg",
         R"({"channelId":3,"channelToken":"tok"})"},
        {AccountRequests::createPayOrder(2, "68.00 CNY", 68), "createPayOrder",
         R"({"channelName":"360","channelUserId":"q\"7","orderPrice":68,"playerId":42,)"
         R"("playerName":"q\"7","productId":2,"productName":"68.00 CNY"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.request.action, c.action);
        EXPECT_EQ(TovaRequests::compactJson(c.request.body), c.body) << c.action;
    }

    // Before the channel login and the character record: an order for nobody, not a crash.
    d->playerInfo->setChannelUser(nullptr);
    delete d->playerInfo->baseInfo;
    d->playerInfo->baseInfo = nullptr;
    EXPECT_EQ(TovaRequests::compactJson(AccountRequests::createPayOrder(1, "", 0).body),
              R"({"channelName":"360","channelUserId":"","orderPrice":0,"playerId":0,)"
              R"("playerName":"","productId":1,"productName":""})");
}

TEST(Requests, PackagePrices) {
    // priceOf skips this many bytes whatever they contain, then reads digits up to the first other
    // character, so 68元 gives 68. A text exactly as long as the lead-in gives 0, one byte shorter
    // gives -1. Forty nines would not fit an int; the result stops at kMaxPrice + 1 = 21474837,
    // which a caller can still tell from an allowed price.
    const std::string leadIn(AccountRequests::kPriceLeadIn, 'x');
    const struct {
        std::string desc;
        int price;
    } cases[] = {
        {leadIn + "68元", 68},
        {leadIn + "元68", 0},    // no digits right after the lead-in
        {leadIn, 0},             // nothing after it
        {leadIn.substr(1), -1},  // shorter than the lead-in: no price at all
        {leadIn + "21474836", AccountRequests::kMaxPrice},
        {leadIn + std::string(40, '9'), AccountRequests::kMaxPrice + 1},  // held above the limit
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountRequests::priceOf(c.desc.c_str()), c.price) << c.desc;
    EXPECT_EQ(AccountRequests::priceOf(nullptr), -1);
    EXPECT_EQ(AccountRequests::productName(68), "68.00 CNY");
}

TEST(Requests, SendGoesOutAsOneFrameWithItsWayOfSending) {
    filledStore();
    int waitLayers = 0;
    SocketManager* manager = SocketManager::getInstance();
    // The hook holds a reference to the local counter, so it must be removed before the test
    // returns; the last line does this.
    manager->setWaitLayerHook([&] { ++waitLayers; });
    test::TcpPeer peer;
    manager->startSocket("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    TovaRequests::send(TovaRequests::heartbeat());
    TovaRequests::send(TovaRequests::getGonggao());
    // Two requests, one count: heartbeat has withWaitLayer false and getGonggao true.
    EXPECT_EQ(waitLayers, 1);

    // The expected bytes come from the client's own framing, so the test does not fix the frame
    // layout, just that each request travels as one such message and in order.
    Message* a = SocketClient::constructMessage(R"({"6":666})", 666);
    Message* b = SocketClient::constructMessage(R"({"gonggaoid":1})", 218);
    const std::string expected =
        std::string(a->data.begin(), a->data.end()) + std::string(b->data.begin(), b->data.end());
    a->release();
    b->release();
    std::string got;
    // TCP delivers a stream without message borders, so both frames are read as one run of known
    // length.
    ASSERT_TRUE(peer.readExactly(expected.size(), got));
    EXPECT_EQ(got, expected);
    manager->stopSocket();
    manager->setWaitLayerHook(nullptr);
}
