/*
 * Walks the running scene after each frame for screens that were not there a frame earlier, and
 * writes one PNG per screen name. New names join a waiting list, which is written out in one go
 * once the director is at rest, once the wait reaches its limit, or when a screen of another scene
 * turns up. Run the watcher before the shots' own frame step, so that the frame a screen appears
 * in counts as its first.
 */
#include "ScreenShots.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Host.h"
#include "actions/ActionManager.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Transition.h"
#include "ui/Screen.h"

namespace desktop {

namespace {

constexpr int kSettleFrames = 2;
constexpr int kLongestWaitFrames = 60;

void collectScreens(engine::Node* node, std::vector<tova::ScreenBase*>& found) {
    if (!node) return;
    if (tova::ScreenBase* screen = tova::ScreenBase::of(node)) found.push_back(screen);
    for (engine::Node* child : node->getChildren()) collectScreens(child, found);
}

}  // namespace

void ScreenWatcher::afterFrame() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    std::vector<tova::ScreenBase*> screens;
    // While a transition runs, the incoming scene alone is searched and its own pointer is passed
    // on, so the outgoing scene's screens drop out of the set.
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene))
        scene = transition->getInScene();
    collectScreens(scene, screens);
    std::set<const void*> now;
    for (tova::ScreenBase* screen : screens) {
        now.insert(screen);
        if (!shown_.count(screen) && listener_) listener_(screen->screenName(), scene);
    }
    shown_.swap(now);
}

std::string shotFileName(const std::string& name) {
    std::string file;
    // The unsigned type keeps isalnum defined for bytes above 127; "shop/item 2" becomes
    // "shop_item_2".
    for (unsigned char c : name) file += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    return file.empty() ? "shot" : file;
}

void ScreenShots::appeared(const std::string& screen, const void* scene) {
    // A screen of another scene: what waits is still what shows (a transition has only begun).
    if (!pending_.empty() && scene != pendingScene_) finish();
    pendingScene_ = scene;
    if (taken_.count(screen) ||
        std::find(pending_.begin(), pending_.end(), screen) != pending_.end())
        return;
    // Screens that join a list already waiting share its count and do not restart it.
    if (pending_.empty()) framesWaited_ = 0;
    pending_.push_back(screen);
}

void ScreenShots::afterFrame() {
    if (pending_.empty()) return;
    ++framesWaited_;
    engine::Director* director = engine::Director::getInstance();
    const bool settled = framesWaited_ >= kSettleFrames && !director->isInTransition() &&
                         !director->hasPendingScene() &&
                         !director->getActionManager()->hasActiveActions();
    if (settled || framesWaited_ >= kLongestWaitFrames) finish();
}

void ScreenShots::finish() {
    const std::vector<std::string> waiting = std::move(pending_);
    pending_.clear();
    for (const std::string& screen : waiting) take(screen);
}

bool ScreenShots::take(const std::string& name) {
    const std::string path = dir_ + "/" + shotFileName(name) + ".png";
    // Marked before the write, so a failed picture is counted once and not queued again when the
    // screen reappears.
    taken_.insert(name);
    std::string error;
    if (!host_.saveSnapshot(path, &error)) {
        std::fprintf(stderr, "tova-desktop: cannot write %s: %s\n", path.c_str(), error.c_str());
        ++failures_;
        return false;
    }
    written_.push_back(path);
    return true;
}

}  // namespace desktop
