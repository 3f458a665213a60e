/*
 * Hands answer bodies straight to SocketProtocolManager::handleEntry, by command id and without a
 * socket, and compares what comes out: the return value, the changed store, the notifications and
 * the pop-ups. The recorder subscribes when the fixture is constructed, and SetUp then rebuilds
 * the store and gives it a character record with 1000 money, 50 diamonds and 200 friendcoin.
 * Expected balances are counted from these amounts. Within one test the answers act on the same
 * store and the posts pile up, so an index into the recorder depends on the calls made before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "data/PlayerFiles.h"
#include "data/TovaData.h"
#include "net/SocketProtocolManager.h"
#include "platform/FileUtils.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

using namespace tova;

namespace {

// Records every notification of the store's table (and the few literal ones) with its object.
struct Recorder : engine::Ref {
    // One notification as it came in. The object may be null; otherwise the recorder holds a
    // reference to it.
    struct Post {
        std::string name;
        engine::Ref* object;
    };
    std::vector<Post> posts;
    Recorder() {
        std::vector<std::string> names = TovaData::notificationNames();
        for (const std::string& name : names)
            engine::NotificationCenter::getInstance()->addObserver(
                this, name, [this, name](engine::Ref* object) {
                    // The poster may let go of the object as soon as the post returns, so the
                    // recorder keeps it alive for the checks that follow.
                    if (object) object->retain();
                    posts.push_back({name, object});
                });
    }
    ~Recorder() override {
        // The observers capture this, so they are removed before the posts are released and the
        // recorder goes away.
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
        for (Post& post : posts)
            if (post.object) post.object->release();
    }
    // Gives back the references before emptying the list, so a test can start counting afresh
    // between two answers.
    void clear() {
        for (Post& post : posts)
            if (post.object) post.object->release();
        posts.clear();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const Post& post : posts) n.push_back(post.name);
        return n;
    }
    // Gives null when there is no post i, when it carried no object and when the object is of
    // another type, so one null check covers all three.
    template <class T>
    T* object(size_t i = 0) const {
        return i < posts.size() ? dynamic_cast<T*>(posts[i].object) : nullptr;
    }
};

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        engine::Director::getInstance()->stepFrames(1);
        // Collects the pop-ups in the fixture. The hook captures this, which is why TearDown has
        // to take it out again.
        SocketProtocolManager::setPopUpHook(
            [this](const char* text, long code) { popUps.emplace_back(text, code); });
        test::TestEnv::freshUserDefaults("dispatch");
        data = TovaDataTestAccess::rebuild();
        // Ownership passes to the player info here; the tests do not delete the record.
        auto* base = new BaseInfo();
        base->money = 1000;
        base->diamond = 50;
        base->friendcoin = 200;
        data->playerInfo->setBaseInfo(base);
    }
    void TearDown() override {
        SocketProtocolManager::setPopUpHook(nullptr);
        engine::Director::getInstance()->reset();
        // The pool is emptied last, so objects that the reset has left to it do not live on into
        // the next test.
        engine::AutoreleasePool::getInstance()->clear();
    }

    // Looks the record up again on each call, so it follows a replacement made by an answer and
    // gives null once the record is removed.
    BaseInfo* base() { return data->playerInfo->baseInfo; }
    // One card entry as the server sends it. The attack of 100, the hp of 50 and the pexp of 10
    // are fixed; the tests tell cards apart by seq and id.
    static std::string card(int seq, int id, int lv = 1, int exp = 0, int nexp = 100) {
        return "{\"seq\":" + std::to_string(seq) + ",\"id\":" + std::to_string(id) +
               ",\"lv\":" + std::to_string(lv) + ",\"exp\":" + std::to_string(exp) +
               ",\"nexp\":" + std::to_string(nexp) + ",\"atk\":100,\"hp\":50,\"pexp\":10}";
    }

    TovaData* data = nullptr;
    // Built before SetUp runs and destroyed after TearDown. The tests compare the whole list of
    // names, so they rely on SetUp posting none of them.
    Recorder recorder;
    std::vector<std::pair<std::string, long>> popUps;  // what the pop-up hook was asked to show
};

}  // namespace

TEST_F(DispatcherTest, AnswersWithoutDataPostTheirName) {
    const std::pair<int, const char*> cases[] = {
        {201, "MSG_CREATECHAR_201"},      {222, "MSG_SENDKAZU_222"},
        {502, "MSG_SENDFRIENDREQ_502"},   {503, "MSG_ACCEPTFRIENDREQ_503"},
        {504, "MSG_REFUSEFRIENDREQ_504"}, {505, "MSG_UPDATESOCIALCARD_505"},
        {507, "MSG_DELFRIEND_507"}};
    for (const auto& [id, name] : cases) {
        recorder.posts.clear();
        EXPECT_TRUE(SocketProtocolManager::handleEntry(id, "{\"result\":1}")) << id;
        EXPECT_EQ(recorder.names(), std::vector<std::string>{name}) << id;
    }
    recorder.posts.clear();
    // The result of 1 does not help an id without a handler: the call returns false and posts
    // nothing.
    EXPECT_FALSE(SocketProtocolManager::handleEntry(666, "{\"result\":1}"));  // no handler
    EXPECT_TRUE(recorder.posts.empty());
}

// Every command of the handler table, given an answer with no data: one handler per id, and it
// posts the table's name (a channel payment that credits nothing posts its error instead, a first
// link without its flag nothing), a name of the store's vocabulary.
TEST_F(DispatcherTest, EachHandledCommandPostsItsTableNameOnce) {
    const std::vector<std::string>& vocabulary = TovaData::notificationNames();
    std::set<int> seen;
    for (const auto& [id, name] : SocketProtocolManager::answerNotifications()) {
        // insert reports false in second when the id was already in the set, which is how a double
        // entry shows.
        EXPECT_TRUE(seen.insert(id).second) << "command " << id << " has two handlers";
        EXPECT_NE(std::find(vocabulary.begin(), vocabulary.end(), name), vocabulary.end()) << name;
        // Only the posts are cleared between commands. The store is not, so the handlers run one
        // after another on what the earlier ones left.
        recorder.clear();
        // The return value says that a handler took the answer, not that something was posted: 999
        // returns true here as well.
        EXPECT_TRUE(SocketProtocolManager::handleEntry(id, "{\"result\":1}")) << id;
        // A first link that does not say whether the account has a character posts nothing.
        if (id == 999) {
            EXPECT_TRUE(recorder.names().empty());
            continue;
        }
        const std::string expected = id == 351 ? "buy_diamond_error" : name;
        EXPECT_EQ(recorder.names(), std::vector<std::string>{expected}) << id;
    }
}

TEST_F(DispatcherTest, FailedResultShowsTheMessageAndChangesNothing) {
    EXPECT_FALSE(
        SocketProtocolManager::handleEntry(302, "{\"result\":0,\"message\":\"x\",\"diamond\":99}"));
    EXPECT_TRUE(recorder.posts.empty());
    // Command 302 adds its diamonds, so a handler that ran in spite of the result would have left
    // 149.
    EXPECT_EQ(base()->diamond, 50);
    // The server's own message goes to the pop-up with code 0; local errors carry their negative
    // id instead.
    EXPECT_EQ(popUps, (std::vector<std::pair<std::string, long>>{{"x", 0}}));
}

TEST_F(DispatcherTest, BodiesThatAreNotObjectsAreDropped) {
    // Empty text, plain text, an array, a number, a string, and an object cut off before its
    // closing brace. The last one already holds a result of 1, so a partial parse must not count.
    for (const char* body : {"", "not json", "[1,2]", "17", "\"result\"", "{\"result\":1"}) {
        EXPECT_FALSE(SocketProtocolManager::handleEntry(218, body)) << body;
    }
    EXPECT_TRUE(recorder.posts.empty());
    EXPECT_EQ(data->gonggaoContent, "");
}

TEST_F(DispatcherTest, LocalErrorsShowThePopUpWithTheirCode) {
    EXPECT_FALSE(SocketProtocolManager::handleEntry(-1010, ""));
    // A negative id is passed to the pop-up as its code, with an empty text. It is a refusal for
    // the caller, so handleEntry returns false.
    EXPECT_EQ(popUps, (std::vector<std::pair<std::string, long>>{{"", -1010}}));
    EXPECT_TRUE(recorder.posts.empty());
}

TEST_F(DispatcherTest, FirstLinkAndCharacter) {
    // A null value is accepted and gives a blank card. It is removed again below, before the deck
    // is put together.
    data->playerInfo->cards.push_back(SocketProtocolManager::assembleCardInfo(Json::Value()));
    ASSERT_TRUE(
        SocketProtocolManager::handleEntry(999, "{\"result\":1,\"playerId\":42,\"hadrole\":1}"));
    EXPECT_EQ(data->playerId, 42);
    ASSERT_NE(recorder.object<engine::Dictionary>(), nullptr);
    EXPECT_EQ(recorder.object<engine::Dictionary>()->get<engine::Integer>("hadrole")->getValue(),
              1);

    data->playerInfo->cards.clear();
    // The deck totals are summed from bag cards, so the cards named in cardgroup have to be in the
    // bag before 211 arrives.
    for (int seq : {7, 8}) {
        CardInfo c;
        c.seq = seq;
        c.atk = seq * 100;
        c.hp = seq * 10;
        data->playerInfo->cards.push_back(c);
    }
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        211,
        "{\"result\":1,\"nick\":\"张三\",\"money\":5,\"cardgroup\":\"7,-1,8\",\"RTP\":90,"
        "\"bttack\":1}"));
    // Fetched after the answer, because the handler may have put another record in place of the
    // one from SetUp.
    BaseInfo* b = base();
    // The body of 211 has no player id; the 42 was kept from the first link.
    EXPECT_EQ(b->playerId, 42);
    EXPECT_STREQ(b->nick, "张三");
    EXPECT_EQ(b->money, 5);
    EXPECT_EQ(b->cardgroup[0], 7);
    // -1 marks an empty place in the deck, whether it was sent or filled in.
    EXPECT_EQ(b->cardgroup[1], -1);
    EXPECT_EQ(b->cardgroup[2], 8);
    EXPECT_EQ(b->cardgroup[3], -1);  // fewer than five entries: the rest stay empty
    // 700 from card 7 and 800 from card 8; the empty places add nothing. The hp is 70 + 80 in the
    // same way.
    EXPECT_EQ(b->deckAttack, 1500);
    EXPECT_EQ(b->deckHp, 150);
    EXPECT_EQ(data->actionPointPeriod, 90);
    EXPECT_EQ(recorder.names().back(), "MSG_GETCHARINFO_211");
}

TEST_F(DispatcherTest, KeyedListsAndWrongTypes) {
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        212, "{\"result\":1,\"prop\":{\"0\":{\"id\":5,\"num\":3}}}"));
    ASSERT_EQ(data->playerInfo->props.size(), 1u);
    EXPECT_EQ(data->playerInfo->props[0].id, 5);
    EXPECT_EQ(data->playerInfo->props[0].count, 3);

    // A list sent as an array, numbers sent as text or objects: nothing throws, values read 0.
    ASSERT_TRUE(
        SocketProtocolManager::handleEntry(212, "{\"result\":1,\"prop\":[{\"id\":5,\"num\":3}]}"));
    // The array form is not read as a keyed list. The prop from the answer before is gone too, so
    // the list is replaced, not added to.
    EXPECT_TRUE(data->playerInfo->props.empty());
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        213, "{\"result\":1,\"equip\":{\"0\":{\"id\":{\"x\":1},\"seq\":\"12abc\"},\"2\":{}}}"));
    // Two members, read as "0" and "1"; "1" is missing, a null entry, and is no record.
    ASSERT_EQ(data->playerInfo->equips.size(), 1u);
    EXPECT_EQ(data->playerInfo->equips[0].id, 0);
    // Text is read up to its first character that is no digit, so "12abc" gives 12, while the
    // object sent as id gives 0.
    EXPECT_EQ(data->playerInfo->equips[0].seq, 12);
}

TEST_F(DispatcherTest, EntriesThatAreNoRecordsAreSkippedWithALogLine) {
    // Set up before the first answer, since the counts below include the lines of all of them.
    test::LogCapture log;
    // A multiple draw with only "t0": one card, not five blank ones beside it.
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        315, R"({"result":1,"tp":1,"cost":30,"t0":)" + card(100, 1001) + "}"));
    ASSERT_EQ(data->drawnCards.size(), 1u);
    EXPECT_EQ(data->drawnCards[0].seq, 100);
    // A draw of this kind looks for t0 to t5, and the five absent ones are logged one by one.
    EXPECT_EQ(log.count("dispatcher: a card entry that is not an object skipped"), 5);
    // A sign-in prize whose card is a number, a transit collection of no objects.
    ASSERT_TRUE(SocketProtocolManager::handleEntry(401, R"({"result":1,"cards":5})"));
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        402, R"({"result":1,"cards":[null,3,"x",{"seq":9}],"props":[7]})"));
    // Of the four entries in 402 only {"seq":9} is an object, so it is the one reported for its
    // absent id. The others fail the earlier check for an object.
    EXPECT_EQ(log.count("dispatcher: a card entry without \"id\" skipped"), 1);
    // Post 2 belongs to 402, after those of 315 and 401. With nothing usable in the answer, the
    // text lists no gains.
    EXPECT_STREQ(recorder.object<engine::String>(2)->getCString(), "领取成功!获得 !");
    // Lists of every answer with entries: the good ones stay, the rest go.
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        214, R"({"result":1,"card":{"0":)" + card(1, 1010) + R"(,"1":[],"2":{"lv":3}}})"));
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        501, R"({"result":1,"friends":[{"fid":7},{"fname":"无名"},"x"]})"));
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        217, R"({"result":1,"material":{"0":{"num":4},"1":{"id":3,"num":2}}})"));
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        304, R"({"result":1,"diamonds":{"0":1,"1":{"id":2,"num":60}}})"));
    // The card drawn through 315 is gone as well: 214 replaces the bag, and only its entry "0" is
    // a full record.
    EXPECT_EQ(data->playerInfo->cards.size(), 1u);
    EXPECT_EQ(data->playerInfo->friends.size(), 1u);
    EXPECT_EQ(data->playerInfo->materials.size(), 1u);
    EXPECT_EQ(data->storeList->diamonds.size(), 1u);
    EXPECT_TRUE(data->playerInfo->props.empty());

    // The card file holds the bag as it is, without blank cards.
    std::vector<CardInfo> written;
    std::string error;
    // Reads the card file back with the store's own key. The error text is printed if that fails.
    ASSERT_TRUE(readPlayerCardFile(
        engine::FileUtils::getInstance()->fullPathForFilename("xml/playercard.xml"), data->desKey,
        written, error))
        << error;
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].seq, 1);
    EXPECT_EQ(written[0].id, 1010);
}

TEST_F(DispatcherTest, BattleRewardsMergeAndReportWhatWasWon) {
    // Two pieces of prop 5 are already in the bag, so the reward has something to merge with.
    data->playerInfo->props.push_back(SocketProtocolManager::assemblePropInfo(5, 0, 2));
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        256,
        "{\"result\":1,\"money\":1500,\"kits\":[{\"id\":5,\"num\":3},{\"id\":6,\"num\":1}],"
        "\"stuffs\":[{\"id\":9,\"num\":4}],\"cards\":[" +
            card(31, 1011) +
            "],"
            "\"taskpt\":\"1,2,3\",\"taskhd\":\"\",\"playerLv\":4,\"playerExp\":10,"
            "\"playerNeedExp\":90,\"friendCoin\":0}"));
    // Here the money is the new total, not a gain: 1000 becomes 1500, where adding would give
    // 2500.
    EXPECT_EQ(base()->money, 1500);
    EXPECT_EQ(base()->friendcoin, 200);  // 0 leaves it
    EXPECT_EQ(base()->playerLv, 4);
    ASSERT_EQ(data->playerInfo->props.size(), 2u);
    // 2 in the bag and 3 won make 5 in the same record; id 6 was not there and gets a record of
    // its own.
    EXPECT_EQ(data->playerInfo->props[0].count, 5);
    EXPECT_EQ(data->playerInfo->props[1].count, 1);
    ASSERT_EQ(data->playerInfo->materials.size(), 1u);
    EXPECT_EQ(data->playerInfo->materials[0].count, 4);
    EXPECT_EQ(data->playerInfo->cards.back().seq, 31);
    ASSERT_NE(data->playerInfo->ptJindu, nullptr);
    EXPECT_EQ(data->playerInfo->ptJindu->guan, 3);
    // An empty progress text creates no record, so the pointer stays null.
    EXPECT_EQ(data->playerInfo->hdJindu, nullptr);

    ASSERT_EQ(recorder.names(), std::vector<std::string>{"MSG_NEWZHANDOUSHENGLI_256"});
    auto* rewards = recorder.object<engine::Dictionary>();
    ASSERT_NE(rewards, nullptr);
    // Lists what was won, so id 5 is in it although it was merged into an existing record.
    EXPECT_EQ(rewards->get<engine::Array>("propIds")->count(), 2u);
    EXPECT_EQ(rewards->get<engine::Array>("cardIds")->at<engine::Integer>(0)->getValue(), 1011);
    EXPECT_EQ(rewards->get<engine::Integer>("newReqExo")->getValue(), 90);
}

TEST_F(DispatcherTest, EnhancementLevelUpStepsAndConsumedMaterials) {
    // Four cards at level 3 with 25 of 100 experience: seq 2 is the one to be raised, 3 and 4 are
    // used up, and 1 has to stay untouched.
    for (int seq : {1, 2, 3, 4}) {
        CardInfo c;
        c.seq = seq;
        c.lv = 3;
        c.exp = 25;
        c.nexp = 100;
        data->playerInfo->cards.push_back(c);
    }
    data->qMaincardSeq = 2;
    data->sucaiSeqs[0] = 3;
    data->sucaiSeqs[5] = 4;  // two neighbours: the walk goes on with the card that moved up
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        262, "{\"result\":1,\"money\":10,\"lv\":5,\"exp\":50,\"nexp\":200,\"atk\":9,\"hp\":8}"));
    // Cards 1 and 2 remain, so index 1 is the main card.
    ASSERT_EQ(data->playerInfo->cards.size(), 2u);
    EXPECT_EQ(data->playerInfo->cards[1].lv, 5);
    // A used place goes back to -1, so the next answer does not look for the same material again.
    EXPECT_EQ(data->sucaiSeqs[0], -1);
    // One step more than the levels gained. From 3 to 5: the first bar runs from 25/100 to full,
    // the next from empty to full, and the last from empty to 50/200, which is 0.25.
    ASSERT_EQ(data->prgParas.size(), 3u);
    EXPECT_EQ(data->prgParas[0].step, 0);
    EXPECT_FLOAT_EQ(data->prgParas[0].from, 0.25f);
    EXPECT_FLOAT_EQ(data->prgParas[0].to, 1.0f);
    EXPECT_EQ(data->prgParas[1].step, 1);
    EXPECT_FLOAT_EQ(data->prgParas[1].from, 0.0f);
    EXPECT_EQ(data->prgParas[2].step, 2);
    EXPECT_FLOAT_EQ(data->prgParas[2].to, 0.25f);

    // Same level; and a card with no experience to go shows a full bar, never NaN.
    data->prgParas.clear();
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        262, "{\"result\":1,\"money\":10,\"lv\":5,\"exp\":0,\"nexp\":0}"));
    ASSERT_EQ(data->prgParas.size(), 1u);
    // The card still has 50 of 200 from the answer before, so the bar starts at 0.25 although the
    // new nexp is 0.
    EXPECT_FLOAT_EQ(data->prgParas[0].from, 0.25f);
    EXPECT_FLOAT_EQ(data->prgParas[0].to, 1.0f);

    // No bag card carries the main seq: no steps.
    data->prgParas.clear();
    data->qMaincardSeq = 99;
    // The answer still counts as handled without its card; just the bar steps are left out.
    ASSERT_TRUE(SocketProtocolManager::handleEntry(262, "{\"result\":1,\"lv\":9}"));
    EXPECT_TRUE(data->prgParas.empty());
}

TEST_F(DispatcherTest, EvolutionTakesTheNewValuesAndRaisesTheClass) {
    CardInfo c;
    c.seq = 4;
    c.id = 1011;
    c.cardClass = 1;
    data->playerInfo->cards.push_back(c);
    data->jMaincardSeq = 4;
    data->jFukaSeq = 9;
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        264, "{\"result\":1,\"id\":1012,\"lv\":1,\"atk\":300,\"hp\":200}"));
    EXPECT_EQ(data->playerInfo->cards[0].id, 1012);
    // The answer does not name a class. The handler raises the card's own by one, from 1 to 2.
    EXPECT_EQ(data->playerInfo->cards[0].cardClass, 2);
    EXPECT_EQ(data->playerInfo->cards[0].atk, 300);
    // The choice of the second card is reset even though no bag card has seq 9.
    EXPECT_EQ(data->jFukaSeq, -1);
}

TEST_F(DispatcherTest, DrawsReplaceTheDrawnCardsAndChargeTheirCurrency) {
    // Six cards under the keys t0 to t5, with seq 100 to 105 and ids 1001 to 1006.
    std::string body = "{\"result\":1,\"tp\":1,\"cost\":30";
    for (int i = 0; i < 6; ++i)
        body += ",\"t" + std::to_string(i) + "\":" + card(100 + i, 1001 + i);
    body += "}";
    ASSERT_TRUE(SocketProtocolManager::handleEntry(315, body));
    ASSERT_EQ(data->drawnCards.size(), 6u);
    EXPECT_EQ(data->drawnCards[5].seq, 105);
    // The drawn cards go into the bag as well as into the list of the latest draw.
    EXPECT_EQ(data->playerInfo->cards.size(), 6u);
    // tp picks the currency: with 1 the cost of 30 comes off the 50 diamonds, with 0 the cost of
    // 50 below comes off the 200 friendcoin.
    EXPECT_EQ(base()->diamond, 20);
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        313, "{\"result\":1,\"tp\":0,\"cost\":50,\"true\":" + card(200, 1001) + "}"));
    // One card replaces the six of the draw before. A single draw sends its card under the key
    // "true".
    ASSERT_EQ(data->drawnCards.size(), 1u);
    EXPECT_EQ(base()->friendcoin, 150);
    // The numbers in these names differ from the ids of the answers: 315 posts the name ending in
    // 314, and 313 the one ending in 312.
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"MSG_SHICICHOUKA_314", "MSG_YICICHOUKA_312"}));
}

TEST_F(DispatcherTest, DiamondPurchases) {
    ASSERT_TRUE(SocketProtocolManager::handleEntry(351, "{\"result\":1,\"diamond\":0}"));
    // A channel payment of 0 credits nothing and posts the error name in place of the purchase
    // name.
    EXPECT_EQ(base()->diamond, 50);
    ASSERT_TRUE(SocketProtocolManager::handleEntry(351, "{\"result\":1,\"diamond\":60}"));
    EXPECT_EQ(base()->diamond, 110);
    ASSERT_TRUE(SocketProtocolManager::handleEntry(302, "{\"result\":1,\"diamond\":5}"));
    // Both kinds of purchase add to the balance, 50 + 60 + 5 = 115, and both post the same name.
    EXPECT_EQ(base()->diamond, 115);
    EXPECT_EQ(recorder.names(), (std::vector<std::string>{"buy_diamond_error", "MSG_BUYZUANSHI_302",
                                                          "MSG_BUYZUANSHI_302"}));
    // The object carries the amount credited, 60, and not the new balance of 110.
    EXPECT_EQ(recorder.object<engine::Integer>(1)->getValue(), 60);
}

TEST_F(DispatcherTest, ShopListsAndPurchases) {
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        301,
        "{\"result\":1,\"gifts\":{\"0\":{\"id\":1,\"pri\":60}},\"kits\":{\"0\":{\"id\":2,"
        "\"pri\":5},\"1\":{\"id\":3,\"pri\":7}},\"equips\":{}}"));
    EXPECT_EQ(data->storeList->libaos.size(), 1u);
    EXPECT_EQ(data->storeList->libaos[0].price, 60);
    ASSERT_EQ(data->storeList->props.size(), 2u);
    EXPECT_EQ(data->storeList->props[1].price, 7);
    // The shop entry gives no "num", so the count reads 1 and not 0.
    EXPECT_EQ(data->storeList->props[1].count, 1);

    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        304,
        "{\"result\":1,\"diamonds\":{\"0\":{\"id\":1,\"num\":60,\"pri\":\"6元\",\"desc\":"
        "\"d\",\"disc\":\"9折\",\"hpri\":\"8元\"}}}"));
    ASSERT_EQ(data->storeList->diamonds.size(), 1u);
    // Prices for diamonds are kept as text, with their currency sign, unlike the numeric prices
    // above.
    EXPECT_STREQ(data->storeList->diamonds[0].pri, "6元");

    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        303, "{\"result\":1,\"type\":2,\"kit\":8,\"num\":2,\"gold\":0,\"diamond\":40}"));
    // The diamond field of a purchase is the balance after paying, so 50 becomes 40. A gold of 0
    // leaves the money as it was.
    EXPECT_EQ(base()->diamond, 40);
    EXPECT_EQ(base()->money, 1000);
    ASSERT_EQ(data->playerInfo->props.size(), 1u);
    EXPECT_EQ(data->playerInfo->props[0].count, 2);
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        303, "{\"result\":1,\"type\":3,\"equips\":[{\"eid\":4,\"eseq\":77}]}"));
    ASSERT_EQ(data->playerInfo->equips.size(), 1u);
    EXPECT_EQ(data->playerInfo->equips[0].seq, 77);
    // Type 1 brings several kinds at once. Its kit 8 joins the 2 bought above and makes 3, while
    // the material and the card are new.
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        303,
        "{\"result\":1,\"type\":1,\"kits\":[{\"id\":8,\"num\":1}],\"stuffs\":[{\"id\":2,"
        "\"num\":3}],\"cards\":[" +
            card(5, 1001) + "]}"));
    EXPECT_EQ(data->playerInfo->props[0].count, 3);
    EXPECT_EQ(data->playerInfo->materials.size(), 1u);
    EXPECT_EQ(data->playerInfo->cards.size(), 1u);
}

TEST_F(DispatcherTest, SignInAndTransit) {
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        219,
        "{\"result\":1,\"transitIds\":\"1,2,3\",\"isget\":\"0,1\",\"names\":\"a,b,c\","
        "\"descs\":\"x\"}"));
    ASSERT_EQ(data->playerInfo->transits.size(), 3u);
    // The lists are matched by position: the second value of isget belongs to the second id.
    EXPECT_EQ(data->playerInfo->transits[1].isget, 1);
    EXPECT_EQ(data->playerInfo->transits[2].isget, 0);  // a shorter list reads as 0 / empty
    EXPECT_EQ(data->playerInfo->transits[2].desc, "");

    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        401,
        "{\"result\":1,\"money\":100,\"diamond\":0,\"props\":{\"id\":3,\"num\":2},"
        "\"equips\":{},\"cards\":{},\"content\":\"签到成功\"}"));
    // Sign-in money is a gain, 1000 + 100, unlike the total that a battle answer sends.
    EXPECT_EQ(base()->money, 1100);
    // props is a single object here instead of a list, and the empty objects beside it add no
    // record.
    EXPECT_EQ(data->playerInfo->props.size(), 1u);
    EXPECT_TRUE(data->playerInfo->equips.empty());
    EXPECT_STREQ(recorder.object<engine::String>(1)->getCString(), "签到成功");

    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        402,
        "{\"result\":1,\"money\":100,\"cards\":[" + card(1, 1001) + "," + card(2, 1002) + "]}"));
    EXPECT_EQ(base()->money, 1200);
    // This text is put together from what was collected: the 100 money, then the number of cards.
    // Kinds that did not come are left out.
    EXPECT_STREQ(recorder.object<engine::String>(2)->getCString(),
                 "领取成功!获得 金币100枚 卡牌2张个 !");
}

TEST_F(DispatcherTest, FriendListsAreRefilled) {
    // Three blank friends that have to be gone afterwards, since the answer replaces the list.
    data->playerInfo->friends.resize(3);
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        501, "{\"result\":1,\"friends\":[{\"fid\":7,\"fname\":\"李四\",\"flv\":3}]}"));
    ASSERT_EQ(data->playerInfo->friends.size(), 1u);
    EXPECT_STREQ(data->playerInfo->friends[0].fname, "李四");
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        509, "{\"result\":1,\"friends\":[{\"fid\":8,\"fis\":1},{\"fid\":9}]}"));
    ASSERT_EQ(data->playerInfo->randomFriends.size(), 2u);
    EXPECT_EQ(data->playerInfo->randomFriends[0].isFriend, 1);
    // The entry without "fis" is kept and reads as no friend.
    EXPECT_EQ(data->playerInfo->randomFriends[1].isFriend, 0);
    ASSERT_TRUE(SocketProtocolManager::handleEntry(508, "{\"result\":1,\"reqs\":[{\"fid\":1}]}"));
    EXPECT_EQ(data->playerInfo->friendReqs.size(), 1u);
}

TEST_F(DispatcherTest, LoadingAnswersFillTheStore) {
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        214,
        "{\"result\":1,\"card\":{\"0\":" + card(1, 1010, 3) + ",\"1\":" + card(2, 1020) + "}}"));
    ASSERT_EQ(data->playerInfo->cards.size(), 2u);
    EXPECT_EQ(data->playerInfo->cards[0].lv, 3);
    EXPECT_EQ(data->playerInfo->cards[0].atk, 100);

    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        215, "{\"result\":1,\"easy\":\"1,3,5\",\"hard\":\"1\"}"));
    // The parts of a progress text are read by position, so the 3 in "1,3,5" is jie.
    EXPECT_EQ(data->playerInfo->ptJindu->jie, 3);
    EXPECT_EQ(data->playerInfo->hdJindu->zhang, 1);
    EXPECT_EQ(data->playerInfo->hdJindu->guan, 0);  // a short progress text reads 0

    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        217,
        "{\"result\":1,\"material\":{\"0\":{\"id\":3,\"num\":2},\"1\":{\"id\":3,\"num\":4}}}"));
    ASSERT_EQ(data->playerInfo->materials.size(), 2u);  // one record per entry, no merge here
    // With two records of id 3, the lookup gives the count of the later one, 4, and not the sum of
    // 6.
    EXPECT_EQ(data->getOneMaterialNumById(3), 4);

    ASSERT_TRUE(SocketProtocolManager::handleEntry(220, "{\"result\":1,\"seq\":2}"));
    EXPECT_EQ(base()->socialCardSeq, 2);
    ASSERT_TRUE(
        SocketProtocolManager::handleEntry(253, "{\"result\":1,\"bction\":17,\"resume\":45}"));
    EXPECT_EQ(base()->bction, 17);
    EXPECT_EQ(base()->resume, 45);
    ASSERT_TRUE(SocketProtocolManager::handleEntry(218, "{\"result\":1,\"content\":\"开服公告\"}"));
    EXPECT_EQ(data->gonggaoContent, "开服公告");
    // The whole list in order, so it also shows that each of the six answers posted just once.
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"MSG_GETALLCARD_214", "MSG_GETJINDU_215",
                                        "MSG_GETMATERIAL_217", "MSG_GETSOCIALCARDINFO_220",
                                        "MSG_NEWZHANDOUKAISHI_253", "MSG_GETGONGGAO_218"}));
}

TEST_F(DispatcherTest, AnswersBeforeTheCharacterRecordChangeNothingOfIt) {
    // Takes away the record from SetUp, as if these answers had come before the character was
    // loaded.
    data->playerInfo->setBaseInfo(nullptr);
    for (const char* body : {"{\"result\":1,\"diamond\":5}", "{\"result\":1,\"seq\":3}"}) {
        EXPECT_TRUE(SocketProtocolManager::handleEntry(302, body));
        EXPECT_TRUE(SocketProtocolManager::handleEntry(220, body));
    }
    EXPECT_EQ(data->playerInfo->baseInfo, nullptr);
    // Two bodies for two commands make four posts: the notification goes out even when there is no
    // record to write to.
    EXPECT_EQ(recorder.posts.size(), 4u);
}

// Found by fuzz_answers: forged amounts overflowed the balances and counts (undefined behaviour);
// they stop at the int32 range now.
TEST_F(DispatcherTest, ForgedAmountsStopAtTheInt32Range) {
    // The member pointer names the balance to check, so one loop serves all three currencies.
    struct Case {
        int id;
        const char* body;
        int32_t BaseInfo::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {302, "{\"result\":1,\"diamond\":2147483647}", &BaseInfo::diamond, INT32_MAX},
        {351, "{\"result\":1,\"diamond\":2147483647}", &BaseInfo::diamond, INT32_MAX},
        {401, "{\"result\":1,\"money\":2147483647}", &BaseInfo::money, INT32_MAX},
        {402, "{\"result\":1,\"diamond\":2147483647}", &BaseInfo::diamond, INT32_MAX},
        {313, "{\"result\":1,\"tp\":0,\"cost\":-2147483648,\"true\":{\"seq\":1,\"id\":1}}",
         &BaseInfo::friendcoin, INT32_MAX},
        {313, "{\"result\":1,\"tp\":1,\"cost\":-2147483648,\"true\":{\"seq\":1,\"id\":1}}",
         &BaseInfo::diamond, INT32_MAX},
    };
    for (const Case& c : cases) {
        // The balances are set anew in each round, because an earlier case may have left one at
        // its limit.
        base()->money = 1000;
        base()->diamond = 50;
        base()->friendcoin = 200;
        ASSERT_TRUE(SocketProtocolManager::handleEntry(c.id, c.body)) << c.body;
        // A gain is added, so 50 + 2147483647 would pass the limit. A cost is subtracted, so a
        // negative one does the same: 200 + 2147483648. In both cases the balance stops at
        // INT32_MAX.
        EXPECT_EQ(base()->*c.field, c.expected) << c.body;
    }

    data->playerInfo->props.push_back(SocketProtocolManager::assemblePropInfo(7, 0, 5));
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        303, "{\"result\":1,\"type\":2,\"kit\":7,\"num\":2147483647}"));
    // Merging into a stack has the same limit: 5 + 2147483647 stays at INT32_MAX.
    EXPECT_EQ(data->playerInfo->props.back().count, INT32_MAX);
}

// Found by fuzz_answers: a level gain of two billion made the handler try to store one bar step
// per level (gigabytes); the full bars are bounded, the last step still names the new level.
TEST_F(DispatcherTest, HugeLevelGainDrawsBoundedBars) {
    CardInfo c;
    c.seq = 1;
    c.lv = 1;
    c.exp = 50;
    c.nexp = 100;
    data->playerInfo->cards.push_back(c);
    data->qMaincardSeq = 1;
    ASSERT_TRUE(SocketProtocolManager::handleEntry(
        262, "{\"result\":1,\"lv\":2147483647,\"exp\":1,\"nexp\":4}"));
    // Steps 0 to 1000 and then the last one, 1002 in all, although the gain is 2147483646 levels.
    ASSERT_EQ(data->prgParas.size(), 1002u);
    EXPECT_FLOAT_EQ(data->prgParas.front().from, 0.5f);
    // Up to here index and step agree. The entry after it jumps to the full gain, INT32_MAX - 1,
    // and ends at 1/4 of the new bar.
    EXPECT_EQ(data->prgParas[1000].step, 1000);
    EXPECT_EQ(data->prgParas.back().step, INT32_MAX - 1);
    EXPECT_FLOAT_EQ(data->prgParas.back().to, 0.25f);

    // From a negative level the gain does not fit an int32 at all.
    data->prgParas.clear();
    data->playerInfo->cards[0].lv = INT32_MIN;
    ASSERT_TRUE(SocketProtocolManager::handleEntry(262, "{\"result\":1,\"lv\":2147483647}"));
    ASSERT_EQ(data->prgParas.size(), 1002u);
    // INT32_MAX - INT32_MIN is 4294967295, so the last step is held at INT32_MAX and the number of
    // bars stays the same.
    EXPECT_EQ(data->prgParas.back().step, INT32_MAX);
}
