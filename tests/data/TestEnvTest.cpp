#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestEnv.h"

namespace {

// Runs this very binary on TestEnvTest.Child, which writes the path of its scratch folder to
// `report`; returns the exit status.
int runChild(const std::string& report, bool fail) {
#ifdef TOVA_TEST_EMULATOR
    // Under an emulator without binfmt the binary is started through the emulator again (the
    // link names the emulated binary there).
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = TOVA_TEST_EMULATOR " \"$0\" --gtest_filter=TestEnvTest.Child";
#endif
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TOVA_TEST_CHILD_REPORT", report.c_str(), 1);
        if (fail) setenv("TOVA_TEST_CHILD_FAIL", "1", 1);
#ifdef TOVA_TEST_EMULATOR
        execl("/bin/sh", "sh", "-c", command.c_str(), self.c_str(), static_cast<char*>(nullptr));
#else
        execl("/proc/self/exe", "test", "--gtest_filter=TestEnvTest.Child",
              static_cast<char*>(nullptr));
#endif
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Only ScratchGoesAtExit runs it (in a process of its own).
TEST(TestEnvTest, Child) {
    const char* report = std::getenv("TOVA_TEST_CHILD_REPORT");
    if (!report) GTEST_SKIP() << "run by ScratchGoesAtExit";
    const std::string scratch = tova::test::TestEnv::scratch();
    ASSERT_TRUE(std::filesystem::exists(scratch + "resources"));
    tova::test::writeFile(report, scratch);
    if (std::getenv("TOVA_TEST_CHILD_FAIL")) FAIL() << "failing on request";
}

TEST(TestEnvTest, ScratchGoesAtExit) {
    // A passing and a failing test process both remove their scratch folder with its copy of the
    // packed resources.
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "passing");
        const std::string report = tova::test::TestEnv::makeDir("child") + "scratch.txt";
        EXPECT_EQ(runChild(report, fail), fail ? 1 : 0);
        const std::string scratch = tova::test::readFile(report);
        ASSERT_FALSE(scratch.empty());
        EXPECT_NE(scratch, tova::test::TestEnv::scratch());
        EXPECT_FALSE(std::filesystem::exists(scratch));
    }
    // This process's own folder is still there: a child's exit never removes it.
    EXPECT_TRUE(std::filesystem::exists(tova::test::TestEnv::scratch() + "resources"));
}
