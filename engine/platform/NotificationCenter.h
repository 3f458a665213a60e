#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace engine {

// The engine's notification centre. Observers of a name are called synchronously during a post,
// in the order they were added. An observer removed during a post is not called afterwards; one
// added during a post is not called for that post. Targets are not retained: an observer must be
// removed (usually in its destructor) before its target dies.
class NotificationCenter {
public:
    using Callback = std::function<void(Ref* object)>;

    static NotificationCenter* getInstance();

    // `filter`: when set, only posts with that object (or with none) reach the observer.
    void addObserver(Ref* target, const std::string& name, Callback callback,
                     Ref* filter = nullptr);
    template <class T>
    void addObserver(T* target, void (T::*selector)(Ref*), const std::string& name,
                     Ref* filter = nullptr) {
        addObserver(
            target, name, [target, selector](Ref* object) { (target->*selector)(object); }, filter);
    }

    void removeObserver(Ref* target, const std::string& name);
    // Removes every observer of `target`; returns how many there were.
    int removeAllObservers(Ref* target);
    void postNotification(const std::string& name, Ref* object = nullptr);

    // Told the name of every post before its observers run (the headless player's events); one
    // hook for the process, an empty one removes it.
    using PostHook = std::function<void(const std::string& name)>;
    void setPostHook(PostHook hook) { postHook_ = std::move(hook); }

    bool hasObserver(Ref* target, const std::string& name) const;
    size_t observerCount(const std::string& name) const;

private:
    struct Observer {
        Ref* target;
        std::string name;
        Callback callback;
        Ref* filter;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
    PostHook postHook_;
};

}  // namespace engine
