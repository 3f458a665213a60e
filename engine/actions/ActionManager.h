#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Action;
class Node;

// The action manager's record of one target: its actions in the order they were run. The target
// and each action running on it point back at it, so finding it costs nothing.
struct ActionTargetEntry {
    struct Slot {
        Action* action = nullptr;
        uint64_t addedFrame = 0;
        bool removed = false;
    };
    Node* target = nullptr;
    bool paused = false;
    bool dead = false;     // forgotten (no actions left, or the target died): skipped
    bool changed = false;  // listed as changed: has removed slots
    std::vector<Slot> slots;
};

// Runs the actions of every node, once per frame, on the main thread.
//
// Actions are kept per target in the order they were run. A paused target (a node not in the
// running scene) keeps its actions without advancing them. The manager retains each action while
// it holds it and the target for the length of its frame, so an action may remove or release its
// own node. An action run during a frame makes its first step in the next frame.
//
// Starting, finding and removing an action cost the same however many targets run actions: they
// look at the target's own actions only. Finished actions are let go of by the outermost
// operation, which visits only the targets that lost one; targets left without actions leave the
// frame's list in one sweep once they are half of it.
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    // Starts `action` on `target` at once. `paused` applies when the target has no actions yet.
    void addAction(Action* action, Node* target, bool paused);
    // Stops (calling stop()) and removes.
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    // Forgets the target's actions without stopping them; for a target being destroyed.
    void dropTarget(Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // Whether any target that is not paused still has an action; a host that draws only on change
    // keeps drawing every frame while this holds.
    bool hasActiveActions() const;
    // Whether any of those actions ends: one that repeats forever (a blink) does not count, so a
    // host can tell a screen that has settled into its idle animation.
    bool hasFiniteActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void beginFrame(uint64_t frame) { currentFrame_ = frame; }
    void update(float dt);

private:
    using Slot = ActionTargetEntry::Slot;
    using Entry = ActionTargetEntry;

    // Held by every operation that may call into actions; the outermost one compacts on exit, so
    // entries never vanish under an operation still walking them.
    struct Busy {
        explicit Busy(ActionManager& owner) : manager(owner) { ++manager.busy_; }
        ~Busy() {
            if (--manager.busy_ == 0) manager.compact();
        }
        ActionManager& manager;
    };

    static Entry* entryFor(const Node* target);
    void markRemoved(Entry* entry, size_t index, bool callStop);
    void markChanged(Entry* entry);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;  // in order of their first action; some dead
    size_t deadEntries_ = 0;
    std::vector<Entry*> changed_;
    int busy_ = 0;
    uint64_t currentFrame_ = 0;
};

}  // namespace engine
