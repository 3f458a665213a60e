/*
 * Runs a timed hand-over between two retained scenes. Entering starts the new scene beside the old
 * one and runs a delay followed by finish(), which asks the director for the new scene.
 * handOverTo() must come before onExit(), because it sets the flags by which onExit() decides
 * whether the new scene carries on, stays with another transition or is shut down here.
 */
#include "scene/Transition.h"

#include <algorithm>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "scene/Director.h"

namespace engine {

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() {
    releaseAndNull(inScene_);
    releaseAndNull(outScene_);
    releaseAndNull(clock_);
}

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    auto* transition = new TransitionScene();
    return autoreleasedOrNull(transition, transition->initWithDuration(duration, scene));
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene || scene == this || !Scene::init()) return false;
    // Written as a negation so that NaN is refused along with negative durations; zero is allowed.
    if (!(duration >= 0)) return false;
    duration_ = duration;
    scene->retain();
    inScene_ = scene;
    return true;
}

void TransitionScene::setOutScene(Scene* scene) {
    if (scene == outScene_) return;
    if (scene) scene->retain();
    releaseAndNull(outScene_);
    outScene_ = scene;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    // Read now and kept, since cleanup() runs later, when the director's setting may belong to
    // another scene change.
    cleanupOutScene_ = Director::getInstance()->isSendCleanupToScene();
    if (outScene_) outScene_->onExitTransitionDidStart();
    // A transition to the scene that a replaced transition was already showing takes it as it is.
    if (!inScene_->isRunning()) inScene_->onEnter();
    releaseAndNull(clock_);
    clock_ = DelayTime::create(duration_);
    // Held separately from the sequence so that getProgress() can still read the elapsed time
    // after the action has ended.
    clock_->retain();
    runAction(Sequence::create({clock_, CallFunc::create([this] { finish(); })}));
}

float TransitionScene::getProgress() const {
    if (finished_) return 1;
    if (!clock_) return 0;
    // Avoids dividing by zero. Otherwise 0.5 s elapsed of 2 s gives 0.25.
    if (duration_ <= 0) return 1;
    return std::clamp(clock_->getElapsed() / duration_, 0.0f, 1.0f);
}

void TransitionScene::finish() {
    Director* director = Director::getInstance();
    // Something else was asked for in this frame: that replaces the transition, which yields.
    if (stopped_ || finished_ || director->hasPendingScene()) return;
    // Set before the director is called, so a repeated finish() does nothing and progress reads 1
    // from here on.
    finished_ = true;
    director->replaceScene(inScene_);
}

void TransitionScene::handOverTo(Scene* successor) {
    handedOver_ = successor == inScene_;
    if (handedOver_) return;
    stopped_ = true;
    stopAllActions();
    auto* next = dynamic_cast<TransitionScene*>(successor);
    // Lets the next transition keep the shared scene running; onExit() would otherwise exit and
    // clean up a scene that its successor is still showing.
    inSceneAdopted_ = next && next->getInScene() == inScene_;
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (outScene_ && outScene_->isRunning()) outScene_->onExit();
    if (handedOver_) {
        // The new scene has been running since onEnter(), so it is only told that the transition
        // is over and is not entered again.
        inScene_->onEnterTransitionDidFinish();
    } else if (!inSceneAdopted_ && inScene_->isRunning()) {
        // Replaced by something else before it ended: the new scene never takes over.
        inScene_->onExitTransitionDidStart();
        inScene_->onExit();
        inScene_->cleanup();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // The old scene is cleaned up only with the transition, and only if the director asked for
    // cleanup when it began.
    if (outScene_ && cleanupOutScene_) outScene_->cleanup();
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new TransitionFade();
    return autoreleasedOrNull(transition, transition->initWithDuration(duration, scene, color));
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    // The base call checks the arguments and retains the scene; the colour is stored only once
    // that succeeds.
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    fadeColor_ = color;
    return true;
}

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
    auto* transition = new TransitionCrossFade();
    return autoreleasedOrNull(transition, transition->initWithDuration(duration, scene));
}

}  // namespace engine
