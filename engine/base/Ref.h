#pragma once

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

// Intrusive reference counting. `create()` functions build, initialise and autorelease; containers
// retain what they hold. The count is atomic because a Message is retained and released on the
// network threads (always under the socket client's queue mutex, but the count itself must never
// tear).
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference; the object is destroyed when the last one goes.
    void release();
    // Hands one reference to the current autorelease pool, drained at the end of the frame.
    Ref* autorelease();
    unsigned getReferenceCount() const { return refCount_.load(std::memory_order_relaxed); }

    // Number of Ref objects alive in the process; tests use it to prove a scenario leaks nothing.
    static long liveObjects();

protected:
    Ref();

private:
    std::atomic<unsigned> refCount_{1};
};

// The pool the engine drains once per frame. Main thread only.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();
    void addObject(Ref* object);
    // Releases every object handed over since the last clear.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

// Builds T with its init(args...), autoreleased; null when init fails. The engine's create pattern.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
    T* object = new T();
    if (object->init(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// The create pattern for init functions of other names: autoreleases `object` when it was
// initialised, else destroys it and returns null.
template <class T>
T* autoreleasedOrNull(T* object, bool initialised) {
    if (initialised) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Releases *slot (if any) and sets it to null.
template <class T>
void releaseAndNull(T*& slot) {
    if (slot) {
        slot->release();
        slot = nullptr;
    }
}

}  // namespace engine
