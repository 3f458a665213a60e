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
#include "data/TovaData.h"
#include "data/TovaDes.h"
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

// A table document as the shipped files lay it out: declaration, root, one element per row and
// one child per field, indented.
inline std::string tableXml(
    const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    for (const auto& row : rows) {
        xml += "  <row>\n";
        for (const auto& [tag, text] : row) xml += "    <" + tag + ">" + text + "</" + tag + ">\n";
        xml += "  </row>\n";
    }
    return xml + "</root>\n";
}

inline std::string encipher(const std::string& plain) {
    return TovaDes::sharedDesHelper()
        ->DES_Encrypt_ByChar(reinterpret_cast<const unsigned char*>(plain.data()),
                             TovaData::getCData()->desKey, plain.size())
        .toString();
}

inline std::string decipher(const std::string& cipher) {
    return TovaDes::sharedDesHelper()
        ->DES_Decrypt_ByChar(reinterpret_cast<const unsigned char*>(cipher.data()),
                             TovaData::getCData()->desKey, cipher.size())
        .toString();
}

// Writes `plain` enciphered, as the packer ships a protected file.
inline void writeProtected(const std::string& path, const std::string& plain) {
    writeFile(path, encipher(plain));
}

}  // namespace tova::test
