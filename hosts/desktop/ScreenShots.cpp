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

void collectScreens(engine::Node* node, std::vector<tova::ScreenBase*>& found,
                    bool shownOnly = false) {
    if (!node || (shownOnly && !node->isVisible())) return;
    if (tova::ScreenBase* screen = tova::ScreenBase::of(node)) found.push_back(screen);
    for (engine::Node* child : node->getChildren()) collectScreens(child, found, shownOnly);
}

bool isUnder(const engine::Node* node, const engine::Node* ancestor) {
    for (; node; node = node->getParent())
        if (node == ancestor) return true;
    return false;
}

// The screens of the running scene that are on top: the one drawn last, or with `withOwn` also
// those drawn after every screen that is not part of them (a main scene with its tab layer; not a
// screen under a pop-up). None in a transition.
std::vector<std::string> topScreens(bool withOwn) {
    std::vector<std::string> top;
    engine::Director* director = engine::Director::getInstance();
    if (director->isInTransition()) return top;
    std::vector<tova::ScreenBase*> screens;
    collectScreens(director->getRunningScene(), screens, true);
    if (!withOwn) {
        if (!screens.empty()) top.push_back(screens.back()->screenName());
        return top;
    }
    for (size_t i = 0; i < screens.size(); ++i) {
        auto* node = dynamic_cast<engine::Node*>(screens[i]);
        bool covered = false;
        for (size_t j = i + 1; j < screens.size() && !covered; ++j)
            covered = !isUnder(dynamic_cast<engine::Node*>(screens[j]), node);
        if (!covered) top.push_back(screens[i]->screenName());
    }
    return top;
}

}  // namespace

void ScreenWatcher::afterFrame() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    std::vector<tova::ScreenBase*> screens;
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
    for (unsigned char c : name) file += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
    return file.empty() ? "shot" : file;
}

void ScreenShots::appeared(const std::string& screen, const void* scene) {
    // A screen of another scene: what waited leaves with its scene.
    if (scene != pendingScene_) pending_.clear();
    pendingScene_ = scene;
    if (std::find(pending_.begin(), pending_.end(), screen) != pending_.end()) return;
    if (pending_.empty()) framesWaited_ = 0;
    pending_.push_back(screen);
}

void ScreenShots::afterFrame() {
    if (pending_.empty()) return;
    ++framesWaited_;
    engine::Director* director = engine::Director::getInstance();
    const bool settled = framesWaited_ >= kSettleFrames && !director->isInTransition() &&
                         !director->hasPendingScene() &&
                         !director->getActionManager()->hasFiniteActions();
    if (!settled) return;
    for (const std::string& top : topScreens(false)) {
        const auto it = std::find(pending_.begin(), pending_.end(), top);
        if (it == pending_.end()) continue;
        // One picture of the frame serves the comparison, the file and the checks.
        const Image& now = host_.snapshot();
        if (taken_.count(top)) {
            pending_.erase(it);
            check(top, &now);
        } else if (!looksLikeAnother(now)) {
            pending_.erase(it);
            take(top, &now);
        }
    }
}

bool ScreenShots::looksLikeAnother(const Image& now) const {
    for (const Image& shot : pictures_)
        if (shot.width == now.width && shot.height == now.height && shot.pixels == now.pixels)
            return true;
    return false;
}

void ScreenShots::finish() {
    const std::vector<std::string> waiting = std::move(pending_);
    pending_.clear();
    for (const std::string& top : topScreens(true))
        if (std::find(waiting.begin(), waiting.end(), top) != waiting.end() && !taken_.count(top))
            take(top);
}

bool ScreenShots::take(const std::string& name, const Image* shown) {
    const std::string path = dir_ + "/" + shotFileName(name) + ".png";
    taken_.insert(name);
    const Image& image = shown ? *shown : host_.snapshot();
    std::string error;
    if (!savePng(image, path, &error)) {
        std::fprintf(stderr, "tova-desktop: cannot write %s: %s\n", path.c_str(), error.c_str());
        ++failures_;
        return false;
    }
    written_.push_back(path);
    pictures_.push_back(image);
    // The order they were taken in, for a gallery that shows them as a player meets them.
    if (FILE* list = std::fopen((dir_ + "/shots.list").c_str(), "a")) {
        std::fprintf(list, "%s\n", shotFileName(name).c_str());
        std::fclose(list);
    }
    return check(name, &pictures_.back());
}

bool ScreenShots::check(const std::string& name, const Image* shown) {
    std::set<std::string>& found = findings_[name];
    const size_t before = found.size();
    for (const ScreenFinding& finding :
         checks_.run(engine::Director::getInstance()->getRunningScene(), name, shown))
        found.insert(finding.line());
    const std::string path = dir_ + "/" + shotFileName(name) + ".checks";
    if (before > 0 && found.size() == before) return true;
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "tova-desktop: cannot write %s\n", path.c_str());
        ++failures_;
        return false;
    }
    for (const std::string& line : found) std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
    return true;
}

}  // namespace desktop
