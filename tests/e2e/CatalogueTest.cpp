/*
 * Sends the game's requests one after another to a running server and compares three things for
 * each: the notification posted, the client's store and the server's database. Two tables drive
 * this: Row for requests that succeed, each with its own check, and Refusal for those turned down,
 * which share one set of checks. In both, `send` prepares the store or the database and builds the
 * request, RequestJourney exchanges it, and Figures taken beforehand show what changed. The
 * entries of a table run on one character and build on each other, so their order matters. A
 * separate test covers the heartbeat, which posts nothing.
 */
#include <json/json.h>

#include <algorithm>
#include <functional>

#include "base/Dictionary.h"
#include "base/Value.h"
#include "e2e/E2eFixture.h"
#include "net/HttpManager.h"
#include "net/TovaRequests.h"
#include "ui/CustomPop.h"

namespace e2e {
namespace {

using tova::Request;
namespace R = tova::TovaRequests;

// The figures a request may change, on the client.
struct Figures {
    // These stay 0 when the character has not been loaded, since figuresOf() then has no base info
    // to read.
    int32_t money = 0, diamond = 0, friendcoin = 0, bction = 0;
    size_t cards = 0, equips = 0;
    // Sums of the counts held, not numbers of entries: a second piece of a prop already in the bag
    // raises `props` by one although the list does not grow.
    int64_t props = 0, materials = 0;
    // Covers all the fields above. A figure added to the struct has to be added here and in
    // figuresOf() as well, or the tests that expect no change will not notice it.
    bool operator==(const Figures& o) const {
        return money == o.money && diamond == o.diamond && friendcoin == o.friendcoin &&
               bction == o.bction && cards == o.cards && equips == o.equips && props == o.props &&
               materials == o.materials;
    }
};

// Copies the values out of the live store, so the result keeps the old state while the store moves
// on. The player info must exist; the base info may be null.
Figures figuresOf(const tova::TovaData* data) {
    Figures f;
    const tova::PlayerInfo* p = data->playerInfo;
    if (const tova::BaseInfo* b = p->baseInfo) {
        f.money = b->money;
        f.diamond = b->diamond;
        f.friendcoin = b->friendcoin;
        f.bction = b->bction;
    }
    f.cards = p->cards.size();
    f.equips = p->equips.size();
    for (const tova::PropInfo& prop : p->props) f.props += prop.count;
    for (const tova::MaterialInfo& m : p->materials) f.materials += m.count;
    return f;
}

class CatalogueTest : public E2eTest {
protected:
    // What the server holds for the player, in one line for before/after comparisons.
    std::string serverState() {
        const int64_t id = data->playerId;
        std::string out;
        // Each query takes the player's id as its one parameter; where two columns are compared,
        // ?1 reuses the same value. Level and experience are folded into one sum, so a card at
        // level 3 with 105 experience adds 3105 and a change in either shows. TOTAL gives 0
        // instead of NULL for a player without rows. The space after each number keeps neighbours
        // apart: 1 and 23 must not read like 12 and 3.
        for (const char* sql :
             {"SELECT money FROM characters WHERE id = ?",
              "SELECT diamond FROM characters WHERE id = ?",
              "SELECT friendcoin FROM characters WHERE id = ?",
              "SELECT ap FROM characters WHERE id = ?",
              "SELECT COUNT(*) FROM cards WHERE owner = ?",
              "SELECT TOTAL(lv * 1000 + exp) FROM cards WHERE owner = ?",
              "SELECT TOTAL(count) FROM props WHERE owner = ?",
              "SELECT TOTAL(count) FROM materials WHERE owner = ?",
              "SELECT COUNT(*) FROM friend_requests WHERE from_id = ? OR to_id = ?1",
              "SELECT COUNT(*) FROM friends WHERE a = ?",
              "SELECT COUNT(*) FROM orders WHERE player_id = ? AND credited = 1",
              "SELECT COUNT(*) FROM battles WHERE owner = ?"})
            out += std::to_string(devtest::dbInt(db, sql, id)) + " ";
        return out;
    }

    // Asks the account service for a payment order of diamond package `package`; its id lands in
    // payOrderId.
    void createPayOrder(int package) {
        Json::Value order(Json::objectValue);
        order["channelName"] = "e2e";
        order["channelUserId"] = "e2e-user";
        order["playerId"] = data->playerId;
        order["playerName"] = base()->nick;
        order["productId"] = package;
        order["productName"] = "diamonds";
        // The price comes from the server's own package table, so the order agrees with the
        // package whatever that table holds.
        order["orderPrice"] = Json::Int64(
            devtest::dbInt(db, "SELECT price FROM diamond_packages WHERE id = ?", package));
        // Cleared first, so that a filled id afterwards can only come from this order and not from
        // an earlier one. It is checked as soon as messageSend returns, without waiting for a
        // notification.
        data->payOrderId.clear();
        ASSERT_EQ(tova::HttpManager::getInstance()->messageSend("createPayOrder", order),
                  tova::HttpManager::kAccepted);
        ASSERT_FALSE(data->payOrderId.empty());
    }

    // Read from the server's table, so the expected credit follows the content data instead of a
    // number written in the test.
    int64_t packageDiamonds(int package) {
        return devtest::dbInt(db, "SELECT num FROM diamond_packages WHERE id = ?", package);
    }

    // True when the cards table has a row with this seq; the owner is not compared. The checks use
    // it both for cards just drawn and, negated, for cards that were consumed.
    bool cardSeqOwned(int32_t seq) {
        return devtest::dbInt(db, "SELECT COUNT(*) FROM cards WHERE seq = ?", seq) == 1;
    }

    // The pointer leads into the store's card list, so it must not be used after the bag has been
    // loaded again. Null means that the client does not hold the card.
    const tova::CardInfo* card(int32_t seq) {
        for (const tova::CardInfo& c : data->playerInfo->cards)
            if (c.seq == seq) return &c;
        return nullptr;
    }

    static bool hasFriend(const std::vector<tova::FriendInfo>& list, int64_t id) {
        return std::any_of(list.begin(), list.end(),
                           [id](const tova::FriendInfo& f) { return f.fid == id; });
    }
};

// One request that must succeed. `before` is taken ahead of `send`, so whatever `send` itself
// changes is part of the difference that `check` sees. The notification is not always named after
// the command: 351 is answered under the name ending in 302. `check` receives the object posted
// with it and has to cast it to the type it expects.
struct Row {
    const char* what;
    std::function<Request()> send;  // prepares whatever the request needs and builds it
    const char* notification;
    std::function<void(const Figures& before, engine::Ref* object)> check;
};

// Every game request of the catalogue beyond the loading chain, answered by the server and
// applied to the store as the dispatcher says; each change is also the server's.
TEST_F(CatalogueTest, EveryGameRequestIsAnsweredAndAppliedToTheStore) {
    enter("catalog1", "目录甲");
    // Three more characters with connections of their own. The friend rows use them in different
    // roles: B is searched for and receives a request, C is accepted and later deleted, D is
    // refused.
    devtest::Player partnerB, partnerC, partnerD;
    ASSERT_EQ(partnerB.enter(server, "catalogb", "好友乙"), "");
    ASSERT_EQ(partnerC.enter(server, "catalogc", "好友丙"), "");
    ASSERT_EQ(partnerD.enter(server, "catalogd", "好友丁"), "");
    const int64_t me = data->playerId;
    // Makes a partner ask for the player's friendship over the partner's own connection. The
    // player's client is not told, and learns of it when it loads the requests.
    auto befriendMe = [me](devtest::Player& p) {
        Json::Value req(Json::objectValue);
        req["friendId"] = Json::Int64(me);
        return p.game.request(502, req)["result"].asInt() == 1;
    };

    // A new character's first sign-in earns the first entry of the prize table.
    const devtest::ContentRow firstPrize = devtest::contentTable("xml/loginprize.xml").at(0);
    // The price row is chosen to match the request sent later: type 0 without multi for
    // yiciChouka(0), and below it type 1 with multi for shiciChouka(1).
    const int64_t singleCost = devtest::num(
        devtest::contentRow("xml/chouka.xml", {{"type", "0"}, {"multi", "0"}}), "cost");
    const int64_t multiCost = devtest::num(
        devtest::contentRow("xml/chouka.xml", {{"type", "1"}, {"multi", "1"}}), "cost");
    // The first stage of the first chapter. The 252 row must start this same stage, because its
    // cost and the money range of the victory are checked against this entry.
    const devtest::ContentRow stage = devtest::contentRow(
        "xml/ptfbnew.xml", {{"zhang_id", "1"}, {"jie_id", "1"}, {"xiaoguan_id", "1"}});
    // Evolution: a card whose next class exists, two of it, and the materials and money its
    // star's rule asks for, put in place as test fixtures.
    const devtest::ContentRow evolving = devtest::contentRow("xml/card_dt.xml", {{"id", "1010"}});
    // The rule is looked up by the card's star, so the materials and the money follow the card
    // data if card 1010 changes.
    const devtest::ContentRow rule =
        devtest::contentRow("xml/jinjiegongshi.xml", {{"id", evolving.at("star")}});
    // Filled in by one lambda and read by a later one, so both variables have to live here,
    // outside the rows that capture them by reference. The value -1 stands until then.
    int32_t evolvedSlaver = -1;
    int32_t outOfDeck = -1;

    // The rows are a script and not a set: the six-card draw and the deck change supply the
    // materials of 262, 252 opens the battle that 256 ends, and the friend rows go from request to
    // acceptance to deletion. Moving or removing one can break those after it.
    const std::vector<Row> rows = {
        {"401 sign-in prize", [] { return R::getLoginPrize(); }, "MSG_GETLOGINPRIZE_401",
         [&](const Figures& before, engine::Ref* object) {
             // The prize goes to a single purse, chosen by its type. With type 4 and a number of
             // 20, diamonds must rise by 20 and money by 0; with another type it is the other way
             // round.
             const int64_t prize = devtest::num(firstPrize, "prize_num");
             const bool diamonds = devtest::num(firstPrize, "prize_type") == 4;
             EXPECT_EQ(base()->money, before.money + (diamonds ? 0 : prize));
             EXPECT_EQ(base()->diamond, before.diamond + (diamonds ? prize : 0));
             auto* text = dynamic_cast<engine::String*>(object);
             ASSERT_NE(text, nullptr);
             EXPECT_NE(text->getCString()[0], '\0');
             // The main scene's sign-in screen, when it has opened by now, shows the prize once
             // its stamp has flown: its pop-up must not be read as the next request's refusal.
             engine::Director::getInstance()->stepFrames(60);
             RequestJourney::dismissPopUp();
         }},
        {"402 transit collection",
         [&] {
             // Builds a comma-separated list of the items not yet collected: with 1, 2 and 3 in
             // the store and 2 already taken, it is "1,3". The comma goes in front of an id unless
             // the list is still empty.
             std::string ids;
             for (const tova::TransitInfo& item : data->playerInfo->transits)
                 if (!item.isget) ids += (ids.empty() ? "" : ",") + std::to_string(item.id);
             return R::chargeTransit(ids);
         },
         "MSG_CHARGETRANSIT_402",
         [&](const Figures& before, engine::Ref* object) {
             // Money and diamonds are added together because the items may pay in either; the sum
             // has to grow whichever it was.
             EXPECT_GT(base()->money + base()->diamond, before.money + before.diamond);
             auto* text = dynamic_cast<engine::String*>(object);
             ASSERT_NE(text, nullptr);
             // rfind with position 0 can match only at the start, so this asks whether the text
             // begins with the success message and ignores the rest.
             EXPECT_EQ(std::string(text->getCString()).rfind("领取成功", 0), 0u);
             EXPECT_EQ(devtest::dbInt(db,
                                      "SELECT COUNT(*) FROM transits WHERE owner = ? AND "
                                      "collected = 0",
                                      me),
                       0);
         }},
        {"351 diamonds paid through the platform",
         [&] {
             // The order has to be made before the claim. Its id stays in payOrderId, which the
             // next row overwrites with an order of its own.
             createPayOrder(1);
             return R::buyDiamondWithChannel("diamonds");
         },
         "MSG_BUYZUANSHI_302",
         [&](const Figures& before, engine::Ref* object) {
             auto* count = dynamic_cast<engine::Integer*>(object);
             ASSERT_NE(count, nullptr);
             EXPECT_EQ(count->getValue(), packageDiamonds(1));
             EXPECT_EQ(base()->diamond, before.diamond + packageDiamonds(1));
         }},
        {"302 the pending diamond order",
         [&] {
             // This path claims an order noted in the store, so the reference and the number of
             // diamonds are filled in by hand, as for a purchase that was paid but not yet
             // credited.
             createPayOrder(2);
             data->diamondOrder.purchaseRef = data->payOrderId;
             data->diamondOrder.quantity = static_cast<int32_t>(packageDiamonds(2));
             return R::buyDiamond();
         },
         "MSG_BUYZUANSHI_302",
         [&](const Figures& before, engine::Ref*) {
             EXPECT_EQ(base()->diamond, before.diamond + packageDiamonds(2));
         }},
        {"303 a prop from the shop",
         [&] { return R::buyGoods(2, data->storeList->props.at(0).id); }, "MSG_BUYGOODS_303",
         [&](const Figures& before, engine::Ref*) {
             // The price is read from the same shop entry that was bought, the first one, so the
             // two must keep the same index.
             EXPECT_EQ(base()->diamond, before.diamond - data->storeList->props.at(0).price);
             EXPECT_EQ(figuresOf(data).props, before.props + 1);
         }},
        {"313 a single draw for friendship coins", [] { return R::yiciChouka(0); },
         "MSG_YICICHOUKA_312",
         [&](const Figures& before, engine::Ref*) {
             EXPECT_EQ(base()->friendcoin, before.friendcoin - singleCost);
             EXPECT_EQ(data->playerInfo->cards.size(), before.cards + 1);
             ASSERT_EQ(data->drawnCards.size(), 1u);
             // The seq is given by the server; finding it in the database shows that the card
             // drawn on the client is a real row there.
             EXPECT_TRUE(cardSeqOwned(data->drawnCards[0].seq));
         }},
        {"315 the six-card draw for diamonds", [] { return R::shiciChouka(1); },
         "MSG_SHICICHOUKA_314",
         [&](const Figures& before, engine::Ref*) {
             EXPECT_EQ(base()->diamond, before.diamond - multiCost);
             EXPECT_EQ(data->playerInfo->cards.size(), before.cards + 6);
             // These six cards stay in drawnCards, and the first of them becomes a material in the
             // 262 row.
             ASSERT_EQ(data->drawnCards.size(), 6u);
             for (const tova::CardInfo& c : data->drawnCards) EXPECT_TRUE(cardSeqOwned(c.seq));
         }},
        {"222 a deck with an empty last slot",
         [&] {
             // The card in the fifth slot is remembered before -1 marks the slot as empty. Now out
             // of the deck, it is fed to the enhancement two rows further down.
             outOfDeck = base()->cardgroup[4];
             base()->cardgroup[4] = -1;
             return R::sendKazu();
         },
         "MSG_SENDKAZU_222",
         [&](const Figures&, engine::Ref*) {
             EXPECT_EQ(stored("deck0"), base()->cardgroup[0]);
             EXPECT_EQ(stored("deck4"), -1);
         }},
        {"505 the lent card", [&] { return R::updateSocialCard(base()->cardgroup[1]); },
         "MSG_UPDATESOCIALCARD_505",
         [&](const Figures&, engine::Ref*) {
             EXPECT_EQ(stored("social_seq"), base()->cardgroup[1]);
         }},
        {"262 enhancement with two materials",
         [&] {
             // The main card is the first of the deck. Its materials go into slots 0 and 2, with
             // slot 1 passed over, so the request has to cope with a gap.
             data->qMaincardSeq = base()->cardgroup[0];
             data->sucaiSeqs[0] = data->drawnCards.at(0).seq;
             data->sucaiSeqs[2] = outOfDeck;
             return R::qianghua();
         },
         "MSG_QIANGHUA_262",
         [&](const Figures& before, engine::Ref*) {
             EXPECT_EQ(data->playerInfo->cards.size(), before.cards - 2);
             EXPECT_FALSE(cardSeqOwned(outOfDeck));
             // The answer must empty the slots, or the next enhancement would name a card that no
             // longer exists.
             EXPECT_EQ(data->sucaiSeqs[0], -1);
             EXPECT_LT(base()->money, before.money);
             EXPECT_EQ(base()->money, stored("money"));
             const tova::CardInfo* main = card(base()->cardgroup[0]);
             ASSERT_NE(main, nullptr);
             // Level and experience are joined into one number so that either gain counts. A card
             // at level 1 with no experience gives exactly 100000; with 50 experience it gives
             // 100050, and at level 2 at least 200000.
             EXPECT_GT(main->lv * 100000 + main->exp, 100000);
             // The inequality above shows only that the card grew; here and below the exact level
             // and experience must be those the server stored.
             EXPECT_EQ(main->lv,
                       devtest::dbInt(db, "SELECT lv FROM cards WHERE seq = ?", main->seq));
             EXPECT_EQ(main->exp,
                       devtest::dbInt(db, "SELECT exp FROM cards WHERE seq = ?", main->seq));
             EXPECT_FALSE(data->prgParas.empty());
         }},
        {"264 evolution",
         [&] {
             const std::string owner = std::to_string(me);
             // Earlier draws and rewards may have brought copies of the same card: the two
             // fixtures are the cards made after this.
             const int64_t lastSeq =
                 devtest::dbInt(db, "SELECT COALESCE(MAX(seq), ?) FROM cards", 0);
             // Raises the money by just what the rule will take, so the evolution can be paid
             // whatever the earlier rows left.
             std::string sql = "UPDATE characters SET money = money + " + rule.at("money") +
                               " WHERE id = " + owner + ";";
             for (int k = 0; k < 2; ++k)
                 sql += "INSERT INTO cards (owner, card_id, lv, exp, atk, hp) VALUES (" + owner +
                        ", 1010, 1, 0, " + evolving.at("base_attack") + ", " +
                        evolving.at("base_hp") + ");";
             // A rule names up to four materials, and the id 0 marks a place without one.
             // Materials already held are added to: with 2 in the bag and 3 required, the row ends
             // at 5 and does not clash with the existing entry.
             for (int m = 1; m <= 4; ++m) {
                 const std::string id = rule.at("material" + std::to_string(m) + "id");
                 if (id != "0")
                     sql += "INSERT INTO materials (owner, material_id, count) VALUES (" + owner +
                            ", " + id + ", " + rule.at("material" + std::to_string(m) + "num") +
                            ") ON CONFLICT(owner, material_id) DO UPDATE SET count = count + "
                            "excluded.count;";
             }
             // EXPECT is used here, not ASSERT, because this lambda returns a Request and the
             // fatal macros need a function returning void.
             EXPECT_TRUE(devtest::dbExec(db, sql));
             // The client learns of the fixtures the way it learns of everything: by loading.
             EXPECT_EQ(journey->exchange(R::getAllCard(), "MSG_GETALLCARD_214"),
                       RequestJourney::Answer::Notified);
             // The materials and the character follow the bag, so that the client also knows of
             // the means to pay before it asks for the evolution.
             EXPECT_EQ(journey->exchange(R::getMaterialInfo(), "MSG_GETMATERIAL_217"),
                       RequestJourney::Answer::Notified);
             EXPECT_EQ(journey->exchange(R::getCharInfo(), "MSG_GETCHARINFO_211"),
                       RequestJourney::Answer::Notified);
             std::vector<int32_t> copies;
             // Keeps the copies numbered above the highest seq seen before the insert. If that was
             // 40 and the new ones are 41 and 42, an older card 1010 with seq 17 is passed over.
             for (const tova::CardInfo& c : data->playerInfo->cards)
                 if (c.id == 1010 && c.seq > lastSeq) copies.push_back(c.seq);
             EXPECT_EQ(copies.size(), 2u);
             data->jMaincardSeq = copies.at(0);
             // Kept in a local variable too, because the answer resets jFukaSeq to -1 and the
             // check still has to name the consumed card.
             data->jFukaSeq = evolvedSlaver = copies.at(1);
             return R::jinjie();
         },
         "MSG_JINJIE_264",
         [&](const Figures&, engine::Ref*) {
             const tova::CardInfo* main = card(data->jMaincardSeq);
             ASSERT_NE(main, nullptr);
             EXPECT_EQ(main->id, 1011);
             EXPECT_EQ(main->cardClass, 1);
             EXPECT_EQ(data->jFukaSeq, -1);
             EXPECT_EQ(devtest::dbInt(db, "SELECT card_id FROM cards WHERE seq = ?", main->seq),
                       1011);
             EXPECT_FALSE(cardSeqOwned(evolvedSlaver));
             // The answer updates the main card only: the consumed second card and the money
             // paid reach the store with the next loading of the bag and the character.
             EXPECT_NE(card(evolvedSlaver), nullptr);
             // Loading here also serves the loop, which compares the money and the number of cards
             // with the server right after this check and would find the old ones. `main` points
             // into the bag that is being replaced and is not read again.
             EXPECT_EQ(journey->exchange(R::getAllCard(), "MSG_GETALLCARD_214"),
                       RequestJourney::Answer::Notified);
             EXPECT_EQ(journey->exchange(R::getCharInfo(), "MSG_GETCHARINFO_211"),
                       RequestJourney::Answer::Notified);
             EXPECT_EQ(card(evolvedSlaver), nullptr);
         }},
        {"252 the older battle start",
         [&] {
             // All three parts of the stage are 1, matching the `stage` entry whose cost is
             // checked below.
             data->curZhangId = data->curJieId = data->curXiaoguanId = 1;
             data->fbMode = 0;
             return R::zhandoukaishi();
         },
         "MSG_ZHANDOUKAISHI_252",
         [&](const Figures& before, engine::Ref*) {
             EXPECT_EQ(base()->bction, before.bction - devtest::num(stage, "bction"));
             EXPECT_EQ(base()->bction, stored("ap"));
         }},
        {"256 the won battle's result",
         [&] {
             // Reports a win in the battle opened by the row before. A fresh FriendInfo with fid
             // -1 says that no friend took part, and clears whatever the store held there.
             data->battleWin = 1;
             data->playerInfo->battleFriend = tova::FriendInfo();
             data->playerInfo->battleFriend.fid = -1;
             return R::zhandoujieguo();
         },
         "MSG_NEWZHANDOUSHENGLI_256",
         [&](const Figures& before, engine::Ref* object) {
             // The content gives a range for the money and not a fixed sum, so the gain is checked
             // against both ends, and the total against the server's afterwards.
             EXPECT_GE(base()->money - before.money, devtest::num(stage, "money_min"));
             EXPECT_LE(base()->money - before.money, devtest::num(stage, "money_max"));
             EXPECT_EQ(base()->money, stored("money"));
             // Winning the first stage moves the progress on to the second.
             EXPECT_EQ(data->playerInfo->ptJindu->guan, 2);
             auto* rewards = dynamic_cast<engine::Dictionary*>(object);
             ASSERT_NE(rewards, nullptr);
             auto* cards = rewards->get<engine::Array>("cardIds");
             ASSERT_NE(cards, nullptr);
             // The number of cards won may vary, so the growth of the bag is compared with the
             // list of ids in the posted dictionary.
             EXPECT_EQ(data->playerInfo->cards.size(), before.cards + cards->count());
         }},
        {"506 search by name", [] { return R::searchFriend("好友乙"); }, "MSG_SEARCHFRIEND_506",
         [&](const Figures&, engine::Ref*) {
             EXPECT_TRUE(hasFriend(data->playerInfo->searchResults, partnerB.id));
         }},
        {"502 a friend request", [&] { return R::friendReq(static_cast<int>(partnerB.id)); },
         "MSG_SENDFRIENDREQ_502",
         [&](const Figures&, engine::Ref*) {
             EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM friend_requests WHERE to_id = ?",
                                      partnerB.id),
                       1);
         }},
        {"508 the requests received",
         [&] {
             // Both requests must reach the server before the list is asked for; the check counts
             // on exactly these two.
             EXPECT_TRUE(befriendMe(partnerC));
             EXPECT_TRUE(befriendMe(partnerD));
             return R::getFriendReq();
         },
         "MSG_GETFRIENDREQ_508",
         [&](const Figures&, engine::Ref*) {
             EXPECT_EQ(data->playerInfo->friendReqs.size(), 2u);
             EXPECT_TRUE(hasFriend(data->playerInfo->friendReqs, partnerC.id));
         }},
        {"503 accepting one", [&] { return R::acceptFriendReq(static_cast<int>(partnerC.id)); },
         "MSG_ACCEPTFRIENDREQ_503",
         [&](const Figures&, engine::Ref*) {
             // Counts the friendships on the player's side, where the accepted partner is the
             // first one.
             EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM friends WHERE a = ?", me), 1);
         }},
        {"504 refusing the other",
         [&] { return R::refuseFriendReq(static_cast<int>(partnerD.id)); },
         "MSG_REFUSEFRIENDREQ_504",
         [&](const Figures&, engine::Ref*) {
             // No request is left at all: accepting C's removed it, just as refusing D's did.
             EXPECT_EQ(
                 devtest::dbInt(db, "SELECT COUNT(*) FROM friend_requests WHERE to_id = ?", me), 0);
         }},
        {"501 the friend list", [] { return R::getFriendList(); }, "MSG_GETFRIENDLIST_501",
         [&](const Figures&, engine::Ref*) {
             ASSERT_EQ(data->playerInfo->friends.size(), 1u);
             EXPECT_EQ(data->playerInfo->friends[0].fid, partnerC.id);
             EXPECT_STREQ(data->playerInfo->friends[0].fname, "好友丙");
         }},
        {"509 partners for a battle", [] { return R::getRandomFriendList(); },
         "MSG_GETRANDOMFRIENDLIST_509",
         [&](const Figures&, engine::Ref*) {
             const auto& partners = data->playerInfo->randomFriends;
             ASSERT_EQ(partners.size(), 3u);  // every other character
             // Each partner carries a flag telling friends from strangers. C, accepted above, must
             // have 1, while B, whose request is still unanswered, and D, who was refused, have 0.
             for (const tova::FriendInfo& f : partners)
                 EXPECT_EQ(f.isFriend, f.fid == partnerC.id ? 1 : 0) << f.fid;
         }},
        {"507 deleting the friend", [&] { return R::delFriend(static_cast<int>(partnerC.id)); },
         "MSG_DELFRIEND_507",
         [&](const Figures&, engine::Ref*) {
             // Both columns are searched with the same id, so the friendship has to be gone from
             // the partner's side as well as the player's.
             EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM friends WHERE a = ? OR b = ?1", me),
                       0);
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Taken before send(), since some rows already change the store while preparing their
        // request.
        const Figures before = figuresOf(data);
        const Request request = row.send();
        // Stops the whole test at the first request without its notification, since later rows
        // rely on the earlier ones. The refusal text and the server's log are printed to tell why.
        ASSERT_EQ(journey->exchange(request, row.notification), RequestJourney::Answer::Notified)
            << journey->refusal() << "\n"
            << server.log();
        // Runs before the comparisons below, so a check may load data again to bring the store up
        // to date for them.
        row.check(before, journey->notifiedObject());
        // Whatever the request changed, the figures the store holds are the server's.
        EXPECT_EQ(base()->money, stored("money"));
        EXPECT_EQ(base()->diamond, stored("diamond"));
        EXPECT_EQ(base()->friendcoin, stored("friendcoin"));
        EXPECT_EQ(static_cast<int64_t>(data->playerInfo->cards.size()), storedCards());
    }
}

// The keep-alive has no handler: its answer changes nothing and posts nothing, and the
// connection stays usable.
TEST_F(CatalogueTest, TheHeartbeatIsAnsweredWithoutAnyChange) {
    enter("beat01");
    // Created after enter(), so the notifications of the loading are not in the log.
    PostLog posts;
    const Figures before = figuresOf(data);
    // Sent without waiting, as there is no notification to wait for. The friend list is then
    // requested on the same connection; once it has arrived, anything the heartbeat had posted
    // would be expected in the log as well.
    R::send(R::heartbeat());
    ASSERT_EQ(journey->exchange(R::getFriendList(), "MSG_GETFRIENDLIST_501"),
              RequestJourney::Answer::Notified);
    EXPECT_EQ(posts.names, std::vector<std::string>{"MSG_GETFRIENDLIST_501"});
    EXPECT_TRUE(figuresOf(data) == before);
    // Without this, a heartbeat that never reached the server would pass all the checks above.
    EXPECT_TRUE(server.logShows("cmd=666"));
}

// One request that must be turned down. `notification` is what a success would post, and `message`
// is the full text expected in the pop-up. No check of its own is needed, as the loop tests the
// same things for each.
struct Refusal {
    const char* what;
    std::function<Request()> send;
    const char* notification;
    const char* message;
};

// A refusal shows the server's message in the pop-up, posts nothing, and changes nothing on
// either side.
TEST_F(CatalogueTest, ARefusalShowsItsMessageAndChangesNothing) {
    enter("refuse01");
    // Sets up the first two cases: the order is claimed once, so that claiming it again is
    // refused, and one draw is made, after which the friendship coins no longer cover another.
    createPayOrder(1);
    ASSERT_EQ(journey->exchange(R::buyDiamondWithChannel("diamonds"), "MSG_BUYZUANSHI_302"),
              RequestJourney::Answer::Notified);
    ASSERT_EQ(journey->exchange(R::yiciChouka(0), "MSG_YICICHOUKA_312"),
              RequestJourney::Answer::Notified);

    const std::vector<Refusal> refusals = {
        {"a second claim of the same order", [] { return R::buyDiamondWithChannel("diamonds"); },
         "MSG_BUYZUANSHI_302", "这笔订单已经到账"},
        {"a draw without the friendship coins", [] { return R::yiciChouka(0); },
         "MSG_YICICHOUKA_312", "友情点不足"},
        {"a friend request to oneself", [&] { return R::friendReq(data->playerId); },
         "MSG_SENDFRIENDREQ_502", "不能添加自己为好友"},
        {"an enhancement of a card that is not the player's",
         [&] {
             // The main card is a seq the player does not hold, while the material is a real card
             // from the bag, so the refusal has to come from the main card.
             data->qMaincardSeq = 987654;
             data->sucaiSeqs[0] = data->playerInfo->cards.back().seq;
             return R::qianghua();
         },
         "MSG_QIANGHUA_262", "这张卡牌不属于你"},
        {"a battle on a stage not yet open",
         [&] {
             data->curZhangId = 1;
             data->curJieId = 1;
             // The third stage, on a character that has not won even the first.
             data->curXiaoguanId = 3;
             data->fbMode = 0;
             return R::newZhandoukaishi();
         },
         "MSG_NEWZHANDOUKAISHI_253", "这个关卡还没有开启"},
        {"a battle result without a battle",
         [&] {
             // No battle is open at this point because the case above was refused; a case that
             // starts one must not be put before this.
             data->battleWin = 1;
             data->playerInfo->battleFriend.fid = -1;
             return R::zhandoujieguo();
         },
         "MSG_NEWZHANDOUSHENGLI_256", "没有进行中的战斗"},
    };

    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // A new log for each case, so a post from an earlier one cannot be counted here.
        PostLog posts;
        const Figures before = figuresOf(data);
        const std::vector<CardKey> bag = bagOf(data);
        // All three snapshots come before send(), so preparing a request may set selections such
        // as qMaincardSeq but must not touch the figures, the bag or the database.
        const std::string serverBefore = serverState();
        const Request request = refusal.send();
        ASSERT_EQ(journey->exchange(request, refusal.notification),
                  RequestJourney::Answer::Refused);
        ASSERT_NE(tova::CustomPop::currentPop, nullptr);
        EXPECT_EQ(tova::CustomPop::currentPop->shownText(), refusal.message);
        EXPECT_EQ(tova::CustomPop::currentCode, 0);
        EXPECT_TRUE(posts.names.empty());
        EXPECT_TRUE(figuresOf(data) == before);
        // Compares the bag card by card, where the figures hold just the number of cards and would
        // miss one that was swapped or changed.
        EXPECT_EQ(bagOf(data), bag);
        EXPECT_EQ(serverState(), serverBefore);
    }
}

}  // namespace
}  // namespace e2e
