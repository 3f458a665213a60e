#pragma once

// Loading the configuration tables into TovaData::tables. Each load replaces the rows of a table
// inside the same array object, so holders of the array see the new rows; a file that cannot be
// read, deciphered or parsed leaves its table as it was.

#include <cstddef>
#include <string>
#include <vector>

#include "base/Array.h"

namespace tova {

struct TableLoadResult {
    std::string file;                // as named in the load list
    engine::Array* table = nullptr;  // null for the older stage files, whose rows are dropped
    bool loaded = false;             // deciphered and parsed; the table holds the file's rows
    size_t rows = 0;                 // rows read from the file (when loaded)
};

// The files of the announcement screen's load, in load order.
const std::vector<std::string>& tableLoadList();

// Every table of the load list: each file is deciphered into "ash/temp.xml", parsed and turned
// into rows; the temporary file is overwritten afterwards. One result per file, in load order.
std::vector<TableLoadResult> loadAllTables();

// The interface texts ("language/language.xml") and the guide talk
// ("xinshouyindao/xinshouyindao.xml"), read through the file utility's protected-resource read.
TableLoadResult loadLanguageTable();
TableLoadResult loadGuideTalkTable();

// Parses one table document and, when it parses, replaces the contents of `table` (which may be
// null: the rows are then only counted). Returns false and leaves `table` alone otherwise.
bool replaceTableRows(const char* xml, size_t size, engine::Array* table, size_t* rowCount);

}  // namespace tova
