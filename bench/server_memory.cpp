// The development server's memory (resident set) with 1,000 connected players on a 17 MB
// database. With TOVA_BASELINE_DEVSERVER naming another build of the server (an older one, built
// side by side), the same players on a copy of the same database meet it too, and the figure is
// the ratio of the two.

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/DevServer.h"
#include "support/RatioReporter.h"
#include "support/ServerBench.h"

namespace {

using devtest::DevServer;
using devtest::Player;

constexpr int kPlayers = 1000;
constexpr int64_t kDatabaseBytes = 17 << 20;
constexpr int kEntering = 16;  // players logging in at once while the load builds up

bool exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "fill: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
}

// A database of the server's own schema, filled with other players and their cards until it is
// 17 MB, made once.
const std::string& filledDatabase() {
    static std::string path;
    if (!path.empty()) return path;
    path = tova::bench::scratch().dir("db") + "filled.sqlite";
    {
        DevServer schema;
        if (!schema.start(path) || schema.stop() != 0) std::abort();
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    for (int batch = 0; std::filesystem::file_size(path) < static_cast<uint64_t>(kDatabaseBytes);
         ++batch) {
        const std::string from = std::to_string(batch * 1000 + 1);
        const std::string to = std::to_string(batch * 1000 + 1000);
        const std::string range = "WITH RECURSIVE n(i) AS (SELECT " + from +
                                  " UNION ALL SELECT i + 1 FROM n WHERE i < " + to + ") ";
        bool ok = exec(db, "BEGIN") &&
                  exec(db, range +
                               "INSERT INTO accounts (username, pass_hash, created) SELECT"
                               " 'fill' || i, 'none', 0 FROM n") &&
                  exec(db, range +
                               "INSERT INTO characters SELECT a.id, '填' || n.i, 1, 1, 'i.png',"
                               " '', 5000, 100, 200, 50, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,"
                               " 1, 1, 0 FROM n JOIN accounts a ON a.username = 'fill' || n.i") &&
                  exec(db, range +
                               ", k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < 20)"
                               " INSERT INTO cards (owner, card_id, lv, exp, atk, hp) SELECT"
                               " a.id, 1001 + k.j, 1, 0, 100, 100 FROM n JOIN accounts a ON"
                               " a.username = 'fill' || n.i, k") &&
                  exec(db, "COMMIT") && exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        if (!ok) std::abort();
    }
    sqlite3_close(db);
    return path;
}

int64_t residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atoll(line.c_str() + 6);
    }
    return 0;
}

struct Target {
    std::string dir;
    DevServer server;
    std::vector<std::unique_ptr<Player>> players;
};

// The server on a copy of the filled database with every player in, made once per server.
Target* target(bool baseline) {
    static std::map<bool, std::unique_ptr<Target>> targets;
    auto& t = targets[baseline];
    if (t) return t.get();
    t = std::make_unique<Target>();
    t->dir = tova::bench::scratch().dir(baseline ? "baseline" : "server");
    std::filesystem::copy_file(filledDatabase(), t->dir + "db.sqlite");
    tova::bench::startServer(t->server, t->dir + "db.sqlite", baseline);
    t->players.resize(kPlayers);
    std::atomic<int> next{0};
    std::mutex failures;
    std::vector<std::thread> entering;
    for (int k = 0; k < kEntering; ++k)
        entering.emplace_back([&] {
            for (int i; (i = next++) < kPlayers;) {
                auto p = std::make_unique<Player>();
                const std::string n = std::to_string(i);
                std::string error = p->enter(t->server, "mem" + n, "忆" + n);
                if (!error.empty()) {
                    std::lock_guard<std::mutex> lock(failures);
                    std::fprintf(stderr, "player %d: %s\n", i, error.c_str());
                    std::abort();
                }
                t->players[static_cast<size_t>(i)] = std::move(p);
            }
        });
    for (auto& th : entering) th.join();
    return t.get();
}

// Every player asks once more for its character, its cards and battle partners (which reads the
// other players), then the server's resident set is read.
void runMemory(benchmark::State& state, bool baseline) {
    Target& t = *target(baseline);
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        for (int k = 0; k < kEntering; ++k)
            threads.emplace_back([&] {
                for (int i; (i = next++) < kPlayers;) {
                    Player& p = *t.players[static_cast<size_t>(i)];
                    for (int32_t command : {211, 214, 509}) {
                        Json::Value body;
                        body["plyid"] = Json::Int64(p.id);
                        if (p.game.request(command, body)["result"].asInt() != 1) failed = true;
                    }
                }
            });
        for (auto& th : threads) th.join();
        if (failed) return state.SkipWithError("a request failed");
    }
    state.counters["rss_mb"] = static_cast<double>(residentKb(t.server.pid())) / 1024.0;
}

void BM_Memory(benchmark::State& state) {
    runMemory(state, false);
}
void BM_MemoryBaseline(benchmark::State& state) {
    runMemory(state, true);
}

}  // namespace

BENCHMARK(BM_Memory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryBaseline)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    tova::bench::raiseDescriptorLimit();
    std::vector<tova::bench::Ratio> ratios = {
        {"server resident MB, 1000 players on 17 MB", "BM_Memory", "", "rss_mb", ""}};
    if (std::getenv("TOVA_BASELINE_DEVSERVER")) {
        ratios.push_back(
            {"baseline resident MB, 1000 players on 17 MB", "BM_MemoryBaseline", "", "rss_mb", ""});
        ratios.push_back({"server memory, 1000 players on 17 MB, server / baseline", "BM_Memory",
                          "BM_MemoryBaseline", "rss_mb", "(goal <= 0.25)"});
    }
    return tova::bench::runRatios(argc, argv, ratios);
}
