#include "Account.h"

#include <ctime>

#include "Crypto.h"
#include "Util.h"

namespace devserver {

namespace {

// The client's account-name rule: letters and digits only, and not empty.
bool validName(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (unsigned char c : text) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// The "username" and "password" of a login or registration body, both valid names.
bool readCredentials(const std::string& body, std::string& name, std::string& password) {
    Json::Value req;
    return parseJsonObject(body, req) && jsonText(req, "username", name) &&
           jsonText(req, "password", password) && validName(name) && validName(password);
}

std::string accepted(const Json::Value& answer) {
    return "1" + writeJson(answer);
}

// Creates an account with its salted hash (computed by the caller, outside any transaction);
// false when the name is taken.
bool insertAccount(Db& db, const std::string& name, const std::string& hash, int64_t& id) {
    db.prepare("INSERT OR IGNORE INTO accounts (username, pass_hash, created) VALUES (?, ?, ?)")
        .bind(1, name)
        .bind(2, hash)
        .bind(3, now())
        .run();
    if (db.changes() == 0) return false;
    id = db.lastInsertId();
    return true;
}

bool accountExists(Db& db, const std::string& name) {
    Stmt q = db.prepare("SELECT 1 FROM accounts WHERE username = ?");
    q.bind(1, name);
    return q.step();
}

}  // namespace

std::string Accounts::handle(Db& db, const std::string& action, const std::string& body,
                             std::string& summary) const {
    summary = action;
    if (action == "login") return login(db, body, false, summary);
    if (action == "fastlogin") return login(db, body, true, summary);
    if (action == "reg") return reg(db, body, summary);
    if (action == "channelreg") return channelReg(db, body, summary);
    if (action == "createPayOrder") return createPayOrder(db, body, summary);
    return "0";
}

std::string Accounts::login(Db& db, const std::string& body, bool fast,
                            std::string& summary) const {
    std::string name, password;
    if (!readCredentials(body, name, password)) {
        summary += " malformed";
        return "0";
    }
    summary += " user=" + name;
    const std::string refusal = fast ? "-4" : "0";
    if (fast && !accountExists(db, name)) {
        // The slow hash runs outside any transaction, so logins do not queue behind each other.
        // Of fast logins racing for one new name one inserts; the others are checked below
        // against the account it made, like any later login.
        std::string hash = hashPassword(password);
        Transaction tx(db, true);
        int64_t id = 0;
        if (insertAccount(db, name, hash, id)) {
            std::string reply = loggedIn(db, id);
            tx.commit();
            summary += " new account";
            return reply;
        }
    }
    int64_t id = 0;
    std::string stored;
    std::string locked = countAttempt(db, name, id, stored);
    if (!locked.empty()) {
        summary += locked;
        return id == 0 ? refusal : "-3";
    }
    bool good = verifyPassword(password, stored);
    Transaction tx(db, true);
    if (!good) {
        // This attempt is counted already: the tenth wrong one in a row locks the account.
        db.prepare("UPDATE accounts SET locked_until = ?, failed = 0 WHERE id = ? AND failed >= ?")
            .bind(1, now() + kLockSeconds)
            .bind(2, id)
            .bind(3, kMaxFailures)
            .run();
        tx.commit();
        summary += " wrong password";
        return refusal;
    }
    db.prepare("UPDATE accounts SET failed = 0 WHERE id = ?").bind(1, id).run();
    std::string reply = loggedIn(db, id);
    tx.commit();
    summary += " ok";
    return reply;
}

// The lock is checked and the attempt counted in one writing transaction, before the slow hash:
// guesses sent at once cannot all pass a check that none of them has recorded yet. An attempt
// finding kMaxFailures counted (wrong ones, or ones still being checked) locks the account.
// Returns what refused the attempt for the log (`id` stays 0 for an unknown name), or nothing
// when the password is to be checked against `stored`.
std::string Accounts::countAttempt(Db& db, const std::string& name, int64_t& id,
                                   std::string& stored) const {
    const int64_t t = now();
    Transaction tx(db, true);
    int64_t failed = 0, lockedUntil = 0;
    {
        Stmt q = db.prepare(
            "SELECT id, pass_hash, failed, locked_until FROM accounts WHERE username = ?");
        q.bind(1, name);
        if (!q.step()) return " unknown";
        id = q.integer(0);
        stored = q.text(1);
        failed = q.integer(2);
        lockedUntil = q.integer(3);
    }
    if (lockedUntil > t) return " locked";
    if (failed >= kMaxFailures) {
        db.prepare("UPDATE accounts SET locked_until = ?, failed = 0 WHERE id = ?")
            .bind(1, t + kLockSeconds)
            .bind(2, id)
            .run();
        tx.commit();
        return " locked";
    }
    db.prepare("UPDATE accounts SET failed = failed + 1 WHERE id = ?").bind(1, id).run();
    tx.commit();
    return "";
}

// Counts the login day, hands out a login key and builds the accepted login answer.
std::string Accounts::loggedIn(Db& db, int64_t id) const {
    // The login day, the daily gift and the key's life on the player's own clock.
    const PlayerClock clock(playerClockOffset(db, id));
    int64_t t = now(), today = dayOf(t);
    int64_t lastDay = -1, streak = 0, prizeDay = -1;
    {
        Stmt q = db.prepare("SELECT last_login_day, streak, prize_day FROM accounts WHERE id = ?");
        q.bind(1, id);
        if (q.step()) {
            lastDay = q.integer(0);
            streak = q.integer(1);
            prizeDay = q.integer(2);
        }
    }
    if (lastDay != today) {
        streak = lastDay == today - 1 ? streak + 1 : 1;
        db.prepare("UPDATE accounts SET last_login_day = ?, streak = ? WHERE id = ?")
            .bind(1, today)
            .bind(2, streak)
            .bind(3, id)
            .run();
        game_.grantDailyTransit(db, id);
    }
    std::string skey = randomHex(16);
    db.prepare("DELETE FROM login_keys WHERE account_id = ? AND expires < ?")
        .bind(1, id)
        .bind(2, t)
        .run();
    db.prepare("INSERT INTO login_keys (skey_hash, account_id, expires) VALUES (?, ?, ?)")
        .bind(1, sha256Hex(skey))
        .bind(2, id)
        .bind(3, t + kKeySeconds)
        .run();

    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);

    Json::Value server(Json::objectValue);
    server["name"] = "开发服务器";
    server["ip"] = host_;
    server["httpPort"] = httpPort_;
    server["socketPort"] = gamePort_;
    server["state"] = 1;
    server["recommend"] = 1;
    Json::Value answer(Json::objectValue);
    answer["skey"] = skey;
    answer["loginTime"] = stamp;
    // The sign-in screen shows one cycle of prizes: the day within the cycle.
    int64_t cycle = static_cast<int64_t>(content_.loginPrizes().size());
    answer["durationDay"] = Json::Int64((streak - 1) % cycle + 1);
    answer["isGetLoginPrize"] = prizeDay == today ? 1 : 0;
    answer["serverList"] = Json::Value(Json::arrayValue);
    answer["serverList"].append(server);
    return accepted(answer);
}

std::string Accounts::reg(Db& db, const std::string& body, std::string& summary) const {
    std::string name, password;
    if (!readCredentials(body, name, password)) {
        summary += " malformed";
        return "0";
    }
    summary += " user=" + name;
    std::string hash = hashPassword(password);
    Transaction tx(db, true);
    int64_t id = 0;
    if (!insertAccount(db, name, hash, id)) {
        summary += " taken";
        return "0";
    }
    tx.commit();
    summary += " ok";
    return "1";
}

std::string Accounts::channelReg(Db& db, const std::string& body, std::string& summary) const {
    Json::Value req;
    int64_t channel = 0;
    std::string token;
    if (!parseJsonObject(body, req) || !jsonInt(req, "channelId", channel) ||
        !jsonText(req, "channelToken", token) || token.empty() || token.size() > 1024) {
        summary += " malformed";
        return "0";
    }
    summary += " channel=" + std::to_string(channel);
    // No channel SDK answers here to vouch for the token, so the token itself names the user;
    // only its digest is kept.
    std::string tokenHash = sha256Hex(std::to_string(channel) + ":" + token);
    std::string qid = "q" + tokenHash.substr(0, 20);
    int64_t accountId = 0;
    std::string uname, uid;
    {
        Stmt q = db.prepare(
            "SELECT account_id, uname, uid FROM channel_users WHERE channel_id = ? AND"
            " token_hash = ?");
        q.bind(1, channel).bind(2, tokenHash);
        if (q.step()) {
            accountId = q.integer(0);
            uname = q.text(1);
            uid = q.text(2);
        }
    }
    if (accountId == 0) {
        // The client logs in afterwards with the qId as name and password.
        std::string hash = hashPassword(qid);
        Transaction tx(db, true);
        if (!insertAccount(db, qid, hash, accountId)) {
            summary += " taken";
            return "0";
        }
        uid = std::to_string(accountId);
        uname = "玩家" + qid.substr(1, 6);
        db.prepare(
              "INSERT INTO channel_users (channel_id, token_hash, qid, uid, uname, account_id)"
              " VALUES (?, ?, ?, ?, ?, ?)")
            .bind(1, channel)
            .bind(2, tokenHash)
            .bind(3, qid)
            .bind(4, uid)
            .bind(5, uname)
            .bind(6, accountId)
            .run();
        tx.commit();
        summary += " new";
    }
    Json::Value answer(Json::objectValue);
    answer["qId"] = qid;
    answer["uName"] = uname;
    answer["uId"] = uid;
    answer["uSex"] = "1";
    answer["uArea"] = "";
    summary += " ok";
    return accepted(answer);
}

std::string Accounts::createPayOrder(Db& db, const std::string& body, std::string& summary) const {
    Json::Value req;
    int64_t player = 0, product = 0, price = 0;
    if (!parseJsonObject(body, req) || !jsonInt(req, "playerId", player) ||
        !jsonInt(req, "productId", product) || !jsonInt(req, "orderPrice", price)) {
        summary += " malformed";
        return "0";
    }
    summary += " player=" + std::to_string(player) + " product=" + std::to_string(product);
    Transaction tx(db, true);
    {
        Stmt q = db.prepare("SELECT 1 FROM characters WHERE id = ?");
        q.bind(1, player);
        if (!q.step()) {
            summary += " no such player";
            return "0";
        }
    }
    int64_t diamonds = 0;
    {
        Stmt q = db.prepare("SELECT num, price FROM diamond_packages WHERE id = ?");
        q.bind(1, product);
        if (!q.step() || q.integer(1) != price) {
            summary += " no such package at that price";
            return "0";
        }
        diamonds = q.integer(0);
    }
    std::string order = randomHex(16);
    db.prepare(
          "INSERT INTO orders (id, player_id, package_id, price, diamonds, created)"
          " VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, order)
        .bind(2, player)
        .bind(3, product)
        .bind(4, price)
        .bind(5, diamonds)
        .bind(6, now())
        .run();
    tx.commit();
    Json::Value answer(Json::objectValue);
    answer["wholeOrderId"] = order;
    summary += " ok";
    return accepted(answer);
}

}  // namespace devserver
