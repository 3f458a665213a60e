#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace engine {

// The engine's dictionary, with either string or integer keys (one kind per dictionary, fixed by
// the first insertion). Entries keep the order of their last insertion: setting an existing key
// replaces its object and moves the entry to the end. The message mailbox relies on that order.
// Dictionaries in the game are small (a table row, the mailbox), so entries live in one flat
// array. A table row is made in one piece (createRow): its entries and strings share one block
// of memory with it and its keys are shared with every other row of the table.
class Dictionary : public Ref {
public:
    enum class KeyType { None, String, Integer };

    struct Entry {
        union {
            const std::string* key = nullptr;  // string keys: the dictionary's own or shared ones
            long intKey;
        };
        Ref* object = nullptr;
        bool stringKey = false;
        bool ownsKey = false;
        bool inBlock = false;  // the object is a string made with the row, in the row's block

        const std::string& strKey() const;  // empty for an integer key
    };

    // The entries in insertion order.
    class Entries {
    public:
        const Entry* begin() const { return data_; }
        const Entry* end() const { return data_ + size_; }
        const Entry* data() const { return data_; }
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        const Entry& operator[](size_t i) const { return data_[i]; }

    private:
        friend class Dictionary;
        Entries(const Entry* data, size_t size) : data_(data), size_(size) {}
        const Entry* data_;
        size_t size_;
    };

    // Keys shared by the rows of a table: filled while the table loads (appending keeps the
    // earlier keys where they are), then only read.
    using KeyList = std::deque<std::string>;
    using SharedKeys = std::shared_ptr<const KeyList>;

    static Dictionary* create();
    Dictionary() = default;
    ~Dictionary() override;
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // A new row (reference count 1, not autoreleased) of `count` fields: field i keyed by
    // (*keys)[keyIndex[i]] holds a new string of text[i] (length[i] bytes). The keys must differ
    // from each other. The row behaves as any dictionary afterwards.
    static Dictionary* createRow(const SharedKeys& keys, size_t count, const uint32_t* keyIndex,
                                 const char* const* text, const size_t* length);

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

    size_t count() const { return size_; }
    KeyType keyType() const { return keyType_; }
    Entries entries() const { return Entries(entries_, size_); }
    std::vector<std::string> allStringKeys() const;
    std::vector<long> allIntKeys() const;
    void reserve(size_t n);

    static void* operator new(size_t size) { return ObjectBlock::allocate(size); }
    static void* operator new(size_t, void* at) { return at; }
    static void operator delete(void* object) { ObjectBlock::free(object); }

private:
    long findString(const std::string& key) const;
    long findInt(long key) const;
    void eraseAt(size_t index);
    Entry& append();
    static void dropKey(Entry& entry);

    KeyType keyType_ = KeyType::None;
    Entry* entries_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    bool ownsStorage_ = true;       // false while the entries are in the row's block
    SharedKeys sharedKeys_;         // keeps the shared keys of a row alive
    ObjectBlock* block_ = nullptr;  // of a row made in one piece, while it holds its strings
};

}  // namespace engine
