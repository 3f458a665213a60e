// A player's week as scripts/play plays it (journeys/week.plan, through the plan runner with the
// headless player): every run passes, and the week's summary the player reads at its end equals
// what the server stores.

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "e2e/PlayerRuns.h"

namespace e2e {
namespace {

using WeekTest = PlayerRunsTest;

// The figures of a line the player or the server prints ("...: gold 5, diamonds 3, ..."), by name:
// the first word after each name ("45 cards" and "cards 45" alike), the progress of both modes.
std::map<std::string, std::string> figuresOf(const std::string& line) {
    const std::pair<const char*, const char*> names[] = {{"gold ", "gold"},
                                                         {"diamonds ", "diamonds"},
                                                         {"friend coins ", "friendship"},
                                                         {"friendship ", "friendship"},
                                                         {"action points ", "action points"},
                                                         {"level ", "level"},
                                                         {"cards ", "cards"},
                                                         {"progress normal ", "normal"}};
    std::map<std::string, std::string> out;
    std::istringstream parts(line.substr(line.find(": ") + 2));
    std::string part;
    while (std::getline(parts, part, ',')) {
        if (part.rfind(' ', 0) == 0) part.erase(0, 1);
        if (part.size() > 6 && part.compare(part.size() - 6, 6, " cards") == 0)
            part = "cards " + part.substr(0, part.size() - 6);
        for (const auto& [name, key] : names) {
            if (part.rfind(name, 0) != 0) continue;
            std::istringstream words(part.substr(std::string(name).size()));
            words >> out[key];
            std::string hard;  // "... hard 1-3-3"
            if (key == std::string("normal")) words >> hard >> out["hard"];
        }
    }
    return out;
}

TEST_F(WeekTest, TheWeeksSummaryEqualsWhatTheServerStores) {
    const std::string script = dir + "week.sh";
    tova::test::writeFile(script, R"(
set -u
source ")" TOVA_SOURCE_DIR R"(/scripts/lib/common.sh"
source ")" TOVA_SOURCE_DIR R"(/scripts/lib/plan.sh"
TOVA_ACCOUNT_PORT="$3"
export TOVA_RESOURCE_DIR="$2/resources/"
tova_play_plan ")" TOVA_SOURCE_DIR R"(/journeys/week.plan" ")" TOVA_BINARY_DIR R"(" "$2" week \
    ")" TOVA_BINARY_DIR R"(/tova-headless" --quiet
)");
    // The devices' own installation, as the player runs have it.
    std::filesystem::copy(tova::test::TestEnv::packedResources(), dir + "resources",
                          std::filesystem::copy_options::recursive);
    // The plan runner names the database WORK/dev.sqlite: the test's own.
    const std::string command = "bash " + script + " x " + dir.substr(0, dir.size() - 1) + " " +
                                std::to_string(server.httpPort()) + " 2>&1";
    std::string week;
    int status = -1;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, out)) week += buffer;
        status = pclose(out);
    }
    ASSERT_EQ(status, 0) << week.substr(week.size() > 6000 ? week.size() - 6000 : 0);

    // The player's last figures (week-end's), then the server's.
    const size_t end = week.find("== player A plays journeys/week-end.txt");
    ASSERT_NE(end, std::string::npos);
    const size_t last = week.find("player ", week.find("\nplayer ", end));
    const std::string mine = week.substr(last, week.find('\n', last) - last);
    const size_t shown = week.find("旅行者: gold ", end);
    ASSERT_NE(shown, std::string::npos) << week.substr(end);
    const std::string servers = week.substr(shown, week.find('\n', shown) - shown);
    std::map<std::string, std::string> a = figuresOf(mine), b = figuresOf(servers);
    EXPECT_EQ(a.size(), 8u) << mine;
    // The server stores the points a battle start left and counts the regained ones at the next
    // request; the player's are counted at its login. They part after a minute of wall time.
    a.erase("action points");
    b.erase("action points");
    EXPECT_EQ(a, b) << mine << "\n" << servers;
    // A week of stages: the first section's end reached in both modes.
    EXPECT_GE(a.at("normal"), "1-2-1");
    EXPECT_GE(a.at("hard"), "1-2-1");
}

}  // namespace
}  // namespace e2e
