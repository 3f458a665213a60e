#pragma once

namespace engine {

// The editor's scene reader. The game reads no scene file with it (every screen is a layout, see
// LayoutReader); its screens only purge it when they close, as they purge the layout reader. It
// keeps nothing between calls, so purging releases the reader itself and the next getInstance()
// makes a fresh one.
class SceneReader {
public:
    static SceneReader* getInstance();
    // Safe to call at any time, any number of times.
    void purge();

    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

private:
    SceneReader() = default;
    ~SceneReader() = default;
};

}  // namespace engine
