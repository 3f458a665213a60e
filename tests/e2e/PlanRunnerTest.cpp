// The plan runner scripts/play, scripts/desktop and scripts/shots share (scripts/lib/plan.sh),
// with a host that only tells how it was run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace {

// The outcome of one driver run. The plan's own result is the "status=N" line inside `output`, not
// `status`.
struct Played {
    std::string output;
    // What pclose gave for the shell, or -1 when popen gave no stream. The driver ends with an
    // echo, so a plan that fails with 2 or 7 can still leave 0 here.
    int status = -1;
};

// Plays `plan` with a host that prints one line per run and fails (7) a run of the script "fail";
// `env` goes before the runner's call ("TOVA_PLAN_SUFFIX=7").
Played playPlan(const std::string& plan, const std::string& env = "") {
    static int made = 0;
    const std::string dir = tova::test::TestEnv::makeDir("plan-runner-" + std::to_string(++made));
    tova::test::writeFile(dir + "test.plan", plan);
    tova::test::writeFile(dir + "driver.sh", R"(
source ")" TOVA_SOURCE_DIR R"(/scripts/lib/common.sh"
source ")" TOVA_SOURCE_DIR R"(/scripts/lib/plan.sh"
work="$2"
host() {
    echo "run last=$tova_plan_last url=$TOVA_ACCOUNT_URL writable=${TOVA_WRITABLE_PATH#"$work/"} $*"
    [ "$3" != fail ] || return 7
}
TOVA_ACCOUNT_PORT=4321
[ -z "${3:-}" ] || export "$3"
tova_play_plan "$1" /no/build "$2" token host --given-first
echo "status=$?"
)");
    // The players' folders go under the folder, given without its closing "/".
    const std::string command = "bash " + dir + "driver.sh " + dir + "test.plan " +
                                dir.substr(0, dir.size() - 1) + " '" + env + "' 2>&1";
    Played played;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out)) played.output += buffer;
        played.status = pclose(out);
    }
    return played;
}

// Cuts out the host's lines, each from "run last=" up to its newline. If the last one has no
// newline, `end` is npos: substr takes the rest and the next find ends the loop.
std::vector<std::string> runs(const std::string& output) {
    std::vector<std::string> found;
    size_t at = 0;
    while ((at = output.find("run last=", at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        found.push_back(output.substr(at, end - at));
        at = end;
    }
    return found;
}

// Plans played side by side against one server: every name a plan gives, the game's default one
// too, ends in the suffix, and so does what other players are told of it.
TEST(PlanRunnerTest, ASuffixNamesThePlayersOfOnePlanApart) {
    const Played played = playPlan(R"(play A newplayer
play B newplayer NICK=乙方
play A friends-ask FRIEND=${B.NICK}
)",
                                   "TOVA_PLAN_SUFFIX=7a");
    ASSERT_EQ(played.status, 0) << played.output;
    const std::vector<std::string> lines = runs(played.output);
    ASSERT_EQ(lines.size(), 3u) << played.output;
    EXPECT_NE(lines[0].find("--set NICK=旅行者7a"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("--set NICK=乙方7a"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("--set FRIEND=乙方7a"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("--set NICK=旅行者7a"), std::string::npos) << lines[2];
}

TEST(PlanRunnerTest, EachPlayerRunsOnItsOwnDeviceWithWhatItWasGiven) {
    // Four play lines among a comment and a blank line; four runs below mean that neither of those
    // counted as a play.
    const Played played = playPlan(R"(# two players
play A newplayer NICK=甲方
play B newplayer NICK=乙方

play A friends-ask FRIEND=${B.NICK}
play B friends-accept
)");
    ASSERT_EQ(played.status, 0) << played.output;
    const std::vector<std::string> lines = runs(played.output);
    ASSERT_EQ(lines.size(), 4u) << played.output;
    // The host's own options first, then the script, the player's channel account and values.
    EXPECT_EQ(lines[0],
              "run last=0 url=http://127.0.0.1:4321 writable=A/writable/ --given-first --script "
              "newplayer --channel-token token-A --set NICK=甲方");
    EXPECT_NE(lines[1].find("writable=B/writable/"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("--channel-token token-B --set NICK=乙方"), std::string::npos);
    // A keeps its name on its next run and is given B's.
    EXPECT_NE(lines[2].find("--set NICK=甲方"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("--set FRIEND=乙方"), std::string::npos) << lines[2];
    // rfind with position 0 tests the start of the line: the flag is 0 on the first run and 1 on
    // the plan's last.
    EXPECT_EQ(lines[3].rfind("run last=1 ", 0), 0u) << lines[3];
    EXPECT_NE(played.output.find("== player B plays journeys/friends-accept.txt"),
              std::string::npos);
    EXPECT_NE(played.output.find("status=0"), std::string::npos);
}

TEST(PlanRunnerTest, AWrongLineOrAFailingRunStopsThePlanThere) {
    const struct {
        const char* line;
        const char* says;
        int status;
    } cases[] = {
        {"play A guide FRIEND=${B.NICK}", "plan line 2: nothing given for ${B.NICK}", 2},
        {"dance A", "plan line 2: \"dance A\" is neither", 2},
        {"play A", "plan line 2: \"play A\" is neither", 2},
        {"play A guide FRIEND", "plan line 2: \"FRIEND\" is not KEY=VALUE", 2},
        {"play A-1 guide", "plan line 2: \"A-1\" is not a player name", 2},
        {"play A fail", "== player A plays journeys/fail.txt", 7},
    };
    for (const auto& c : cases) {
        const Played played =
            playPlan(std::string("play A newplayer\n") + c.line + "\nplay A after\n");
        EXPECT_NE(played.output.find(c.says), std::string::npos) << c.line << ":\n"
                                                                 << played.output;
        EXPECT_NE(played.output.find("status=" + std::to_string(c.status)), std::string::npos)
            << c.line << ":\n"
            << played.output;
        // The host would print "--script after" if the third line were played.
        EXPECT_EQ(played.output.find("--script after"), std::string::npos)
            << c.line << ": the plan went on:\n"
            << played.output;
    }
}

}  // namespace
