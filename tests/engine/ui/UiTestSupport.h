#pragma once

#include <string>
#include <vector>

#include "engine/scene/EngineFixture.h"
#include "platform/Log.h"

namespace engine {
namespace test {

// A scratch content folder placed in front of the search paths for the life of the object.
class ContentFolder {
public:
    explicit ContentFolder(const std::string& name);
    ~ContentFolder();
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    void write(const std::string& relative, const std::string& bytes) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> savedSearchPaths_;
};

// Collects the engine's log lines for the life of the object.
struct LogCapture {
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines;

private:
    LogSink previous_;
};

// The first bytes of a PNG file of the given size (all the headless texture reads).
std::string pngHeader(unsigned width, unsigned height);

// An engine test that also starts and ends with empty UI caches, so the leak check of the base
// covers widgets, pictures and layout animations.
class UiTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Empties the texture, sprite-frame, layout and layout-animation caches and forgets touches.
void clearUiCaches();

}  // namespace test
}  // namespace engine
