/*
 * Keeps an ordered list of retained pointers and a stamp that readers compare to learn whether the
 * contents have changed. Additions retain before storing, and removals take the pointer out, renew
 * the stamp and only then release, so a destructor that looks at the array finds it consistent.
 * Null is refused on entry, so stored pointers can be released unchecked.
 */
#include "base/Array.h"

#include <algorithm>
#include <atomic>

namespace engine {

// One process-wide counter serves all arrays, so a stamp handed out is not handed out again; the
// first is 1. Only uniqueness matters, hence relaxed ordering.
uint64_t Array::nextStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Array* Array::create() {
    auto* array = new Array();
    array->autorelease();
    return array;
}

Array* Array::createWithArray(const Array* other) {
    Array* array = create();
    if (other) {
        array->objects_.reserve(other->count());
        for (Ref* object : *other) array->addObject(object);
    }
    return array;
}

Array::~Array() {
    removeAllObjects();
}

void Array::addObject(Ref* object) {
    if (!object) return;
    object->retain();
    objects_.push_back(object);
    changed();
}

void Array::insertObject(Ref* object, size_t index) {
    if (!object) return;
    object->retain();
    // An index past the end appends: 9 in an array of 3 becomes 3.
    index = std::min(index, objects_.size());
    objects_.insert(objects_.begin() + static_cast<long>(index), object);
    changed();
}

void Array::addObjectsFromArray(const Array* other) {
    if (!other) return;
    const std::vector<Ref*> adding = other->objects_;  // a copy: `other` may be this array
    objects_.reserve(objects_.size() + adding.size());
    for (Ref* object : adding) addObject(object);
}

// Only the first occurrence goes; an object added twice stays held once.
void Array::removeObject(Ref* object) {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    if (it == objects_.end()) return;
    objects_.erase(it);
    changed();
    object->release();
}

void Array::removeObjectAtIndex(size_t index) {
    if (index >= objects_.size()) return;
    Ref* object = objects_[index];
    objects_.erase(objects_.begin() + static_cast<long>(index));
    changed();
    object->release();
}

void Array::removeLastObject() {
    if (!objects_.empty()) removeObjectAtIndex(objects_.size() - 1);
}

void Array::removeAllObjects() {
    std::vector<Ref*> old;
    old.swap(objects_);
    changed();
    for (Ref* object : old) object->release();
}

Ref* Array::objectAtIndex(size_t index) const {
    return index < objects_.size() ? objects_[index] : nullptr;
}

bool Array::containsObject(const Ref* object) const {
    return indexOfObject(object) >= 0;
}

long Array::indexOfObject(const Ref* object) const {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    return it == objects_.end() ? -1 : static_cast<long>(it - objects_.begin());
}

}  // namespace engine
