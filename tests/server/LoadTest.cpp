/*
 * Loads the server from many client threads at once, then compares what the replies promised with
 * what the database holds. Each thread logs in, fights three battles and keeps its own tally; the
 * main thread joins them all before it reads a tally or queries a table. A second test sends
 * thousands of writes from one player and measures the log file left beside the database.
 */
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

// What one client was told over its battles.
struct Told {
    int64_t id = 0;
    int64_t money = 0;
    int64_t cards = 0;
    int64_t props = 0;
    int64_t materials = 0;
};

TEST_F(ServerTest, HundredClientsAtOnceGetEveryRewardExactlyOnce) {
    constexpr int kClients = 100;
    const int stages[3][3] = {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}};
    std::vector<Told> told(kClients);
    // Failures are collected as text and reported after the join, since a fatal assertion would
    // only return from the lambda it stands in.
    std::vector<std::string> errors;
    std::mutex errorsMutex;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            auto fail = [&](const std::string& what) {
                std::lock_guard<std::mutex> lock(errorsMutex);
                errors.push_back("client " + std::to_string(i) + ": " + what);
            };
            // Everyone starts together, so logins, loading and battles overlap.
            ++ready;
            while (ready.load() < kClients) std::this_thread::yield();
            Player p;
            std::string error =
                p.enter(server, "load" + std::to_string(i), "负载" + std::to_string(i));
            if (!error.empty()) return fail(error);
            // The vector has its full size before any thread starts and each thread touches only
            // its own slot, so no lock is needed here.
            Told& t = told[static_cast<size_t>(i)];
            t.id = p.id;
            t.money = character(p)["money"].asInt64();
            t.cards = static_cast<int64_t>(cards(p).size());
            for (const auto& s : stages) {
                Json::Value start = p.game.request(253, stage(s[0], s[1], s[2], 1));
                if (start["result"].asInt() != 1) return fail("253: " + compact(start));
                Json::Value result = stage(s[0], s[1], s[2], 1);
                result["win"] = 1;
                result["friendId"] = -1;
                result["isFriend"] = -1;
                Json::Value won = p.game.request(256, result);
                if (won["result"].asInt() != 1) return fail("256: " + compact(won));
                if (won["money"].asInt64() <= t.money) return fail("no gold for a win");
                // The reply carries the new balance, so it replaces the old one, while cards, kits
                // and stuffs list gains and are added up.
                t.money = won["money"].asInt64();
                t.cards += won["cards"].size();
                for (const Json::Value& k : won["kits"]) t.props += k["num"].asInt64();
                for (const Json::Value& m : won["stuffs"]) t.materials += m["num"].asInt64();
            }
        });
    }
    for (auto& th : threads) th.join();
    for (const std::string& e : errors) ADD_FAILURE() << e;
    // A client that gave up early has a partial tally, so comparing it below would only add noise.
    ASSERT_TRUE(errors.empty());

    // The bound 0 makes the condition 0 = 0, which counts every row.
    EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM characters WHERE ? = 0", 0), kClients);
    EXPECT_EQ(server.logSoFar().find("database error"), std::string::npos);
    for (const Told& t : told) {
        EXPECT_EQ(dbInt(db, "SELECT money FROM characters WHERE id = ?", t.id), t.money);
        EXPECT_EQ(dbInt(db, "SELECT COUNT(*) FROM cards WHERE owner = ?", t.id), t.cards);
        // SUM over no rows is NULL; COALESCE turns it into the 0 that an unrewarded tally holds.
        EXPECT_EQ(dbInt(db, "SELECT COALESCE(SUM(count), 0) FROM props WHERE owner = ?", t.id),
                  t.props);
        EXPECT_EQ(dbInt(db, "SELECT COALESCE(SUM(count), 0) FROM materials WHERE owner = ?", t.id),
                  t.materials);
        // Winning stages 1, 2 and 3 leaves the progress one past the last win, at 4.
        EXPECT_EQ(dbInt(db, "SELECT pt_guan FROM characters WHERE id = ?", t.id), 4);
    }
}

// The server checkpoints its write-ahead log itself (outside the writers' turn): under a long run
// of writes the log is reused and stays near the checkpoint's threshold (1000 pages), where
// without checkpoints it would hold every page written.
TEST_F(ServerTest, TheWriteAheadLogStaysBoundedUnderManyWrites) {
    Player p;
    enter(p, "walwriter1", "日志");
    Json::Value empty(Json::objectValue);
    for (int i = 0; i < 3000; ++i)  // each partner list is written for the next battle result
        ASSERT_EQ(p.game.request(509, empty)["result"].asInt(), 1) << i;
    std::error_code ec;
    // Measured while the server still runs, because SQLite normally removes the log when the last
    // connection closes.
    const auto wal = std::filesystem::file_size(db + "-wal", ec);
    ASSERT_FALSE(ec) << ec.message();
    // 12 MiB is about three times 1000 pages of 4096 bytes.
    EXPECT_LT(wal, 12u << 20);
}

}  // namespace
}  // namespace devtest
