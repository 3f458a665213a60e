/*
 * Counts references, defers releases to a pool and lets several objects share one allocation. An
 * object starts with one reference; autorelease passes it to the pool, whose clear gives it up, so
 * only what was retained meanwhile survives. A block keeps a count of its own, of holds: create
 * takes them in advance, seal gives up the maker's and those of unplaced objects, and a destroyed
 * object's hold goes through free or dropDestroyed. The block is freed when the holds reach zero.
 */
#include "base/Ref.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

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

void Ref::countLive(long change) {
    g_liveObjects.fetch_add(change, std::memory_order_relaxed);
}

long Ref::liveObjects() {
    return g_liveObjects.load(std::memory_order_relaxed);
}

void Ref::retain() {
    // Relaxed is enough: the caller already has a reference, so the object cannot vanish
    // meanwhile.
    refCount_.fetch_add(1, std::memory_order_relaxed);
}

void Ref::release() {
    // The holder of the only reference is the only one who may touch the count: no other thread
    // can retain the object meanwhile, so the last release needs no atomic read-modify-write.
    if (refCount_.load(std::memory_order_acquire) == 1) {
        delete this;
        return;
    }
    // Another holder may have let go since the load above, so the previous value decides: one
    // thread alone sees 1 and deletes.
    const unsigned before = refCount_.fetch_sub(1, std::memory_order_acq_rel);
    assert(before > 0 && "release of a dead object");
    if (before == 1) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

// --- ObjectBlock
// ----------------------------------------------------------------------------------

ObjectBlock* ObjectBlock::create(size_t bytes, size_t objects) {
    const size_t header = roundUp(sizeof(ObjectBlock));
    void* memory = std::malloc(header + bytes);
    if (!memory) throw std::bad_alloc();
    auto* block = new (memory) ObjectBlock();
    block->capacity_ = bytes;
    block->unplaced_ = objects;
    block->holds_.store(objects + 1, std::memory_order_relaxed);
    return block;
}

void* ObjectBlock::storage(size_t size) {
    size = roundUp(size);
    assert(used_ + size <= capacity_ && "object block overfilled");
    char* at = reinterpret_cast<char*>(this) + roundUp(sizeof(ObjectBlock)) + used_;
    used_ += size;
    return at;
}

// The word in front of the object names the block, so free can step back kPrefix bytes and tell a
// placed object from one made by allocate, whose word is null.
void* ObjectBlock::place(size_t size) {
    assert(unplaced_ > 0 && "more objects placed than the block was made for");
    char* at = static_cast<char*>(storage(room(size)));
    *reinterpret_cast<ObjectBlock**>(at) = this;
    --unplaced_;
    return at + kPrefix;
}

void ObjectBlock::seal() {
    // A block made for 3 objects starts with 4 holds; with 2 placed, 1 + 1 go here and 2 remain.
    drop(1 + unplaced_);
}

void ObjectBlock::dropDestroyed(size_t count) {
    if (count) drop(count);
}

void ObjectBlock::drop(size_t holds) {
    if (holds_.fetch_sub(holds, std::memory_order_acq_rel) == holds) {
        this->~ObjectBlock();
        std::free(this);
    }
}

void* ObjectBlock::allocate(size_t size) {
    void* memory = std::malloc(kPrefix + size);
    if (!memory) throw std::bad_alloc();
    *static_cast<ObjectBlock**>(memory) = nullptr;
    return static_cast<char*>(memory) + kPrefix;
}

void ObjectBlock::free(void* object) {
    if (!object) return;
    char* prefix = static_cast<char*>(object) - kPrefix;
    ObjectBlock* block = *reinterpret_cast<ObjectBlock**>(prefix);
    if (block)
        block->drop();
    else
        std::free(prefix);
}

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool* pool = new AutoreleasePool();
    return pool;
}

// No retain is made; an object added twice is released twice by clear.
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
