/*
 * Answers the numbered requests of a game client with JSON, keeping each player's state in SQLite
 * and reading the game's rules from content_. Control runs from handle(), which opens a
 * transaction, through dispatch(), which checks login and character and picks one handler, to
 * small building blocks that add or remove cards, props and money. The answer itself decides the
 * transaction's fate: a positive "result" commits, while a refusal, a null answer or an exception
 * rolls back, so a handler may refuse after it has already written. Between requests a connection
 * carries its Session: the account, whether it has a character, and the partners last offered,
 * which a later battle result is checked against.
 */
#include "Game.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "Crypto.h"
#include "Util.h"

namespace devserver {

namespace {

// The positive "result" is what makes handle() commit, so a handler that changed rows must build
// its answer on this.
Json::Value ok() {
    Json::Value a(Json::objectValue);
    a["result"] = 1;
    a["message"] = "";
    return a;
}

// A "result" of 0 leaves the transaction uncommitted: whatever the handler wrote before refusing
// is undone.
Json::Value refuse(const std::string& message) {
    Json::Value a(Json::objectValue);
    a["result"] = 0;
    a["message"] = message;
    return a;
}

const char* kBadRequest = "请求参数错误";
const char* kNotYourCard = "这张卡牌不属于你";

// A keyed list: members "0", "1", ... in order.
void append(Json::Value& keyed, const Json::Value& item) {
    // The key is the size before the insertion: an empty list gets "0", the next item "1". That
    // holds while nothing else is put into the object and nothing is removed. JsonCpp keeps
    // members sorted as text, so "10" is written out before "2"; the order of the list is in the
    // keys, not in their place.
    keyed[std::to_string(keyed.size())] = item;
}

Json::Value idNum(int64_t id, int64_t num) {
    Json::Value v(Json::objectValue);
    v["id"] = Json::Int64(id);
    v["num"] = Json::Int64(num);
    return v;
}

// One row of the characters table in memory. Changes made here reach the database only through the
// UPDATE a handler runs afterwards, and several handlers write just some of the columns.
struct Character {
    int64_t id = 0;
    std::string nick, icon, desc;
    // ap and apTime belong together: ap is the number of points held at the moment apTime. Read
    // them through currentAp() and store both after a change.
    int64_t sex = 0, party = 0, money = 0, diamond = 0, friendcoin = 0, ap = 0, apTime = 0;
    int64_t lv = 1, exp = 0, social = -1;
    // Slots hold the seq of a row in cards, not a card id of the content; -1 is an empty slot.
    int64_t deck[5] = {-1, -1, -1, -1, -1};
    // The furthest stage opened, as (zhang, jie, guan), first for mode 0 (the pt_ columns), then
    // for mode 1 (the hd_ columns).
    int64_t progress[2][3] = {{1, 1, 1}, {1, 1, 1}};
};

// Returns false and leaves `c` as it was when there is no such row. The handlers ignore the result
// because dispatch() has already found the character in the same transaction.
bool loadCharacter(Db& db, int64_t id, Character& c) {
    Stmt q = db.prepare(
        "SELECT nick, icon, descr, sex, party, money, diamond, friendcoin, ap, ap_time, lv, exp,"
        " social_seq, deck0, deck1, deck2, deck3, deck4, pt_zhang, pt_jie, pt_guan, hd_zhang,"
        " hd_jie, hd_guan FROM characters WHERE id = ?");
    q.bind(1, id);
    if (!q.step()) return false;
    c.id = id;
    c.nick = q.text(0);
    c.icon = q.text(1);
    c.desc = q.text(2);
    c.sex = q.integer(3);
    c.party = q.integer(4);
    c.money = q.integer(5);
    c.diamond = q.integer(6);
    c.friendcoin = q.integer(7);
    c.ap = q.integer(8);
    c.apTime = q.integer(9);
    c.lv = q.integer(10);
    c.exp = q.integer(11);
    c.social = q.integer(12);
    for (int i = 0; i < 5; ++i) c.deck[i] = q.integer(13 + i);
    for (int m = 0; m < 2; ++m) {
        // The column numbers follow the order of the SELECT above, so a column added in the middle
        // shifts everything after it. The progress columns start at 18: for m = 1, k = 1 this
        // reads 18 + 3 + 1 = 22, which is hd_jie.
        for (int k = 0; k < 3; ++k) c.progress[m][k] = q.integer(18 + m * 3 + k);
    }
    return true;
}

// Writes absolute balances, not differences. The caller must have loaded them in the same
// transaction, and an UPDATE that adds to one of these columns in between would be overwritten
// here.
void setMoney(Db& db, int64_t id, int64_t money, int64_t diamond, int64_t friendcoin) {
    db.prepare("UPDATE characters SET money = ?, diamond = ?, friendcoin = ? WHERE id = ?")
        .bind(1, money)
        .bind(2, diamond)
        .bind(3, friendcoin)
        .bind(4, id)
        .run();
}

// Action points regenerate one per period up to the ceiling. The stored pair (points, time) is
// read through this, so nothing has to tick on the server.
void currentAp(const Character& c, int64_t t, int64_t& ap, int64_t& apTime, int64_t& resume) {
    const int64_t max = Game::kMaxActionPoints, period = Game::kActionPointPeriod;
    ap = c.ap;
    apTime = c.apTime;
    if (ap < max) {
        // A clock that stands before the stored time gains nothing, rather than taking points
        // away.
        int64_t gained = t > apTime ? (t - apTime) / period : 0;
        ap = std::min(ap + gained, max);
        // The time moves on by whole periods only, so the part of a period already waited is kept.
        // With a period of 300 and 700 gone by, well below the ceiling: 2 points gained, the time
        // moves 600, and resume is 300 - 100 = 200.
        apTime += gained * period;
    }
    if (ap >= max) {
        // At the ceiling no time is saved up: the stamp becomes the present, so the first point
        // spent from a full store takes a whole period to return. A resume of -1 tells the caller
        // that nothing is regenerating.
        apTime = t;
        resume = -1;
    } else {
        resume = period - (t - apTime);
    }
}

std::string progressText(const int64_t p[3]) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// Must be asked about a real seq: -1 would match any empty slot. The callers have passed the seq
// through ownedCard() first.
bool inDeck(const Character& c, int64_t seq) {
    return std::find(std::begin(c.deck), std::end(c.deck), seq) != std::end(c.deck);
}

struct OwnedCard {
    int64_t cardId = 0, lv = 0, exp = 0;
};

// The owner is part of the look-up, so another player's card and a card that does not exist give
// the same false. Card numbers taken from a request go through here before anything is changed
// with them.
bool ownedCard(Db& db, int64_t player, int64_t seq, OwnedCard& out) {
    Stmt q = db.prepare("SELECT card_id, lv, exp FROM cards WHERE seq = ? AND owner = ?");
    q.bind(1, seq).bind(2, player);
    if (!q.step()) return false;
    out.cardId = q.integer(0);
    out.lv = q.integer(1);
    out.exp = q.integer(2);
    return true;
}

// A material the player never had has no row and counts as 0, the same as one used up.
int64_t materialCount(Db& db, int64_t player, int64_t id) {
    Stmt q = db.prepare("SELECT count FROM materials WHERE owner = ? AND material_id = ?");
    q.bind(1, player).bind(2, id);
    return q.step() ? q.integer(0) : 0;
}

// A friendship is stored as two rows, (a, b) and (b, a), which friendAnswer() writes and
// friendDelete() removes together. One direction is therefore enough to ask for.
bool areFriends(Db& db, int64_t a, int64_t b) {
    Stmt q = db.prepare("SELECT 1 FROM friends WHERE a = ? AND b = ?");
    q.bind(1, a).bind(2, b);
    return q.step();
}

int64_t friendCount(Db& db, int64_t a) {
    Stmt q = db.prepare("SELECT COUNT(*) FROM friends WHERE a = ?");
    q.bind(1, a);
    return q.step() ? q.integer(0) : 0;
}

bool characterExists(Db& db, int64_t id) {
    Stmt q = db.prepare("SELECT 1 FROM characters WHERE id = ?");
    q.bind(1, id);
    return q.step();
}

// Reads which stage a request means. The outputs may be half filled when this returns false, so
// the caller must refuse without using them.
bool readStage(const Json::Value& req, int64_t& zhang, int64_t& jie, int64_t& guan, int& mode) {
    int64_t diff = 0;
    if (!jsonInt(req, "zhang", zhang) || !jsonInt(req, "jie", jie) || !jsonInt(req, "guan", guan) ||
        !jsonInt(req, "diff", diff) || (diff != 1 && diff != 2)) {
        return false;
    }
    // The request counts the mode from 1, the program from 0: diff 2 becomes mode 1. The mode
    // indexes Character::progress and the content's stages, and it is also what the diff column of
    // battles holds.
    mode = static_cast<int>(diff - 1);
    return true;
}

// Strict UTF-8: no overlong form, no surrogate, nothing past U+10FFFF. `accept` sees every code
// point and may refuse it; false at the first malformed or refused one.
template <typename Accept>
bool utf8CodePoints(const std::string& text, Accept accept) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t n = 1;
        // `least` is the smallest code point that needs this many bytes; it is how overlong forms
        // are found. E0 80 AF decodes to 0x2F, far below 0x800, and is refused at the end of the
        // loop.
        uint32_t cp = lead, least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            n = 2;
            cp = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            n = 3;
            cp = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            n = 4;
            cp = lead & 0x07u;
            least = 0x10000;
        } else if (lead >= 0x80) {
            return false;  // a continuation byte, C0, C1 or F5..FF as a lead
        }
        // A sequence cut off by the end of the text is refused before its bytes are read. Since i
        // is below the size here, the subtraction cannot wrap round, as adding to i might.
        if (n > text.size() - i) return false;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            // Each continuation byte brings six bits. For E4 B8 AD the lead gives 4, then 4 << 6 |
            // 0x38 = 0x138, then 0x138 << 6 | 0x2D = 0x4E2D.
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // The lead byte alone does not settle the upper bound: F4 90 80 80 decodes to 0x110000,
        // one past the last code point. The caller's own test comes last, so it is never shown a
        // malformed value.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || !accept(cp)) {
            return false;
        }
        i += n;
    }
    return true;
}

// Fisher-Yates with the server's per-thread generator.
void shuffle(std::vector<int64_t>& values) {
    // The loop starts at the size and stops at 1, so an empty or one-element list is left alone
    // without the unsigned index wrapping round.
    for (size_t i = values.size(); i > 1; --i) {
        // The range takes in i - 1 itself: an element must be able to stay where it is, or the
        // orders would not be equally likely.
        size_t j = static_cast<size_t>(randomBetween(0, static_cast<int64_t>(i) - 1));
        std::swap(values[i - 1], values[j]);
    }
}

// Accepts an empty text and control characters; what must be shown as a name goes through
// readable() instead.
bool validUtf8(const std::string& text) {
    return utf8CodePoints(text, [](uint32_t) { return true; });
}

// A name other players will see: strict UTF-8 without control characters (C0, DEL, C1), within
// the client's field size.
bool readable(const std::string& text, size_t maxBytes) {
    // The limit counts bytes, not characters: 19 bytes hold six Chinese characters of three bytes
    // each, and a seventh is refused.
    if (text.empty() || text.size() > maxBytes) return false;
    return utf8CodePoints(text, [](uint32_t cp) { return cp >= 0x20 && (cp < 0x7F || cp > 0x9F); });
}

}  // namespace

// Runs one request from start to end. The database work is in an inner scope, so that the
// transaction is closed before the function decides whether a second one is needed.
Json::Value Game::handle(Db& db, Session& session, int32_t command,
                         const Json::Value& request) const {
    // Requests that only read do not need the write lock; everything else takes it up front so
    // that two writers never deadlock on an upgrade.
    static const std::set<int32_t> readOnly = {211, 212, 213, 214, 215, 217, 218, 219, 220,
                                               301, 304, 501, 506, 508, 509, 666, 999};
    try {
        Json::Value answer;
        {
            // A command in the set gets a reading transaction, any other a writing one. A handler
            // that starts to write must have its command taken out of the set.
            Transaction tx(db, readOnly.count(command) == 0);
            // The offset is read inside the transaction and is 0 before login. The clock object is
            // declared after the transaction, so it lasts through the commit and ends just before
            // the transaction does.
            const PlayerClock clock(session.accountId ? playerClockOffset(db, session.accountId)
                                                      : 0);
            answer = dispatch(db, session, command, request);
            // The null test must come first: JsonCpp turns a null value into an object as soon as
            // a member is asked for with [], and the test for a null answer further down would
            // then no longer see it.
            if (!answer.isNull() && answer["result"].asInt() > 0) tx.commit();
        }
        // The partner list of a player alone on the server needs the residents made: once per
        // server, so only then does it take the write lock.
        if (command == 509 && answer.isNull()) {
            // The first transaction has ended by now; SQLite cannot begin one inside another on
            // the same connection. Nothing is carried over from it: randomPartners() reads
            // everything again, since another player may have arrived in between.
            Transaction tx(db, true);
            answer = randomPartners(db, session, session.accountId, true);
            tx.commit();
        }
        return answer;
    } catch (const std::exception& e) {
        // The transaction has already been rolled back while the exception left its scope. A
        // failed commit also ends here, so the client is told to try again and never sees the
        // answer that was prepared.
        logLine("game: database error on " + std::to_string(command) + ": " + e.what());
        return refuse("服务器繁忙，请稍后再试");
    }
}

// Gives a bare success for any command but 218, so the caller must decide which commands may come
// here.
Json::Value Game::answerWithoutDatabase(int32_t command) const {
    Json::Value a = ok();
    if (command == 218)
        a["content"] = "欢迎来到开发服务器.本服务器仅供开发与测试使用,数据随时可能清空.祝游戏愉快.";
    return a;
}

// An account without a row has no shift: its offset is 0.
int64_t playerClockOffset(Db& db, int64_t account) {
    Stmt q = db.prepare("SELECT offset FROM player_clocks WHERE account_id = ?");
    q.bind(1, account);
    return q.step() ? q.integer(0) : 0;
}

// Lets requests through three gates in turn: a few are open to everybody, 201 needs an account,
// and the rest need a character. Handlers below the last gate may take it that the player's row
// exists.
Json::Value Game::dispatch(Db& db, Session& s, int32_t command, const Json::Value& req) const {
    switch (command) {
        case 999:
            return firstLink(db, s, req);
        case 666:
        case 218:
            return answerWithoutDatabase(command);
        default:
            break;
    }
    if (s.accountId == 0) return refuse("请先登录");
    // Must stand before the character check below, or a new account would be told to create a
    // character and could never do so.
    if (command == 201) return createCharacter(db, s, req);
    const int64_t p = s.accountId;
    // Asked of the database on each request instead of trusting the flag in the session. The
    // account's number is also the character's id, which is why one number serves for both.
    if (!characterExists(db, p)) return refuse("请先创建角色");
    switch (command) {
        case 211:
            return charInfo(db, p);
        case 212:
            return propList(db, p);
        case 213:
            return equipList(db, p);
        case 214:
            return cardList(db, p);
        case 215:
            return progress(db, p);
        case 217:
            return materialList(db, p);
        case 219:
            return transitList(db, p);
        case 220:
            return socialCard(db, p);
        case 222:
            return setDeck(db, p, req);
        case 252:
        case 253:
            // 252 and 253 share this handler, as 255 and 256 share the next one: the mode is taken
            // from the request's "diff", not from the command number.
            return battleStart(db, p, req);
        case 255:
        case 256:
            return battleResult(db, p, s.offeredPartners, req);
        case 262:
            return enhance(db, p, req);
        case 264:
            return evolve(db, p, req);
        case 301:
            return storeList();
        case 302: {
            std::string order;
            if (!jsonText(req, "backKey", order)) return refuse(kBadRequest);
            // 302 and 351 differ only in the member that names the order. Whichever comes first is
            // credited; the other is then refused by creditOrder().
            return creditOrder(db, p, order);
        }
        case 303:
            return buyGoods(db, p, req);
        case 304:
            return diamondList(db);
        case 313:
            return draw(db, p, req, false);
        case 315:
            return draw(db, p, req, true);
        case 351: {
            std::string order;
            if (!jsonText(req, "wholeOrderId", order)) return refuse(kBadRequest);
            return creditOrder(db, p, order);
        }
        case 401:
            return loginPrize(db, p);
        case 402:
            return collectTransit(db, p, req);
        case 501:
            return friendList(db, p);
        case 502:
            return friendRequest(db, p, req);
        case 503:
            return friendAnswer(db, p, req, true);
        case 504:
            return friendAnswer(db, p, req, false);
        case 505:
            return setSocialCard(db, p, req);
        case 506:
            return friendSearch(db, p, req);
        case 507:
            return friendDelete(db, p, req);
        case 508:
            return friendRequests(db, p);
        case 509:
            // May return null, which asks handle() to call again with permission to write; 509
            // itself runs in a reading transaction.
            return randomPartners(db, s, p, false);
        default:
            return refuse("未知的请求");
    }
}

// --- account and loading ---------------------------------------------------------------------

Json::Value Game::firstLink(Db& db, Session& s, const Json::Value& req) const {
    // Ties the connection to an account by the key the client holds. The session is changed only
    // after the key has been found and its time checked.
    std::string skey;
    if (!jsonText(req, "skey", skey) || skey.empty() || skey.size() > 128) {
        return refuse("登录已失效，请重新登录");
    }
    Stmt q = db.prepare("SELECT account_id, expires FROM login_keys WHERE skey_hash = ?");
    // The table is searched by the key's SHA-256, so the key itself need not be stored. The length
    // limit above bounds what is hashed.
    q.bind(1, sha256Hex(skey));
    // The expiry is read only when a row was found. A key is still accepted in the very second it
    // expires, because the comparison is a strict less-than.
    if (!q.step() || q.integer(1) < now()) return refuse("登录已失效，请重新登录");
    s.accountId = q.integer(0);
    Json::Value a = ok();
    // One character per account on this server: the character takes the account's number, so the
    // id handed out here stays right when the character is made later on this connection.
    a["playerId"] = Json::Int64(s.accountId);
    s.hasCharacter = characterExists(db, s.accountId);
    a["hadrole"] = s.hasCharacter ? 1 : 0;
    return a;
}

// Makes the character in two steps: first the row with an empty deck, then the starting cards,
// whose seq numbers exist only once they are inserted. All refusals come before the first write.
Json::Value Game::createCharacter(Db& db, Session& s, const Json::Value& req) const {
    std::string nick, icon, desc;
    int64_t sex = 0, party = 0;
    if (!jsonText(req, "nick", nick) || !jsonInt(req, "sex", sex) ||
        !jsonInt(req, "party", party) || !jsonText(req, "icon", icon) ||
        !jsonText(req, "desc", desc)) {
        return refuse(kBadRequest);
    }
    if (characterExists(db, s.accountId)) return refuse("你已经创建过角色了");
    // Measured in bytes, so six three-byte characters fit and a seventh does not. Unlike the icon
    // and the description, the name may be neither empty nor hold control characters.
    if (!readable(nick, 19)) return refuse("角色名长度不合适");
    if (icon.size() > 19 || desc.size() > 151 || !validUtf8(icon) || !validUtf8(desc)) {
        return refuse(kBadRequest);
    }
    {
        // The block ends the look-up before the writing starts: a Stmt is reset when it leaves its
        // scope.
        Stmt q = db.prepare("SELECT 1 FROM characters WHERE nick = ?");
        q.bind(1, nick);
        if (q.step()) return refuse("该角色名已被使用");
    }
    // Looks up the same offer that draw() uses for type 1 with several cards, which is paid in
    // diamonds. A new player can afford it once and keeps 100: a cost of 280 would give 380.
    // Without such an offer the start is 100.
    const DrawOffer* guideDraw = content_.drawOffer(1, true);
    int64_t diamonds = (guideDraw ? guideDraw->cost : 0) + 100;
    int64_t t = now();
    db.prepare(
          "INSERT INTO characters (id, nick, sex, party, icon, descr, money, diamond, friendcoin,"
          " ap, ap_time, lv, exp, deck0, deck1, deck2, deck3, deck4, social_seq, pt_zhang, pt_jie,"
          " pt_guan, hd_zhang, hd_jie, hd_guan, created) VALUES (?, ?, ?, ?, ?, ?, 5000, ?, 200,"
          " ?, ?, 1, 0, -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, ?)")
        .bind(1, s.accountId)
        .bind(2, nick)
        .bind(3, sex)
        .bind(4, party)
        .bind(5, icon)
        .bind(6, desc)
        .bind(7, diamonds)
        .bind(8, kMaxActionPoints)
        .bind(9, t)
        .bind(10, t)
        .run();
    // The guide's first battle is fought with the starting deck, slot by slot as the content
    // lays it out.
    int64_t deck[5];
    // The first card of the starting deck is also the one lent to friends. With a deck of -1, 7, 9
    // the first slot leaves this at -1, the second sets it to the seq of the new card 7, and later
    // slots no longer change it.
    int64_t social = -1;
    for (int i = 0; i < 5; ++i) {
        int64_t cardId = content_.starterDeck()[i];
        deck[i] = cardId < 0 ? -1 : addCard(db, s.accountId, cardId);
        if (social < 0) social = deck[i];
    }
    s.hasCharacter = true;
    db.prepare(
          "UPDATE characters SET deck0 = ?, deck1 = ?, deck2 = ?, deck3 = ?, deck4 = ?,"
          " social_seq = ? WHERE id = ?")
        .bind(1, deck[0])
        .bind(2, deck[1])
        .bind(3, deck[2])
        .bind(4, deck[3])
        .bind(5, deck[4])
        .bind(6, social)
        .bind(7, s.accountId)
        .run();
    // The gift holds the first prop of the price list. With an empty list both the id and the
    // number are 0, and collectTransit() passes over such a prop. The parcel is not in the
    // player's balance until it is collected.
    int64_t propId = content_.propPrices().empty() ? 0 : content_.propPrices().begin()->first;
    addTransit(db, s.accountId, "新手补给", "初入乱世的见面礼", 1000, 0, propId, propId ? 1 : 0, 0);
    return ok();
}

Json::Value Game::charInfo(Db& db, int64_t player) const {
    Character c;
    loadCharacter(db, player, c);
    int64_t ap, apTime, resume;
    // The regenerated points are worked out for the answer and not stored, which is what lets this
    // request stay a reading one.
    currentAp(c, now(), ap, apTime, resume);
    int64_t attack = 0;
    // The deck's strength is the sum over its filled slots; a slot whose card row is not found
    // adds nothing.
    for (int64_t seq : c.deck) {
        if (seq < 0) continue;
        Stmt q = db.prepare("SELECT atk FROM cards WHERE seq = ?");
        q.bind(1, seq);
        if (q.step()) attack += q.integer(0);
    }
    Json::Value a = ok();
    a["sex"] = Json::Int64(c.sex);
    a["bction"] = Json::Int64(ap);
    a["resume"] = Json::Int64(resume);
    a["nick"] = c.nick;
    a["icon"] = c.icon;
    a["desc"] = c.desc;
    a["party"] = Json::Int64(c.party);
    a["money"] = Json::Int64(c.money);
    a["diamond"] = Json::Int64(c.diamond);
    a["head"] = 0;
    a["clothes"] = 0;
    a["weapon"] = 0;
    a["playerLv"] = Json::Int64(c.lv);
    a["playerExp"] = Json::Int64(c.exp);
    // What is still missing to the next level, not the level's whole need: 30 gathered out of 100
    // gives 70. battleResult() answers in the same way.
    a["playerNeedExp"] = Json::Int64(content_.playerLevelExp(c.lv) - c.exp);
    a["friendcoin"] = Json::Int64(c.friendcoin);
    // Always five numbers, with -1 kept for an empty slot, so that the position tells the slot.
    // setDeck() takes the same list back.
    a["cardgroup"] = joinInts(std::vector<int64_t>(std::begin(c.deck), std::end(c.deck)));
    a["bttack"] = Json::Int64(attack);
    a["RTP"] = Json::Int64(kActionPointPeriod);
    return a;
}

Json::Value Game::propList(Db& db, int64_t player) const {
    Json::Value list(Json::objectValue);
    Stmt q = db.prepare(
        "SELECT prop_id, count FROM props WHERE owner = ? AND count > 0 ORDER BY prop_id");
    q.bind(1, player);
    while (q.step()) append(list, idNum(q.integer(0), q.integer(1)));
    Json::Value a = ok();
    a["prop"] = list;
    return a;
}

// Each piece of equipment is a row with its own seq, so two of a kind are two entries here, where
// props and materials show one entry with a count.
Json::Value Game::equipList(Db& db, int64_t player) const {
    Json::Value list(Json::objectValue);
    Stmt q = db.prepare("SELECT equip_id, seq FROM equips WHERE owner = ? ORDER BY seq");
    q.bind(1, player);
    while (q.step()) {
        Json::Value e(Json::objectValue);
        e["id"] = Json::Int64(q.integer(0));
        e["seq"] = Json::Int64(q.integer(1));
        append(list, e);
    }
    Json::Value a = ok();
    a["equip"] = list;
    return a;
}

Json::Value Game::cardList(Db& db, int64_t player) const {
    // The numbers are gathered first, so the select is finished before cardObject() runs a query
    // of its own for every card.
    std::vector<int64_t> seqs;
    {
        Stmt q = db.prepare("SELECT seq FROM cards WHERE owner = ? ORDER BY seq");
        q.bind(1, player);
        while (q.step()) seqs.push_back(q.integer(0));
    }
    Json::Value list(Json::objectValue);
    for (int64_t seq : seqs) append(list, cardObject(db, seq));
    Json::Value a = ok();
    a["card"] = list;
    return a;
}

Json::Value Game::progress(Db& db, int64_t player) const {
    Character c;
    loadCharacter(db, player, c);
    Json::Value a = ok();
    a["easy"] = progressText(c.progress[0]);
    a["hard"] = progressText(c.progress[1]);
    return a;
}

Json::Value Game::materialList(Db& db, int64_t player) const {
    Json::Value list(Json::objectValue);
    // Spending a material lowers its count and leaves the row, so rows may stand at 0; the
    // condition keeps them out of the list.
    Stmt q = db.prepare(
        "SELECT material_id, count FROM materials WHERE owner = ? AND count > 0"
        " ORDER BY material_id");
    q.bind(1, player);
    while (q.step()) append(list, idNum(q.integer(0), q.integer(1)));
    Json::Value a = ok();
    a["material"] = list;
    return a;
}

Json::Value Game::transitList(Db& db, int64_t player) const {
    // The answer is four parallel lists joined by commas: the n-th entry of each belongs to the
    // same parcel. A name or description put in by addTransit() must therefore hold no comma, or
    // the entries after it would shift.
    std::vector<int64_t> ids, got;
    std::string names, descs;
    Stmt q = db.prepare(
        "SELECT id, name, descr FROM transits WHERE owner = ? AND collected = 0 ORDER BY id");
    q.bind(1, player);
    while (q.step()) {
        if (!ids.empty()) {
            names += ',';
            descs += ',';
        }
        ids.push_back(q.integer(0));
        // One 0 per parcel, so that this list is as long as the others; the query returns only
        // parcels not yet collected.
        got.push_back(0);
        names += q.text(1);
        descs += q.text(2);
    }
    Json::Value a = ok();
    a["transitIds"] = joinInts(ids);
    a["isget"] = joinInts(got);
    a["names"] = names;
    a["descs"] = descs;
    return a;
}

Json::Value Game::socialCard(Db& db, int64_t player) const {
    Character c;
    loadCharacter(db, player, c);
    Json::Value a = ok();
    a["seq"] = Json::Int64(c.social);
    return a;
}

// Works from the content alone. The prices come from the same tables buyGoods() charges by, so
// what is shown is what is paid.
Json::Value Game::storeList() const {
    Json::Value gifts(Json::objectValue), kits(Json::objectValue), equips(Json::objectValue);
    auto priced = [](int64_t id, int64_t price) {
        Json::Value v(Json::objectValue);
        v["id"] = Json::Int64(id);
        v["pri"] = Json::Int64(price);
        return v;
    };
    for (const GiftPack& g : content_.giftPacks()) append(gifts, priced(g.id, g.price));
    for (const auto& p : content_.propPrices()) append(kits, priced(p.first, p.second));
    for (const auto& e : content_.equipPrices()) append(equips, priced(e.first, e.second));
    Json::Value a = ok();
    a["gifts"] = gifts;
    a["kits"] = kits;
    a["equips"] = equips;
    return a;
}

Json::Value Game::diamondList(Db& db) const {
    Json::Value list(Json::objectValue);
    // The rows are those storeDiamondPackages() wrote. "pri" and "hpri" go out as text just as
    // they are stored, and the separate price column is not part of the answer.
    Stmt q = db.prepare("SELECT id, num, pri, descr, disc, hpri FROM diamond_packages ORDER BY id");
    while (q.step()) {
        Json::Value d(Json::objectValue);
        d["id"] = Json::Int64(q.integer(0));
        d["num"] = Json::Int64(q.integer(1));
        d["pri"] = q.text(2);
        d["desc"] = q.text(3);
        d["disc"] = q.text(4);
        d["hpri"] = q.text(5);
        append(list, d);
    }
    Json::Value a = ok();
    a["diamonds"] = list;
    return a;
}

// --- deck ------------------------------------------------------------------------------------

Json::Value Game::setDeck(Db& db, int64_t player, const Json::Value& req) const {
    std::string text;
    std::vector<int64_t> seqs;
    // Exactly five entries are required, one for each slot; an empty slot must be sent as -1 and
    // cannot be left out.
    if (!jsonText(req, "cardgroup", text) || !parseIntList(text, seqs) || seqs.size() != 5) {
        return refuse(kBadRequest);
    }
    std::set<int64_t> seen;
    for (int64_t seq : seqs) {
        // Skipped before the duplicate check, since several slots may be empty at once.
        if (seq == -1) continue;
        OwnedCard card;
        if (!ownedCard(db, player, seq, card)) return refuse(kNotYourCard);
        // The insertion reports whether the seq was new. Without this, one strong card could fill
        // all five slots.
        if (!seen.insert(seq).second) return refuse("同一张卡牌不能放入两个位置");
    }
    if (seen.empty()) return refuse("卡组中至少要有一张卡牌");
    db.prepare(
          "UPDATE characters SET deck0 = ?, deck1 = ?, deck2 = ?, deck3 = ?, deck4 = ?"
          " WHERE id = ?")
        .bind(1, seqs[0])
        .bind(2, seqs[1])
        .bind(3, seqs[2])
        .bind(4, seqs[3])
        .bind(5, seqs[4])
        .bind(6, player)
        .run();
    return ok();
}

// -1 withdraws the chosen card. Friends are then shown the first card of the deck, because
// friendObject() falls back to it.
Json::Value Game::setSocialCard(Db& db, int64_t player, const Json::Value& req) const {
    int64_t seq = 0;
    if (!jsonInt(req, "cardSeq", seq)) return refuse(kBadRequest);
    OwnedCard card;
    if (seq != -1 && !ownedCard(db, player, seq, card)) return refuse(kNotYourCard);
    db.prepare("UPDATE characters SET social_seq = ? WHERE id = ?")
        .bind(1, seq)
        .bind(2, player)
        .run();
    return ok();
}

// --- battle ----------------------------------------------------------------------------------

Json::Value Game::battleStart(Db& db, int64_t player, const Json::Value& req) const {
    // Opens a battle: checks the stage and the deck, takes the action points and notes the battle,
    // which battleResult() later uses up.
    int64_t zhang, jie, guan;
    int mode;
    if (!readStage(req, zhang, jie, guan, mode)) return refuse(kBadRequest);
    const StageRow* stage = content_.stage(mode, zhang, jie, guan);
    if (!stage) return refuse("没有这个关卡");
    Character c;
    loadCharacter(db, player, c);
    const int64_t* reached = c.progress[mode];
    // The tuples compare zhang first, then jie, then guan. With 2,1,3 reached, 1,9,9 is open
    // because its zhang is lower, while 2,1,4 is refused. The stage reached is itself open.
    if (std::tie(zhang, jie, guan) > std::tie(reached[0], reached[1], reached[2])) {
        return refuse("这个关卡还没有开启");
    }
    // The deck can be empty here even though setDeck() refuses that, because a character may have
    // been made from a starting deck without cards.
    if (std::all_of(std::begin(c.deck), std::end(c.deck), [](int64_t s) { return s < 0; })) {
        return refuse("卡组中至少要有一张卡牌");
    }
    int64_t t = now();
    int64_t ap, apTime, resume;
    // Brings the points up to the present before the cost is compared; the stored number alone
    // could be long out of date.
    currentAp(c, t, ap, apTime, resume);
    if (ap < stage->bction) return refuse("体力不足，请稍后再来");
    ap -= stage->bction;
    // Both halves of the pair are written. With the points alone, the periods just credited would
    // lie after the old time and be counted a second time.
    db.prepare("UPDATE characters SET ap = ?, ap_time = ? WHERE id = ?")
        .bind(1, ap)
        .bind(2, apTime)
        .bind(3, player)
        .run();
    // One battle at a time: a new start replaces a battle that was never reported.
    db.prepare(
          "INSERT OR REPLACE INTO battles (owner, diff, zhang, jie, guan, started)"
          " VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, player)
        .bind(2, mode)
        .bind(3, zhang)
        .bind(4, jie)
        .bind(5, guan)
        .bind(6, t)
        .run();
    c.ap = ap;
    c.apTime = apTime;
    // Asked again with the points after the cost: a player who was full had resume -1 a moment ago
    // and now has a whole period to wait.
    currentAp(c, t, ap, apTime, resume);
    Json::Value a = ok();
    a["bction"] = Json::Int64(ap);
    a["resume"] = Json::Int64(resume);
    return a;
}

Json::Value Game::battleResult(Db& db, int64_t player, const std::set<int64_t>& offered,
                               const Json::Value& req) const {
    // Closes the battle opened by battleStart() and pays out a win. A "win" other than 1 uses up
    // the battle just the same and answers the unchanged totals with empty reward lists.
    int64_t zhang, jie, guan, win = 0, friendId = -1;
    int mode;
    if (!readStage(req, zhang, jie, guan, mode) || !jsonInt(req, "win", win)) {
        return refuse(kBadRequest);
    }
    // The partner is optional: without the member the id stays -1 and no friendship points are
    // paid. A member that cannot be read as a number refuses the whole report.
    if (req.isMember("friendId") && !jsonInt(req, "friendId", friendId)) {
        return refuse(kBadRequest);
    }
    {
        Stmt q = db.prepare(
            "SELECT 1 FROM battles WHERE owner = ? AND diff = ? AND zhang = ? AND jie = ?"
            " AND guan = ?");
        q.bind(1, player).bind(2, mode).bind(3, zhang).bind(4, jie).bind(5, guan);
        // A result is taken once per battle start: a repeated or invented report earns nothing.
        if (!q.step()) return refuse("没有进行中的战斗");
    }
    // Taken away before any reward is given. A refusal further down rolls this back too, so the
    // battle can then still be reported.
    db.prepare("DELETE FROM battles WHERE owner = ?").bind(1, player).run();
    const StageRow* stage = content_.stage(mode, zhang, jie, guan);
    if (!stage) return refuse("没有这个关卡");
    Character c;
    loadCharacter(db, player, c);

    Json::Value kits(Json::arrayValue), stuffs(Json::arrayValue), cards(Json::arrayValue);
    if (win == 1) {
        // Points into `c` itself: when nextStage() moves these three numbers, the UPDATE and the
        // answer below see the new stage.
        int64_t* reached = c.progress[mode];
        // A first win is a win at the furthest open stage. It has to be worked out here, before
        // the progress moves on; replaying an earlier stage does not count as one.
        bool firstWin = zhang == reached[0] && jie == reached[1] && guan == reached[2];
        c.money += randomBetween(stage->moneyMin, stage->moneyMax);
        for (int64_t id : stage->rewardProps) {
            // 30 of the 100 equally likely values pass. Every prop of the list is drawn for by
            // itself, so one win may bring several of them or none.
            if (randomBetween(1, 100) <= 30) {
                addProp(db, player, id, 1);
                kits.append(idNum(id, 1));
            }
        }
        for (int64_t id : stage->rewardMaterials) {
            if (randomBetween(1, 100) <= 50) {
                addMaterial(db, player, id, 1);
                stuffs.append(idNum(id, 1));
            }
        }
        // A first win always brings one card of the stage's pool, later wins sometimes.
        if (!stage->rewardCards.empty() && cardCount(db, player) < kMaxCards &&
            (firstWin || randomBetween(1, 100) <= 30)) {
            // Each entry of the list is equally likely. When the player already holds kMaxCards
            // the card is left out and the win still counts, unlike draw(), which refuses as a
            // whole.
            int64_t id = stage->rewardCards[static_cast<size_t>(
                randomBetween(0, static_cast<int64_t>(stage->rewardCards.size()) - 1))];
            cards.append(cardObject(db, addCard(db, player, id)));
        }
        const int64_t maxLv = content_.maxPlayerLevel();
        c.exp += stage->playerExp;
        // Experience is counted within the level, so one win may climb several. If level 1 needs
        // 100 and level 2 needs 150, then 280 points at level 1 leave 180 at level 2 and 30 at
        // level 3.
        while (c.lv < maxLv && c.exp >= content_.playerLevelExp(c.lv)) {
            c.exp -= content_.playerLevelExp(c.lv);
            ++c.lv;
        }
        // At the top level the experience stops one short of the level's need, so the answer's
        // "playerNeedExp" never falls below 1.
        if (c.lv >= maxLv) c.exp = std::min(c.exp, content_.playerLevelExp(c.lv) - 1);
        // A friend's card earns the stage's friendship points, a stranger's half of them; the
        // lender earns as much as the borrower, so lending a card is worth something.
        if (friendId > 0 && friendId != player && offered.count(friendId) &&
            characterExists(db, friendId)) {
            // The partner must be among those last offered to this session, so an id of the
            // client's own choosing earns nothing. The half is rounded down: 5 points from a
            // friend's card are 2 from a stranger's.
            const int64_t earned =
                areFriends(db, player, friendId) ? stage->friendcoin : stage->friendcoin / 2;
            c.friendcoin += earned;
            // Adds in SQL because the lender's row is not loaded here. It cannot collide with the
            // absolute friendcoin written below, since the lender is never the player.
            db.prepare("UPDATE characters SET friendcoin = friendcoin + ? WHERE id = ?")
                .bind(1, earned)
                .bind(2, friendId)
                .run();
        }
        // Moves the progress on only from the furthest stage; otherwise winning an old stage again
        // would open a new one.
        if (firstWin) content_.nextStage(mode, reached[0], reached[1], reached[2]);
        db.prepare(
              "UPDATE characters SET money = ?, friendcoin = ?, lv = ?, exp = ?, pt_zhang = ?,"
              " pt_jie = ?, pt_guan = ?, hd_zhang = ?, hd_jie = ?, hd_guan = ? WHERE id = ?")
            .bind(1, c.money)
            .bind(2, c.friendcoin)
            .bind(3, c.lv)
            .bind(4, c.exp)
            .bind(5, c.progress[0][0])
            .bind(6, c.progress[0][1])
            .bind(7, c.progress[0][2])
            .bind(8, c.progress[1][0])
            .bind(9, c.progress[1][1])
            .bind(10, c.progress[1][2])
            .bind(11, player)
            .run();
    }
    Json::Value a = ok();
    // The new total, as are the level and the friendship points; "kits", "stuffs" and "cards" list
    // only what this battle brought.
    a["money"] = Json::Int64(c.money);
    a["kits"] = kits;
    a["stuffs"] = stuffs;
    a["cards"] = cards;
    a["taskpt"] = progressText(c.progress[0]);
    a["taskhd"] = progressText(c.progress[1]);
    a["playerLv"] = Json::Int64(c.lv);
    a["playerExp"] = Json::Int64(c.exp);
    a["playerNeedExp"] = Json::Int64(content_.playerLevelExp(c.lv) - c.exp);
    a["friendCoin"] = Json::Int64(c.friendcoin);
    return a;
}

// --- enhancement and evolution ---------------------------------------------------------------

Json::Value Game::enhance(Db& db, int64_t player, const Json::Value& req) const {
    // Feeds cards to the card `owner`, which here is the seq of a card and not a player.
    // Everything is checked and added up first; the materials are removed once the result is
    // known.
    int64_t owner = 0;
    std::string res;
    std::vector<int64_t> materials;
    if (!jsonInt(req, "owner", owner) || !jsonText(req, "res", res) ||
        !parseIntList(res, materials)) {
        return refuse(kBadRequest);
    }
    if (materials.empty()) return refuse("请选择素材卡牌");
    if (materials.size() > 10) return refuse("一次最多使用十张素材卡牌");
    Character c;
    loadCharacter(db, player, c);
    OwnedCard main;
    if (!ownedCard(db, player, owner, main)) return refuse(kNotYourCard);
    const CardRow* row = content_.card(main.cardId);
    if (!row) return refuse("卡牌数据错误");
    // Refused at the top level, where the materials would be consumed for nothing.
    if (main.lv >= row->maxLv) return refuse("这张卡牌已经达到等级上限");
    int64_t gained = 0;
    std::set<int64_t> seen;
    for (int64_t seq : materials) {
        OwnedCard m;
        // A card cannot feed itself, as it would be deleted and then updated. The set stops one
        // material from being listed twice and counted twice.
        if (seq == owner || !seen.insert(seq).second) return refuse(kBadRequest);
        if (!ownedCard(db, player, seq, m)) return refuse(kNotYourCard);
        // removeCard() does not touch the deck slots, so a card still in the deck would leave its
        // slot pointing at a deleted row.
        if (inDeck(c, seq)) return refuse("卡组中的卡牌不能作为素材");
        const CardRow* mrow = content_.card(m.cardId);
        // A card the content does not know feeds nothing but still counts in the price and is
        // consumed.
        gained += mrow ? cardPexp(*mrow, m.lv) : 0;
    }
    // The price goes by the level before the enhancement, for each material: at 200 a card, three
    // cards cost 600 however many levels are gained.
    int64_t cost = content_.enhanceCost(main.lv) * static_cast<int64_t>(materials.size());
    if (c.money < cost) return refuse("金币不足");
    c.money -= cost;
    int64_t lv = main.lv, exp = main.exp + gained;
    // Experience carries over from level to level. With 50 needed at level 1 and 80 at level 2, a
    // total of 150 leaves 100 at level 2 and 20 at level 3.
    while (lv < row->maxLv && exp >= content_.levelExp(lv)) {
        exp -= content_.levelExp(lv);
        ++lv;
    }
    // Experience beyond the top level is dropped, since there is no level left for it to count
    // towards.
    if (lv >= row->maxLv) exp = 0;
    // Goes through removeCard() so that a material which was lent to friends also stops being
    // lent.
    for (int64_t seq : materials) removeCard(db, player, seq);
    // Worked out afresh from the base values instead of added to the stored ones, so it depends on
    // the level alone. Base 100 with growth 12 gives 100 + 12 * 4 = 148 at level 5.
    int64_t atk = row->baseAttack + row->growAttack * (lv - 1);
    int64_t hp = row->baseHp + row->growHp * (lv - 1);
    db.prepare("UPDATE cards SET lv = ?, exp = ?, atk = ?, hp = ? WHERE seq = ?")
        .bind(1, lv)
        .bind(2, exp)
        .bind(3, atk)
        .bind(4, hp)
        .bind(5, owner)
        .run();
    db.prepare("UPDATE characters SET money = ? WHERE id = ?")
        .bind(1, c.money)
        .bind(2, player)
        .run();
    Json::Value a = ok();
    a["money"] = Json::Int64(c.money);
    a["lv"] = Json::Int64(lv);
    a["exp"] = Json::Int64(exp);
    a["hp"] = Json::Int64(hp);
    a["atk"] = Json::Int64(atk);
    a["nexp"] = Json::Int64(content_.levelExp(lv));
    a["pexp"] = Json::Int64(cardPexp(*row, lv));
    a["sex"] = Json::Int64(row->sex);
    return a;
}

Json::Value Game::evolve(Db& db, int64_t player, const Json::Value& req) const {
    // Raises the card `owner` to its next form and consumes `slaver`; both are seq numbers of
    // cards.
    int64_t owner = 0, slaver = 0;
    if (!jsonInt(req, "owner", owner) || !jsonInt(req, "slaver", slaver)) {
        return refuse(kBadRequest);
    }
    OwnedCard main, second;
    if (!ownedCard(db, player, owner, main) || !ownedCard(db, player, slaver, second)) {
        return refuse(kNotYourCard);
    }
    // Without this a single card would serve as both, and the row to be raised would be deleted
    // first.
    if (owner == slaver) return refuse(kBadRequest);
    Character c;
    loadCharacter(db, player, c);
    const CardRow* row = content_.card(main.cardId);
    // The next form has the following id, and the first digits must stay the same: 1230 leads to
    // 1231, but 1239 does not lead to 1240, since 124 is not 123.
    const CardRow* next = content_.card(main.cardId + 1);
    // The highest cls a card can reach is one below its star: with star 4, cls 2 may still rise to
    // 3, and cls 3 is refused. Cards below star 3 never evolve.
    if (!row || row->star < 3 || row->cls + 1 >= row->star || !next ||
        next->id / 10 != row->id / 10 || next->cls != row->cls + 1) {
        return refuse("这张卡牌不能进阶");
    }
    // The second card may be at any form or level as long as its id without the last digit is the
    // same: 1230 and 1231 both serve for 1230.
    if (second.cardId / 10 != main.cardId / 10) return refuse("副卡必须是同一名门客");
    if (inDeck(c, slaver)) return refuse("卡组中的卡牌不能作为副卡");
    const EvolutionRow* rule = content_.evolution(row->star);
    if (!rule) return refuse("这张卡牌不能进阶");
    for (const auto& need : rule->materials) {
        // All materials are looked at before the first is taken, so the refusal names a shortage
        // while nothing has been written.
        if (materialCount(db, player, need.first) < need.second) return refuse("进阶材料不足");
    }
    if (c.money < rule->money) return refuse("金币不足");
    // Spends by adding a negative number; the check above has shown that the stock covers it.
    for (const auto& need : rule->materials) addMaterial(db, player, need.first, -need.second);
    c.money -= rule->money;
    removeCard(db, player, slaver);
    // The level is kept, lowered only where the next form's ceiling is below it. The experience
    // column is not written, so the answer repeats the old value.
    int64_t lv = std::min(main.lv, next->maxLv);
    int64_t atk = next->baseAttack + next->growAttack * (lv - 1);
    int64_t hp = next->baseHp + next->growHp * (lv - 1);
    // The row keeps its seq and only its card changes, so deck slots and the lent card that refer
    // to it stay right.
    db.prepare("UPDATE cards SET card_id = ?, lv = ?, atk = ?, hp = ? WHERE seq = ?")
        .bind(1, next->id)
        .bind(2, lv)
        .bind(3, atk)
        .bind(4, hp)
        .bind(5, owner)
        .run();
    db.prepare("UPDATE characters SET money = ? WHERE id = ?")
        .bind(1, c.money)
        .bind(2, player)
        .run();
    Json::Value a = ok();
    a["id"] = Json::Int64(next->id);
    a["lv"] = Json::Int64(lv);
    a["exp"] = Json::Int64(main.exp);
    a["hp"] = Json::Int64(hp);
    a["atk"] = Json::Int64(atk);
    a["nexp"] = Json::Int64(content_.levelExp(lv));
    a["pexp"] = Json::Int64(cardPexp(*next, lv));
    a["sex"] = Json::Int64(next->sex);
    a["money"] = Json::Int64(c.money);
    return a;
}

// --- draws and the shop ----------------------------------------------------------------------

Json::Value Game::draw(Db& db, int64_t player, const Json::Value& req, bool multi) const {
    // `type` together with `multi` selects the offer, which fixes the number of cards, the price
    // and the range of stars.
    int64_t type = 0;
    if (!jsonInt(req, "type", type)) return refuse(kBadRequest);
    const DrawOffer* offer = content_.drawOffer(type, multi);
    if (!offer) return refuse("没有这种抽卡方式");
    Character c;
    loadCharacter(db, player, c);
    // All cards of the draw must fit, or nothing is drawn and nothing is paid.
    if (cardCount(db, player) + offer->cards > kMaxCards) return refuse("卡牌背包已满");
    // A reference into `c`: the price taken from it is already in the balances setMoney() writes
    // at the end. Type 0 is paid in friendship points, every other type in diamonds.
    int64_t& purse = type == 0 ? c.friendcoin : c.diamond;
    if (purse < offer->cost) return refuse(type == 0 ? "友情点不足" : "钻石不足");
    purse -= offer->cost;
    std::vector<const CardRow*> pool;
    int64_t total = 0;
    for (const CardRow& row : content_.cards()) {
        // A card with weight 0 stays out of the pool and so can never be drawn, though it may
        // still come from a battle or a gift pack.
        if (row.drawWeight > 0 && row.star >= offer->minStar && row.star <= offer->maxStar) {
            pool.push_back(&row);
            total += row.drawWeight;
        }
    }
    Json::Value a = ok();
    for (int64_t i = 0; i < offer->cards; ++i) {
        // Picks by weight: the number is lowered by one weight after another until it reaches 0 or
        // less. With weights 50, 30 and 20 a pick of 65 goes to 15, then to -15, and takes the
        // second card, as every pick from 51 to 80 does.
        int64_t pick = randomBetween(1, total);
        const CardRow* chosen = pool.back();
        for (const CardRow* row : pool) {
            pick -= row->drawWeight;
            if (pick <= 0) {
                chosen = row;
                break;
            }
        }
        Json::Value card = cardObject(db, addCard(db, player, chosen->id));
        // Several cards are keyed "t0", "t1" and so on. A single draw has the one key "true",
        // which has room for just one card, so an offer of that kind should hold one.
        a[multi ? "t" + std::to_string(i) : std::string("true")] = card;
    }
    setMoney(db, player, c.money, c.diamond, c.friendcoin);
    a["tp"] = Json::Int64(type);
    a["cost"] = Json::Int64(offer->cost);
    return a;
}

Json::Value Game::buyGoods(Db& db, int64_t player, const Json::Value& req) const {
    // Sells a gift pack (type 1), a prop (2) or a piece of equipment (3). Each branch checks the
    // purse and hands over the goods; the price is taken once for all of them at the end.
    int64_t type = 0, id = 0;
    if (!jsonInt(req, "type", type) || !jsonInt(req, "id", id)) return refuse(kBadRequest);
    Character c;
    loadCharacter(db, player, c);
    Json::Value a = ok();
    a["type"] = Json::Int64(type);
    int64_t price = 0;
    if (type == 1) {
        const GiftPack* g = content_.giftPack(id);
        if (!g) return refuse("没有这件商品");
        int64_t newCards = 0;
        // The second number of each entry is how many copies the pack holds, and every copy needs
        // its own place in the bag.
        for (const auto& card : g->cards) newCards += card.second;
        if (cardCount(db, player) + newCards > kMaxCards) return refuse("卡牌背包已满");
        price = g->price;
        // Compared before the pack's own diamonds are added, so a pack cannot help to pay for
        // itself.
        if (c.diamond < price) return refuse("钻石不足");
        Json::Value kits(Json::arrayValue), stuffs(Json::arrayValue), equips(Json::arrayValue),
            cards(Json::arrayValue);
        for (const auto& p : g->props) {
            addProp(db, player, p.first, p.second);
            kits.append(idNum(p.first, p.second));
        }
        for (const auto& m : g->materials) {
            addMaterial(db, player, m.first, m.second);
            stuffs.append(idNum(m.first, m.second));
        }
        for (const auto& e : g->equips) {
            // One row for each piece, because each needs its own seq; props and materials above
            // are a single count.
            for (int64_t k = 0; k < e.second; ++k) {
                Json::Value v(Json::objectValue);
                v["id"] = Json::Int64(e.first);
                v["seq"] = Json::Int64(addEquip(db, player, e.first));
                equips.append(v);
            }
        }
        for (const auto& card : g->cards) {
            for (int64_t k = 0; k < card.second; ++k) {
                cards.append(cardObject(db, addCard(db, player, card.first)));
            }
        }
        c.money += g->gold;
        // The price comes off further down: with 500 diamonds, a price of 300 and 50 in the pack,
        // 250 remain.
        c.diamond += g->diamond;
        a["kits"] = kits;
        a["stuffs"] = stuffs;
        a["equips"] = equips;
        a["cards"] = cards;
    } else if (type == 2) {
        auto it = content_.propPrices().find(id);
        if (it == content_.propPrices().end()) return refuse("没有这件商品");
        price = it->second;
        if (c.diamond < price) return refuse("钻石不足");
        addProp(db, player, id, 1);
        a["kit"] = Json::Int64(id);
        a["num"] = 1;
    } else if (type == 3) {
        auto it = content_.equipPrices().find(id);
        if (it == content_.equipPrices().end()) return refuse("没有这件商品");
        price = it->second;
        if (c.diamond < price) return refuse("钻石不足");
        Json::Value e(Json::objectValue);
        e["eid"] = Json::Int64(id);
        // The members are named "eid" and "eseq" here, but "id" and "seq" for the equipment of a
        // gift pack. The client's reading depends on the names, so the two are not
        // interchangeable.
        e["eseq"] = Json::Int64(addEquip(db, player, id));
        Json::Value equips(Json::arrayValue);
        equips.append(e);
        a["equips"] = equips;
    } else {
        return refuse("没有这件商品");
    }
    c.diamond -= price;
    setMoney(db, player, c.money, c.diamond, c.friendcoin);
    // "gold" and "diamond" are the balances after the purchase, not the amounts spent or gained.
    a["gold"] = Json::Int64(c.money);
    a["diamond"] = Json::Int64(c.diamond);
    return a;
}

// Pays out an order exactly once. The mark and the diamonds are written in one transaction, so
// neither can be stored without the other.
Json::Value Game::creditOrder(Db& db, int64_t player, const std::string& orderId) const {
    int64_t diamonds = 0;
    {
        Stmt q = db.prepare("SELECT player_id, diamonds, credited FROM orders WHERE id = ?");
        q.bind(1, orderId);
        // Another player's order is answered like one that does not exist.
        if (!q.step() || q.integer(0) != player) return refuse("订单不存在");
        if (q.integer(2) != 0) return refuse("这笔订单已经到账");
        diamonds = q.integer(1);
    }
    db.prepare("UPDATE orders SET credited = 1 WHERE id = ?").bind(1, orderId).run();
    // Adds in SQL, so the balance need not be loaded first.
    db.prepare("UPDATE characters SET diamond = diamond + ? WHERE id = ?")
        .bind(1, diamonds)
        .bind(2, player)
        .run();
    Json::Value a = ok();
    // The size of the order, not the new balance.
    a["diamond"] = Json::Int64(diamonds);
    return a;
}

// --- sign-in and transit station -------------------------------------------------------------

Json::Value Game::loginPrize(Db& db, int64_t player) const {
    // Gives the prize for the latest login day. It works from the login day and streak stored with
    // the account and keeps neither up to date itself.
    int64_t loginDay = -1, streak = 0, prizeDay = -1;
    {
        Stmt q = db.prepare("SELECT last_login_day, streak, prize_day FROM accounts WHERE id = ?");
        q.bind(1, player);
        if (!q.step()) return refuse("请先登录");
        loginDay = q.integer(0);
        streak = q.integer(1);
        prizeDay = q.integer(2);
    }
    // Also keeps the index below from going negative, as a streak of 0 would make it -1.
    if (loginDay < 0 || streak < 1) return refuse("请先登录");
    // Compares with the day of the last login rather than the clock: a new prize needs a new login
    // day, not just midnight passing.
    if (prizeDay == loginDay) return refuse("今天的签到奖励已经领取过了");
    const auto& prizes = content_.loginPrizes();
    const auto& prize =
        prizes[static_cast<size_t>((streak - 1) % static_cast<int64_t>(prizes.size()))];
    Character c;
    loadCharacter(db, player, c);
    Json::Value a = ok();
    a["money"] = 0;
    a["diamond"] = 0;
    std::string content;
    // The first number is the kind of prize: 4 is paid in diamonds, anything else in money.
    if (prize.first == 4) {
        c.diamond += prize.second;
        a["diamond"] = Json::Int64(prize.second);
        content = "签到成功！获得钻石" + std::to_string(prize.second) + "个";
    } else {
        c.money += prize.second;
        a["money"] = Json::Int64(prize.second);
        content = "签到成功！获得金币" + std::to_string(prize.second) + "枚";
    }
    setMoney(db, player, c.money, c.diamond, c.friendcoin);
    // Stores the login day as the day rewarded, which makes the comparison above refuse a second
    // prize.
    db.prepare("UPDATE accounts SET prize_day = ? WHERE id = ?")
        .bind(1, loginDay)
        .bind(2, player)
        .run();
    a["props"] = Json::Value(Json::objectValue);
    a["equips"] = Json::Value(Json::objectValue);
    a["cards"] = Json::Value(Json::objectValue);
    a["content"] = content;
    return a;
}

Json::Value Game::collectTransit(Db& db, int64_t player, const Json::Value& req) const {
    // Collects several parcels at once, all or none: a single id that is unknown, not the player's
    // or already collected refuses the whole request.
    std::string text;
    std::vector<int64_t> ids;
    if (!jsonText(req, "chargeTransitIds", text) || !parseIntList(text, ids) || ids.empty() ||
        ids.size() > 500) {
        return refuse(kBadRequest);
    }
    std::sort(ids.begin(), ids.end());
    // An id sent twice would otherwise be paid twice, since both look-ups come before either is
    // marked. unique() removes only neighbours, hence the sort.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    struct Item {
        int64_t money, diamond, propId, propNum, cardId;
    };
    // All parcels are read before anything is handed out, so the number of cards is known in time
    // for the check of the bag.
    std::vector<Item> items;
    for (int64_t id : ids) {
        Stmt q = db.prepare(
            "SELECT money, diamond, prop_id, prop_num, card_id FROM transits"
            " WHERE id = ? AND owner = ? AND collected = 0");
        q.bind(1, id).bind(2, player);
        if (!q.step()) return refuse("没有可以领取的物品");
        items.push_back({q.integer(0), q.integer(1), q.integer(2), q.integer(3), q.integer(4)});
    }
    // A parcel holds at most one card, and a card id of 0 means none.
    int64_t newCards = 0;
    for (const Item& it : items) newCards += it.cardId > 0 ? 1 : 0;
    if (cardCount(db, player) + newCards > kMaxCards) return refuse("卡牌背包已满");
    Character c;
    loadCharacter(db, player, c);
    int64_t money = 0, diamond = 0;
    Json::Value props(Json::arrayValue), equips(Json::arrayValue), cards(Json::arrayValue);
    for (const Item& it : items) {
        money += it.money;
        diamond += it.diamond;
        if (it.propId > 0 && it.propNum > 0) {
            addProp(db, player, it.propId, it.propNum);
            props.append(idNum(it.propId, it.propNum));
        }
        if (it.cardId > 0) cards.append(cardObject(db, addCard(db, player, it.cardId)));
    }
    for (int64_t id : ids) {
        // Needs no owner in the condition: the loop above found every one of these ids under this
        // player, in this same transaction.
        db.prepare("UPDATE transits SET collected = 1 WHERE id = ?").bind(1, id).run();
    }
    // Written once with the sums of all parcels; "money" and "diamond" in the answer are those
    // sums, not the balances.
    setMoney(db, player, c.money + money, c.diamond + diamond, c.friendcoin);
    Json::Value a = ok();
    a["money"] = Json::Int64(money);
    a["diamond"] = Json::Int64(diamond);
    a["props"] = props;
    a["equips"] = equips;
    a["cards"] = cards;
    return a;
}

void Game::grantDailyTransit(Db& db, int64_t accountId) const {
    // An account that has not made its character yet gets nothing. Each call adds one parcel and
    // no check is made for an earlier one, so the caller has to see to once a day.
    if (!characterExists(db, accountId)) return;
    addTransit(db, accountId, "每日登录礼", "每天登录即可领取的金币", 500, 0, 0, 0, 0);
}

// --- friends ---------------------------------------------------------------------------------

Json::Value Game::friendObject(Db& db, int64_t other) const {
    Character c;
    loadCharacter(db, other, c);
    // Shows the card chosen for lending or, without one, the first filled slot of the deck.
    int64_t seq = c.social;
    if (seq < 0) {
        for (int64_t s : c.deck) {
            if (s >= 0) {
                seq = s;
                break;
            }
        }
    }
    Json::Value f(Json::objectValue);
    f["fid"] = Json::Int64(other);
    f["fname"] = c.nick;
    f["flv"] = Json::Int64(c.lv);
    f["fsex"] = Json::Int64(c.sex);
    // These stand when no card is found, so the members are present in every case and -1 tells
    // that there is no card.
    f["fcid"] = -1;
    f["fclv"] = 0;
    f["fchp"] = 0;
    f["fcatk"] = 0;
    f["fcgroup"] = 0;
    f["fcstar"] = 0;
    // The owner is asked for as well, so a number that no longer belongs to this character shows
    // no card.
    Stmt q = db.prepare("SELECT card_id, lv, hp, atk FROM cards WHERE seq = ? AND owner = ?");
    q.bind(1, seq).bind(2, other);
    if (q.step()) {
        f["fcid"] = Json::Int64(q.integer(0));
        f["fclv"] = Json::Int64(q.integer(1));
        f["fchp"] = Json::Int64(q.integer(2));
        f["fcatk"] = Json::Int64(q.integer(3));
        // The group and star are kept in the content, not in the row; for a card unknown there
        // they stay 0.
        if (const CardRow* row = content_.card(q.integer(0))) {
            f["fcgroup"] = Json::Int64(row->group);
            f["fcstar"] = Json::Int64(row->star);
        }
    }
    return f;
}

// Keeps the order of `ids`. The key is "friends" for friends and search results, "reqs" for
// waiting requests.
Json::Value Game::friendsAnswer(Db& db, const std::vector<int64_t>& ids, const char* key) const {
    Json::Value list(Json::arrayValue);
    for (int64_t id : ids) list.append(friendObject(db, id));
    Json::Value a = ok();
    a[key] = list;
    return a;
}

Json::Value Game::friendList(Db& db, int64_t player) const {
    std::vector<int64_t> ids;
    {
        // Longest friendship first; the id settles the order among friendships of the same second,
        // so the list does not jump about between calls.
        Stmt q = db.prepare("SELECT b FROM friends WHERE a = ? ORDER BY since, b");
        q.bind(1, player);
        while (q.step()) ids.push_back(q.integer(0));
    }
    return friendsAnswer(db, ids, "friends");
}

Json::Value Game::friendRequest(Db& db, int64_t player, const Json::Value& req) const {
    int64_t other = 0;
    if (!jsonInt(req, "friendId", other)) return refuse(kBadRequest);
    // Runs before the look-ups, as a player would otherwise be found and could become their own
    // friend.
    if (other == player) return refuse("不能添加自己为好友");
    if (!characterExists(db, other)) return refuse("没有这名玩家");
    if (areFriends(db, player, other)) return refuse("你们已经是好友了");
    {
        Stmt q = db.prepare("SELECT 1 FROM friend_requests WHERE from_id = ? AND to_id = ?");
        q.bind(1, player).bind(2, other);
        // Looks at one direction only. If the other player has asked as well, both requests may
        // wait at once, and friendAnswer() clears both when one is accepted.
        if (q.step()) return refuse("已经发送过好友申请了");
    }
    // Only the sender's list is checked here; the receiver's may still change until the answer,
    // and is checked then.
    if (friendCount(db, player) >= kMaxFriends) return refuse("好友数量已达上限");
    {
        Stmt q = db.prepare("SELECT COUNT(*) FROM friend_requests WHERE to_id = ?");
        q.bind(1, other);
        if (q.step() && q.integer(0) >= kMaxFriendRequests) {
            return refuse("对方的好友申请已满，请稍后再试");
        }
    }
    db.prepare("INSERT INTO friend_requests (from_id, to_id, created) VALUES (?, ?, ?)")
        .bind(1, player)
        .bind(2, other)
        .bind(3, now())
        .run();
    return ok();
}

Json::Value Game::friendAnswer(Db& db, int64_t player, const Json::Value& req, bool accept) const {
    int64_t other = 0;
    if (!jsonInt(req, "friendId", other)) return refuse(kBadRequest);
    {
        // The request must run from the other player to this one, so nobody can accept a request
        // they sent themselves.
        Stmt q = db.prepare("SELECT 1 FROM friend_requests WHERE from_id = ? AND to_id = ?");
        q.bind(1, other).bind(2, player);
        if (!q.step()) return refuse("没有这条好友申请");
    }
    if (accept) {
        // Both lists are counted now, since either may have filled up after the request was sent.
        // The request stays in place when this refuses.
        if (friendCount(db, player) >= kMaxFriends || friendCount(db, other) >= kMaxFriends) {
            return refuse("好友数量已达上限");
        }
        int64_t t = now();
        // Writes both directions with the same time, as areFriends() and friendCount() each look
        // at one side only. A row that is already there is left as it is.
        for (auto pair : {std::make_pair(player, other), std::make_pair(other, player)}) {
            db.prepare("INSERT OR IGNORE INTO friends (a, b, since) VALUES (?, ?, ?)")
                .bind(1, pair.first)
                .bind(2, pair.second)
                .bind(3, t)
                .run();
        }
    }
    // Accepting also removes a request the player had sent the other way. Refusing binds the same
    // pair twice, so only the other's request goes and the player's own stays.
    db.prepare(
          "DELETE FROM friend_requests WHERE (from_id = ? AND to_id = ?)"
          " OR (from_id = ? AND to_id = ?)")
        .bind(1, other)
        .bind(2, player)
        .bind(3, accept ? player : other)
        .bind(4, accept ? other : player)
        .run();
    return ok();
}

Json::Value Game::friendSearch(Db& db, int64_t player, const Json::Value& req) const {
    std::string name;
    if (!jsonText(req, "friendName", name) || name.empty() || name.size() > 60) {
        return refuse("请输入要查找的名字");
    }
    std::vector<int64_t> ids;
    {
        // instr() takes the text as it is, so % and _ have no special meaning as they would with
        // LIKE. At most 20 characters are returned, never the player.
        Stmt q = db.prepare(
            "SELECT id FROM characters WHERE instr(nick, ?) > 0 AND id <> ? ORDER BY id LIMIT 20");
        q.bind(1, name).bind(2, player);
        while (q.step()) ids.push_back(q.integer(0));
    }
    return friendsAnswer(db, ids, "friends");
}

Json::Value Game::friendDelete(Db& db, int64_t player, const Json::Value& req) const {
    int64_t other = 0;
    if (!jsonInt(req, "friendId", other)) return refuse(kBadRequest);
    if (!areFriends(db, player, other)) return refuse("对方不是你的好友");
    // Both rows go together; one left behind would keep the friendship alive for one side.
    db.prepare("DELETE FROM friends WHERE (a = ? AND b = ?) OR (a = ? AND b = ?)")
        .bind(1, player)
        .bind(2, other)
        .bind(3, other)
        .bind(4, player)
        .run();
    return ok();
}

Json::Value Game::friendRequests(Db& db, int64_t player) const {
    std::vector<int64_t> ids;
    {
        Stmt q = db.prepare(
            "SELECT from_id FROM friend_requests WHERE to_id = ? ORDER BY created, from_id"
            " LIMIT ?");
        // The same limit at which friendRequest() stops taking new ones, oldest first.
        q.bind(1, player).bind(2, kMaxFriendRequests);
        while (q.step()) ids.push_back(q.integer(0));
    }
    return friendsAnswer(db, ids, "reqs");
}

Json::Value Game::randomPartners(Db& db, Session& s, int64_t player, bool mayAddResidents) const {
    // Friends first (a random few of them), then strangers, never the player itself.
    std::vector<int64_t> friends;
    {
        Stmt q = db.prepare("SELECT b FROM friends WHERE a = ?");
        q.bind(1, player);
        while (q.step()) friends.push_back(q.integer(0));
    }
    // Shuffled before the list is cut, or the same first few friends would be offered every time.
    shuffle(friends);
    // Holds all friends, including those about to be cut off; filled after the cut, it would let a
    // friend come back as a stranger.
    std::set<int64_t> taken(friends.begin(), friends.end());
    taken.insert(player);
    friends.resize(std::min<size_t>(friends.size(), kMaxFriendPartners));
    // Strangers fill whatever places the friends leave up to kMaxPartners, and they are added to
    // `taken`.
    std::vector<int64_t> strangers =
        pickStrangers(db, kMaxPartners - static_cast<int64_t>(friends.size()), taken);
    // Alone on the server: the resident partners keep the choice from being empty.
    if (friends.empty() && strangers.empty()) {
        // Null asks handle() to call again in a writing transaction. The partners offered before
        // are not touched yet.
        if (!mayAddResidents) return Json::Value();
        // If no resident can be added, the list stays empty and is answered as a success, not as
        // null again.
        if (addResidents(db) > 0) strangers = pickStrangers(db, kMaxPartners, taken);
    }
    // The new offer replaces the old one: battleResult() pays friendship points only for a partner
    // in this set.
    s.offeredPartners.clear();
    s.offeredPartners.insert(friends.begin(), friends.end());
    s.offeredPartners.insert(strangers.begin(), strangers.end());
    Json::Value list(Json::arrayValue);
    for (int64_t id : friends) {
        Json::Value f = friendObject(db, id);
        f["fis"] = 1;
        list.append(f);
    }
    for (int64_t id : strangers) {
        Json::Value f = friendObject(db, id);
        f["fis"] = 0;
        list.append(f);
    }
    Json::Value a = ok();
    a["friends"] = list;
    return a;
}

// The resident partners: characters of the server itself, made the first time a player would be
// offered no partner at all (a new server with one player). Each lends a drawable card of the
// content at a level a player meets early on. Their accounts cannot log in: the name holds a
// character no account name may hold, and the stored hash is no hash.
int64_t Game::addResidents(Db& db) const {
    // `star` and `cardLv` describe the lent card, `lv` the resident.
    struct Resident {
        const char* nick;
        int64_t sex, lv, star, cardLv;
    };
    static const Resident kResidents[] = {
        {"云游剑客", 1, 12, 3, 10},
        {"采药女", 2, 16, 4, 15},
        {"山中隐士", 1, 20, 5, 20},
    };
    // Prefers a card of that star with cls 0 that can be drawn; failing that, the first card of
    // the star; null when the content has none.
    auto cardOfStar = [this](int64_t star) -> const CardRow* {
        const CardRow* any = nullptr;
        for (const CardRow& row : content_.cards()) {
            if (row.star != star) continue;
            if (row.cls == 0 && row.drawWeight > 0) return &row;
            if (!any) any = &row;
        }
        return any;
    };
    int64_t made = 0;
    int index = 0;
    for (const Resident& r : kResidents) {
        // The number comes from the place in the table and is raised before any skip, so it stays
        // tied to the resident. A new one belongs at the end: put in the middle, it would take
        // over the name of the next.
        const std::string account = "resident:" + std::to_string(++index);
        {
            // Asks for the account and its character together, so an account left without a
            // character is completed instead of skipped.
            Stmt q = db.prepare(
                "SELECT 1 FROM accounts a JOIN characters c ON c.id = a.id WHERE a.username = ?");
            q.bind(1, account);
            if (q.step()) continue;
        }
        {
            Stmt q = db.prepare("SELECT 1 FROM characters WHERE nick = ?");
            q.bind(1, std::string(r.nick));
            if (q.step()) continue;  // a player took the name: this resident stays away
        }
        const CardRow* card = cardOfStar(r.star);
        // Skipped before anything is written, so no resident exists without a card to lend.
        if (!card) continue;
        const int64_t t = now();
        db.prepare(
              "INSERT OR IGNORE INTO accounts (username, pass_hash, created) VALUES (?, '!', ?)")
            .bind(1, account)
            .bind(2, t)
            .run();
        int64_t id = 0;
        {
            // The id is looked up instead of taken from the last insertion: when the account was
            // already there, the insertion was ignored and that number would belong to some other
            // row.
            Stmt q = db.prepare("SELECT id FROM accounts WHERE username = ?");
            q.bind(1, account);
            if (!q.step()) continue;
            id = q.integer(0);
        }
        const int64_t lv = std::min(r.lv, content_.maxPlayerLevel());
        db.prepare(
              "INSERT INTO characters (id, nick, sex, party, icon, descr, money, diamond,"
              " friendcoin, ap, ap_time, lv, exp, deck0, deck1, deck2, deck3, deck4, social_seq,"
              " pt_zhang, pt_jie, pt_guan, hd_zhang, hd_jie, hd_guan, created) VALUES (?, ?, ?, 0,"
              " '', '', 0, 0, 0, 0, ?, ?, 0, -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, ?)")
            .bind(1, id)
            .bind(2, std::string(r.nick))
            .bind(3, r.sex)
            .bind(4, t)
            .bind(5, lv)
            .bind(6, t)
            .run();
        // Held between 1 and the card's own ceiling, since the content may allow fewer levels than
        // the table asks for.
        const int64_t cardLv = std::max<int64_t>(1, std::min(r.cardLv, card->maxLv));
        db.prepare("INSERT INTO cards (owner, card_id, lv, exp, atk, hp) VALUES (?, ?, ?, 0, ?, ?)")
            .bind(1, id)
            .bind(2, card->id)
            .bind(3, cardLv)
            .bind(4, card->baseAttack + card->growAttack * (cardLv - 1))
            .bind(5, card->baseHp + card->growHp * (cardLv - 1))
            .run();
        // The last insertion must still be the card: an INSERT placed in between would change the
        // number handed over.
        lendFirstCard(db, id, db.lastInsertId());
        ++made;
    }
    return made;
}

// Overwrites the first slot and the lent card without looking at what they held. addResidents()
// calls it for a character whose deck is still empty.
void Game::lendFirstCard(Db& db, int64_t player, int64_t seq) {
    db.prepare("UPDATE characters SET deck0 = ?, social_seq = ? WHERE id = ?")
        .bind(1, seq)
        .bind(2, seq)
        .bind(3, player)
        .run();
}

// Up to `count` characters not in `taken`, at random, without reading the whole table: every
// character has a slot number (1, 2, ... in the order they were made), so a random one is one
// look-up by key. Random slots come first; should they keep hitting taken players (a small
// table), a walk from a random slot round the table fills the rest.
std::vector<int64_t> Game::pickStrangers(Db& db, int64_t count, std::set<int64_t>& taken) const {
    // `taken` is both input and output: every player picked is added to it, so later picks in this
    // call cannot repeat one.
    std::vector<int64_t> picked;
    if (count <= 0) return picked;
    // The highest slot in use, found without counting the characters; 0 means the table is empty.
    int64_t slots = 0;
    {
        Stmt q = db.prepare("SELECT COALESCE(MAX(slot), 0) FROM partner_slots");
        if (q.step()) slots = q.integer(0);
    }
    if (slots == 0) return picked;
    auto want = [&](int64_t id) {
        // The count is tested first, so a player who no longer fits is not marked as taken. The
        // insertion then turns away anybody already in the set.
        if (static_cast<int64_t>(picked.size()) < count && taken.insert(id).second) {
            picked.push_back(id);
        }
    };
    for (int64_t tries = 0; tries < 3 * count && static_cast<int64_t>(picked.size()) < count;
         ++tries) {
        // Takes the first slot at or after the random number, so a gap in the numbering still
        // leads to a player.
        Stmt q =
            db.prepare("SELECT player FROM partner_slots WHERE slot >= ? ORDER BY slot LIMIT 1");
        q.bind(1, randomBetween(1, slots));
        if (q.step()) want(q.integer(0));
    }
    if (static_cast<int64_t>(picked.size()) < count) {
        // Enough rows that, after skipping every taken player, the rest is filled if it can be.
        const int64_t start = randomBetween(1, slots);
        // For count 5 with 2 picked and 6 taken this reads 5 - 2 + 6 = 9 rows: even if all 6 are
        // among them, the 3 still wanted remain.
        const int64_t rows =
            count - static_cast<int64_t>(picked.size()) + static_cast<int64_t>(taken.size());
        {
            Stmt q = db.prepare(
                "SELECT player FROM partner_slots WHERE slot >= ? ORDER BY slot LIMIT ?");
            q.bind(1, start).bind(2, rows);
            while (q.step()) want(q.integer(0));
        }
        // The second half of the round, from the lowest slot up to the start. Together the two
        // ranges cover each slot once.
        Stmt q =
            db.prepare("SELECT player FROM partner_slots WHERE slot < ? ORDER BY slot LIMIT ?");
        q.bind(1, start).bind(2, rows);
        while (q.step()) want(q.integer(0));
    }
    // The walk finds neighbours in the order of their slots; mixing them hides that order.
    shuffle(picked);
    return picked;
}

// --- building blocks -------------------------------------------------------------------------

int64_t Game::cardPexp(const CardRow& row, int64_t lv) const {
    // A levelled card feeds more: a tenth of its base value per level above the first.
    return row.pexp + row.pexp * (lv - 1) / 10;
}

// Gives a new card at level 1 and returns its seq. The limit of kMaxCards is not checked here; the
// callers compare it with cardCount() beforehand.
int64_t Game::addCard(Db& db, int64_t player, int64_t cardId) const {
    const CardRow* row = content_.card(cardId);
    // An id the content does not know is still stored, with no attack and no hit points.
    int64_t atk = row ? row->baseAttack : 0, hp = row ? row->baseHp : 0;
    db.prepare("INSERT INTO cards (owner, card_id, lv, exp, atk, hp) VALUES (?, ?, 1, 0, ?, ?)")
        .bind(1, player)
        .bind(2, cardId)
        .bind(3, atk)
        .bind(4, hp)
        .run();
    return db.lastInsertId();
}

Json::Value Game::cardObject(Db& db, int64_t seq) const {
    Stmt q = db.prepare("SELECT card_id, lv, exp, atk, hp FROM cards WHERE seq = ?");
    q.bind(1, seq);
    Json::Value card(Json::objectValue);
    // An unknown seq gives an empty object, not null and not an error.
    if (!q.step()) return card;
    int64_t id = q.integer(0), lv = q.integer(1);
    const CardRow* row = content_.card(id);
    card["seq"] = Json::Int64(seq);
    card["id"] = Json::Int64(id);
    card["lv"] = Json::Int64(lv);
    card["exp"] = Json::Int64(q.integer(2));
    card["atk"] = Json::Int64(q.integer(3));
    card["hp"] = Json::Int64(q.integer(4));
    // "nexp" is what the card's level needs in full; "pexp" is what the card would yield as
    // material, worked out by the same function enhance() uses.
    card["nexp"] = Json::Int64(content_.levelExp(lv));
    card["pexp"] = Json::Int64(row ? cardPexp(*row, lv) : 0);
    return card;
}

// Adds to the row or makes it: with 2 in stock, adding 3 stores 5. The conflict clause relies on
// (owner, prop_id) being unique in the table.
void Game::addProp(Db& db, int64_t player, int64_t id, int64_t n) const {
    db.prepare(
          "INSERT INTO props (owner, prop_id, count) VALUES (?, ?, ?)"
          " ON CONFLICT (owner, prop_id) DO UPDATE SET count = count + excluded.count")
        .bind(1, player)
        .bind(2, id)
        .bind(3, n)
        .run();
}

// `n` may be negative, which is how evolve() spends. No lower bound is kept here, so the caller
// must check the stock first.
void Game::addMaterial(Db& db, int64_t player, int64_t id, int64_t n) const {
    db.prepare(
          "INSERT INTO materials (owner, material_id, count) VALUES (?, ?, ?)"
          " ON CONFLICT (owner, material_id) DO UPDATE SET count = count + excluded.count")
        .bind(1, player)
        .bind(2, id)
        .bind(3, n)
        .run();
}

// Returns the seq of the new piece, which clients need to tell two pieces of the same kind apart.
int64_t Game::addEquip(Db& db, int64_t player, int64_t id) const {
    db.prepare("INSERT INTO equips (owner, equip_id) VALUES (?, ?)")
        .bind(1, player)
        .bind(2, id)
        .run();
    return db.lastInsertId();
}

// Counts every card owned, those in the deck included.
int64_t Game::cardCount(Db& db, int64_t player) const {
    Stmt q = db.prepare("SELECT COUNT(*) FROM cards WHERE owner = ?");
    q.bind(1, player);
    return q.step() ? q.integer(0) : 0;
}

// Leaves the deck slots alone, so the caller must have made sure with inDeck() that the card is
// not in use there.
void Game::removeCard(Db& db, int64_t player, int64_t seq) const {
    db.prepare("DELETE FROM cards WHERE seq = ? AND owner = ?").bind(1, seq).bind(2, player).run();
    // The card lent to friends may be consumed; then nothing is lent.
    db.prepare("UPDATE characters SET social_seq = -1 WHERE id = ? AND social_seq = ?")
        .bind(1, player)
        .bind(2, seq)
        .run();
}

// Puts a parcel in the station; nothing reaches the player until collectTransit(). A 0 means that
// the part is absent, and a card in a parcel does not count towards kMaxCards before it is
// collected.
void Game::addTransit(Db& db, int64_t player, const std::string& name, const std::string& desc,
                      int64_t money, int64_t diamond, int64_t propId, int64_t propNum,
                      int64_t cardId) const {
    db.prepare(
          "INSERT INTO transits (owner, name, descr, money, diamond, prop_id, prop_num, card_id,"
          " created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, player)
        .bind(2, name)
        .bind(3, desc)
        .bind(4, money)
        .bind(5, diamond)
        .bind(6, propId)
        .bind(7, propNum)
        .bind(8, cardId)
        .bind(9, now())
        .run();
}

void Game::storeDiamondPackages(Db& db) const {
    // Opens its own transaction, unlike the handlers, so it must not be called while one is open
    // on the same connection. Deleting and refilling in one step means a reader sees the old list
    // or the new one, never an empty table in between.
    Transaction tx(db, true);
    db.prepare("DELETE FROM diamond_packages").run();
    for (const DiamondPackage& d : content_.diamondPackages()) {
        db.prepare(
              "INSERT INTO diamond_packages (id, num, pri, hpri, descr, disc, price)"
              " VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bind(1, d.id)
            .bind(2, d.num)
            .bind(3, d.pri)
            .bind(4, d.hpri)
            .bind(5, d.desc)
            .bind(6, d.disc)
            .bind(7, d.price)
            .run();
    }
    // Without this the destructor would roll back and the previous packages would stay.
    tx.commit();
}

}  // namespace devserver
