#include <set>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

// The order matters: the stage's start (253) comes before its result (256), and the figures loaded
// before the battle are the base for what was won.
TEST_F(ServerTest, NewPlayerGoesFromFastLoginThroughLoadingToTheRewardsOfAWin) {
    Player p;
    enter(p, "journey1", "新人甲");

    // The starting deck: five cards, each in its slot, and the first battle can be fought.
    ASSERT_EQ(cards(p).size(), 5u);
    std::vector<std::string> seqs;
    for (Json::ArrayIndex i = 0; i < 5; ++i) {
        const Json::Value& c = cards(p)[std::to_string(i)];
        EXPECT_EQ(c["lv"].asInt(), 1);
        EXPECT_GT(c["atk"].asInt(), 0);
        EXPECT_GT(c["nexp"].asInt(), 0);
        seqs.push_back(c["seq"].asString());
    }
    std::set<std::string> deck;
    std::string group = character(p)["cardgroup"].asString();
    // Splits the text at its commas. For "11,12" the first round takes 0 to 2, the second finds no
    // comma and takes 3 to the end at 5, and a = 6 then ends the loop.
    for (size_t a = 0, b; a <= group.size(); a = b + 1) {
        b = group.find(',', a);
        if (b == std::string::npos) b = group.size();
        deck.insert(group.substr(a, b - a));
    }
    EXPECT_EQ(deck, std::set<std::string>(seqs.begin(), seqs.end()));
    // Enough diamonds for the guide's multiple draw.
    int64_t multiCost = num(contentRow("xml/chouka.xml", {{"type", "1"}, {"multi", "1"}}), "cost");
    EXPECT_GE(character(p)["diamond"].asInt64(), multiCost);
    EXPECT_EQ(character(p)["bction"].asInt(), 50);
    EXPECT_EQ(character(p)["resume"].asInt(), -1);
    // `loaded` follows the order of the loading chain: 4 is 215, 7 is 219, 8 is 220 and 9 is 304.
    EXPECT_EQ(p.loaded[4]["easy"].asString(), "1,1,1");
    EXPECT_EQ(p.loaded[8]["seq"].asString(), seqs[0]);
    EXPECT_FALSE(p.loaded[7]["transitIds"].asString().empty());  // the welcome item
    EXPECT_EQ(p.loaded[9]["diamonds"].size(), contentTable("xml/diamond_dt.xml").size());

    ContentRow row =
        contentRow("xml/ptfbnew.xml", {{"zhang_id", "1"}, {"jie_id", "1"}, {"xiaoguan_id", "1"}});
    Json::Value start = p.game.request(253, stage(1, 1, 1, 1));
    ASSERT_EQ(start["result"].asInt(), 1) << compact(start);
    EXPECT_EQ(start["bction"].asInt64(), 50 - num(row, "bction"));
    EXPECT_EQ(start["resume"].asInt(), 60);

    Json::Value result = stage(1, 1, 1, 1);
    result["win"] = 1;
    result["friendId"] = -1;
    result["isFriend"] = -1;
    Json::Value won = p.game.request(256, result);
    ASSERT_EQ(won["result"].asInt(), 1) << compact(won);
    int64_t gained = won["money"].asInt64() - character(p)["money"].asInt64();
    EXPECT_GE(gained, num(row, "money_min"));
    EXPECT_LE(gained, num(row, "money_max"));
    ASSERT_EQ(won["cards"].size(), 1u);  // a first win always brings a card of the pool
    EXPECT_NE(row["reward_pool"].find(won["cards"][0]["id"].asString()), std::string::npos);
    EXPECT_EQ(won["taskpt"].asString(), "1,1,2");
    // Player experience by the level curve: from level 1 with nothing, the stage's experience.
    int64_t lv1 = num(contentRow("xml/player_level.xml", {{"lv", "1"}}), "nexp");
    int64_t exp = num(row, "player_exp");
    // Reaching the need exactly already raises the level, and the rest is carried over: with a
    // need of 100, a gain of 120 gives level 2 with 20, and 80 gives level 1 with 80.
    EXPECT_EQ(won["playerLv"].asInt64(), exp >= lv1 ? 2 : 1);
    EXPECT_EQ(won["playerExp"].asInt64(), exp >= lv1 ? exp - lv1 : exp);
    EXPECT_EQ(character(p)["playerNeedExp"].asInt64(), lv1);

    // What the answer told is what the server keeps.
    ASSERT_TRUE(p.load());
    // p.load() has just fetched the state again. The five starting cards and the won one make six.
    EXPECT_EQ(character(p)["money"].asInt64(), won["money"].asInt64());
    EXPECT_EQ(cards(p).size(), 6u);
    EXPECT_EQ(p.loaded[4]["easy"].asString(), "1,1,2");

    // A result is taken once per start.
    std::string before = p.snapshot();
    // Sends the identical result without a new 253. The refusal has to leave the player untouched;
    // both snapshots run the loading chain anew to show it.
    Json::Value again = p.game.request(256, result);
    EXPECT_EQ(again["result"].asInt(), 0);
    EXPECT_FALSE(again["message"].asString().empty());
    EXPECT_EQ(p.snapshot(), before);
}

TEST_F(ServerTest, LoggingInAgainSeesTheSavedCardsAndNoSecretReachesTheLog) {
    std::string firstCards;
    {
        Player p;
        enter(p, "again1", "回头客");
        firstCards = compact(cards(p));
    }
    Player p;
    enter(p, "again1", "unused");
    EXPECT_EQ(compact(cards(p)), firstCards);
    EXPECT_EQ(character(p)["nick"].asString(), "回头客");

    std::string log = server.logSoFar();
    EXPECT_NE(log.find("fastlogin user=again1"), std::string::npos);
    EXPECT_NE(log.find("cmd=214"), std::string::npos);
    // The password equals the name here, so only the key and the stored digests are checked.
    EXPECT_EQ(log.find(p.skey), std::string::npos);
    EXPECT_EQ(log.find("pbkdf2"), std::string::npos);
}

TEST_F(ServerTest, AccountActionsAnswerWithTheirRefusalCodes) {
    Json::Value good, wrong;
    good["username"] = "alice7";
    good["password"] = "secret7";
    wrong["username"] = "alice7";
    wrong["password"] = "secret8";
    const int port = server.httpPort();
    EXPECT_EQ(account(port, "reg", good), "1");
    EXPECT_EQ(account(port, "reg", good), "0");  // the name is taken
    EXPECT_EQ(account(port, "login", wrong), "0");
    EXPECT_EQ(account(port, "fastlogin", wrong), "-4");
    EXPECT_EQ(account(port, "login", good).substr(0, 2), "1{");
    Json::Value nobody;
    nobody["username"] = "nobody";
    nobody["password"] = "nobody";
    EXPECT_EQ(account(port, "login", nobody), "0");
    Json::Value bad = good;
    bad["username"] = "under_score";
    EXPECT_EQ(account(port, "reg", bad), "0");
    // The password is never stored as typed.
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM accounts WHERE pass_hash LIKE '%secret7%'", 0), 0);
    EXPECT_EQ(server.logSoFar().find("secret"), std::string::npos);

    // Ten wrong passwords in a row lock the account for a while, even for the right password.
    for (int i = 0; i < 10; ++i) account(port, "login", wrong);
    EXPECT_EQ(account(port, "login", good), "-3");

    // A channel user is registered once per token and can then log in with the qId.
    Json::Value channel;
    channel["channelId"] = 360;
    channel["channelToken"] = "token-abc";
    std::string reply = account(port, "channelreg", channel);
    Json::Value user;
    ASSERT_EQ(reply[0], '1');
    ASSERT_TRUE(parse(reply.substr(1), user));
    EXPECT_EQ(account(port, "channelreg", channel), reply);
    Json::Value qlogin;
    qlogin["username"] = user["qId"];
    qlogin["password"] = user["qId"];
    EXPECT_EQ(account(port, "login", qlogin)[0], '1');
    EXPECT_EQ(server.logSoFar().find("token-abc"), std::string::npos);

    EXPECT_EQ(httpRequest(port, "POST", "/tova-account/login", std::string(70000, 'x')).status,
              413);
    EXPECT_EQ(httpRequest(port, "POST", "/tova-account/unknown", "{}").status, 404);
    EXPECT_EQ(httpRequest(port, "GET", "/tova-account/login").status, 405);
    EXPECT_EQ(httpRequest(port, "GET", "/versionAndroid.txt").status, 404);  // no update folder
}

TEST_F(ServerTest, ARestartKeepsEveryPlayersStateAndTheClockRegeneratesActionPoints) {
    Player a, b;
    enter(a, "keep1", "甲");
    enter(b, "keep2", "乙");
    ASSERT_EQ(a.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 1);
    Json::Value result = stage(1, 1, 1, 1);
    result["win"] = 1;
    result["friendId"] = b.id;
    result["isFriend"] = 0;
    ASSERT_EQ(a.game.request(256, result)["result"].asInt(), 1);
    // Leaves a request with player b, which 508 has to show with a's id after the restart.
    Json::Value req;
    req["friendId"] = Json::Int64(b.id);
    ASSERT_EQ(a.game.request(502, req)["result"].asInt(), 1);
    // Taken after the last change and before the stop, so they hold what has to survive the
    // restart.
    std::string sa = a.snapshot(), sb = b.snapshot();
    int64_t ap = character(a)["bction"].asInt64();
    // Has to be under 50, or the later check for 50 would pass without any regeneration.
    ASSERT_LT(ap, 50);
    a.game.close();
    b.game.close();

    ASSERT_EQ(server.stop(), 0);
    // Ten minutes later the points are back, and everything else is as it was.
    ASSERT_TRUE(server.start(db, {"--time-offset", "600"})) << server.log();
    Player a2, b2;
    enter(a2, "keep1", "x");
    enter(b2, "keep2", "x");
    EXPECT_EQ(a2.id, a.id);
    // Equal although time has passed, because snapshot() leaves out resume and bction; the points
    // are checked on their own below.
    EXPECT_EQ(a2.snapshot(), sa);
    EXPECT_EQ(b2.snapshot(), sb);
    EXPECT_EQ(character(a2)["bction"].asInt(), 50);
    // An explicit object is sent as {}, where a default value would be sent as null.
    Json::Value empty(Json::objectValue);
    Json::Value reqs = b2.game.request(508, empty);
    ASSERT_EQ(reqs["reqs"].size(), 1u);
    EXPECT_EQ(reqs["reqs"][0]["fid"].asInt64(), a.id);
}

TEST_F(ServerTest, SignInPaysOncePerDayAndTheNextDayBringsTheNextPrize) {
    Player p;
    enter(p, "daily1", "签到者");
    Json::Value login;
    Json::Value creds;
    creds["username"] = "daily1";
    creds["password"] = "daily1";
    ASSERT_TRUE(parse(account(server.httpPort(), "login", creds).substr(1), login));
    EXPECT_EQ(login["durationDay"].asInt(), 1);
    EXPECT_EQ(login["isGetLoginPrize"].asInt(), 0);
    std::vector<ContentRow> prizes = contentTable("xml/loginprize.xml");
    ASSERT_GE(prizes.size(), 2u);

    Json::Value day;
    day["dayNum"] = 1;
    Json::Value first = p.game.request(401, day);
    ASSERT_EQ(first["result"].asInt(), 1) << compact(first);
    // The table's prize_type picks the answer field to check: diamonds for 4, money for anything
    // else.
    const char* key1 = num(prizes[0], "prize_type") == 4 ? "diamond" : "money";
    EXPECT_EQ(first[key1].asInt64(), num(prizes[0], "prize_num"));
    EXPECT_FALSE(first["content"].asString().empty());
    std::string after = p.snapshot();
    EXPECT_EQ(p.game.request(401, day)["result"].asInt(), 0);
    EXPECT_EQ(p.snapshot(), after);
    ASSERT_TRUE(parse(account(server.httpPort(), "login", creds).substr(1), login));
    EXPECT_EQ(login["isGetLoginPrize"].asInt(), 1);
    p.game.close();

    ASSERT_EQ(server.stop(), 0);
    // 86400 seconds are one day, so the same database now sees the next login day: durationDay
    // goes from 1 to 2 and the prize is open again.
    ASSERT_TRUE(server.start(db, {"--time-offset", "86400"})) << server.log();
    Player next;
    enter(next, "daily1", "x");
    ASSERT_TRUE(parse(account(server.httpPort(), "login", creds).substr(1), login));
    EXPECT_EQ(login["durationDay"].asInt(), 2);
    EXPECT_EQ(login["isGetLoginPrize"].asInt(), 0);
    // The new login day also left a transit item next to the unclaimed welcome item.
    EXPECT_NE(next.loaded[7]["transitIds"].asString().find(','), std::string::npos);
    day["dayNum"] = 2;
    Json::Value second = next.game.request(401, day);
    ASSERT_EQ(second["result"].asInt(), 1);
    const char* key2 = num(prizes[1], "prize_type") == 4 ? "diamond" : "money";
    EXPECT_EQ(second[key2].asInt64(), num(prizes[1], "prize_num"));
}

}  // namespace
}  // namespace devtest
