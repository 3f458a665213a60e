/*
 * Runs the frame loop and manages the stack of scenes. Requests to push, replace or pop change the
 * stack at once but only note the scene to show; the next unskipped frame makes the switch, with
 * its exit and enter calls, before actions and schedules advance. The stack, the pending slot and
 * the running slot each hold a reference of their own, so a scene popped off the stack stays alive
 * while it still runs.
 */
#include "scene/Director.h"

#include <functional>

#include "actions/ActionManager.h"
#include "base/Ref.h"
#include "platform/Log.h"
#include "scene/Scene.h"
#include "scene/Scheduler.h"
#include "scene/Transition.h"

namespace engine {

Director* Director::getInstance() {
    // Never destroyed: nodes still alive at exit reach it from their destructors.
    static Director* director = new Director();
    return director;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()) {}

// Holds one request: a later one in the same frame takes its place, and only the last scene is
// entered. The new scene is retained before the old request is released, as that release may
// destroy objects.
void Director::setPending(Scene* scene) {
    if (scene == nextScene_) return;
    if (scene) scene->retain();
    releaseAndNull(nextScene_);
    nextScene_ = scene;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (!sceneStack_.empty()) {
        log("Director::runWithScene: a scene already runs; replacing it instead");
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (sceneStack_.empty()) {
        pushScene(scene);
        return;
    }
    sendCleanupToScene_ = true;
    // Retaining first keeps the scene alive when it replaces itself at the top of the stack.
    scene->retain();
    sceneStack_.back()->release();
    sceneStack_.back() = scene;
    setPending(scene);
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    // The scene being covered stays on the stack and may return, so it exits without cleanup.
    sendCleanupToScene_ = false;
    scene->retain();
    sceneStack_.push_back(scene);
    setPending(scene);
}

void Director::popScene() {
    if (sceneStack_.empty()) return;
    Scene* popped = sceneStack_.back();
    sceneStack_.pop_back();
    // Popping the last scene ends the director; no successor is requested.
    if (sceneStack_.empty()) {
        popped->release();
        end();
        return;
    }
    sendCleanupToScene_ = true;
    setPending(sceneStack_.back());
    popped->release();
}

void Director::popToRootScene() {
    if (sceneStack_.size() <= 1) return;
    // With root, A and B stacked and B running, B is only released here and gets its exit and
    // cleanup at the switch. A exited when B covered it, so its cleanup happens now.
    while (sceneStack_.size() > 1) {
        Scene* top = sceneStack_.back();
        sceneStack_.pop_back();
        // A scene that neither runs nor waits to run has exited already (it was pushed over).
        if (top != runningScene_ && top != nextScene_) top->cleanup();
        top->release();
    }
    sendCleanupToScene_ = true;
    setPending(sceneStack_.back());
}

bool Director::isInTransition() const {
    return dynamic_cast<TransitionScene*>(runningScene_) != nullptr;
}

void Director::setNextScene() {
    Scene* next = nextScene_;  // our reference becomes the running scene's
    nextScene_ = nullptr;
    Scene* old = runningScene_;
    if (next == old) {
        // Asked for what already runs (a push and a pop in one frame): nothing changes.
        next->release();
        return;
    }
    auto* oldTransition = dynamic_cast<TransitionScene*>(old);
    auto* nextTransition = dynamic_cast<TransitionScene*>(next);
    // The new scene of a transition entered when the transition began.
    const bool enteredAlready = oldTransition && next == oldTransition->getInScene();

    // The outgoing transition learns its successor before any exit call is made and before the
    // release below, which may destroy it.
    if (oldTransition) oldTransition->handOverTo(next);
    if (nextTransition) {
        // The transition keeps the old scene running until it ends.
        nextTransition->setOutScene(old);
    } else if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        if (sendCleanupToScene_) old->cleanup();
    }
    runningScene_ = nullptr;  // the old scene's destructor must not see itself as running
    if (old) old->release();
    runningScene_ = next;
    // A scene that a transition has already brought in must not receive its enter calls twice. The
    // running slot is set beforehand, so code run by onEnter finds the new scene there.
    if (!enteredAlready && !next->isRunning()) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

Size Director::getWinSize() const {
    if (!hasDesignResolution_) return frameSize_;
    // Fixed width keeps the design width and takes the height from the frame's proportions: a 640
    // x 960 design on an 800 x 1600 frame gives 640 x 1280. Other policies return the design size
    // unchanged.
    if (policy_ == ResolutionPolicy::FixedWidth && frameSize_.width > 0) {
        return Size(designSize_.width, designSize_.width * frameSize_.height / frameSize_.width);
    }
    return designSize_;
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) return;
    designSize_ = Size(width, height);
    policy_ = policy;
    hasDesignResolution_ = true;
}

void Director::setFrameSize(float width, float height) {
    if (!(width > 0) || !(height > 0)) return;
    frameSize_ = Size(width, height);
}

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0) animationInterval_ = seconds;
}

void Director::mainLoop(float dt) {
    if (ended_ || !animating_) return;
    ++frames_;
    scheduler_->beginFrame(frames_);
    actionManager_->beginFrame(frames_);
    // Switching before the updates lets a new scene take part in the frame it enters. A scene
    // requested during the updates waits for the next frame. Pausing stops only actions and
    // schedules; switches and functions from other threads still go through.
    if (nextScene_) setNextScene();
    scheduler_->runFunctionsFromOtherThreads();
    if (!paused_) {
        actionManager_->update(dt);
        scheduler_->update(dt);
    }
    // Emptied last, so autoreleased objects made during the frame last until its end.
    AutoreleasePool::getInstance()->clear();
}

void Director::stepFrames(int frames) {
    for (int i = 0; i < frames; ++i) mainLoop(float(animationInterval_));
}

Layer* Director::backKeyTarget() const {
    if (!runningScene_ || isInTransition()) return nullptr;
    // Drawing order: the last keypad layer met is the topmost.
    Layer* topmost = nullptr;
    // Visits children with negative z-order, then the node, then the rest, which relies on the
    // children being sorted. If a keypad layer has keypad layers at -1 and 2 below it, the one at
    // 2 wins; without that one, the parent does.
    std::function<void(Node*)> walk = [&](Node* node) {
        size_t i = 0;
        const auto& children = node->getChildren();
        for (; i < children.size() && children[i]->getZOrder() < 0; ++i) walk(children[i]);
        auto* layer = dynamic_cast<Layer*>(node);
        if (layer && layer->isKeypadEnabled() && layer->isRunning()) topmost = layer;
        for (; i < children.size(); ++i) walk(children[i]);
    };
    walk(runningScene_);
    return topmost;
}

bool Director::dispatchBackKey() {
    Layer* topmost = backKeyTarget();
    if (!topmost) return false;
    // The handler may remove the layer from its scene; this reference keeps it alive until the
    // call returns.
    topmost->retain();
    topmost->keyBackClicked();
    topmost->release();
    return true;
}

void Director::reset() {
    releaseAndNull(nextScene_);
    // The running scene goes through its full exit before the slot is cleared and its reference
    // dropped. The stack's own references follow separately, so a scene that is both running and
    // stacked is released once for each.
    if (Scene* running = runningScene_) {
        running->onExitTransitionDidStart();
        running->onExit();
        running->cleanup();
        runningScene_ = nullptr;
        running->release();
    }
    for (Scene* scene : sceneStack_) scene->release();
    sceneStack_.clear();
    sendCleanupToScene_ = false;
    frameSize_ = Size(640, 960);
    designSize_ = Size(640, 960);
    policy_ = ResolutionPolicy::ExactFit;
    hasDesignResolution_ = false;
    depthTest_ = true;
    paused_ = false;
    animating_ = true;
    ended_ = false;
    animationInterval_ = 1.0 / 60;
    // Comes after the teardown, so objects autoreleased by the exit calls go too.
    AutoreleasePool::getInstance()->clear();
}

}  // namespace engine
