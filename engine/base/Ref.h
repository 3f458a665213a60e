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
    // For objects made and counted in numbers by their maker (see countLive): a table row's
    // strings.
    struct CountedByMaker {};
    explicit Ref(CountedByMaker) {}
    // Adds `change` to the live objects at once, for objects made or given up in numbers.
    static void countLive(long change);

private:
    std::atomic<unsigned> refCount_{1};
};

// Memory shared by objects made together that die at about the same time (a table row: its
// dictionary, its entries and its strings): one allocation instead of one per object, freed when
// the last object placed in it is destroyed, whichever that is. Classes whose objects may live
// in a block allocate through allocate() and free through release() from their operator new and
// delete: a word in front of every such object names its block, or none.
class ObjectBlock {
public:
    // A block with room for `bytes` of objects and storage, as room() counts them, and for at
    // most `objects` objects.
    static ObjectBlock* create(size_t bytes, size_t objects);
    // The room that place(size) takes, and storage(size).
    static constexpr size_t room(size_t size) { return kPrefix + roundUp(size); }
    static constexpr size_t storageRoom(size_t size) { return roundUp(size); }

    // Room for one object of `size` bytes, to be constructed there with placement new; the
    // block lives at least until that object's operator delete.
    void* place(size_t size);
    // Plain storage for the block's objects, valid while any of them lives.
    void* storage(size_t size);
    // The maker is done: from now on the block goes with its last object (at once if none).
    void seal();

    // For the operator new and delete of the classes that use blocks.
    static void* allocate(size_t size);
    static void free(void* object);

    // `count` objects of the block have been destroyed in place (without their operator
    // delete): gives up their holds at once.
    void dropDestroyed(size_t count);

private:
    // Objects and storage are 8-aligned, which is all that the classes placed in blocks need.
    static constexpr size_t kAlign = 8;
    static constexpr size_t kPrefix = kAlign;
    static constexpr size_t roundUp(size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }
    ObjectBlock() = default;
    void drop(size_t holds = 1);

    // The objects that may still be placed or are placed and not freed, and the maker's hold:
    // taken for all of them up front, so that placing needs no atomic update.
    std::atomic<size_t> holds_{1};
    size_t used_ = 0;
    size_t capacity_ = 0;
    size_t unplaced_ = 0;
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
