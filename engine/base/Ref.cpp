#include "base/Ref.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
std::atomic<long> g_liveObjects{0};
}

Ref::Ref() {
    g_liveObjects.fetch_add(1, std::memory_order_relaxed);
}

Ref::~Ref() {
    g_liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

long Ref::liveObjects() {
    return g_liveObjects.load(std::memory_order_relaxed);
}

void Ref::retain() {
    refCount_.fetch_add(1, std::memory_order_relaxed);
}

void Ref::release() {
    const unsigned before = refCount_.fetch_sub(1, std::memory_order_acq_rel);
    assert(before > 0 && "release of a dead object");
    if (before == 1) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool* pool = new AutoreleasePool();
    return pool;
}

void AutoreleasePool::addObject(Ref* object) {
    objects_.push_back(object);
}

void AutoreleasePool::clear() {
    // Releasing may destroy objects whose destructors autorelease again; those go to the next
    // frame.
    std::vector<Ref*> draining;
    draining.swap(objects_);
    for (Ref* object : draining) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
