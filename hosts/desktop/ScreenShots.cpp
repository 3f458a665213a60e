#include "ScreenShots.h"

#include <cctype>
#include <cstdio>

#include "Host.h"
#include "actions/ActionManager.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Transition.h"
#include "shell/Screen.h"

namespace desktop {

namespace {

constexpr int kSettleFrames = 2;
constexpr int kLongestWaitFrames = 180;

void collectScreens(engine::Node* node, std::vector<tova::ScreenBase*>& found) {
    if (!node) return;
    if (tova::ScreenBase* screen = tova::ScreenBase::of(node)) found.push_back(screen);
    for (engine::Node* child : node->getChildren()) collectScreens(child, found);
}

}  // namespace

void ScreenWatcher::afterFrame() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    std::vector<tova::ScreenBase*> screens;
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(scene))
        collectScreens(transition->getInScene(), screens);
    else
        collectScreens(scene, screens);
    std::set<const void*> now;
    for (tova::ScreenBase* screen : screens) {
        now.insert(screen);
        if (!shown_.count(screen) && listener_) listener_(screen->screenName());
    }
    shown_.swap(now);
}

std::string shotFileName(const std::string& name) {
    std::string file;
    for (unsigned char c : name) file += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    return file.empty() ? "shot" : file;
}

void ScreenShots::appeared(const std::string& screen) {
    if (!pending_.empty()) take(pending_);
    pending_.clear();
    if (taken_.count(screen)) return;
    pending_ = screen;
    framesWaited_ = 0;
}

void ScreenShots::afterFrame() {
    if (pending_.empty()) return;
    ++framesWaited_;
    engine::Director* director = engine::Director::getInstance();
    const bool settled = framesWaited_ >= kSettleFrames && !director->isInTransition() &&
                         !director->hasPendingScene() &&
                         !director->getActionManager()->hasActiveActions();
    if (!settled && framesWaited_ < kLongestWaitFrames) return;
    take(pending_);
    pending_.clear();
}

void ScreenShots::finish() {
    if (!pending_.empty()) take(pending_);
    pending_.clear();
}

bool ScreenShots::take(const std::string& name) {
    const std::string path = dir_ + "/" + shotFileName(name) + ".png";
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
