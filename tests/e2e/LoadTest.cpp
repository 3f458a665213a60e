// A hundred players at once, each a process of the headless player (the library keeps one
// connection and one store per process): every one plays the new player's journey on the screens
// (journeys/newplayer.txt) and then a few battles (journeys/fights.txt) against the same server.
// What the players were told must be what the database holds.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/E2eFixture.h"

namespace e2e {
namespace {

constexpr int kPlayers = 100;
constexpr int kBattles = 3;  // the battles of journeys/fights.txt
constexpr int kWallSeconds = 600;

// What one player was told, read from its output.
struct Told {
    int id = 0;
    int firstGold = -1;  // after loading
    int gold = -1, diamonds = -1, cards = -1, guan = -1;
    int64_t goldGained = 0;  // summed over the reward lines
    int rewardLines = 0;
};

bool readTold(const std::string& output, Told& told) {
    std::istringstream lines(output);
    std::string line;
    bool final = false;
    while (std::getline(lines, line)) {
        int gained = 0;
        if (const size_t at = line.find("rewards: ");
            at != std::string::npos &&
            std::sscanf(line.c_str() + at, "rewards: %d gold", &gained) == 1) {
            told.goldGained += gained;
            ++told.rewardLines;
        }
        // The figures the main scene first shows: "[  9.3 s] gold 5000, ...".
        int gold = 0;
        if (const size_t at = line.find("] gold ");
            told.firstGold < 0 && at != std::string::npos &&
            std::sscanf(line.c_str() + at, "] gold %d", &gold) == 1)
            told.firstGold = gold;
        if (line.rfind("player ", 0) == 0) {
            const size_t figures = line.find("\": ");
            int coins, ap, lv, exp, need, zhang, jie;
            final = figures != std::string::npos &&
                    std::sscanf(line.c_str(), "player %d", &told.id) == 1 &&
                    std::sscanf(line.c_str() + figures + 3,
                                "gold %d, diamonds %d, friend coins %d, action points %d, level "
                                "%d (%d exp, %d to go), %d cards, progress normal %d-%d-%d",
                                &told.gold, &told.diamonds, &coins, &ap, &lv, &exp, &need,
                                &told.cards, &zhang, &jie, &told.guan) == 11;
        }
    }
    return final;
}

TEST_F(E2eTest, AHundredPlayersAtOnceGetExactlyTheRewardsTheDatabaseHolds) {
    journey.reset();  // this process plays no part; its children do
    const std::string url = "http://127.0.0.1:" + std::to_string(server.httpPort());
    std::map<pid_t, int> running;
    for (int i = 0; i < kPlayers; ++i) {
        char account[16], nick[32];
        std::snprintf(account, sizeof account, "load%03d", i);
        std::snprintf(nick, sizeof nick, "负载%03d", i);
        // Each player is a device of its own: its own installation (the tables are deciphered
        // through a file of the resource folder) and its own writable folder.
        const std::string device = tova::test::TestEnv::makeDir(account);
        std::filesystem::copy(tova::test::TestEnv::packedResources(), device + "resources",
                              std::filesystem::copy_options::recursive);
        const pid_t pid = spawnPlayer(
            {headlessPath(), "--quiet", "--script", "newplayer", "--script", "fights", "--set",
             std::string("NICK=") + nick, "--channel-token", std::string("token-") + account},
            // A hundred password hashes at once on a shared machine: the service answers in turn,
            // later than one player would wait.
            {"TOVA_ACCOUNT_URL=" + url, "TOVA_RESOURCE_DIR=" + device + "resources/",
             "TOVA_WRITABLE_PATH=" + device + "writable/", "TOVA_ACCOUNT_TIMEOUT=300",
             "TOVA_ANSWER_TIMEOUT=300"},
            dir + account + ".out");
        ASSERT_GT(pid, 0) << headlessPath();
        running[pid] = i;
    }

    // Real processes over real sockets: wait for them with a wall-clock limit.
    std::map<int, int> exitCodes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWallSeconds);
    while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0 && running.count(done)) {
            exitCodes[running[done]] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            running.erase(done);
        } else if (done <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    for (const auto& [pid, i] : running) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ADD_FAILURE() << "player " << i << " did not finish within " << kWallSeconds << " s";
    }

    int64_t toldGold = 0, toldCards = 0;
    std::set<int> ids;
    for (int i = 0; i < kPlayers; ++i) {
        char account[16];
        std::snprintf(account, sizeof account, "load%03d", i);
        const std::string output = tova::test::readFile(dir + account + ".out");
        SCOPED_TRACE(std::string(account) + ":\n" + output);
        ASSERT_EQ(exitCodes.count(i), 1u);
        EXPECT_EQ(exitCodes[i], 0);
        Told told;
        ASSERT_TRUE(readTold(output, told));
        EXPECT_EQ(told.rewardLines, kBattles);
        // Each reward was applied once: the loading figures plus the rewards make the end.
        EXPECT_EQ(told.firstGold + told.goldGained, told.gold);
        const auto column = [&](const char* name) {
            return devtest::dbInt(
                db, std::string("SELECT ") + name + " FROM characters WHERE id = ?", told.id);
        };
        EXPECT_EQ(column("money"), told.gold);
        EXPECT_EQ(column("diamond"), told.diamonds);
        EXPECT_EQ(column("pt_guan"), told.guan);
        EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM cards WHERE owner = ?", told.id),
                  told.cards);
        toldGold += told.gold;
        toldCards += told.cards;
        ids.insert(told.id);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kPlayers));
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM characters", 0), kPlayers);
    EXPECT_EQ(devtest::dbInt(db, "SELECT SUM(money) FROM characters", 0), toldGold);
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM cards", 0), toldCards);
}

}  // namespace
}  // namespace e2e
