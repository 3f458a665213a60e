// The battle-partner list (509) of the development server at 50,000 characters: the whole request
// over the game socket, next to the statement the server ran for it before (every character but
// the player's friends ordered by random()) on the same database, and next to the same request
// on a table of 50 characters. Prints the two ratios (goals: far below 1, and about 1: the
// choice does not read the whole table).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "server/DevServer.h"
#include "support/RatioReporter.h"

namespace {

// One server on a database of `characters` characters (ids with gaps, as accounts without a
// character leave them), and a player with three friends among them.
struct World {
    std::string db;
    devtest::DevServer server;
    devtest::Player player;

    bool make(const std::string& dir, const std::string& name, int64_t characters) {
        db = dir + "/" + name + ".sqlite";
        if (!server.start(db)) return false;
        if (!player.enter(server, name, name).empty()) return false;
        if (!devtest::seedPlayers(db, player.id, 1000000, characters - 1, 2)) return false;
        for (int64_t k = 0; k < 3; ++k) {
            const std::string a = std::to_string(player.id), b = std::to_string(1000000 + 2 * k);
            if (!devtest::dbExec(db, "INSERT INTO friends (a, b, since) VALUES (" + a + ", " + b +
                                         ", 0), (" + b + ", " + a + ", 0)")) {
                return false;
            }
        }
        return true;
    }
};

World* gLarge = nullptr;
World* gSmall = nullptr;

void partnerList(benchmark::State& state, World& world) {
    const Json::Value body(Json::objectValue);
    for (auto _ : state) {
        Json::Value answer = world.player.game.request(509, body);
        if (answer["friends"].size() != 10) {
            state.SkipWithError("the partner list does not hold ten players");
            break;
        }
    }
}

void BM_PartnerList50000(benchmark::State& state) {
    partnerList(state, *gLarge);
}
BENCHMARK(BM_PartnerList50000)->Unit(benchmark::kMicrosecond);

void BM_PartnerList50(benchmark::State& state) {
    partnerList(state, *gSmall);
}
BENCHMARK(BM_PartnerList50)->Unit(benchmark::kMicrosecond);

// The anchor: the strangers' statement alone, without the request around it.
void BM_OldStrangerQuery50000(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(gLarge->db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "SELECT id FROM characters WHERE id <> ? AND id NOT IN"
                           " (SELECT b FROM friends WHERE a = ?) ORDER BY random() LIMIT ?",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
    } else {
        for (auto _ : state) {
            sqlite3_bind_int64(stmt, 1, gLarge->player.id);
            sqlite3_bind_int64(stmt, 2, gLarge->player.id);
            sqlite3_bind_int64(stmt, 3, 7);
            int rows = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) ++rows;
            sqlite3_reset(stmt);
            benchmark::DoNotOptimize(rows);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_OldStrangerQuery50000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/bench-partners-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    int status = 1;
    {
        auto large = std::make_unique<World>();
        auto small = std::make_unique<World>();
        if (large->make(dir, "large", 50000) && small->make(dir, "small", 50)) {
            gLarge = large.get();
            gSmall = small.get();
            status = tova::bench::runRatios(
                argc, argv,
                {{"509 at 50,000 characters / the old strangers' statement alone",
                  "BM_PartnerList50000", "BM_OldStrangerQuery50000", "", "(goal: far below 1)"},
                 {"509 at 50,000 characters / 509 at 50", "BM_PartnerList50000", "BM_PartnerList50",
                  "", "(goal: about 1)"}});
        } else {
            std::fprintf(stderr, "bench_partners: cannot set up the servers\n%s%s",
                         large->server.log().c_str(), small->server.log().c_str());
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
