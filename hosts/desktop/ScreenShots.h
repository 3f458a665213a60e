#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ScreenChecks.h"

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

// Pictures of the screens a run shows, one per screen, named after it ("<dir>/<Screen>.png"),
// and what the screen checks found each time a screen of that class settled on top
// ("<dir>/<Screen>.checks", one finding a line, empty when all passed); "<dir>/shots.list" names
// the pictures in the order they were taken. A screen's picture is taken once it has settled (no
// transition and no action that ends running: a blink that repeats forever does not count) while
// it is the screen drawn last in the running scene, and only when it does not look exactly like a
// picture taken before. A screen covered before it settled waits until it is on top again; one
// whose scene is replaced first is left for a later appearance (its picture would show the
// transition). At the run's end a screen still waiting is taken if nothing but its own screens
// (a main scene's tab layer) lies over it.
class ScreenShots {
public:
    ScreenShots(Host& host, std::string dir, Assets& assets)
        : host_(host), dir_(std::move(dir)), checks_(assets) {}

    // A screen appeared in `scene`.
    void appeared(const std::string& screen, const void* scene);
    // After every game frame.
    void afterFrame();
    // The run is over: the topmost screen, if it still waits, is taken as it is.
    void finish();
    // A picture of what shows now (`shown` when it was drawn already), under `name`, and its
    // findings; false when it was not written.
    bool take(const std::string& name, const Image* shown = nullptr);
    // Adds what the checks find now to `name`'s findings; false when they were not written.
    bool check(const std::string& name, const Image* shown = nullptr);

    const std::vector<std::string>& written() const { return written_; }
    int failures() const { return failures_; }

private:
    // Whether `now` is exactly a picture already taken.
    bool looksLikeAnother(const Image& now) const;

    Host& host_;
    std::string dir_;
    std::vector<std::string> pending_;    // appeared, not yet taken
    const void* pendingScene_ = nullptr;  // the scene they are in
    int framesWaited_ = 0;
    ScreenChecks checks_;
    std::set<std::string> taken_;
    std::map<std::string, std::set<std::string>> findings_;  // by screen, as written
    std::vector<Image> pictures_;                            // those taken, to tell them apart
    std::vector<std::string> written_;
    int failures_ = 0;
};

// A file name made of a screen or mark name: letters, digits, '-' and '_' kept, the rest '_'.
std::string shotFileName(const std::string& name);

}  // namespace desktop
