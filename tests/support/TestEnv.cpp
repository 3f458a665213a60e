#include "support/TestEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/PlayerFiles.h"
#include "data/Settings.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace tova {

TovaData* TovaDataTestAccess::rebuild() {
    delete TovaData::instance_;
    TovaData::instance_ = nullptr;
    return TovaData::getCData();
}

namespace test {

namespace {
std::string g_scratch;
pid_t g_owner = 0;

// At exit, also after failed tests; only in the process that made the folder, never in a forked
// child that exits.
void removeScratch() {
    if (g_scratch.empty() || getpid() != g_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}
}  // namespace

void TestEnv::initProcess() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tova-test-XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    if (!dir) throw std::runtime_error("cannot create a scratch folder in " + pattern);
    g_scratch = std::string(dir) + "/";
    g_owner = getpid();
    std::atexit(removeScratch);
    setenv("TOVA_WRITABLE_PATH", (g_scratch + "writable/").c_str(), 1);
    // The tables are deciphered through "ash/temp.xml" of the resource folder and the player
    // files are written there, so each test process plays on a copy of its own: binaries that
    // ctest runs side by side never read each other's half-written files.
    const char* given = std::getenv("TOVA_RESOURCE_DIR");
    const std::string source = given && *given ? std::string(given) : packedResources();
    const std::string own = g_scratch + "resources/";
    std::error_code error;
    std::filesystem::copy(source, own, std::filesystem::copy_options::recursive, error);
    if (error) throw std::runtime_error("cannot copy " + source + ": " + error.message());
    setenv("TOVA_RESOURCE_DIR", own.c_str(), 1);
    Settings::reload().applyToEngine();
    seedDeviceFiles();  // as the launch does
    engine::UserDefault::getInstance()->setFilePath(g_scratch + "writable/UserDefault.xml");
}

const std::string& TestEnv::scratch() {
    return g_scratch;
}

std::string TestEnv::makeDir(const std::string& name) {
    static int counter = 0;
    const std::string dir = g_scratch + name + "-" + std::to_string(++counter) + "/";
    engine::FileUtils::getInstance()->createDirectory(dir);
    return dir;
}

void TestEnv::freshUserDefaults(const std::string& name) {
    engine::UserDefault::getInstance()->setFilePath(makeDir(name) + "UserDefault.xml");
}

std::string TestEnv::packedResources() {
    return std::string(TOVA_BINARY_DIR) + "/resources/";
}

ScopedSetting::ScopedSetting(const char* variable, const std::string& value) : variable_(variable) {
    if (const char* old = std::getenv(variable)) {
        hadValue_ = true;
        oldValue_ = old;
    }
    setenv(variable, value.c_str(), 1);
    Settings::reload();
}

ScopedSetting::~ScopedSetting() {
    if (hadValue_)
        setenv(variable_.c_str(), oldValue_.c_str(), 1);
    else
        unsetenv(variable_.c_str());
    Settings::reload();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    engine::FileUtils::getInstance()->writeFile(path, bytes.data(), bytes.size());
}

}  // namespace test
}  // namespace tova
