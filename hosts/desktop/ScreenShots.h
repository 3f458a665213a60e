#pragma once

#include <set>
#include <string>
#include <vector>

namespace desktop {

class Host;

// Pictures of the screens a run shows, one per screen, named after it ("<dir>/<Screen>.png"). A
// screen's picture is taken once it has settled: no transition and no action running, or three
// seconds of game time after it entered, or at once when the next screen enters first.
class ScreenShots {
public:
    ScreenShots(Host& host, std::string dir) : host_(host), dir_(std::move(dir)) {}

    // A screen layer entered the scene.
    void entered(const std::string& screen);
    // After every game frame.
    void afterFrame();
    // The run is over: a screen still waiting is taken as it is.
    void finish();
    // A picture of what shows now, under `name` (a script's mark); false when it was not written.
    bool take(const std::string& name);

    const std::vector<std::string>& written() const { return written_; }
    int failures() const { return failures_; }

private:
    Host& host_;
    std::string dir_;
    std::string pending_;
    int framesWaited_ = 0;
    std::set<std::string> taken_;
    std::vector<std::string> written_;
    int failures_ = 0;
};

// A file name made of a screen or mark name: letters, digits, '-' and '_' kept, the rest '_'.
std::string shotFileName(const std::string& name);

}  // namespace desktop
