#pragma once

// Small helpers for the data tests: table rows built by hand, scratch resource folders and
// enciphered files.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "platform/FileUtils.h"
#include "support/TestEnv.h"

namespace tova::test {

using Fields = std::initializer_list<std::pair<const char*, const char*>>;

// Appends one row (tag -> text) to a table and returns it.
inline engine::Dictionary* addRow(engine::Array* table, Fields fields) {
    auto* row = engine::Dictionary::create();
    for (const auto& [tag, text] : fields) row->setObject(engine::String::create(text), tag);
    table->addObject(row);
    return row;
}

// Points the file utility's search paths at the given folders for the life of the object.
class SearchPathScope {
  public:
    explicit SearchPathScope(const std::vector<std::string>& paths)
        : saved_(engine::FileUtils::getInstance()->getSearchPaths()) {
        engine::FileUtils::getInstance()->setSearchPaths(paths);
    }
    ~SearchPathScope() { engine::FileUtils::getInstance()->setSearchPaths(saved_); }
    SearchPathScope(const SearchPathScope&) = delete;
    SearchPathScope& operator=(const SearchPathScope&) = delete;

  private:
    std::vector<std::string> saved_;
};

// The 8 bytes the temporary file holds after every pass.
inline std::string clearedContent() {
    return std::string("6627018\0", 8);
}

}  // namespace tova::test
