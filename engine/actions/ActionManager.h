#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

// Runs the actions of every node, once per frame, on the main thread.
//
// Actions are kept per target in the order they were run. A paused target (a node not in the
// running scene) keeps its actions without advancing them. The manager retains each action while
// it holds it and the target for the length of its frame, so an action may remove or release its
// own node. An action run during a frame makes its first step in the next frame.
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

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void beginFrame(uint64_t frame) { currentFrame_ = frame; }
    void update(float dt);

private:
    struct Slot {
        Action* action = nullptr;
        uint64_t addedFrame = 0;
        bool removed = false;
    };
    struct Entry {
        Node* target = nullptr;
        bool paused = false;
        bool dead = false;
        std::vector<Slot> slots;
    };

    // Held by every operation that may call into actions; the outermost one compacts on exit, so
    // entries never vanish under an operation still walking them.
    struct Busy {
        explicit Busy(ActionManager& owner) : manager(owner) { ++manager.busy_; }
        ~Busy() {
            if (--manager.busy_ == 0) manager.compact();
        }
        ActionManager& manager;
    };

    Entry* entryFor(const Node* target) const;
    void markRemoved(Entry* entry, size_t index, bool callStop);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<const Node*, Entry*> byTarget_;
    int busy_ = 0;
    uint64_t currentFrame_ = 0;
};

}  // namespace engine
