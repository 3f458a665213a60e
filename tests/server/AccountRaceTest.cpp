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
