#include "base/Dictionary.h"

namespace engine {

Dictionary* Dictionary::create() {
    auto* dictionary = new Dictionary();
    dictionary->autorelease();
    return dictionary;
}

Dictionary::~Dictionary() {
    removeAllObjects();
}

long Dictionary::findString(const std::string& key) const {
    if (keyType_ != KeyType::String) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].strKey == key) return static_cast<long>(i);
    return -1;
}

long Dictionary::findInt(long key) const {
    if (keyType_ != KeyType::Integer) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].intKey == key) return static_cast<long>(i);
    return -1;
}

void Dictionary::eraseAt(size_t index) {
    Ref* object = entries_[index].object;
    entries_.erase(entries_.begin() + static_cast<long>(index));
    object->release();
}

bool Dictionary::setObject(Ref* object, const std::string& key) {
    return setObject(object, std::string(key));
}

bool Dictionary::setObject(Ref* object, std::string&& key) {
    if (!object || keyType_ == KeyType::Integer) return false;
    keyType_ = KeyType::String;
    object->retain();  // before the old entry goes: it may hold the same object
    const long at = findString(key);
    if (at >= 0) eraseAt(static_cast<size_t>(at));
    Entry& entry = entries_.emplace_back();
    entry.strKey = std::move(key);
    entry.object = object;
    return true;
}

bool Dictionary::setObject(Ref* object, long key) {
    if (!object || keyType_ == KeyType::String) return false;
    keyType_ = KeyType::Integer;
    object->retain();
    const long at = findInt(key);
    if (at >= 0) eraseAt(static_cast<size_t>(at));
    Entry entry;
    entry.intKey = key;
    entry.object = object;
    entries_.push_back(std::move(entry));
    return true;
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    const long at = findString(key);
    return at < 0 ? nullptr : entries_[static_cast<size_t>(at)].object;
}

Ref* Dictionary::objectForKey(long key) const {
    const long at = findInt(key);
    return at < 0 ? nullptr : entries_[static_cast<size_t>(at)].object;
}

void Dictionary::removeObjectForKey(const std::string& key) {
    const long at = findString(key);
    if (at >= 0) eraseAt(static_cast<size_t>(at));
}

void Dictionary::removeObjectForKey(long key) {
    const long at = findInt(key);
    if (at >= 0) eraseAt(static_cast<size_t>(at));
}

void Dictionary::removeAllObjects() {
    std::vector<Entry> old;
    old.swap(entries_);
    // The objects of a long-lived dictionary are rarely in cache; asking for all of them first
    // lets their loads overlap instead of each release waiting for its own.
    for (const Entry& entry : old) __builtin_prefetch(entry.object, 1);
    for (Entry& entry : old) entry.object->release();
    keyType_ = KeyType::None;
}

std::vector<std::string> Dictionary::allStringKeys() const {
    std::vector<std::string> keys;
    if (keyType_ == KeyType::String)
        for (const Entry& entry : entries_) keys.push_back(entry.strKey);
    return keys;
}

std::vector<long> Dictionary::allIntKeys() const {
    std::vector<long> keys;
    if (keyType_ == KeyType::Integer)
        for (const Entry& entry : entries_) keys.push_back(entry.intKey);
    return keys;
}

}  // namespace engine
