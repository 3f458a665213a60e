#pragma once

#include <functional>
#include <memory>
#include <string>

#include "scene/ArmatureDataManager.h"
#include "scene/Node.h"

namespace engine {

class Armature;

enum class MovementEventType { Start, Complete, LoopComplete };
using MovementEventListener =
    std::function<void(Armature* armature, MovementEventType type, const std::string& animation)>;

// Plays the named animations of an armature on the game clock: an animation runs for its length,
// then ends (or starts again when it loops). The stand-in moves no bones; what it keeps is which
// animation plays and for how long.
class ArmatureAnimation : public Ref {
public:
    // `loop`: -1 uses the animation's own setting, 0 plays once, 1 loops. `durationTo` (the
    // blend time into the animation) is accepted for the engine's signature; nothing is blended.
    // An unknown name plays nothing.
    void play(const std::string& name, int durationTo = -1, int loop = -1);
    void playWithIndex(int index, int durationTo = -1, int loop = -1);
    void stop();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }

    bool isPlaying() const { return playing_ != nullptr && !paused_; }
    // The animation playing (or last played); "" when none.
    const std::string& getCurrentMovementID() const { return currentName_; }
    int getMovementCount() const;
    // The length of an animation in seconds; 0 for one the armature does not have.
    float getDuration(const std::string& name) const;
    // Seconds into the current animation.
    float getElapsed() const { return static_cast<float>(elapsed_); }

    void setMovementEventCallFunc(MovementEventListener listener) {
        listener_ = std::move(listener);
    }

    // Advances by one frame; the armature calls it.
    void update(float dt);

    ArmatureAnimation() = default;
    bool init(Armature* armature, std::shared_ptr<const ArmatureData> data);

private:
    void report(MovementEventType type, const std::string& name);

    Armature* armature_ = nullptr;  // owns this object
    std::shared_ptr<const ArmatureData> data_;
    const ArmatureAnimationData* playing_ = nullptr;  // points into data_
    std::string currentName_;
    bool loop_ = false;
    bool paused_ = false;
    double elapsed_ = 0;
    MovementEventListener listener_;
};

// A skeletal animation node made by armature name from the armature data manager. An armature
// whose data is missing exists, plays nothing and reports zero-length animations.
class Armature : public Node {
public:
    static Armature* create(const std::string& name);
    Armature() = default;
    ~Armature() override;
    using Node::init;
    bool init(const std::string& name);

    ArmatureAnimation* getAnimation() const { return animation_; }
    const std::string& getArmatureName() const { return armatureName_; }
    bool hasData() const { return data_ != nullptr; }

    void update(float dt) override;

private:
    std::string armatureName_;
    std::shared_ptr<const ArmatureData> data_;
    ArmatureAnimation* animation_ = nullptr;  // retained
};

}  // namespace engine
