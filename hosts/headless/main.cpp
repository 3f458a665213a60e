// The headless player: runs the game on the engine stand-in with a virtual clock and prints what
// a studio engineer wants to see of the journey.
#include <cstdio>

#include "data/Settings.h"
#include "data/TovaData.h"

int main() {
    const tova::Settings& settings = tova::Settings::get();
    settings.applyToEngine();
    std::printf("Tova headless player\n");
    std::printf("  resources     %s\n", settings.resourceDir.c_str());
    std::printf("  writable path %s\n", settings.writablePath.c_str());
    std::printf("  account       %s\n", settings.accountUrl.c_str());
    tova::TovaData* data = tova::TovaData::getCData();
    std::printf("  music         %s, volume %.2f\n", data->musicOn ? "on" : "off",
                static_cast<double>(data->musicVolume));
    return 0;
}
