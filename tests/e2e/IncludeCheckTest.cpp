// scripts/check-includes: the include graph keeps to the layers of src/ and the one-way arrows
// between the parts of the tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "support/TestEnv.h"

namespace {

// What one run of the script gave. The status is the raw value of pclose(), not an exit code: on
// Linux an exit with 1 reads as 256, so the tests compare it only with 0. It stays -1 when popen()
// fails, which then cannot pass for a clean run.
struct Checked {
    std::string output;
    int status = -1;
};

Checked checkIncludes(const std::string& root) {
    // TOVA_SOURCE_DIR is a string literal joined in at compile time, so the repository's own
    // script runs even when root is a made tree. popen() reads standard output only; 2>&1 brings
    // the error stream into the output as well.
    const std::string command =
        "python3 " TOVA_SOURCE_DIR "/scripts/check-includes --root " + root + " 2>&1";
    Checked checked;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out)) checked.output += buffer;
        checked.status = pclose(out);
    }
    return checked;
}

// A small tree of files (path -> contents) in a folder of its own.
std::string makeTree(const std::map<std::string, std::string>& files) {
    // Counts through the whole process, so each call gets a folder of its own (include-check-1,
    // include-check-2) and no tree sees the files of another.
    static int made = 0;
    const std::string root =
        tova::test::TestEnv::makeDir("include-check-" + std::to_string(++made));
    for (const auto& [path, contents] : files) {
        // Paths are appended to root as they stand, so root has to end in a separator.
        std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
        tova::test::writeFile(root + path, contents);
    }
    return root;
}

TEST(IncludeCheckTest, TheRepositoryKeepsToItsLayers) {
    const Checked checked = checkIncludes(TOVA_SOURCE_DIR);
    EXPECT_EQ(checked.status, 0) << checked.output;
}

// Two includes here have no file in the tree, <vector> and friends/Jiahaoyou.h, and neither may
// count as a problem.
TEST(IncludeCheckTest, IncludesDownTheLayersPass) {
    const Checked checked = checkIncludes(makeTree({
        {"src/data/Store.h", "#pragma once\n"},
        {"src/ui/Screen.h", "#include \"data/Store.h\"\n"},
        {"src/battle/Zhandou.h", "#include \"ui/Screen.h\"\n#include <vector>\n"},
        {"src/friends/Jiahaoyou.cpp", "#include \"battle/Zhandou.h\"\n"},
        {"src/shell/ScreenList.cpp", "#include \"friends/Jiahaoyou.h\"\n"},
        {"engine/scene/Node.h", "#pragma once\n"},
    }));
    EXPECT_EQ(checked.status, 0) << checked.output;
}

// Each tree breaks the order once; the check names the file, its line and the include.
TEST(IncludeCheckTest, AnIncludeAgainstTheOrderFailsNamingFileAndInclude) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> tree;
        const char* named;
    };
    const Case cases[] = {
        {"a two-way arrow between subsystems",
         {{"src/battle/Zhunbei.cpp",
           "#include \"battle/Zhunbei.h\"\n#include \"friends/Haoyouxuanze.h\"\n"},
          {"src/battle/Zhunbei.h", "#pragma once\n"},
          {"src/friends/Haoyouxuanze.h", "#include \"battle/Zhunbei.h\"\n"}},
         "src/battle/Zhunbei.cpp:2 includes \"friends/Haoyouxuanze.h\""},
        {"the framework reaching into the app",
         {{"src/ui/Screen.cpp", "#include \"shell/GameApp.h\"\n"}, {"src/shell/GameApp.h", ""}},
         "src/ui/Screen.cpp:1 includes \"shell/GameApp.h\""},
        {"two folders beside each other",
         {{"src/draw/ChoukaNei.cpp", "#include \"friends/Shejiao.h\"\n"},
          {"src/friends/Shejiao.h", ""}},
         "src/draw/ChoukaNei.cpp:1 includes \"friends/Shejiao.h\""},
        {"the library linking a stand-in of the hosts",
         {{"src/home/Shangcheng.cpp", "#include \"ChannelSdkStandIn.h\"\n"},
          {"hosts/standins/ChannelSdkStandIn.h", ""}},
         "src/home/Shangcheng.cpp:1 includes \"ChannelSdkStandIn.h\""},
        {"a folder outside the order",
         {{"src/extras/Thing.cpp", "#include \"data/Store.h\"\n"}, {"src/data/Store.h", ""}},
         "src/extras/ has no place in the order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Checked checked = checkIncludes(makeTree(c.tree));
        EXPECT_NE(checked.status, 0) << checked.output;
        EXPECT_NE(checked.output.find(c.named), std::string::npos) << checked.output;
        // The count shows that the permitted includes of the same tree were not reported along
        // with the broken one.
        EXPECT_NE(checked.output.find("1 problem(s)"), std::string::npos) << checked.output;
    }
}

}  // namespace
