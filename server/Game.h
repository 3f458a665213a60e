#pragma once

#include <json/json.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Content.h"
#include "Db.h"

namespace devserver {

// What one game connection knows about its player: nothing until the first link (999) binds it
// to the account whose login key it showed.
struct Session {
    int64_t accountId = 0;
    // The account has its character on this server (told at the first link, or made here).
    bool hasCharacter = false;
    // The partners of the last list this connection was offered for a battle (509): a result
    // pays friendship points for one of them only, never for an id the client names on its own.
    std::set<int64_t> offeredPartners;
};

// The game's rules on the server side. Every request runs in one transaction: a refusal or a
// failure leaves the database as it was.
// How far `account`'s own clock runs ahead of the server's (the tester's `admin clock`), in
// seconds; 0 for a player whose clock was never moved.
int64_t playerClockOffset(Db& db, int64_t account);

class Game {
public:
    static constexpr int64_t kMaxActionPoints = 50;
    static constexpr int64_t kActionPointPeriod = 60;  // seconds per regenerated point
    static constexpr int64_t kMaxCards = 200;          // keeps the card list within one frame
    static constexpr int64_t kMaxFriends = 20;
    // Requests waiting for one player's answer: keeps the request list within one frame.
    static constexpr int64_t kMaxFriendRequests = 50;
    static constexpr int64_t kMaxPartners = 10;       // players offered before a battle
    static constexpr int64_t kMaxFriendPartners = 5;  // of them friends at most

    explicit Game(const Content& content) : content_(content) {}

    // Answers one request. The answer always carries "result" and "message".
    Json::Value handle(Db& db, Session& session, int32_t command, const Json::Value& request) const;
    // The requests whose answer needs no database (the heartbeat, the announcement): answered at
    // once where they arrive, with no worker in between.
    static bool needsNoDatabase(int32_t command) { return command == 666 || command == 218; }
    Json::Value answerWithoutDatabase(int32_t command) const;

    // Account-service hooks: the transit item of a new login day, given on login.
    void grantDailyTransit(Db& db, int64_t accountId) const;
    // Diamond packages of the content, kept in the database for the orders.
    void storeDiamondPackages(Db& db) const;
    // A new card of the card table's type (level 1, its base figures) in the player's bag; its seq.
    // Makes the card `seq` the character's first deck card and the one it lends (a character the
    // server or a tester makes with one card).
    static void lendFirstCard(Db& db, int64_t player, int64_t seq);
    int64_t addCard(Db& db, int64_t player, int64_t cardId) const;
    void addProp(Db& db, int64_t player, int64_t id, int64_t n) const;
    void addMaterial(Db& db, int64_t player, int64_t id, int64_t n) const;

private:
    Json::Value dispatch(Db& db, Session& session, int32_t command, const Json::Value& req) const;

    Json::Value firstLink(Db& db, Session& s, const Json::Value& req) const;
    Json::Value createCharacter(Db& db, Session& s, const Json::Value& req) const;
    Json::Value charInfo(Db& db, int64_t player) const;
    Json::Value propList(Db& db, int64_t player) const;
    Json::Value equipList(Db& db, int64_t player) const;
    Json::Value cardList(Db& db, int64_t player) const;
    Json::Value progress(Db& db, int64_t player) const;
    Json::Value materialList(Db& db, int64_t player) const;
    Json::Value transitList(Db& db, int64_t player) const;
    Json::Value socialCard(Db& db, int64_t player) const;
    Json::Value storeList() const;
    Json::Value diamondList(Db& db) const;
    Json::Value setDeck(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value setSocialCard(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value battleStart(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value battleResult(Db& db, int64_t player, const std::set<int64_t>& offered,
                             const Json::Value& req) const;
    Json::Value enhance(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value evolve(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value draw(Db& db, int64_t player, const Json::Value& req, bool multi) const;
    Json::Value buyGoods(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value creditOrder(Db& db, int64_t player, const std::string& orderId) const;
    Json::Value loginPrize(Db& db, int64_t player) const;
    Json::Value collectTransit(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value friendList(Db& db, int64_t player) const;
    Json::Value friendRequest(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value friendAnswer(Db& db, int64_t player, const Json::Value& req, bool accept) const;
    Json::Value friendSearch(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value friendDelete(Db& db, int64_t player, const Json::Value& req) const;
    Json::Value friendRequests(Db& db, int64_t player) const;
    // The partner list; null when the player would be offered nobody and the residents must be
    // made first, which only a writing transaction may (`mayAddResidents`).
    Json::Value randomPartners(Db& db, Session& s, int64_t player, bool mayAddResidents) const;
    std::vector<int64_t> pickStrangers(Db& db, int64_t count, std::set<int64_t>& taken) const;
    // Makes the resident partners that do not exist yet; how many it made.
    int64_t addResidents(Db& db) const;

    // Building blocks shared by the handlers above.
    Json::Value cardObject(Db& db, int64_t seq) const;
    int64_t addEquip(Db& db, int64_t player, int64_t id) const;
    int64_t cardCount(Db& db, int64_t player) const;
    void removeCard(Db& db, int64_t player, int64_t seq) const;
    int64_t cardPexp(const CardRow& row, int64_t lv) const;
    Json::Value friendObject(Db& db, int64_t other) const;
    // A success answer listing the players `ids` under `key`.
    Json::Value friendsAnswer(Db& db, const std::vector<int64_t>& ids, const char* key) const;
    void addTransit(Db& db, int64_t player, const std::string& name, const std::string& desc,
                    int64_t money, int64_t diamond, int64_t propId, int64_t propNum,
                    int64_t cardId) const;

    const Content& content_;
};

}  // namespace devserver
