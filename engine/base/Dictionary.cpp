/*
 * Stores key and object pairs in a flat array searched from the front, and builds table rows whose
 * entries and strings lie in one memory block. Setting a key erases the old entry, then appends a
 * new one; with a string key that entry owns its text, while a row's original entries point into
 * the shared key list. Entries are moved as raw bytes, so ownership of keys and objects travels
 * with them without a retain or release. removeAllObjects tears down both owned and block storage
 * and also runs from the destructor.
 */
#include "base/Dictionary.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Value.h"

namespace engine {

// Object blocks align what they hold to 8 bytes.
static_assert(alignof(Dictionary) <= 8 && alignof(Dictionary::Entry) <= 8 && alignof(String) <= 8,
              "a row's parts need more alignment than its block gives");
// On a 64-bit platform the key and object take 8 bytes each and the three flags are padded to 8,
// which makes 24.
static_assert(sizeof(Dictionary::Entry) <= 24, "an entry grew");

const std::string& Dictionary::Entry::strKey() const {
    static const std::string none;
    return stringKey && key ? *key : none;
}

Dictionary* Dictionary::create() {
    auto* dictionary = new Dictionary();
    dictionary->autorelease();
    return dictionary;
}

Dictionary* Dictionary::createRow(const SharedKeys& keys, size_t count, const uint32_t* keyIndex,
                                  const char* const* text, const size_t* length) {
    size_t textBytes = 0;
    for (size_t i = 0; i < count; ++i) textBytes += length[i] + 1;
    // For two texts of 3 and 5 bytes textBytes is 4 + 6 = 10, rounded up to 16 in the block. The
    // block then expects three objects, the dictionary and two strings; the entries are plain
    // storage and take no hold.
    ObjectBlock* block = ObjectBlock::create(
        ObjectBlock::room(sizeof(Dictionary)) + ObjectBlock::storageRoom(count * sizeof(Entry)) +
            ObjectBlock::storageRoom(textBytes) + count * ObjectBlock::room(sizeof(String)),
        1 + count);
    auto* row = new (block->place(sizeof(Dictionary))) Dictionary();
    // A row without fields stays open to either key kind.
    row->keyType_ = count ? KeyType::String : KeyType::None;
    row->sharedKeys_ = keys;
    row->entries_ = count ? static_cast<Entry*>(block->storage(count * sizeof(Entry))) : nullptr;
    row->capacity_ = count;
    row->ownsStorage_ = false;
    row->block_ = block;
    char* texts = static_cast<char*>(block->storage(textBytes));
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(texts, text[i], length[i]);
        texts[length[i]] = 0;
        String* value = String::placeInBlock(*block, texts, length[i]);
        texts += length[i] + 1;
        Entry* entry = new (&row->entries_[i]) Entry();
        // The pointer stays valid as the list grows, since appending to a deque moves no element,
        // and sharedKeys_ keeps the list alive.
        entry->key = &(*keys)[keyIndex[i]];
        entry->object = value;
        entry->stringKey = true;
        entry->inBlock = true;
    }
    // The dictionary counted itself in Ref(); this adds just its strings.
    countLive(static_cast<long>(count));
    row->size_ = count;
    block->seal();
    return row;
}

Dictionary::~Dictionary() {
    removeAllObjects();
    if (ownsStorage_) std::free(entries_);
}

// Also moves a row's entries out of its block on the first growth: the old array is left there
// unfreed, while the strings stay where they are and keep their inBlock mark.
void Dictionary::reserve(size_t n) {
    if (n <= capacity_) return;
    auto* grown = static_cast<Entry*>(std::malloc(n * sizeof(Entry)));
    if (!grown) throw std::bad_alloc();
    if (size_) std::memcpy(static_cast<void*>(grown), entries_, size_ * sizeof(Entry));
    if (ownsStorage_) std::free(entries_);
    entries_ = grown;
    capacity_ = n;
    ownsStorage_ = true;
}

Dictionary::Entry& Dictionary::append() {
    // Capacity goes 4, 8, 16; a row of 3 fields starts full and grows to 6.
    if (size_ == capacity_) reserve(capacity_ ? capacity_ * 2 : 4);
    return *new (&entries_[size_++]) Entry();
}

void Dictionary::dropKey(Entry& entry) {
    if (entry.stringKey && entry.ownsKey) delete entry.key;
    entry.key = nullptr;
    entry.stringKey = false;
    entry.ownsKey = false;
}

// The key kind is checked first because the key shares a union with intKey, and an integer must
// not be followed as a pointer.
long Dictionary::findString(const std::string& key) const {
    if (keyType_ != KeyType::String) return -1;
    for (size_t i = 0; i < size_; ++i)
        if (*entries_[i].key == key) return static_cast<long>(i);
    return -1;
}

long Dictionary::findInt(long key) const {
    if (keyType_ != KeyType::Integer) return -1;
    for (size_t i = 0; i < size_; ++i)
        if (entries_[i].intKey == key) return static_cast<long>(i);
    return -1;
}

// The object is released last, from a copy of the entry, so its destructor meets an array with the
// gap already closed. The key kind stays even when the last entry goes; only removeAllObjects
// resets it.
void Dictionary::eraseAt(size_t index) {
    Entry gone = entries_[index];
    std::memmove(static_cast<void*>(entries_ + index), entries_ + index + 1,
                 (size_ - index - 1) * sizeof(Entry));
    --size_;
    dropKey(gone);
    gone.object->release();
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
    auto* own = new std::string(std::move(key));
    Entry& entry = append();
    entry.key = own;
    entry.stringKey = true;
    entry.ownsKey = true;
    entry.object = object;
    return true;
}

bool Dictionary::setObject(Ref* object, long key) {
    if (!object || keyType_ == KeyType::String) return false;
    keyType_ = KeyType::Integer;
    object->retain();
    const long at = findInt(key);
    if (at >= 0) eraseAt(static_cast<size_t>(at));
    Entry& entry = append();
    entry.intKey = key;
    entry.object = object;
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
    // Releasing may run destructors that touch this dictionary again: empty it first.
    Entry* old = entries_;
    const size_t count = size_;
    const bool owned = ownsStorage_;
    entries_ = nullptr;
    size_ = capacity_ = 0;
    ownsStorage_ = true;
    keyType_ = KeyType::None;
    // The objects of a long-lived dictionary are rarely in cache; asking for all of them first
    // lets their loads overlap instead of each release waiting for its own.
    for (size_t i = 0; i < count; ++i) __builtin_prefetch(old[i].object, 1);
    // The strings a row was made with, that nobody else holds, go without a release each: their
    // destructors would do no more than uncount them, which is done for all of them at once, and
    // their shares of the row's block are given up together.
    size_t destroyedInBlock = 0;
    for (size_t i = 0; i < count; ++i) {
        dropKey(old[i]);
        Ref* object = old[i].object;
        // A row with three strings, one of them retained elsewhere, counts 2 here. The third is
        // released to its other holder, and its share keeps the block until that holder lets go.
        if (old[i].inBlock && object->getReferenceCount() == 1)
            ++destroyedInBlock;
        else
            object->release();
    }
    if (destroyedInBlock) countLive(-static_cast<long>(destroyedInBlock));
    if (block_) block_->dropDestroyed(destroyedInBlock);
    block_ = nullptr;
    if (owned) std::free(old);
    sharedKeys_.reset();
}

std::vector<std::string> Dictionary::allStringKeys() const {
    std::vector<std::string> keys;
    if (keyType_ == KeyType::String)
        for (const Entry& entry : entries()) keys.push_back(*entry.key);
    return keys;
}

std::vector<long> Dictionary::allIntKeys() const {
    std::vector<long> keys;
    if (keyType_ == KeyType::Integer)
        for (const Entry& entry : entries()) keys.push_back(entry.intKey);
    return keys;
}

}  // namespace engine
