#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/Geometry.h"

namespace engine {

class ActionManager;
class Layer;
class Scene;
class Scheduler;

enum class ResolutionPolicy {
    // The design size is the window size, whatever the screen.
    ExactFit,
    // The design width fills the screen width; the height follows the screen's aspect ratio.
    FixedWidth,
};

// Shows one scene at a time and runs the frame loop. Main thread only (other threads hand work
// over through the scheduler's performFunctionInMainThread).
//
// One frame, mainLoop(dt):
//   1. a scene change asked for since the last frame is applied;
//   2. functions handed over by other threads run;
//   3. unless paused: the actions advance, then the timers;
//   4. the autorelease pool is drained.
// Nothing happens while the animation is stopped or after end().
//
// Scene changes: replace, push and pop are applied at the start of the next frame.
// Replace: the old scene exits, is cleaned up and released (destroyed if nothing else holds it)
// before the new one enters. Push: the old scene exits (its timers and actions pause) and stays
// on the stack. Pop: the current scene exits, is cleaned up and released; the one below enters
// again (popping the last scene ends the loop). A transition is itself the running scene while it
// plays (see Transition.h).
class Director {
public:
    static Director* getInstance();

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    // Pops every scene above the bottom one, as popScene() pops one: the scenes in between leave
    // cleaned up at once, the running one at the next frame, and the bottom one enters again.
    void popToRootScene();
    // Null until the first scene change has been applied.
    Scene* getRunningScene() const { return runningScene_; }
    // True while a scene change is waiting for the next frame.
    bool hasPendingScene() const { return nextScene_ != nullptr; }
    bool isInTransition() const;
    size_t getSceneCount() const { return sceneStack_.size(); }
    // Whether the scene being left is cleaned up (replace, pop) or kept (push).
    bool isSendCleanupToScene() const { return sendCleanupToScene_; }

    // Window size in design points.
    Size getWinSize() const;
    Size getVisibleSize() const { return getWinSize(); }
    Vec2 getVisibleOrigin() const { return Vec2(); }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The screen in pixels (the headless default is 640 x 960).
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    void setDepthTest(bool on) { depthTest_ = on; }
    bool isDepthTest() const { return depthTest_; }

    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return animationInterval_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Ends the main loop; the host reads hasEnded() and stops calling mainLoop().
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }

    void mainLoop(float dt);
    // Runs `frames` frames of the animation interval (the headless host and the tests).
    void stepFrames(int frames);
    uint64_t getTotalFrames() const { return frames_; }

    // Gives the back key to the topmost keypad-enabled layer of the running scene; false when
    // none takes it (or a transition is playing).
    bool dispatchBackKey();
    // The layer the back key would go to now; null when none would take it.
    Layer* backKeyTarget() const;

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }

    // Drops every scene (the running one exits and is cleaned up), forgets pending changes and
    // returns to the launch state; for the host's shutdown and between tests.
    void reset();

private:
    Director();
    void setNextScene();
    void setPending(Scene* scene);

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    Scene* runningScene_ = nullptr;   // retained
    Scene* nextScene_ = nullptr;      // retained
    std::vector<Scene*> sceneStack_;  // retained
    bool sendCleanupToScene_ = false;

    Size frameSize_{640, 960};
    Size designSize_{640, 960};
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
    bool hasDesignResolution_ = false;
    bool depthTest_ = true;
    bool paused_ = false;
    bool animating_ = true;
    bool ended_ = false;
    double animationInterval_ = 1.0 / 60;
    uint64_t frames_ = 0;
};

}  // namespace engine
