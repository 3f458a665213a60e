#pragma once

#include "scene/Scene.h"

namespace engine {

class DelayTime;

// A scene that hands over from the running scene to a new one over `duration` seconds of the
// virtual clock. Run it with Director::replaceScene().
//
// While it plays it is the running scene (touches are not delivered, see Director); the new scene
// has entered (its timers run), and the old one has had onExitTransitionDidStart() but is still
// running. When the time is over it asks the director to replace it with the new scene; at the
// start of the next frame the old scene exits (and is cleaned up and released with the
// transition), the new one gets onEnterTransitionDidFinish() and becomes the running scene.
//
// Replaced before it hands over (by another scene or another transition), it stops where it is
// and never finishes later: it stays the old scene of what replaced it, and when it exits, its new
// scene, which never became the running scene, exits and is cleaned up with it.
class TransitionScene : public Scene {
public:
    TransitionScene();
    static TransitionScene* create(float duration, Scene* scene);
    virtual bool initWithDuration(float duration, Scene* scene);
    ~TransitionScene() override;

    float getDuration() const { return duration_; }
    Scene* getInScene() const { return inScene_; }
    // The scene that was running when the transition began; null before that.
    Scene* getOutScene() const { return outScene_; }
    // The director sets it when the transition begins.
    void setOutScene(Scene* scene);
    // How far it has played, 0 to 1, on the virtual clock (what a drawing host blends by).
    float getProgress() const;
    // The director calls it when `successor` replaces the transition on the screen: unless that
    // is its own new scene, the transition stops where it is, and its new scene goes with it (or
    // stays with the successor when that is a transition to the same scene).
    void handOverTo(Scene* successor);

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    // The time is over: the new scene takes over at the start of the next frame.
    void finish();

private:
    float duration_ = 0;
    Scene* inScene_ = nullptr;
    Scene* outScene_ = nullptr;
    DelayTime* clock_ = nullptr;  // retained; the part of the hand-over that measures the time
    bool finished_ = false;
    bool handedOver_ = false;
    bool stopped_ = false;
    bool inSceneAdopted_ = false;
    bool cleanupOutScene_ = true;
};

// Fades the old scene out to a colour, then the new one in from it.
class TransitionFade : public TransitionScene {
public:
    TransitionFade() = default;
    static TransitionFade* create(float duration, Scene* scene,
                                  const Color3B& color = Color3B::black());
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);
    const Color3B& getFadeColor() const { return fadeColor_; }

private:
    using TransitionScene::initWithDuration;
    Color3B fadeColor_ = Color3B::black();
};

// Blends the old scene into the new one.
class TransitionCrossFade : public TransitionScene {
public:
    TransitionCrossFade() = default;
    static TransitionCrossFade* create(float duration, Scene* scene);
};

}  // namespace engine
