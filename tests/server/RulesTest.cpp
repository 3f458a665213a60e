/*
 * Checks the game's rules by sending numbered commands as a player would and comparing the answers
 * with the content tables and the database. A player's character and cards are read from the copy
 * fetched by the last load, so the tests load again before they look for the effect of a command,
 * and use the older copy as the "before" value. Expected prices, experience and rewards come from
 * the XML rows instead of being written into the tests. Some states are made by direct SQL on the
 * running server's database, such as expired keys or granted materials.
 */
#include <string>
#include <vector>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

// Builds a request with a single field; requests with more fields are filled in by hand in the
// tests.
Json::Value body(const char* key, const Json::Value& value) {
    Json::Value v(Json::objectValue);
    v[key] = value;
    return v;
}

// The cards are an object keyed "0", "1" and so on, not an array, so they are looked up by number
// to keep their order. For a new player the first five are the starting cards. The result reflects
// the last load: after a draw, load again before calling this.
std::vector<int64_t> cardSeqs(Player& p) {
    std::vector<int64_t> seqs;
    for (Json::ArrayIndex i = 0; i < cards(p).size(); ++i) {
        seqs.push_back(cards(p)[std::to_string(i)]["seq"].asInt64());
    }
    return seqs;
}

// Every refusal answers "result" 0 with a message for the player and leaves all the player's
// state as it was.
TEST_F(ServerTest, RefusalsCarryAMessageAndChangeNothing) {
    Player p, other;
    enter(p, "refuse1", "拒绝甲");
    enter(other, "refuse2", "拒绝乙");
    int64_t foreign = cardSeqs(other)[0];
    int64_t mine = cardSeqs(p)[0];
    Json::Value empty(Json::objectValue);

    // Spend the friendship points down so that a friendship draw can no longer be paid.
    int64_t coins = character(p)["friendcoin"].asInt64();
    int64_t single = num(contentRow("xml/chouka.xml", {{"type", "0"}, {"multi", "0"}}), "cost");
    // Draws until the points left are below one price: with 35 points and a price of 10, three
    // draws leave 5. The count is kept here because the loaded character does not change with the
    // draws.
    while (coins >= single) {
        ASSERT_EQ(p.game.request(313, body("type", 0))["result"].asInt(), 1);
        coins -= single;
    }
    Json::Value enhanceForeign;
    enhanceForeign["owner"] = Json::Int64(mine);
    enhanceForeign["res"] = std::to_string(foreign);
    Json::Value enhanceDeck;
    enhanceDeck["owner"] = Json::Int64(mine);
    enhanceDeck["res"] = std::to_string(cardSeqs(p)[1]);  // a deck card
    Json::Value evolveForeign;
    evolveForeign["owner"] = Json::Int64(foreign);
    evolveForeign["slaver"] = Json::Int64(mine);
    // This body is valid in itself; it is refused because no battle was started. Both stage
    // requests earlier in the table are refused, so they do not open one. A case that starts a
    // stage successfully must not be put before it.
    Json::Value result = stage(1, 1, 1, 1);
    result["win"] = 1;
    const Json::Value secondChar = newCharacter("再来", "d");
    struct Case {
        const char* what;
        int32_t command;
        Json::Value body;
    } cases[] = {
        {"draw without friendship points", 313, body("type", 0)},
        {"unknown draw kind", 315, body("type", 7)},
        {"enhance with another player's card", 262, enhanceForeign},
        {"enhance with a deck card", 262, enhanceDeck},
        {"enhance without materials", 262, body("owner", Json::Int64(mine))},
        {"evolve another player's card", 264, evolveForeign},
        {"deck with another player's card", 222,
         body("cardgroup", std::to_string(foreign) + ",-1,-1,-1,-1")},
        {"deck of four slots", 222, body("cardgroup", "-1,-1,-1," + std::to_string(mine))},
        {"lend another player's card", 505, body("cardSeq", Json::Int64(foreign))},
        {"stage not yet open", 253, stage(1, 1, 3, 1)},
        {"stage that does not exist", 253, stage(9, 9, 9, 1)},
        {"result without a battle", 256, result},
        {"unknown transit item", 402, body("chargeTransitIds", "999999")},
        {"unknown order", 351, body("wholeOrderId", "nope")},
        {"unknown goods", 303, body("type", 9)},
        {"accept a request nobody sent", 503, body("friendId", Json::Int64(other.id))},
        {"delete a stranger", 507, body("friendId", Json::Int64(other.id))},
        {"befriend oneself", 502, body("friendId", Json::Int64(p.id))},
        {"second character", 201, secondChar},
        {"unknown command", 777, empty},
    };
    // Taken after the paid draws, which do change the player.
    std::string before = p.snapshot();
    // The snapshot is compared after each case, so a change is reported under the request that
    // caused it.
    for (const Case& c : cases) {
        Json::Value a = p.game.request(c.command, c.body);
        EXPECT_EQ(a["result"].asInt(), 0) << c.what << ": " << compact(a);
        EXPECT_FALSE(a["message"].asString().empty()) << c.what;
        EXPECT_EQ(p.snapshot(), before) << c.what;
    }
    EXPECT_EQ(p.snapshot(), before);
}

TEST_F(ServerTest, RequestsBeforeTheFirstLinkOrWithAStaleKeyAreRefused) {
    // One connection serves the whole test: it is refused several times, then links with a good
    // key and creates a character. A refusal therefore must not close it.
    GameClient c;
    ASSERT_TRUE(c.connect(server.gamePort()));
    Json::Value empty(Json::objectValue);
    EXPECT_EQ(c.request(211, empty)["result"].asInt(), 0);
    EXPECT_EQ(c.request(999, body("skey", "0123456789abcdef"))["result"].asInt(), 0);
    EXPECT_EQ(c.request(999, empty)["result"].asInt(), 0);
    EXPECT_EQ(c.request(666, body("6", 666))["result"].asInt(), 1);  // the heartbeat is answered
    Player p;
    enter(p, "stale1", "过期");
    // Expires every key issued so far. The account made below logs in afterwards, so its key is
    // still good.
    ASSERT_TRUE(dbExec(db, "UPDATE login_keys SET expires = 0"));
    EXPECT_EQ(c.request(999, body("skey", p.skey))["result"].asInt(), 0);

    // A new account: a name already taken or too long is refused, then a good one is made.
    Json::Value creds;
    creds["username"] = "stale2";
    creds["password"] = "stale2";
    Json::Value login;
    // The account service answers "1" followed by the JSON, so the first character is cut off
    // before parsing.
    ASSERT_TRUE(parse(account(server.httpPort(), "fastlogin", creds).substr(1), login));
    Json::Value link = c.request(999, body("skey", login["skey"]));
    ASSERT_EQ(link["result"].asInt(), 1);
    EXPECT_EQ(link["hadrole"].asInt(), 0);
    EXPECT_EQ(c.request(211, empty)["result"].asInt(), 0);  // no character yet
    Json::Value make = newCharacter("", "d");
    // In order: the name of the player made above, seven characters, an empty name, a control
    // character, and a UTF-8 sequence cut after two of its three bytes. All are tried on the same
    // connection, so a refused name leaves the player free to try another.
    for (const char* nick : {"过期", "一二三四五六七", "", "tab\there", "\xe4\xb8"}) {
        make["nick"] = nick;
        EXPECT_EQ(c.request(201, make)["result"].asInt(), 0) << nick;
    }
    // A space inside the name is allowed, and the name must come back unchanged.
    make["nick"] = "新 名字";
    EXPECT_EQ(c.request(201, make)["result"].asInt(), 1);
    EXPECT_EQ(c.request(211, empty)["nick"].asString(), "新 名字");
}

TEST_F(ServerTest, DrawsChargeTheirPriceAndFillTheBag) {
    Player p;
    enter(p, "draw1", "抽卡者");
    ContentRow multi = contentRow("xml/chouka.xml", {{"type", "1"}, {"multi", "1"}});
    Json::Value a = p.game.request(315, body("type", 1));
    ASSERT_EQ(a["result"].asInt(), 1) << compact(a);
    EXPECT_EQ(a["tp"].asInt(), 1);
    EXPECT_EQ(a["cost"].asInt64(), num(multi, "cost"));
    // The six cards come under the keys "t0" to "t5". Each must lie within the star range of this
    // draw's row and have a positive weight, as a card of weight 0 must never be drawn.
    for (int i = 0; i < 6; ++i) {
        const Json::Value& card = a["t" + std::to_string(i)];
        ContentRow row = contentRow("xml/card_dt.xml", {{"id", card["id"].asString()}});
        EXPECT_GE(num(row, "star"), num(multi, "min_star"));
        EXPECT_LE(num(row, "star"), num(multi, "max_star"));
        EXPECT_GT(num(row, "draw_weight"), 0);
    }
    // Read before the load on purpose: this copy still holds the balance from before the draw.
    int64_t diamonds = character(p)["diamond"].asInt64();
    ASSERT_TRUE(p.load());
    EXPECT_EQ(character(p)["diamond"].asInt64(), diamonds - num(multi, "cost"));
    // Five starting cards and six drawn ones.
    EXPECT_EQ(cards(p).size(), 11u);

    Json::Value one = p.game.request(313, body("type", 0));
    ASSERT_EQ(one["result"].asInt(), 1);
    // A single draw returns its card under the key "true" instead of "t0".
    EXPECT_TRUE(one["true"]["seq"].isIntegral());
    EXPECT_EQ(one["tp"].asInt(), 0);
}

TEST_F(ServerTest, EnhancementFeedsMaterialsAndEvolutionFollowsTheRules) {
    Player p;
    enter(p, "grow1", "修炼者");
    std::vector<int64_t> deck = cardSeqs(p);
    // The starting cards are in the deck and cannot be used as material, so a draw supplies some
    // that can.
    ASSERT_EQ(p.game.request(315, body("type", 1))["result"].asInt(), 1);
    ASSERT_TRUE(p.load());
    std::vector<int64_t> all = cardSeqs(p);
    std::vector<int64_t> drawn(all.begin() + 5, all.end());
    int64_t gained = 0;
    // Positions 5 to 7 are the same three cards as drawn[0] to drawn[2], which are fed below.
    for (Json::ArrayIndex i = 5; i < 8; ++i)
        gained += cards(p)[std::to_string(i)]["pexp"].asInt64();
    const Json::Value& main = cards(p)["0"];
    int64_t money = character(p)["money"].asInt64();

    Json::Value req;
    req["owner"] = main["seq"];
    req["res"] =
        std::to_string(drawn[0]) + "," + std::to_string(drawn[1]) + "," + std::to_string(drawn[2]);
    Json::Value a = p.game.request(262, req);
    ASSERT_EQ(a["result"].asInt(), 1) << compact(a);
    // Each of the three materials costs the price of the level the card had before the
    // enhancement, which the loaded copy still shows. At a price of 100 the total is 300.
    int64_t cost =
        3 * num(contentRow("xml/card_level.xml", {{"lv", main["lv"].asString()}}), "money");
    EXPECT_EQ(a["money"].asInt64(), money - cost);
    // Experience adds up over the levels passed, each level needing its own amount.
    int64_t total = 0;
    // Rebuilds all the experience received. If level 1 needs 100 and level 2 needs 200, a gain of
    // 350 ends at level 3 with 50 left, and 100 + 200 + 50 gives 350 again. This relies on the
    // card starting at level 1 without experience.
    for (int64_t lv = 1; lv < a["lv"].asInt64(); ++lv) {
        total += num(contentRow("xml/card_level.xml", {{"lv", std::to_string(lv)}}), "nexp");
    }
    EXPECT_EQ(total + a["exp"].asInt64(), gained);
    ContentRow row = contentRow("xml/card_dt.xml", {{"id", main["id"].asString()}});
    // Growth counts from the second level: base 100 and growth 10 give 130 at level 4.
    EXPECT_EQ(a["atk"].asInt64(),
              num(row, "base_attack") + num(row, "grow_attack") * (a["lv"].asInt64() - 1));
    ASSERT_TRUE(p.load());
    EXPECT_EQ(cards(p).size(), 8u);  // the three materials are gone
    EXPECT_EQ(cards(p)["0"]["lv"].asInt64(), a["lv"].asInt64());

    // Evolution: a three-star card of class 0, a copy of it and the materials its star needs.
    ContentRow three = contentRow("xml/card_dt.xml", {{"star", "3"}, {"class", "0"}});
    ASSERT_FALSE(three.empty());
    ContentRow rule = contentRow("xml/jinjiegongshi.xml", {{"id", "3"}});
    std::string id = three["id"];
    // The draw may have brought copies already: the two cards made here are told by their seqs.
    auto insertCard = [&](int lv) {
        EXPECT_TRUE(dbExec(db, "INSERT INTO cards (owner, card_id, lv, exp, atk, hp) VALUES (" +
                                   std::to_string(p.id) + ", " + id + ", " + std::to_string(lv) +
                                   ", 0, 1, 1)"));
        return dbInt(db, "SELECT MAX(seq) FROM cards WHERE owner = ?", p.id);
    };
    int64_t ownerSeq = insertCard(3);
    int64_t slaverSeq = insertCard(1);
    Json::Value evo;
    evo["owner"] = Json::Int64(ownerSeq);
    evo["slaver"] = Json::Int64(slaverSeq);
    // Taken after the inserts, so the two new cards belong to the state that the refusal must
    // leave alone.
    std::string before = p.snapshot();
    EXPECT_EQ(p.game.request(264, evo)["result"].asInt(), 0);  // no materials yet
    EXPECT_EQ(p.snapshot(), before);
    std::string grant;
    // The rule has four material slots, and an id of 0 or less marks an unused one. Exactly the
    // needed amounts are granted, so the sum of zero checked after the evolution shows that all of
    // them were spent.
    for (int k = 1; k <= 4; ++k) {
        int64_t mid = num(rule, "material" + std::to_string(k) + "id");
        if (mid <= 0) continue;
        grant += "INSERT INTO materials VALUES (" + std::to_string(p.id) + ", " +
                 std::to_string(mid) + ", " +
                 std::to_string(num(rule, "material" + std::to_string(k) + "num")) + ");";
    }
    ASSERT_TRUE(dbExec(db, grant));
    Json::Value deckSlaver = evo;
    // Tried while the materials are there, so the wrong second card is the only reason left to
    // refuse. It has to come before the successful evolution, which uses them up.
    deckSlaver["slaver"] = Json::Int64(deck[1]);
    EXPECT_EQ(p.game.request(264, deckSlaver)["result"].asInt(), 0);  // not the same character
    Json::Value e = p.game.request(264, evo);
    ASSERT_EQ(e["result"].asInt(), 1) << compact(e);
    // The evolved form is the next card id, so 41 would become 42. The owner keeps its level and
    // its seq; the other card's row is deleted.
    EXPECT_EQ(e["id"].asString(), std::to_string(std::stoll(id) + 1));
    EXPECT_EQ(e["lv"].asInt(), 3);
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM cards WHERE seq = ?", slaverSeq), 0);
    EXPECT_EQ(dbInt(db, "SELECT COALESCE(SUM(count), 0) FROM materials WHERE owner = ?", p.id), 0);
    EXPECT_EQ(dbInt(db, "SELECT card_id FROM cards WHERE seq = ?", ownerSeq), std::stoll(id) + 1);
}

TEST_F(ServerTest, FriendsAskAcceptDeleteAndShowUpAsPartners) {
    Player a, b;
    enter(a, "friendA", "侠客甲");
    enter(b, "friendB", "侠客乙");
    // Part of a name is enough: the text occurs in the second player's name but not in the
    // first's.
    Json::Value found = a.game.request(506, body("friendName", "客乙"));
    ASSERT_EQ(found["friends"].size(), 1u);
    EXPECT_EQ(found["friends"][0]["fid"].asInt64(), b.id);
    EXPECT_EQ(found["friends"][0]["fname"].asString(), "侠客乙");
    EXPECT_EQ(found["friends"][0]["fcid"].asInt64(), cards(b)["0"]["id"].asInt64());
    // The name is matched as text: pattern characters find nothing.
    EXPECT_EQ(a.game.request(506, body("friendName", "%"))["friends"].size(), 0u);

    Json::Value toB = body("friendId", Json::Int64(b.id));
    Json::Value toA = body("friendId", Json::Int64(a.id));
    ASSERT_EQ(a.game.request(502, toB)["result"].asInt(), 1);
    EXPECT_EQ(a.game.request(502, toB)["result"].asInt(), 0);  // asked already
    Json::Value empty(Json::objectValue);
    Json::Value reqs = b.game.request(508, empty);
    ASSERT_EQ(reqs["reqs"].size(), 1u);
    EXPECT_EQ(reqs["reqs"][0]["fid"].asInt64(), a.id);
    ASSERT_EQ(b.game.request(503, toA)["result"].asInt(), 1);
    EXPECT_EQ(b.game.request(508, empty)["reqs"].size(), 0u);
    EXPECT_EQ(a.game.request(501, empty)["friends"][0]["fid"].asInt64(), b.id);
    EXPECT_EQ(b.game.request(501, empty)["friends"][0]["fid"].asInt64(), a.id);
    // This list also decides who may be borrowed in the next battle, so it has to be requested
    // before the result that names a partner. "fis" is 1 for a friend and 0 for anyone else.
    Json::Value partners = a.game.request(509, empty);
    ASSERT_EQ(partners["friends"].size(), 1u);
    EXPECT_EQ(partners["friends"][0]["fis"].asInt(), 1);

    // Borrowing a friend's card pays the stage's friendship points, to the borrower and to the
    // lender alike.
    int64_t coins = character(a)["friendcoin"].asInt64();
    // The lender's points are read from the database, because the loaded copy of b would not show
    // what a's battle pays.
    const int64_t lent = dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", b.id);
    ASSERT_EQ(a.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 1);
    Json::Value result = stage(1, 1, 1, 1);
    result["win"] = 1;
    result["friendId"] = Json::Int64(b.id);
    result["isFriend"] = 1;
    ContentRow row =
        contentRow("xml/ptfbnew.xml", {{"zhang_id", "1"}, {"jie_id", "1"}, {"xiaoguan_id", "1"}});
    EXPECT_EQ(a.game.request(256, result)["friendCoin"].asInt64(), coins + num(row, "friendcoin"));
    EXPECT_EQ(dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", b.id),
              lent + num(row, "friendcoin"));
    // A player the last partner list did not offer earns nothing, and pays nothing, whatever id
    // the client names.
    Player c;
    // Enters after a's partner list was sent, so this player cannot be on it. Requesting the list
    // again before the battle could offer them and spoil the check.
    enter(c, "partner3", "侠客丙");
    // Read afresh, since the loaded character still has the points from before the first battle.
    coins = dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", a.id);
    const int64_t unasked = dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", c.id);
    ASSERT_EQ(a.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 1);
    result["friendId"] = Json::Int64(c.id);
    result["isFriend"] = 0;
    EXPECT_EQ(a.game.request(256, result)["friendCoin"].asInt64(), coins);
    EXPECT_EQ(dbInt(db, "SELECT friendcoin FROM characters WHERE id = ?", c.id), unasked);

    // One side's deletion ends the friendship for both.
    ASSERT_EQ(a.game.request(507, toB)["result"].asInt(), 1);
    EXPECT_EQ(a.game.request(501, empty)["friends"].size(), 0u);
    EXPECT_EQ(b.game.request(501, empty)["friends"].size(), 0u);
    EXPECT_EQ(a.game.request(509, empty)["friends"][0]["fis"].asInt(), 0);
    // After a deletion either may ask again. This time the request is turned down, which must
    // leave neither a friend nor an open request.
    ASSERT_EQ(b.game.request(502, toA)["result"].asInt(), 1);
    ASSERT_EQ(a.game.request(504, toB)["result"].asInt(), 1);
    EXPECT_EQ(a.game.request(501, empty)["friends"].size(), 0u);
    EXPECT_EQ(a.game.request(508, empty)["reqs"].size(), 0u);
}

TEST_F(ServerTest, TransitItemsAndDiamondOrdersAreCreditedOnce) {
    Player p;
    enter(p, "credit1", "富商");
    std::string ids = p.loaded[7]["transitIds"].asString();
    ASSERT_FALSE(ids.empty());
    int64_t money = character(p)["money"].asInt64();
    Json::Value got = p.game.request(402, body("chargeTransitIds", ids));
    ASSERT_EQ(got["result"].asInt(), 1) << compact(got);
    EXPECT_GT(got["money"].asInt64(), 0);
    // The same ids a second time are refused, and the balance loaded next must contain the amount
    // once.
    EXPECT_EQ(p.game.request(402, body("chargeTransitIds", ids))["result"].asInt(), 0);
    ASSERT_TRUE(p.load());
    EXPECT_EQ(character(p)["money"].asInt64(), money + got["money"].asInt64());
    EXPECT_EQ(p.loaded[7]["transitIds"].asString(), "");

    ContentRow package = contentRow("xml/diamond_dt.xml", {{"id", "1"}});
    // The price is read out of the description text, starting at its 25th byte and ending at the
    // first character that is not a digit. A change to the wording before the number breaks this
    // offset.
    int64_t price = std::atoll(package["desc"].c_str() + 24);
    Json::Value order;
    order["channelName"] = "360";
    order["channelUserId"] = "";
    order["playerId"] = Json::Int64(p.id);
    order["playerName"] = "";
    order["productId"] = 1;
    order["productName"] = "x";
    order["orderPrice"] = Json::Int64(price + 1);
    EXPECT_EQ(account(server.httpPort(), "createPayOrder", order), "0");  // not its price
    order["orderPrice"] = Json::Int64(price);
    std::string reply = account(server.httpPort(), "createPayOrder", order);
    Json::Value made;
    ASSERT_EQ(reply[0], '1');
    ASSERT_TRUE(parse(reply.substr(1), made));
    Json::Value credit;
    credit["wholeOrderId"] = made["wholeOrderId"];
    credit["diamondDesc"] = package["desc"];
    // The order is real and still unpaid when another player claims it. That attempt must neither
    // credit them nor use the order up, as the buyer claims it next.
    Player thief;
    enter(thief, "credit2", "旁人");
    EXPECT_EQ(thief.game.request(351, credit)["result"].asInt(), 0);  // not the buyer
    int64_t diamonds = character(p)["diamond"].asInt64();
    Json::Value paid = p.game.request(351, credit);
    ASSERT_EQ(paid["result"].asInt(), 1);
    // This is the amount credited, not the new balance; the balance is checked after the load
    // below.
    EXPECT_EQ(paid["diamond"].asInt64(), num(package, "num"));
    EXPECT_EQ(p.game.request(351, credit)["result"].asInt(), 0);
    ASSERT_TRUE(p.load());
    EXPECT_EQ(character(p)["diamond"].asInt64(), diamonds + num(package, "num"));
}

TEST_F(ServerTest, DeckLentCardAndShopPurchasesAreKept) {
    Player p;
    enter(p, "deck1", "排兵者");
    std::vector<int64_t> seqs = cardSeqs(p);
    // Five slots in order, with -1 for an empty one: the third card stands first and the first
    // card stands third. The gaps and the order must survive the load. The fifth card is left out,
    // so it can be lent and then consumed.
    std::string group = std::to_string(seqs[2]) + ",-1," + std::to_string(seqs[0]) + ",-1,-1";
    ASSERT_EQ(p.game.request(222, body("cardgroup", group))["result"].asInt(), 1);
    ASSERT_EQ(p.game.request(505, body("cardSeq", Json::Int64(seqs[4])))["result"].asInt(), 1);
    ASSERT_TRUE(p.load());
    EXPECT_EQ(character(p)["cardgroup"].asString(), group);
    EXPECT_EQ(p.loaded[8]["seq"].asInt64(), seqs[4]);
    // A card that left the deck may now feed another.
    Json::Value feed;
    feed["owner"] = Json::Int64(seqs[0]);
    feed["res"] = std::to_string(seqs[4]);
    ASSERT_EQ(p.game.request(262, feed)["result"].asInt(), 1);
    ASSERT_TRUE(p.load());
    EXPECT_EQ(p.loaded[8]["seq"].asInt(), -1);  // the lent card was consumed

    const Json::Value& kits = p.loaded[6]["kits"];
    ASSERT_GT(kits.size(), 0u);
    int64_t propId = kits["0"]["id"].asInt64(), price = kits["0"]["pri"].asInt64();
    int64_t diamonds = character(p)["diamond"].asInt64();
    Json::Value buy;
    buy["type"] = 2;
    buy["id"] = Json::Int64(propId);
    Json::Value bought = p.game.request(303, buy);
    ASSERT_EQ(bought["result"].asInt(), 1) << compact(bought);
    EXPECT_EQ(bought["diamond"].asInt64(), diamonds - price);
    ASSERT_TRUE(p.load());
    // The player had no props before, so the purchase is the first entry.
    EXPECT_EQ(p.loaded[0]["prop"]["0"]["id"].asInt64(), propId);
}

}  // namespace
}  // namespace devtest
