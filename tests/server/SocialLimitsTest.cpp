#include <iterator>
#include <set>
#include <string>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

Json::Value friendId(int64_t id) {
    Json::Value v(Json::objectValue);
    v["friendId"] = Json::Int64(id);
    return v;
}

bool befriend(const std::string& db, int64_t a, int64_t b) {
    const std::string x = std::to_string(a), y = std::to_string(b);
    return dbExec(db, "INSERT INTO friends (a, b, since) VALUES (" + x + ", " + y + ", 0), (" + y +
                          ", " + x + ", 0)");
}

// Character creation with the nick and desc as raw bytes in the body (a JSON writer would
// mend them before they reach the server).
Json::Value createRaw(GameClient& game, const std::string& nick, const std::string& desc) {
    std::string body = "{\"desc\":\"" + desc + "\",\"icon\":\"xxx.png\",\"nick\":\"" + nick +
                       "\",\"party\":2,\"sex\":1}";
    int32_t command = 0;
    std::string text;
    Json::Value answer;
    if (!game.sendRaw(frame(201, body)) || !game.readFrame(command, text) || command != 201 ||
        !parse(text, answer)) {
        return Json::Value();
    }
    return answer;
}

// Names other players see are strict UTF-8 without control characters; so is the description.
TEST_F(ServerTest, NicknamesAreStrictUtf8WithoutControlCharacters) {
    struct Case {
        const char* what;
        std::string nick;
        std::string desc;
    } refused[] = {
        {"overlong '/' in two bytes", "\xC0\xAF", "d"},
        {"overlong U+007F in two bytes", "\xC1\xBF", "d"},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", "d"},
        {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", "d"},
        {"high surrogate", "\xED\xA0\x80", "d"},
        {"low surrogate", "\xED\xBF\xBF", "d"},
        {"a surrogate the JSON escape makes", "\\udc00", "d"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "d"},
        {"lead byte F5", "\xF5\x80\x80\x80", "d"},
        {"lead byte FF", "a\xFF", "d"},
        {"a lone continuation byte", "\x80", "d"},
        {"a sequence cut short at the end", "a\xE4\xB8", "d"},
        {"a sequence cut by an ASCII byte",
         "\xE4\xB8"
         "a",
         "d"},
        {"a C1 control", "\xC2\x85", "d"},
        {"a tab", "\\t", "d"},
        {"longer than the client's field", "侠侠侠侠侠侠侠", "d"},
        {"a description with an overlong form", "好名字", "\xC0\xAF"},
        {"a description with a surrogate", "好名字", "\xED\xB0\x80"},
    };
    Player p;
    ASSERT_EQ(p.link(server, "nicks0"), "") << server.log();
    for (const Case& c : refused) {
        Json::Value answer = createRaw(p.game, c.nick, c.desc);
        EXPECT_EQ(answer["result"].asInt(), 0) << c.what;
        EXPECT_FALSE(answer["message"].asString().empty()) << c.what;
    }
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM characters WHERE ? = 0", 0), 0);

    // The edges of every sequence length are names like any other, and reach other players
    // exactly as typed.
    const std::string accepted[] = {
        "\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",  // U+07FF ... U+10FFFF
        "\xF0\x90\x80\x80"
        "a\x7E",  // U+10000
    };
    std::vector<int64_t> ids;
    for (size_t i = 0; i < std::size(accepted); ++i) {
        Player q;
        ASSERT_EQ(q.link(server, "nicks" + std::to_string(i + 1)), "");
        Json::Value answer = createRaw(q.game, accepted[i], "描述");
        EXPECT_EQ(answer["result"].asInt(), 1) << compact(answer);
        ids.push_back(q.id);
    }
    Player other;
    enter(other, "nicks9", "旁观者");
    for (size_t i = 0; i < std::size(accepted); ++i) {
        Json::Value search;
        search["friendName"] = accepted[i];
        Json::Value found = other.game.request(506, search);
        ASSERT_EQ(found["friends"].size(), 1u) << i;
        EXPECT_EQ(found["friends"][0]["fid"].asInt64(), ids[i]);
        EXPECT_EQ(found["friends"][0]["fname"].asString(), accepted[i]);
    }
}

// Requests waiting for one player's answer are capped, so the request list always fits in one
// frame; answering one makes room for the next.
TEST_F(ServerTest, PendingFriendRequestsAreCappedAndTheirListFitsAFrame) {
    constexpr int64_t kCap = 50;
    Player victim, late, later;
    enter(victim, "popular1", "红人");
    enter(late, "late1", "迟到甲");
    enter(later, "late2", "迟到乙");
    const std::string toVictim = std::to_string(victim.id) + ", 0 FROM characters WHERE id >= ";
    ASSERT_TRUE(seedPlayers(db, victim.id, 1000000, kCap - 1));
    ASSERT_TRUE(dbExec(db, "INSERT INTO friend_requests (from_id, to_id, created) SELECT id, " +
                               toVictim + "1000000"));

    EXPECT_EQ(late.game.request(502, friendId(victim.id))["result"].asInt(), 1);
    Json::Value full = later.game.request(502, friendId(victim.id));
    EXPECT_EQ(full["result"].asInt(), 0);
    EXPECT_FALSE(full["message"].asString().empty());
    Json::Value list = victim.game.request(508, Json::Value(Json::objectValue));
    ASSERT_EQ(list["reqs"].size(), static_cast<Json::ArrayIndex>(kCap));
    EXPECT_EQ(list["reqs"][static_cast<Json::ArrayIndex>(kCap - 1)]["fid"].asInt64(), late.id);

    ASSERT_EQ(victim.game.request(504, friendId(late.id))["result"].asInt(), 1);
    EXPECT_EQ(later.game.request(502, friendId(victim.id))["result"].asInt(), 1);

    // A database written before the cap may hold any number of them: the oldest are answered.
    ASSERT_TRUE(seedPlayers(db, victim.id, 2000000, 700));
    ASSERT_TRUE(dbExec(db, "INSERT INTO friend_requests (from_id, to_id, created) SELECT id, " +
                               toVictim + "2000000"));
    list = victim.game.request(508, Json::Value(Json::objectValue));
    EXPECT_EQ(list["result"].asInt(), 1) << compact(list);
    ASSERT_EQ(list["reqs"].size(), static_cast<Json::ArrayIndex>(kCap));
    EXPECT_EQ(list["reqs"][0]["fid"].asInt64(), 1000000);
}

// Up to five friends first, strangers for the rest of ten, never the player itself or a friend
// twice; the strangers are drawn from the whole table, gaps in the ids or not.
TEST_F(ServerTest, BattlePartnersAreFriendsFirstThenRandomStrangers) {
    Player p;
    enter(p, "partner1", "寻伴者");
    ASSERT_TRUE(seedPlayers(db, p.id, 1000000, 30, 7));
    std::set<int64_t> friends;
    for (int64_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(befriend(db, p.id, 1000000 + 7 * k));
        friends.insert(1000000 + 7 * k);
    }
    auto check = [&](const Json::Value& answer, size_t friendsShown, std::set<int64_t>& seen) {
        const Json::Value& list = answer["friends"];
        ASSERT_EQ(list.size(), 10u) << compact(answer);
        std::set<int64_t> ids;
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            int64_t id = list[i]["fid"].asInt64();
            EXPECT_TRUE(ids.insert(id).second) << "twice: " << id;
            EXPECT_NE(id, p.id);
            bool isFriend = friends.count(id) > 0;
            EXPECT_EQ(list[i]["fis"].asInt(), i < friendsShown ? 1 : 0) << i;
            EXPECT_EQ(isFriend, i < friendsShown) << i << ": " << id;
            if (!isFriend) seen.insert(id);
        }
    };
    std::set<int64_t> seen;
    for (int i = 0; i < 60; ++i)
        check(p.game.request(509, Json::Value(Json::objectValue)), 3, seen);
    EXPECT_EQ(seen.size(), 27u);  // every stranger came up

    for (int64_t k = 3; k < 7; ++k) {
        ASSERT_TRUE(befriend(db, p.id, 1000000 + 7 * k));
        friends.insert(1000000 + 7 * k);
    }
    check(p.game.request(509, Json::Value(Json::objectValue)), 5, seen);

    // A database made before the partner numbering gets it at the next start.
    ASSERT_EQ(server.stop(), 0);
    ASSERT_TRUE(dbExec(db, "DROP TRIGGER partner_slot_of_new_character; DROP TABLE partner_slots"));
    ASSERT_TRUE(server.start(db)) << server.log();
    Player again;
    enter(again, "partner1", "");
    check(again.game.request(509, Json::Value(Json::objectValue)), 5, seen);
    Player newcomer;
    enter(newcomer, "partner2", "新来者");
    EXPECT_EQ(dbInt(db, "SELECT slot FROM partner_slots WHERE player = ?", newcomer.id), 32);
}

// A player alone on the server is offered the resident partners, made once: each lends a card of
// the content, pays a stranger's friendship and takes friend requests; nobody logs in as one.
TEST_F(ServerTest, ALonePlayerIsOfferedTheResidentPartners) {
    Player p;
    enter(p, "alone1", "独行者");
    const Json::Value empty(Json::objectValue);
    const Json::Value first = p.game.request(509, empty);
    const Json::Value& list = first["friends"];
    ASSERT_EQ(list.size(), 3u) << compact(first);
    std::set<int64_t> ids;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        ids.insert(list[i]["fid"].asInt64());
        EXPECT_NE(list[i]["fid"].asInt64(), p.id);
        EXPECT_EQ(list[i]["fis"].asInt(), 0);
        EXPECT_FALSE(list[i]["fname"].asString().empty());
        const ContentRow card = contentRow("xml/card_dt.xml", {{"id", list[i]["fcid"].asString()}});
        ASSERT_FALSE(card.empty()) << "card " << list[i]["fcid"].asInt64();
        const int64_t lv = list[i]["fclv"].asInt64();
        EXPECT_GT(lv, 1);
        EXPECT_EQ(list[i]["fcatk"].asInt64(),
                  num(card, "base_attack") + num(card, "grow_attack") * (lv - 1));
        EXPECT_EQ(list[i]["fcstar"].asInt64(), num(card, "star"));
    }
    // Asked again, the same three: none is made twice.
    std::set<int64_t> again;
    const Json::Value second = p.game.request(509, empty);
    for (const Json::Value& f : second["friends"]) again.insert(f["fid"].asInt64());
    EXPECT_EQ(again, ids);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM characters WHERE id <> ?", p.id), 3);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM accounts WHERE pass_hash = '!' AND ?", 1), 3);

    const int64_t resident = *ids.begin();
    const int64_t coins = character(p)["friendcoin"].asInt64();
    ASSERT_EQ(p.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 1);
    Json::Value result = stage(1, 1, 1, 1);
    result["win"] = 1;
    result["friendId"] = Json::Int64(resident);
    result["isFriend"] = 0;
    const ContentRow row =
        contentRow("xml/ptfbnew.xml", {{"zhang_id", "1"}, {"jie_id", "1"}, {"xiaoguan_id", "1"}});
    EXPECT_EQ(p.game.request(256, result)["friendCoin"].asInt64(),
              coins + num(row, "friendcoin") / 2);
    EXPECT_EQ(p.game.request(502, friendId(resident))["result"].asInt(), 1);

    // A second player sees the first among the strangers, the residents with them.
    Player other;
    enter(other, "alone2", "后来者");
    std::set<int64_t> offered;
    const Json::Value theirs = other.game.request(509, empty);
    for (const Json::Value& f : theirs["friends"]) offered.insert(f["fid"].asInt64());
    EXPECT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered.count(p.id), 1u);
}

}  // namespace
}  // namespace devtest
