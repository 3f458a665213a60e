#include <openssl/evp.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

constexpr int kMaxFailures = 10;  // wrong passwords in a row before the account locks

// Sends every body to the account action at once (every thread waits for the others before it
// sends) and returns the replies in order.
std::vector<std::string> allAtOnce(int port, const std::string& action,
                                   const std::vector<Json::Value>& bodies) {
    std::vector<std::string> replies(bodies.size());
    std::atomic<size_t> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < bodies.size(); ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < bodies.size()) std::this_thread::yield();
            replies[i] = account(port, action, bodies[i]);
        });
    }
    for (auto& t : threads) t.join();
    return replies;
}

Json::Value credentials(const std::string& name, const std::string& password) {
    Json::Value c;
    c["username"] = name;
    c["password"] = password;
    return c;
}

std::string hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) out += {digits[p[i] >> 4], digits[p[i] & 15]};
    return out;
}

// The stored form of `password` as OpenSSL's own PBKDF2 computes it.
std::string referenceHash(const std::string& password, const std::string& salt, int rounds) {
    unsigned char out[32];
    EXPECT_EQ(
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), rounds, EVP_sha256(), sizeof out, out),
        1);
    return "pbkdf2-sha256$" + std::to_string(rounds) + "$" +
           hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "$" +
           hex(out, sizeof out);
}

std::string storedHash(const std::string& db, const std::string& name) {
    sqlite3* h = nullptr;
    std::string hash;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(h, "SELECT pass_hash FROM accounts WHERE username = ?", -1, &q,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(q) == SQLITE_ROW)
            hash = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    }
    sqlite3_finalize(q);
    sqlite3_close(h);
    return hash;
}

// Hashes are the standard PBKDF2-HMAC-SHA256 both ways: what the server stores is what any
// implementation computes from its salt, and a hash made elsewhere (an older server, an import)
// logs in. The cases cover one round, a password of a whole hash block, and an empty salt.
TEST_F(ServerTest, PasswordHashesAreStandardPbkdf2) {
    const int port = server.httpPort();
    ASSERT_EQ(account(port, "reg", credentials("standard1", "pw1")), "1");
    const std::string made = storedHash(db, "standard1");
    const size_t a = made.find('$', 14), b = made.find('$', a + 1);
    ASSERT_NE(b, std::string::npos) << made;
    std::string salt;
    for (size_t i = a + 1; i + 1 < b; i += 2)
        salt += static_cast<char>(std::stoi(made.substr(i, 2), nullptr, 16));
    EXPECT_EQ(made, referenceHash("pw1", salt, std::stoi(made.substr(14, a - 14))));

    const std::string block(64, 'k');
    const struct {
        const char* name;
        std::string password, salt;
        int rounds;
    } cases[] = {
        {"imported1", "secret1", "0123456789abcdef", 1},
        {"imported2", block, "salt", 3},
        {"imported3", "secret3", "", 1000},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(dbExec(db, std::string("INSERT INTO accounts (username, pass_hash, created) ") +
                                   "VALUES ('" + c.name + "', '" +
                                   referenceHash(c.password, c.salt, c.rounds) + "', 0)"));
        EXPECT_EQ(account(port, "login", credentials(c.name, c.password)).substr(0, 2), "1{")
            << c.name;
        EXPECT_EQ(account(port, "login", credentials(c.name, c.password + "x")), "0") << c.name;
    }
}

// Each attempt is counted before its password is checked, so a burst cannot slip through the
// lock while none of it has been recorded. The right password in the burst may be checked early
// and restart the count once; every other guess finds the account locked.
TEST_F(ServerTest, GuessesSentAtOnceAreCountedBeforeAnyIsChecked) {
    const int port = server.httpPort();
    ASSERT_EQ(account(port, "reg", credentials("victim1", "right1")), "1");
    std::vector<Json::Value> bodies(200, credentials("victim1", "wrong1"));
    bodies.insert(bodies.begin() + 100, credentials("victim1", "right1"));
    std::vector<std::string> replies = allAtOnce(port, "login", bodies);

    int wrong = 0, locked = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        if (i == 100) {
            EXPECT_TRUE(replies[i] == "-3" || replies[i].compare(0, 2, "1{") == 0) << replies[i];
            continue;
        }
        EXPECT_TRUE(replies[i] == "0" || replies[i] == "-3") << i << ": " << replies[i];
        wrong += replies[i] == "0";
        locked += replies[i] == "-3";
    }
    EXPECT_LE(wrong, 2 * kMaxFailures - 1);
    EXPECT_EQ(wrong + locked, 200);
    EXPECT_EQ(account(port, "login", credentials("victim1", "right1")), "-3");
    EXPECT_GT(dbInt(db, "SELECT locked_until FROM accounts WHERE username = 'victim1' AND ?", 1),
              0);

    // One after another the lock comes after exactly ten wrong passwords, and a right one in
    // between starts the count again.
    ASSERT_EQ(account(port, "reg", credentials("victim2", "right2")), "1");
    for (int i = 0; i < kMaxFailures - 1; ++i) {
        ASSERT_EQ(account(port, "login", credentials("victim2", "wrong2")), "0");
    }
    ASSERT_EQ(account(port, "login", credentials("victim2", "right2")).substr(0, 2), "1{");
    for (int i = 0; i < kMaxFailures; ++i) {
        ASSERT_EQ(account(port, "fastlogin", credentials("victim2", "wrong2")), "-4") << i;
    }
    EXPECT_EQ(account(port, "login", credentials("victim2", "right2")), "-3");
}

// Fast logins racing to create one name: one makes the account, the others are checked against
// it and, with the same password, log in to it.
TEST_F(ServerTest, FastLoginsRacingForOneNewNameAllLogIn) {
    std::vector<std::string> replies =
        allAtOnce(server.httpPort(), "fastlogin",
                  std::vector<Json::Value>(8, credentials("racer1", "racer1secret")));
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM accounts WHERE username = 'racer1' AND ?", 1), 1);
    const int64_t account = dbInt(db, "SELECT id FROM accounts WHERE username = 'racer1' AND ?", 1);
    for (const std::string& reply : replies) {
        Json::Value login;
        ASSERT_EQ(reply.substr(0, 1), "1") << reply;
        ASSERT_TRUE(parse(reply.substr(1), login)) << reply;
        GameClient game;
        ASSERT_TRUE(game.connect(server.gamePort()));
        Json::Value key;
        key["skey"] = login["skey"];
        EXPECT_EQ(game.request(999, key)["playerId"].asInt64(), account);
    }
    EXPECT_EQ(dbInt(db, "SELECT failed FROM accounts WHERE id = ?", account), 0);
}

}  // namespace
}  // namespace devtest
