/*
 * Keeps a list of observers and runs the matching callbacks when a name is posted. The list and
 * the snapshot of a post in progress share each entry, so a removal can drop it from the list
 * while the post still holds it; the removed flag tells that post to skip it. Nothing here locks,
 * so calls must not overlap across threads.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace engine {

NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter* centre = new NotificationCenter();
    return centre;
}

void NotificationCenter::addObserver(Ref* target, const std::string& name, Callback callback,
                                     Ref* filter) {
    // A repeated target and name leaves the first callback and filter in place; to change them,
    // remove the observer first.
    if (hasObserver(target, name)) return;  // the engine keeps one observer per target and name
    observers_.push_back(
        std::make_shared<Observer>(Observer{target, name, std::move(callback), filter}));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        if ((*it)->target == target && (*it)->name == name) {
            (*it)->removed = true;
            // The flag is set before the erase because the erase invalidates the iterator.
            observers_.erase(it);
            return;
        }
    }
}

int NotificationCenter::removeAllObservers(Ref* target) {
    int removed = 0;
    for (auto& observer : observers_)
        if (observer->target == target) {
            observer->removed = true;
            ++removed;
        }
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [](const auto& o) { return o->removed; }),
                     observers_.end());
    return removed;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // The hook runs before the snapshot is taken, so an observer it adds is still called for this
    // post.
    if (postHook_) postHook_(name);
    // A snapshot keeps the post safe while observers come and go; the removed flag skips those
    // that went away during it.
    std::vector<std::shared_ptr<Observer>> snapshot;
    for (const auto& observer : observers_)
        if (observer->name == name) snapshot.push_back(observer);
    for (const auto& observer : snapshot) {
        if (observer->removed) continue;
        // With filter A, a post of A or of no object gets through and a post of B is skipped.
        if (observer->filter && object && observer->filter != object) continue;
        observer->callback(object);
    }
}

bool NotificationCenter::hasObserver(Ref* target, const std::string& name) const {
    return std::any_of(observers_.begin(), observers_.end(),
                       [&](const auto& o) { return o->target == target && o->name == name; });
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return static_cast<size_t>(std::count_if(observers_.begin(), observers_.end(),
                                             [&](const auto& o) { return o->name == name; }));
}

}  // namespace engine
