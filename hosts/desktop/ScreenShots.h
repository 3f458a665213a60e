#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace desktop {

class Host;

// Notices the screens that appear: after every frame it looks for screen layers in the running
// scene (and in the scene a transition brings in) and reports each one new since the last frame.
// It reads the scene only, so it works the same whether the game runs by itself or a script
// plays it.
class ScreenWatcher {
public:
    // `scene`: the scene the screen is in (identity only).
    using Listener = std::function<void(const std::string& screen, const void* scene)>;
    explicit ScreenWatcher(Listener listener) : listener_(std::move(listener)) {}
    void afterFrame();

private:
    Listener listener_;
    std::set<const void*> shown_;  // the screen layers of the last frame
};

// Pictures of the screens a run shows, one per screen, named after it ("<dir>/<Screen>.png"). A
// screen's picture is taken once it has settled: no transition and no action running, or a
// second of game time after it appeared, or at once when a screen of another scene appears
// (screens of one scene, a layer and its overlay, wait for it to settle together).
class ScreenShots {
public:
    ScreenShots(Host& host, std::string dir) : host_(host), dir_(std::move(dir)) {}

    // A screen appeared in `scene`.
    void appeared(const std::string& screen, const void* scene);
    // After every game frame.
    void afterFrame();
    // The run is over: a screen still waiting is taken as it is.
    void finish();
    // A picture of what shows now, under `name`; false when it was not written.
    bool take(const std::string& name);

    const std::vector<std::string>& written() const { return written_; }
    int failures() const { return failures_; }

private:
    Host& host_;
    std::string dir_;
    std::vector<std::string> pending_;    // appeared, not yet taken
    const void* pendingScene_ = nullptr;  // the scene they are in
    int framesWaited_ = 0;
    std::set<std::string> taken_;
    std::vector<std::string> written_;
    int failures_ = 0;
};

// A file name made of a screen or mark name: letters, digits, '-' and '_' kept, the rest '_'.
std::string shotFileName(const std::string& name);

}  // namespace desktop
