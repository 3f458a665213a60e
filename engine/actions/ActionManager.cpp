#include "actions/ActionManager.h"

#include <algorithm>

#include "actions/Action.h"
#include "scene/Node.h"

namespace engine {

ActionManager::~ActionManager() {
    for (auto& entry : entries_) {
        for (Slot& slot : entry->slots) slot.action->release();
    }
}

ActionManager::Entry* ActionManager::entryFor(const Node* target) {
    return target ? target->actionEntry_ : nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Busy busy(*this);
    // The same action object run again while it still runs restarts: the old run is stopped. A
    // running action points at its target's record, so only that target's actions need a look.
    if (Entry* other = action->managerEntry_) {
        for (size_t i = 0; i < other->slots.size(); ++i) {
            if (!other->slots[i].removed && other->slots[i].action == action) {
                markRemoved(other, i, true);
                break;
            }
        }
    }
    Entry* entry = entryFor(target);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->target = target;
        entry->paused = paused;
        target->actionEntry_ = entry;
    }
    action->retain();
    entry->slots.push_back(Slot{action, currentFrame_, false});
    action->managerEntry_ = entry;
    action->startWithTarget(target);
}

void ActionManager::markRemoved(Entry* entry, size_t index, bool callStop) {
    Slot& slot = entry->slots[index];
    if (slot.removed) return;
    slot.removed = true;
    Action* action = slot.action;
    if (action->managerEntry_ == entry) action->managerEntry_ = nullptr;
    markChanged(entry);
    // `slot` may move if stop() runs more actions on this target; it is not used after here.
    if (callStop) action->stop();
}

void ActionManager::markChanged(Entry* entry) {
    if (entry->changed) return;
    entry->changed = true;
    changed_.push_back(entry);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* entry = action->managerEntry_;
    if (!entry) return;
    for (size_t i = 0; i < entry->slots.size(); ++i) {
        if (!entry->slots[i].removed && entry->slots[i].action == action) {
            Busy busy(*this);
            markRemoved(entry, i, true);
            return;  // nothing of the loop is touched after the stop() call
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = entryFor(target);
    if (!entry) return;
    Busy busy(*this);
    for (size_t i = 0; i < entry->slots.size(); ++i) {
        if (!entry->slots[i].removed && entry->slots[i].action->getTag() == tag) {
            markRemoved(entry, i, true);
            break;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = entryFor(target);
    if (!entry) return;
    Busy busy(*this);
    // Index loop: a stop() may run new actions on the same target; those stay.
    const size_t count = entry->slots.size();
    for (size_t i = 0; i < count && !entry->dead; ++i) markRemoved(entry, i, true);
}

void ActionManager::dropTarget(Node* target) {
    Entry* entry = entryFor(target);
    if (!entry) return;
    Busy busy(*this);
    for (size_t i = 0; i < entry->slots.size(); ++i) markRemoved(entry, i, false);
    entry->dead = true;
    ++deadEntries_;
    markChanged(entry);
    target->actionEntry_ = nullptr;
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Entry* entry = entryFor(target);
    if (!entry) return nullptr;
    for (const Slot& slot : entry->slots) {
        if (!slot.removed && slot.action->getTag() == tag) return slot.action;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* entry = entryFor(target);
    if (!entry) return 0;
    return size_t(std::count_if(entry->slots.begin(), entry->slots.end(),
                                [](const Slot& slot) { return !slot.removed; }));
}

bool ActionManager::hasActiveActions() const {
    for (const auto& entry : entries_) {
        if (entry->paused || entry->dead) continue;
        for (const Slot& slot : entry->slots)
            if (!slot.removed) return true;
    }
    return false;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = entryFor(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = entryFor(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Entry* entry = entryFor(target);
    return entry && entry->paused;
}

void ActionManager::update(float dt) {
    Busy busy(*this);
    // No hold per target per frame: a step only changes its target, and the steps that call game
    // code (the call actions, an animation's end) hold the target and its ancestors themselves;
    // those holds last until the update ends, so nothing the step still touches goes under it.
    AncestorHold::UntilEnd holds;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* entry = entries_[i].get();
        if (entry->dead || entry->paused) continue;
        for (size_t j = 0; j < entry->slots.size(); ++j) {
            // A callback may have paused the target (it left the scene) or destroyed it.
            if (entry->dead || entry->paused) break;
            if (entry->slots[j].removed || entry->slots[j].addedFrame == currentFrame_) continue;
            Action* action = entry->slots[j].action;
            action->step(dt);
            if (!entry->slots[j].removed && action->isDone()) markRemoved(entry, j, true);
        }
    }
}

void ActionManager::compact() {
    std::vector<Action*> released;
    std::vector<Entry*> changed;
    changed.swap(changed_);
    for (Entry* entry : changed) {
        entry->changed = false;
        auto& slots = entry->slots;
        for (const Slot& slot : slots) {
            if (slot.removed) released.push_back(slot.action);
        }
        slots.erase(std::remove_if(slots.begin(), slots.end(),
                                   [](const Slot& slot) { return slot.removed; }),
                    slots.end());
        if (!entry->dead && slots.empty()) {
            // A target without actions is forgotten; its next action makes a new entry at the end.
            entry->dead = true;
            ++deadEntries_;
            entry->target->actionEntry_ = nullptr;
        }
    }
    // One sweep once the dead are half of the list keeps the cost per removal constant.
    if (deadEntries_ > 16 && deadEntries_ * 2 > entries_.size()) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const std::unique_ptr<Entry>& e) { return e->dead; }),
                       entries_.end());
        deadEntries_ = 0;
    }
    // Released last: an action's destructor may release nodes, whose destructors call back here.
    for (Action* action : released) action->release();
}

}  // namespace engine
