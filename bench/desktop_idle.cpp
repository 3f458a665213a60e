// The CPU an idle live window costs: tova-desktop on the start scene (its title in, its "tap"
// label blinking for ever) in a window of a virtual display (Xvfb), next to a sleeping process
// measured over the same stretches. Five rounds (--rounds=N for more) of two seconds each, the
// window and the sleeper read one after the other within each round; prints each as the median
// share of one core with its range, and the window's share against the goal of 0.05.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VirtualDisplay.h"
#include "support/RatioReporter.h"

namespace {

constexpr double kSettleSeconds = 6;  // the title's entrance, until only the blink runs
constexpr double kRoundSeconds = 2;
constexpr double kGoal = 0.05;

struct Range {
    double median, low, high;
};

Range rangeOf(const std::vector<double>& v) {
    return {tova::bench::median(v), *std::min_element(v.begin(), v.end()),
            *std::max_element(v.begin(), v.end())};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = tova::bench::kMinRounds;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(rounds, std::atoi(argv[i] + 9));
    std::string error;
    desktop::VirtualDisplay display;
    if (!display.start(1024, 1400, &error)) {
        std::fprintf(stderr, "desktop_idle: no virtual display: %s\n", error.c_str());
        return 1;
    }
    desktop::ChildProcess window, sleeper;
    const std::string host = std::string(TOVA_BINARY_DIR) + "/hosts/desktop/tova-desktop";
    const std::string scratch = std::string(TOVA_BINARY_DIR) + "/bench-desktop-idle/";
    mkdir(scratch.c_str(), 0755);
    // No account service is asked before the first tap: the start scene waits for it.
    if (!window.start({host, "--quiet"},
                      {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy",
                       "TOVA_WRITABLE_PATH=" + scratch, "TOVA_ACCOUNT_URL=http://127.0.0.1:9"},
                      scratch + "window.log", &error) ||
        !sleeper.start({"sleep", "600"}, {}, "", &error)) {
        std::fprintf(stderr, "desktop_idle: %s\n", error.c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    if (!window.running()) {
        std::fprintf(stderr, "desktop_idle: the window closed (see %swindow.log)\n",
                     scratch.c_str());
        return 1;
    }
    std::vector<double> windowShare, sleeperShare;
    for (int round = 0; round < rounds; ++round) {
        // The two are read back to back at both ends of the round: the same stretch of time.
        const auto start = std::chrono::steady_clock::now();
        const double w0 = window.cpuSeconds(), s0 = sleeper.cpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(kRoundSeconds));
        const double w1 = window.cpuSeconds(), s1 = sleeper.cpuSeconds();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (w0 < 0 || s0 < 0 || w1 < 0 || s1 < 0) {
            std::fprintf(stderr, "desktop_idle: no CPU figures from /proc\n");
            return 1;
        }
        windowShare.push_back((w1 - w0) / wall);
        sleeperShare.push_back((s1 - s0) / wall);
    }
    const bool alive = window.running();
    window.stop();
    sleeper.stop();
    if (!alive) {
        std::fprintf(stderr, "desktop_idle: the window closed while measured\n");
        return 1;
    }
    const Range w = rangeOf(windowShare), s = rangeOf(sleeperShare);
    std::printf("%d rounds of %.0f s, share of one core (median [min .. max]):\n", rounds,
                kRoundSeconds);
    std::printf("  %-40s %.4f [%.4f .. %.4f]\n", "live start scene (tova-desktop)", w.median, w.low,
                w.high);
    std::printf("  %-40s %.4f [%.4f .. %.4f]\n", "anchor: sleeping process", s.median, s.low,
                s.high);
    // The anchor rounds to nothing, so a ratio to it says little: the window's share is the
    // figure held against the goal, the sleeper's shows what the machine's noise adds.
    std::printf("idle live window: %.4f of one core (goal at most %.2f): %s\n", w.median, kGoal,
                w.median <= kGoal ? "met" : "NOT met");
    return 0;
}
