/*
 * A list keeps the entries in arrival order, and a hash map finds the list position of an id; each
 * update must change both together. An entry owns one reference, which ends with a release on
 * replacement or removal, or passes to the caller of takeAll.
 */
#include "data/MessageMailbox.h"

namespace tova {

MessageMailbox::~MessageMailbox() {
    removeAllObjects();
}

void MessageMailbox::setObject(engine::Ref* object, long id) {
    if (!object) return;
    object->retain();  // before the old entry goes: it may hold the same object
    const auto found = byId_.find(id);
    if (found != byId_.end()) {
        engine::Ref* old = found->second->second;
        order_.erase(found->second);
        old->release();
    }
    order_.emplace_back(id, object);
    byId_[id] = std::prev(order_.end());
}

// Borrowed pointer: no reference is added for the caller.
engine::Ref* MessageMailbox::objectForKey(long id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second->second;
}

std::vector<std::pair<long, engine::Ref*>> MessageMailbox::takeAll() {
    std::vector<std::pair<long, engine::Ref*>> taken(order_.begin(), order_.end());
    order_.clear();
    byId_.clear();
    return taken;
}

// The containers are emptied before the first release, so a destructor that comes back here finds
// no half-cleared state.
void MessageMailbox::removeAllObjects() {
    for (auto& [id, object] : takeAll()) object->release();
}

}  // namespace tova
