// The CPU an idle desktop window costs: tova-desktop showing a still layout in a window of a
// virtual display (Xvfb), measured over 10 s next to a sleeping process over the same 10 s.
// Prints both as shares of one core and the window's share as a ratio; the goal is below 0.02.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "VirtualDisplay.h"

namespace {

constexpr double kSettleSeconds = 3;
constexpr double kMeasureSeconds = 10;

}  // namespace

int main() {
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
    if (!window.start(
            {host, "--quiet", "--layout", "motaidialog/motaidialog.csb"},
            {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy", "TOVA_WRITABLE_PATH=" + scratch},
            scratch + "window.log", &error) ||
        !sleeper.start({"sleep", "60"}, {}, "", &error)) {
        std::fprintf(stderr, "desktop_idle: %s\n", error.c_str());
        return 1;
    }
    // The window opens and paints its first frames, then has nothing more to draw.
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    if (!window.running()) {
        std::fprintf(stderr, "desktop_idle: the window closed (see %swindow.log)\n",
                     scratch.c_str());
        return 1;
    }
    const double windowBefore = window.cpuSeconds(), sleeperBefore = sleeper.cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double windowCpu = window.cpuSeconds() - windowBefore;
    const double sleeperCpu = sleeper.cpuSeconds() - sleeperBefore;
    window.stop();
    sleeper.stop();
    if (windowBefore < 0 || sleeperBefore < 0 || windowCpu < 0 || sleeperCpu < 0) {
        std::fprintf(stderr, "desktop_idle: no CPU figures from /proc\n");
        return 1;
    }
    std::printf("%-34s %8.3f s CPU over %.1f s: %6.2f %% of one core\n",
                "idle window (tova-desktop)", windowCpu, wall, 100 * windowCpu / wall);
    std::printf("%-34s %8.3f s CPU over %.1f s: %6.2f %% of one core\n", "anchor: sleeping process",
                sleeperCpu, wall, 100 * sleeperCpu / wall);
    // The anchor rounds to nothing; the share of one core is the figure against the goal.
    std::printf("idle window CPU / one core: %.4f (goal below 0.02; the sleeping process: %.4f)\n",
                windowCpu / wall, sleeperCpu / wall);
    return 0;
}
