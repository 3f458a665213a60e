#pragma once

#include <string>
#include <vector>

#include "base/Ref.h"

namespace engine {

// The engine's dictionary, with either string or integer keys (one kind per dictionary, fixed by
// the first insertion). Entries keep the order of their last insertion: setting an existing key
// replaces its object and moves the entry to the end. The message mailbox relies on that order.
// Dictionaries in the game are small (a table row, the mailbox), so entries live in one vector.
class Dictionary : public Ref {
public:
    enum class KeyType { None, String, Integer };

    struct Entry {
        std::string strKey;
        long intKey = 0;
        Ref* object = nullptr;
    };

    static Dictionary* create();
    Dictionary() = default;
    ~Dictionary() override;

    // Returns false (and stores nothing) when the key kind differs from the dictionary's.
    bool setObject(Ref* object, const std::string& key);
    bool setObject(Ref* object, std::string&& key);  // the same, taking over the key's text
    bool setObject(Ref* object, long key);
    // Null when missing.
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(long key) const;
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(long key);
    void removeAllObjects();

    template <class T>
    T* get(const std::string& key) const {
        return dynamic_cast<T*>(objectForKey(key));
    }
    template <class T>
    T* get(long key) const {
        return dynamic_cast<T*>(objectForKey(key));
    }

    size_t count() const { return entries_.size(); }
    KeyType keyType() const { return keyType_; }
    // Entries in insertion order.
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> allStringKeys() const;
    std::vector<long> allIntKeys() const;
    void reserve(size_t n) { entries_.reserve(n); }

private:
    long findString(const std::string& key) const;
    long findInt(long key) const;
    void eraseAt(size_t index);

    KeyType keyType_ = KeyType::None;
    std::vector<Entry> entries_;
};

}  // namespace engine
