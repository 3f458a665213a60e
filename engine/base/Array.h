#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Ref.h"

namespace engine {

// The engine's reference-counted array. It retains what it holds and releases it on removal.
class Array : public Ref {
public:
    static Array* create();
    // A new autoreleased array holding the same objects (each retained again).
    static Array* createWithArray(const Array* other);

    Array() = default;
    ~Array() override;

    void addObject(Ref* object);
    void insertObject(Ref* object, size_t index);
    // Appends every object of `other` (the table loaders clear first to replace the contents).
    void addObjectsFromArray(const Array* other);
    void removeObject(Ref* object);
    void removeObjectAtIndex(size_t index);
    void removeLastObject();
    void removeAllObjects();

    size_t count() const { return objects_.size(); }
    bool empty() const { return objects_.empty(); }
    // Null when `index` is out of range.
    Ref* objectAtIndex(size_t index) const;
    Ref* lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    bool containsObject(const Ref* object) const;
    long indexOfObject(const Ref* object) const;

    template <class T>
    T* at(size_t index) const {
        return dynamic_cast<T*>(objectAtIndex(index));
    }

    std::vector<Ref*>::const_iterator begin() const { return objects_.begin(); }
    std::vector<Ref*>::const_iterator end() const { return objects_.end(); }
    void reserve(size_t n) { objects_.reserve(n); }

    // Changes whenever the contents change and is never the same for two arrays, so that what is
    // derived from the contents (an index of a table's rows) knows when it is out of date.
    uint64_t stamp() const { return stamp_; }

private:
    void changed() { stamp_ = nextStamp(); }
    static uint64_t nextStamp();

    std::vector<Ref*> objects_;
    uint64_t stamp_ = nextStamp();
};

}  // namespace engine
