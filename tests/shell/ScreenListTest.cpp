// The registry of screens (screenUses()) is what the content checker walks; a screen left out of it
// would have its widgets, rows and texts go unchecked. The sources are the list of screens there
// are: every declaration "const ScreenUses X::kUses" under src/ must be registered, under its class
// name, exactly once.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/TestEnv.h"
#include "ui/Screen.h"

namespace {

// Class name -> the source file declaring its uses.
std::map<std::string, std::string> declaredScreens() {
    std::map<std::string, std::string> out;
    const std::string lead = "const ScreenUses ";
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(TOVA_SOURCE_DIR "/src")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        std::istringstream source(tova::test::readFile(entry.path().string()));
        for (std::string line; std::getline(source, line);) {
            const size_t end = line.find("::kUses");
            if (line.rfind(lead, 0) == 0 && end != std::string::npos)
                out[line.substr(lead.size(), end - lead.size())] = entry.path().filename().string();
        }
    }
    return out;
}

}  // namespace

TEST(ScreenList, EveryDeclaredScreenIsRegisteredOnceUnderItsClassName) {
    const std::map<std::string, std::string> declared = declaredScreens();
    ASSERT_GE(declared.size(), 30u);  // the scan found the screens
    std::map<std::string, int> registered;
    for (const tova::ScreenUses* uses : tova::screenUses()) registered[uses->screen]++;
    for (const auto& screen : declared) {
        EXPECT_EQ(registered[screen.first], 1)
            << screen.first << " (" << screen.second << ") is not in screenUses() once";
    }
    for (const auto& name : registered)
        EXPECT_TRUE(declared.count(name.first))
            << name.first << " is registered but no source declares it under that class name";
}
