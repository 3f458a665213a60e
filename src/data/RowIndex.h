#pragma once

// Finding the rows of a configuration table by the whole-number values of some of their fields
// without walking the table. The index answers exactly as a walk would, reading each field as
// rowInt does (a missing field reads 0), with either rule of the look-ups: the first row with the
// key, or the last one. It is built on the first look-up and again whenever the table's contents
// change (the array's stamp), so tables filled by hand are indexed as well as loaded ones. Rows
// are not edited in place once they are in a table (a changed key of the row found is noticed
// and answered by a rebuild). Main thread only, like the data store.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "base/Array.h"
#include "data/TableRow.h"

namespace tova {

template <size_t N>
class RowIndex {
public:
    using Key = std::array<int32_t, N>;

    explicit RowIndex(std::array<const char*, N> fields) : fields_(fields) {}

    const engine::Ref* first(const engine::Array* table, const Key& key) {
        return find(table, key, &Rows::first);
    }
    const engine::Ref* last(const engine::Array* table, const Key& key) {
        return find(table, key, &Rows::last);
    }

private:
    struct Rows {
        const engine::Ref* first;
        const engine::Ref* last;
    };
    struct Hash {
        size_t operator()(const Key& key) const {
            uint64_t h = 0;
            for (int32_t part : key) h = (h ^ static_cast<uint32_t>(part)) * 0x9E3779B97F4A7C15ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };

    Key keyOf(const engine::Ref* row) const {
        Key key{};
        for (size_t i = 0; i < N; ++i) key[i] = rowInt(row, fields_[i]);
        return key;
    }

    void build(const engine::Array* table) {
        rows_.clear();
        rows_.reserve(table->count());
        for (const engine::Ref* row : *table) {
            const auto [it, added] = rows_.try_emplace(keyOf(row), Rows{row, row});
            if (!added) it->second.last = row;
        }
        stamp_ = table->stamp();
    }

    const engine::Ref* find(const engine::Array* table, const Key& key,
                            const engine::Ref* Rows::*rule) {
        if (!table) return nullptr;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (stamp_ != table->stamp()) build(table);
            const auto it = rows_.find(key);
            if (it == rows_.end()) return nullptr;
            const engine::Ref* row = it->second.*rule;
            if (keyOf(row) == key) return row;
            stamp_ = 0;  // a row was edited in place: index the table again
        }
        return nullptr;
    }

    std::array<const char*, N> fields_;
    uint64_t stamp_ = 0;  // of the table the index was built from; 0 before the first build
    std::unordered_map<Key, Rows, Hash> rows_;
};

}  // namespace tova
