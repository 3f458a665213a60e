/*
 * Turns the words after "admin" into one change or report on one player. runAdmin separates
 * options from command words, loads the content tables and opens the database; adminCommand checks
 * the command's shape, finds the player by nick and passes the id on to the function for that
 * command. Everything from that lookup on runs in one write transaction, committed when the
 * function returns 0 and at no other code. A character has the same id as its account, so the one
 * id serves both tables.
 */
#include "Admin.h"

#include <cstdlib>
#include <ostream>

#include "Content.h"
#include "Db.h"
#include "Game.h"
#include "Util.h"

namespace devserver {

namespace {

const char* const kUsage =
    "usage: tova-devserver admin [--db FILE] [--content DIR] COMMAND\n"
    "  give NICK gold N          add N gold (N may be negative; the balance stays at 0 or more)\n"
    "  give NICK diamonds N      add N diamonds\n"
    "  give NICK friendship N    add N friendship points\n"
    "  give NICK ap N            set the action points to N (0..200), counted from now\n"
    "  give NICK card ID [COUNT] add COUNT (1) level-1 cards of the card table's ID\n"
    "  give NICK item ID [COUNT] add COUNT (1) props of the prop table's ID\n"
    "  give NICK material ID [COUNT]\n"
    "  give NICK friends N       make N new characters (NICK的朋友1...) the player's friends, "
    "each\n"
    "                            lending a copy of the player's lent card (N up to 100)\n"
    "                            add COUNT (1) materials of the material table's ID\n"
    "  next-day NICK             move the player's sign-in clock back a day: the next login is\n"
    "                            the next sign-in day, with its prize and transit item\n"
    "  clock NICK SECONDS        move the player's own clock on by SECONDS (back when negative),\n"
    "                            while the server runs: its sign-in days, action points and daily\n"
    "                            transit gifts follow it; a client in the game logs in again\n"
    "  show NICK                 print the player's figures\n";

// Accepts `text` when all of it is a decimal number in lo..hi. strtoll stops at the first
// character it can't use, so "12x" leaves `end` on the x and is refused. An empty text needs its
// own test, since it would read as 0. A number too large for 64 bits comes back as the largest or
// smallest long long, which lies outside the ranges used here. `out` changes on success only, so a
// caller's default survives a refusal.
bool integer(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The character's id, or -1.
int64_t playerNamed(Db& db, const std::string& nick) {
    // The nick column is UNIQUE, so there is at most one row. Ids come from an AUTOINCREMENT
    // column and start at 1, which leaves -1 free to mean "none".
    Stmt q = db.prepare("SELECT id FROM characters WHERE nick = ?");
    q.bind(1, nick);
    return q.step() ? q.integer(0) : -1;
}

// Also the upper bound for the table ids that give reads.
constexpr int64_t kMaxAmount = 1000000000;
// The limit is for one move; repeated moves add up beyond it.
constexpr int64_t kMaxClockMove = 366 * 86400;
constexpr int64_t kMaxBalance = 2000000000;  // what the client's 32-bit figures hold

// Friends for a test of the friend limit, without a login for each: new characters like the
// server's residents (no account can log in as one), each a copy of the player at level 1 lending
// a copy of the player's lent card, befriended both ways.
int giveFriends(Db& db, int64_t player, const std::string& nick, int64_t count, std::ostream& out) {
    int64_t made = 0;
    // `k` numbers the names, `made` counts what was created. A number already taken is skipped
    // without counting: if friends 1 to 3 exist and 2 are wanted, k passes over 1, 2 and 3 and the
    // new ones are 4 and 5. A second run therefore adds to the first.
    for (int64_t k = 1; made < count; ++k) {
        const std::string name = nick + "的朋友" + std::to_string(k);
        const std::string account = "friend:" + std::to_string(player) + ":" + std::to_string(k);
        if (playerNamed(db, name) >= 0) continue;
        {
            // Names and usernames are both UNIQUE, so both are tested before the inserts; a clash
            // there would throw and undo the whole command. The braces end `q` here, which resets
            // its cached statement before the writes below.
            Stmt q = db.prepare("SELECT 1 FROM accounts WHERE username = ?");
            q.bind(1, account);
            if (q.step()) continue;
        }
        const int64_t t = now();
        // The account comes first because characters.id refers to it and foreign keys are
        // enforced. '!' lacks the form of a stored password hash.
        db.prepare("INSERT INTO accounts (username, pass_hash, created) VALUES (?, '!', ?)")
            .bind(1, account)
            .bind(2, t)
            .run();
        // Read before the next insert, which would replace the value.
        const int64_t id = db.lastInsertId();
        // Sex, party and icon are taken from the player's row, the rest is fixed: empty purse,
        // level 1, progress 1-1-1 in both modes. -1 marks the five deck places and the lent card
        // as unset. Inserting the row also fires the trigger that gives the character its partner
        // slot.
        db.prepare(
              "INSERT INTO characters (id, nick, sex, party, icon, descr, money, diamond,"
              " friendcoin, ap, ap_time, lv, exp, deck0, deck1, deck2, deck3, deck4, social_seq,"
              " pt_zhang, pt_jie, pt_guan, hd_zhang, hd_jie, hd_guan, created)"
              " SELECT ?, ?, sex, party, icon, '', 0, 0, 0, 0, ?, 1, 0, -1, -1, -1, -1, -1, -1,"
              " 1, 1, 1, 1, 1, 1, ? FROM characters WHERE id = ?")
            .bind(1, id)
            .bind(2, name)
            .bind(3, t)
            .bind(4, t)
            .bind(5, player)
            .run();
        // Copies the lent card with its level and figures, so a level 1 friend can lend a strong
        // card. When the player's social_seq matches no card, the SELECT yields no row and nothing
        // is inserted, which changes() shows below.
        db.prepare(
              "INSERT INTO cards (owner, card_id, lv, exp, atk, hp) SELECT ?, card_id, lv, exp,"
              " atk, hp FROM cards WHERE seq = (SELECT social_seq FROM characters WHERE id = ?)")
            .bind(1, id)
            .bind(2, player)
            .run();
        // A player who lends no card has friends who lend none.
        if (db.changes() == 1) Game::lendFirstCard(db, id, db.lastInsertId());
        // A friendship is two rows, one for each direction. The id is new, so neither pair can
        // exist already.
        for (const auto& [a, b] : {std::make_pair(player, id), std::make_pair(id, player)})
            db.prepare("INSERT INTO friends (a, b, since) VALUES (?, ?, ?)")
                .bind(1, a)
                .bind(2, b)
                .bind(3, t)
                .run();
        ++made;
        out << name << " is a friend of " << nick << "\n";
    }
    return 0;
}

// Expects the whole command: c[1] is the nick, c[2] the kind, c[3] the amount or id. adminCommand
// lets "give" through with four words or more, so these indexes exist; the exact count is checked
// here for each kind. Returns 2 for a malformed command and 1 for an id its table lacks, in both
// cases before anything is written.
int give(Db& db, const Game& game, const Content& content, int64_t player,
         const std::vector<std::string>& c, std::ostream& out, std::ostream& err) {
    const std::string& what = c[2];
    int64_t n = 0;
    if (what == "gold" || what == "diamonds" || what == "friendship") {
        if (c.size() != 4 || !integer(c[3], -kMaxAmount, kMaxAmount, n)) {
            err << "give " << what << " needs an amount from " << -kMaxAmount << " to "
                << kMaxAmount << "\n";
            return 2;
        }
        // Statements are cached by their text's address: one literal per column.
        struct Column {
            const char* name;
            const char* update;
            const char* select;
        };
        static const Column kColumns[] = {
            {"gold", "UPDATE characters SET money = MIN(MAX(money + ?, 0), ?) WHERE id = ?",
             "SELECT money FROM characters WHERE id = ?"},
            {"diamonds", "UPDATE characters SET diamond = MIN(MAX(diamond + ?, 0), ?) WHERE id = ?",
             "SELECT diamond FROM characters WHERE id = ?"},
            {"friendship",
             "UPDATE characters SET friendcoin = MIN(MAX(friendcoin + ?, 0), ?) WHERE id = ?",
             "SELECT friendcoin FROM characters WHERE id = ?"},
        };
        // The starting value is always replaced, as the enclosing test admits just the three names
        // in the table.
        const Column* column = &kColumns[0];
        for (const Column& candidate : kColumns)
            if (what == candidate.name) column = &candidate;
        // Binds the amount, the cap and the player in that order. The sum is held between 0 and
        // the cap: 500 with -800 gives -300 and is stored as 0, while 1999999990 with 100 is
        // stored as 2000000000.
        db.prepare(column->update).bind(1, n).bind(2, kMaxBalance).bind(3, player).run();
        // Read back so that the line shows the balance after clamping, which may differ from the
        // old balance plus N.
        Stmt q = db.prepare(column->select);
        q.bind(1, player);
        out << what << " of " << c[1] << ": " << (q.step() ? q.integer(0) : 0) << "\n";
        return 0;
    }
    if (what == "ap") {
        if (c.size() != 4 || !integer(c[3], 0, 200, n)) {
            err << "give ap needs a number of action points from 0 to 200\n";
            return 2;
        }
        db.prepare("UPDATE characters SET ap = ?, ap_time = ? WHERE id = ?")
            .bind(1, n)
            .bind(2, now())
            .bind(3, player)
            .run();
        out << "action points of " << c[1] << ": " << n << "\n";
        return 0;
    }
    if (what == "card" || what == "item" || what == "material") {
        // A command of four words keeps the count of 1; a fifth word must be a number from 1 to
        // 100.
        int64_t id = 0, count = 1;
        if (c.size() < 4 || c.size() > 5 || !integer(c[3], 1, kMaxAmount, id) ||
            (c.size() == 5 && !integer(c[4], 1, 100, count))) {
            err << "give " << what << " needs a table id and a count from 1 to 100\n";
            return 2;
        }
        if (what == "card") {
            if (!content.card(id)) {
                err << "no card " << id << " in the card table\n";
                return 1;
            }
            // Each card is a row with its own seq, so `count` cards take as many calls and print a
            // line each. Materials and props are stored as one row per owner and id with a count,
            // and one call is enough.
            for (int64_t i = 0; i < count; ++i)
                out << "card " << id << " for " << c[1] << ": seq " << game.addCard(db, player, id)
                    << "\n";
        } else if (what == "material") {
            if (!content.hasMaterial(id)) {
                err << "no material " << id << " in the material table\n";
                return 1;
            }
            game.addMaterial(db, player, id, count);
            out << count << " of material " << id << " for " << c[1] << "\n";
        } else {
            if (!content.hasProp(id)) {
                err << "no prop " << id << " in the prop table\n";
                return 1;
            }
            game.addProp(db, player, id, count);
            out << count << " of prop " << id << " for " << c[1] << "\n";
        }
        return 0;
    }
    if (what == "friends") {
        if (c.size() != 4 || !integer(c[3], 1, 100, n)) {
            err << "give friends needs a number of friends from 1 to 100\n";
            return 2;
        }
        return giveFriends(db, player, c[1], n, out);
    }
    err << "give what? gold, diamonds, friendship, ap, card, item, material or friends\n";
    return 2;
}

// Moves both days together. With last login and prize on day 100, both become 99, so a login on
// day 100 counts as the day after and its prize is still open. -1 means there was no such day yet
// and stays as it is.
int nextDay(Db& db, int64_t player, const std::string& nick, std::ostream& out) {
    // A day taken off the last login (and off the prize taken that day) makes today the day after.
    db.prepare(
          "UPDATE accounts SET prize_day = CASE WHEN prize_day >= 0 THEN prize_day - 1 ELSE -1 "
          "END, last_login_day = CASE WHEN last_login_day >= 0 THEN last_login_day - 1 ELSE -1 "
          "END WHERE id = ?")
        .bind(1, player)
        .run();
    out << nick << ": the next login is the next sign-in day\n";
    return 0;
}

int moveClock(Db& db, int64_t player, const std::string& nick, const std::string& amount,
              std::ostream& out, std::ostream& err) {
    int64_t seconds = 0;
    if (!integer(amount, -kMaxClockMove, kMaxClockMove, seconds)) {
        err << "clock needs a number of seconds from " << -kMaxClockMove << " to " << kMaxClockMove
            << "\n";
        return 2;
    }
    // The first move inserts the offset, later ones add to it: 3600 followed by -600 leaves 3000.
    // The message below prints this total, not the last move.
    db.prepare(
          "INSERT INTO player_clocks (account_id, offset) VALUES (?, ?) ON CONFLICT(account_id) DO"
          " UPDATE SET offset = offset + excluded.offset")
        .bind(1, player)
        .bind(2, seconds)
        .run();
    out << nick << "'s clock runs " << playerClockOffset(db, player)
        << " s ahead of the server's\n";
    return 0;
}

// Prints columns by position, so a change to the SELECT list must be carried over to the numbers
// below. Columns 5 and 6 are the last login day and the prize day: equal days mean the prize was
// taken, and the test for 0 or more keeps a new account, where both are -1, from showing that.
int show(Db& db, int64_t player, const std::string& nick, std::ostream& out) {
    Stmt q = db.prepare(
        "SELECT c.money, c.diamond, c.friendcoin, c.ap, a.streak, a.last_login_day, a.prize_day,"
        " (SELECT COUNT(*) FROM cards WHERE owner = c.id), c.lv, c.pt_zhang, c.pt_jie, c.pt_guan,"
        " c.hd_zhang, c.hd_jie, c.hd_guan FROM characters c JOIN accounts a ON a.id = c.id"
        " WHERE c.id = ?");
    q.bind(1, player);
    if (!q.step()) return 1;
    out << nick << ": gold " << q.integer(0) << ", diamonds " << q.integer(1) << ", friendship "
        << q.integer(2) << ", action points " << q.integer(3) << ", sign-in streak " << q.integer(4)
        << (q.integer(6) == q.integer(5) && q.integer(5) >= 0 ? " (prize taken)" : "") << ", cards "
        << q.integer(7) << ", level " << q.integer(8) << ", progress normal " << q.integer(9) << "-"
        << q.integer(10) << "-" << q.integer(11) << " hard " << q.integer(12) << "-"
        << q.integer(13) << "-" << q.integer(14) << "\n";
    return 0;
}

}  // namespace

int adminCommand(Db& db, const Game& game, const Content& content,
                 const std::vector<std::string>& c, std::ostream& out, std::ostream& err) {
    // The shape is settled before a transaction opens, so a usage error neither waits for other
    // writers nor touches the database.
    const bool isGive = !c.empty() && c[0] == "give" && c.size() >= 4;
    const bool isOne = !c.empty() && (c[0] == "next-day" || c[0] == "show") && c.size() == 2;
    const bool isClock = !c.empty() && c[0] == "clock" && c.size() == 3;
    if (!isGive && !isOne && !isClock) {
        err << kUsage;
        return 2;
    }
    // A write transaction for each command, show included. Lookup and change see the same state,
    // since no other writer can come between them.
    Transaction tx(db, true);
    const int64_t player = playerNamed(db, c[1]);
    if (player < 0) {
        err << "no player named \"" << c[1] << "\"\n";
        return 1;
    }
    int code = 0;
    // The last branch can only be show, because the shape test above let nothing else through.
    if (isGive)
        code = give(db, game, content, player, c, out, err);
    else if (c[0] == "next-day")
        code = nextDay(db, player, c[1], out);
    else if (isClock)
        code = moveClock(db, player, c[1], c[2], out, err);
    else
        code = show(db, player, c[1], out);
    // A refusal leaves here without a commit, so its changes are not kept.
    if (code == 0) tx.commit();
    return code;
}

int runAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string dbPath = "tova-devserver.sqlite", contentDir = TOVA_DEVSERVER_CONTENT_DIR;
    std::vector<std::string> command;
    // Options may stand before, between or after the command words, and a repeated one overrides
    // the earlier. An option in last place has no value and stays among the command words.
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--db" || args[i] == "--content") && i + 1 < args.size()) {
            (args[i] == "--db" ? dbPath : contentDir) = args[i + 1];
            ++i;
        } else {
            command.push_back(args[i]);
        }
    }
    Content content;
    std::string error;
    // Loaded before the database is opened, because opening creates a missing file; a wrong
    // content directory thus leaves no empty database behind.
    if (!content.load(contentDir, error)) {
        err << "tova-devserver admin: content: " << error << "\n";
        return 1;
    }
    Game game(content);
    try {
        Db db(dbPath);
        // Creates what is missing and keeps existing tables, so the command works on a new file as
        // well as on a server's database.
        db.createSchema();
        return adminCommand(db, game, content, command, out, err);
    } catch (const DbError& e) {
        err << "tova-devserver admin: database: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace devserver
