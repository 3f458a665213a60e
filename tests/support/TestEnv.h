#pragma once

#include <string>

#include "data/TovaData.h"

namespace tova {

// Builds and swaps data stores for tests; the game itself only ever has the one from getCData().
class TovaDataTestAccess {
public:
    // Replaces the process-wide store with a freshly constructed one (the old one is destroyed).
    static TovaData* rebuild();
};

namespace test {

struct TestEnv {
    // Creates a scratch folder for this process (in $TMPDIR or /tmp, removed at exit), points the
    // writable path at it and the resource path at a copy of the build's packed content (or of
    // TOVA_RESOURCE_DIR when given) in it.
    static void initProcess();
    // The scratch folder of this process (ends with "/").
    static const std::string& scratch();
    // A new empty folder under the scratch folder (ends with "/").
    static std::string makeDir(const std::string& name);
    // Forgets the user-default file in memory and points it at a fresh file of its own.
    static void freshUserDefaults(const std::string& name);
    // The build's packed resource folder (ends with "/"); tests read it, never write it.
    static std::string packedResources();
};

// Sets an environment variable and reloads the settings for the life of the object; the variable's
// old value and the settings come back at the end.
class ScopedSetting {
public:
    ScopedSetting(const char* variable, const std::string& value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::string variable_;
    bool hadValue_ = false;
    std::string oldValue_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace test
}  // namespace tova
