/*
 * Drives the client's login, loading and battles against a running development server and compares
 * the client's store with the rows in the server's database. The tests share the fixture's client
 * data, journey, server and database path: enter() brings an account into the game, fight() plays
 * a stage, and base() and stored() give the two sides of a comparison. Tests that log in again
 * keep copies of the earlier figures, then check them against what the second login brings. Others
 * take the server away or send refused logins, and check that the client's store is left as it
 * was.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include "e2e/E2eFixture.h"
#include "net/HttpManager.h"
#include "platform/UserDefault.h"
#include "shell/Login.h"
#include "ui/CustomPop.h"

namespace e2e {
namespace {

using tova::HttpManager;

TEST_F(E2eTest, ANewAccountGoesFromFastLoginThroughTheWholeLoadingChain) {
    PostLog posts;
    enter("newbie01", "新人甲");

    // First link, announcement, the creation a new account needs, then the chain in its order.
    const std::vector<std::string> expected = {
        "MSG_FIRSTLINK_999",     "MSG_GETGONGGAO_218",     "MSG_CREATECHAR_201",
        "MSG_GETPROPINFO_212",   "MSG_GETMATERIAL_217",    "MSG_GETEQUIPINFO_213",
        "MSG_GETALLCARD_214",    "MSG_GETJINDU_215",       "MSG_GETCHARINFO_211",
        "MSG_STORELIST_301",     "MSG_GETTRANSITINFO_219", "MSG_GETSOCIALCARDINFO_220",
        "MSG_GETDIAMONDLIST_304"};
    // The whole list is compared, so a message that is missing, repeated or out of its place
    // fails. The log is made ahead of enter() so that it holds the first link too.
    EXPECT_EQ(posts.names, expected);
    EXPECT_TRUE(data->isXinshou);  // the newbie guide takes a new player

    // The login answer: the key, and a server list that points at this server's game port.
    EXPECT_FALSE(data->loginSkey.empty());
    ASSERT_EQ(data->serverList.size(), 1u);
    EXPECT_EQ(data->curServer.socketPort, server.gamePort());
    EXPECT_STREQ(data->curServer.ip, "127.0.0.1");
    // The player is the channel user the start scene registered.
    EXPECT_EQ(data->playerId, devtest::dbInt(db,
                                             "SELECT account_id FROM channel_users WHERE "
                                             "account_id = ?",
                                             data->playerId));
    EXPECT_FALSE(data->gonggaoContent.empty());

    // The store holds what the server holds.
    ASSERT_NE(base(), nullptr);
    EXPECT_STREQ(base()->nick, "新人甲");
    EXPECT_EQ(base()->money, stored("money"));
    EXPECT_EQ(base()->diamond, stored("diamond"));
    EXPECT_EQ(base()->friendcoin, stored("friendcoin"));
    EXPECT_EQ(base()->bction, stored("ap"));
    ASSERT_EQ(data->playerInfo->cards.size(), 5u);
    EXPECT_EQ(storedCards(), 5);
    // The starter deck fills the five slots, and the character answer, which came after the
    // cards, summed the deck from the bag.
    std::set<int32_t> bagSeqs, deckSeqs;
    // Summed in 64 bits over the whole bag. This equals the deck's attack only because all five
    // cards are in the deck; a sixth card would make the bag's sum too large.
    int64_t attack = 0;
    for (const tova::CardInfo& card : data->playerInfo->cards) {
        bagSeqs.insert(card.seq);
        attack += card.atk;
        EXPECT_GT(card.star, 0) << "card " << card.id << " took its table fields";
    }
    for (int32_t seq : base()->cardgroup) deckSeqs.insert(seq);
    // As sets, the order of the slots does not matter. A slot that repeats a card leaves deckSeqs
    // one short, and a slot with a number not in the bag adds a stranger; both fail.
    EXPECT_EQ(deckSeqs, bagSeqs);
    EXPECT_EQ(base()->deckAttack, attack);
    EXPECT_EQ(base()->socialCardSeq, stored("social_seq"));
    ASSERT_NE(data->playerInfo->ptJindu, nullptr);
    EXPECT_EQ(data->playerInfo->ptJindu->zhang, 1);
    EXPECT_EQ(data->playerInfo->ptJindu->guan, 1);
    EXPECT_FALSE(data->playerInfo->transits.empty());  // the welcome item
    EXPECT_EQ(data->storeList->diamonds.size(), devtest::contentTable("xml/diamond_dt.xml").size());
    EXPECT_FALSE(data->storeList->props.empty());
}

TEST_F(E2eTest, AWonBattleBringsTheRewardsTheServerKeeps) {
    enter("fighter1");
    // Copied before the fight, because base() is read again afterwards for the new figures.
    const int32_t moneyBefore = base()->money;
    const int32_t apBefore = base()->bction;
    ASSERT_TRUE(fight(1, 1, 1)) << played << server.log();

    // The row of the stage just fought, so the expected cost and rewards follow the content table
    // instead of being written here.
    const devtest::ContentRow stage = devtest::contentRow(
        "xml/ptfbnew.xml", {{"zhang_id", "1"}, {"jie_id", "1"}, {"xiaoguan_id", "1"}});
    EXPECT_EQ(base()->bction, apBefore - devtest::num(stage, "bction"));
    // The gold of a win lies in a range, so the gain is checked against both ends; the exact sum
    // is then checked against the database.
    EXPECT_GE(base()->money - moneyBefore, devtest::num(stage, "money_min"));
    EXPECT_LE(base()->money - moneyBefore, devtest::num(stage, "money_max"));
    EXPECT_EQ(base()->money, stored("money"));
    EXPECT_EQ(data->playerInfo->cards.size(), 6u);  // a first win brings a card of the pool
    EXPECT_EQ(storedCards(), 6);
    // A new player stands at 1, so the win on the first stage moves the progress to 2, in the
    // store and in the database.
    EXPECT_EQ(data->playerInfo->ptJindu->guan, 2);
    EXPECT_EQ(stored("pt_guan"), 2);
    EXPECT_EQ(base()->playerExp, stored("exp"));
}

TEST_F(E2eTest, TheSameAccountLoggingInAgainSeesItsSavedCards) {
    enter("again01", "回头客");
    ASSERT_TRUE(fight(1, 1, 1)) << played;
    // A vector of the test's own, taken before freshClient(), so the comparison does not hang on
    // what becomes of the old store.
    const std::vector<CardKey> cards = bagOf(data);
    ASSERT_EQ(cards.size(), 6u);

    freshClient();
    PostLog posts;
    enter("again01", "unused");
    // The account has its character by now, so none is created and the nickname passed above must
    // not replace the first one.
    EXPECT_EQ(posts.count("MSG_CREATECHAR_201"), 0u);
    EXPECT_TRUE(hadRole);
    EXPECT_FALSE(data->isXinshou);
    EXPECT_STREQ(base()->nick, "回头客");
    EXPECT_EQ(bagOf(data), cards);
}

TEST_F(E2eTest, AccountRefusalsComeBackAsTheirCodesAndStoreNothing) {
    EXPECT_EQ(journey->login("reg", "alice77", "secret77"), HttpManager::kAccepted);
    // The name alone decides: another password does not make it a new account. The accepted login
    // further down shows that this attempt left the first password in force.
    EXPECT_EQ(journey->login("reg", "alice77", "other77"), HttpManager::kRefused);  // taken
    EXPECT_EQ(journey->login("login", "alice77", "wrong77"), HttpManager::kRefused);
    // The same wrong password gets a code of its own through fastlogin, kRefused4 instead of
    // kRefused.
    EXPECT_EQ(journey->login("fastlogin", "alice77", "wrong77"), HttpManager::kRefused4);
    EXPECT_EQ(journey->login("login", "nobody77", "nobody77"), HttpManager::kRefused);
    // Has to come before the accepted login below, which fills the key.
    EXPECT_TRUE(data->loginSkey.empty());
    EXPECT_TRUE(data->serverList.empty());

    EXPECT_EQ(journey->login("login", "alice77", "secret77"), HttpManager::kAccepted);
    EXPECT_FALSE(data->loginSkey.empty());

    // A channel user is registered once per token; the same token finds the same user, whose
    // account is remembered.
    ASSERT_EQ(journey->registerChannel("token-e2e"), HttpManager::kAccepted);
    // Copied, since the second registration may write the channel user anew.
    const std::string qId = data->playerInfo->channelUser->qId;
    EXPECT_FALSE(qId.empty());
    ASSERT_EQ(journey->registerChannel("token-e2e"), HttpManager::kAccepted);
    EXPECT_EQ(data->playerInfo->channelUser->qId, qId);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("username"), qId);

    // A port nobody listens on.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces leave the port at 0, which asks the system for any free one; getsockname() then
    // tells which it chose. Once the socket is closed, a connection to that port finds no
    // listener.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);
    // Kept to the end of the test, as every later login would go to the dead port. The name and
    // password are good ones, so the code can only come from the connection.
    data->accountServerUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    EXPECT_EQ(journey->login("login", "alice77", "secret77"), HttpManager::kCannotConnect);
}

TEST_F(E2eTest, ARestartOfTheServerKeepsThePlayersState) {
    enter("keeper01", "守望者");
    ASSERT_TRUE(fight(1, 1, 1)) << played;
    const std::vector<CardKey> cards = bagOf(data);
    const int32_t money = base()->money, diamond = base()->diamond, exp = base()->playerExp;
    const int32_t playerId = data->playerId;
    journey.reset();  // the connection closes before the server goes

    ASSERT_EQ(server.stop(), 0) << server.log();
    // Started on the same database file, the only thing carried over from the stopped server, so
    // the figures compared below must have been stored there.
    ASSERT_TRUE(server.start(db)) << server.log();
    freshClient();
    enter("keeper01");
    EXPECT_TRUE(hadRole);
    EXPECT_EQ(data->playerId, playerId);
    EXPECT_EQ(bagOf(data), cards);
    EXPECT_EQ(base()->money, money);
    EXPECT_EQ(base()->diamond, diamond);
    EXPECT_EQ(base()->playerExp, exp);
    EXPECT_EQ(data->playerInfo->ptJindu->guan, 2);
}

TEST_F(E2eTest, AServerThatGoesAwayShowsTheConnectionErrorInsteadOfAnAnswer) {
    enter("leaver01");
    const std::vector<CardKey> cards = bagOf(data);
    ASSERT_EQ(server.stop(), 0);
    // Unlike in the restart test, the journey is still alive when the server stops: it has to send
    // this request and meet the lost connection itself.
    EXPECT_EQ(journey->exchange(tova::TovaRequests::getAllCard(), "MSG_GETALLCARD_214"),
              RequestJourney::Answer::Refused);
    EXPECT_TRUE(tova::CustomPop::isConnectionError(journey->refusalCode()))
        << journey->refusalCode();
    // Asserted, because the next lines read the pop through this pointer.
    ASSERT_NE(tova::CustomPop::currentPop, nullptr);
    EXPECT_FALSE(tova::CustomPop::currentPop->shownText().empty());
    EXPECT_EQ(tova::CustomPop::currentPop->shownText(),
              data->getTextById(tova::CustomPop::textIdForCode(journey->refusalCode())));
    // The failed request for the cards must not empty or change the bag already held.
    EXPECT_EQ(bagOf(data), cards);

    // Back up, the same account picks up where it was.
    ASSERT_TRUE(server.start(db)) << server.log();
    // The address is built again from httpPort(), so the restarted server need not have the port
    // it had before.
    data->accountServerUrl = "http://127.0.0.1:" + std::to_string(server.httpPort());
    enter("leaver01", "x");
    EXPECT_EQ(bagOf(data), cards);
}

TEST_F(E2eTest, AFastLoginAccountIsEightCharactersOfItsSecond) {
    // The time is passed in, so the result can be repeated: one second gives one name, and the
    // next second another.
    const std::string a = tova::Login::fastLoginAccount(1700000000);
    EXPECT_EQ(a, tova::Login::fastLoginAccount(1700000000));
    EXPECT_NE(a, tova::Login::fastLoginAccount(1700000001));
    ASSERT_EQ(a.size(), 8u);
    for (char c : a) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << a;
    // A made-up account is accepted by the service as both name and password.
    EXPECT_EQ(journey->login("fastlogin", a, a), HttpManager::kAccepted);
}

}  // namespace
}  // namespace e2e
