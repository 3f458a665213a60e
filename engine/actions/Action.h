#pragma once

#include "base/Ref.h"

namespace engine {

class Node;
struct ActionTargetEntry;

constexpr int kActionTagInvalid = -1;

// A change applied to a node over time, run by the action manager once per frame.
//
// Life of an action run on a node: startWithTarget() when it is run; step(dt) once per frame
// while it is not done; stop() when it is done or stopped early. Running the same action object
// again starts it afresh.
class Action : public Ref {
public:
    ~Action() override;

    // A fresh copy (autoreleased) that can be run on another node; null for actions that have no
    // copy (actions written by the game itself).
    virtual Action* clone() const;

    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    // Called once at the end or when stopped early; the target is forgotten afterwards.
    virtual void stop();
    // One frame: advances by `dt` seconds and calls update().
    virtual void step(float dt);
    // Applies progress `t` (0 at the start, 1 at the end; eases may go a little outside).
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    // The node the action was last started on (kept after stop()).
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;

    // Changes at every start and stop; a composite compares it after calling a part to learn
    // whether that call stopped or restarted the composite itself.
    unsigned generation() const { return generation_; }

    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;
    int tag_ = kActionTagInvalid;

private:
    friend class ActionManager;
    unsigned generation_ = 0;
    // The manager's record of the target this action runs on, while it runs there.
    ActionTargetEntry* managerEntry_ = nullptr;
};

// An action with a length in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }

    // Used by composite actions to drive a part: sets the part's elapsed time (seconds since its
    // start, for parts that read it) and applies progress `t`.
    virtual void updateAtElapsed(double elapsed, float t);

protected:
    float duration_ = 0;
};

// An action that runs for its duration. The game derives its own (the shakes), overriding
// startWithTarget(), update() and stop() and calling the base first (last for stop()).
//
// Timing: starting does not advance it; the first frame after the start gives update(0) without
// adding time; each later frame adds dt; the frame that reaches the duration gives exactly
// update(1), after which the action is done and stopped.
class ActionInterval : public FiniteTimeAction {
public:
    // Refuses a negative or non-finite duration.
    bool initWithDuration(float duration);

    // Seconds since the start, after this frame's advance. It may pass the duration by at most a
    // frame on the last frame; it never falls short of it there.
    float getElapsed() const { return float(elapsed_); }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void updateAtElapsed(double elapsed, float t) override;

protected:
    ActionInterval() = default;

    // True when `elapsed` counts as having reached `duration` (absorbs summing rounding).
    static bool reaches(double elapsed, double duration);

    double elapsed_ = 0;
    bool firstTick_ = true;
};

// An action that happens at once, in the first frame after it is started (or in the frame a
// sequence reaches it).
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void updateAtElapsed(double elapsed, float t) override;

protected:
    ActionInstant() = default;

private:
    bool done_ = false;
};

}  // namespace engine
