#include "data/TableLoader.h"

#include <tinyxml2.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Dictionary.h"
#include "base/Value.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "platform/FileUtils.h"

namespace tova {

namespace {

const char* const kTempFile = "ash/temp.xml";

TableLoadResult loadProtectedResource(const std::string& file, engine::Array* table) {
    TableLoadResult result;
    result.file = file;
    result.table = table;
    const engine::Data bytes = engine::FileUtils::getInstance()->getFileDataFromEncrpy(file, "rt");
    if (bytes.isNull()) return result;
    result.loaded = replaceTableRows(reinterpret_cast<const char*>(bytes.getBytes()),
                                     bytes.getSize(), table, &result.rows);
    return result;
}

// The old rows of a table were built a whole load ago and are out of cache. Each row was made in
// one block of memory with its entries and strings, and the rows one after the other, so that a
// row's block nearly always runs up to the next row. Releasing from the last row down, the block
// of the row a few places below is fetched ahead whole, so that the misses overlap.
void prefetchForRelease(const engine::Array& table, size_t index) {
    constexpr size_t kDistance = 8;
    constexpr uintptr_t kLine = 64, kMostBytes = 4096;
    if (index < kDistance) return;
    const auto from = reinterpret_cast<uintptr_t>(table.objectAtIndex(index - kDistance)) - kLine;
    const auto next = reinterpret_cast<uintptr_t>(table.objectAtIndex(index - kDistance + 1));
    const uintptr_t to = next > from && next - from <= kMostBytes ? next : from + 2 * kLine;
    for (uintptr_t line = from; line < to; line += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

// The field elements of the row being read and the key of each, as indexes into the table's key
// list. A tag that comes twice in one row is set twice, as setObject would: the later one wins.
struct RowShape {
    std::vector<const tinyxml2::XMLElement*> fields;
    std::vector<uint32_t> keys;
    std::vector<bool> kept;  // false for a field whose tag comes again later in the row

    // Reads the row's fields; true when their tags differ from the previous row's.
    bool read(const tinyxml2::XMLElement* row, engine::Dictionary::KeyList& list) {
        bool changed = false;
        size_t n = 0;
        for (const tinyxml2::XMLElement* field = row->FirstChildElement(); field;
             field = field->NextSiblingElement(), ++n) {
            const char* tag = field->Name();
            if (n < keys.size() && std::strcmp(list[keys[n]].c_str(), tag) == 0) {
                fields[n] = field;
                continue;
            }
            changed = true;
            const uint32_t key = keyOf(tag, list);
            if (n < keys.size()) {
                fields[n] = field;
                keys[n] = key;
            } else {
                fields.push_back(field);
                keys.push_back(key);
            }
        }
        if (n != keys.size()) {
            changed = true;
            fields.resize(n);
            keys.resize(n);
        }
        return changed;
    }

    void keepLastOfEachKey() {
        kept.assign(keys.size(), true);
        for (size_t i = 0; i < keys.size(); ++i)
            for (size_t j = i + 1; j < keys.size() && kept[i]; ++j)
                if (keys[j] == keys[i]) kept[i] = false;
    }

    static uint32_t keyOf(const char* tag, engine::Dictionary::KeyList& list) {
        for (size_t i = 0; i < list.size(); ++i)
            if (std::strcmp(list[i].c_str(), tag) == 0) return static_cast<uint32_t>(i);
        list.emplace_back(tag);
        return static_cast<uint32_t>(list.size() - 1);
    }
};

}  // namespace

const std::vector<std::string>& tableLoadList() {
    static const std::vector<std::string> files = {
        "xml/ptfb.xml",        "xml/loginprize.xml",    "xml/hdfb.xml",
        "xml/ptfbnew.xml",     "xml/hdfbnew.xml",       "xml/card_dt.xml",
        "xml/material_dt.xml", "xml/jinjiegongshi.xml", "xml/monster_dt.xml",
        "xml/equip_dt.xml",    "xml/libao_dt.xml",      "xml/items_dt.xml",
        "xml/duihua.xml",      "xml/xingming.xml",      "xml/skill_country.xml",
        "xml/skill_group.xml", "xml/skill_sex.xml",     "xml/skill_spc_card.xml",
        "xml/skill_star.xml",  "xml/skill_pos.xml",     "xml/skill_level.xml",
        "xml/skill_hp.xml",    "xml/skill_spc_bos.xml"};
    return files;
}

namespace {

// Parses into `doc`, which a load of many files reuses (its node pools keep their memory from
// one file to the next), and when it parses replaces the rows of `table`.
bool replaceRows(tinyxml2::XMLDocument& doc, const char* xml, size_t size, engine::Array* table,
                 size_t* rowCount) {
    if (rowCount) *rowCount = 0;
    if (!xml) return false;
    if (doc.Parse(xml, size) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return false;

    size_t rows = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement())
        ++rows;
    if (rowCount) *rowCount = rows;
    if (!table) return true;  // rows nobody keeps are only counted
    // The document has parsed, so nothing below can fail: the old rows go first and the new
    // rows are built straight into the table, reusing the memory the old ones leave. The rows
    // go one by one so that the table keeps its storage for the new ones (a large allocation
    // right after many small frees makes the allocator sort through all of them).
    table->reserve(rows);
    for (size_t i = table->count(); i-- > 0;) {
        prefetchForRelease(*table, i);
        table->removeLastObject();
    }
    // Rows of one table share their field tags, nearly always in the same order: one key list
    // for the whole table, and the tags of each row checked against the row before.
    auto keys = std::make_shared<engine::Dictionary::KeyList>();
    RowShape shape;
    std::vector<uint32_t> keyIndex;
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        if (shape.read(element, *keys)) shape.keepLastOfEachKey();
        keyIndex.clear();
        texts.clear();
        lengths.clear();
        for (size_t i = 0; i < shape.fields.size(); ++i) {
            if (!shape.kept[i]) continue;
            const char* text = shape.fields[i]->GetText();
            keyIndex.push_back(shape.keys[i]);
            texts.push_back(text ? text : "");
            lengths.push_back(text ? std::strlen(text) : 0);
        }
        engine::Dictionary* row = engine::Dictionary::createRow(
            keys, keyIndex.size(), keyIndex.data(), texts.data(), lengths.data());
        table->addObject(row);
        row->release();
    }
    return true;
}

// Field texts are taken as they stand; whitespace-only text between elements is dropped by the
// parser in this mode, which is also its fastest.
constexpr tinyxml2::Whitespace kWhitespace = tinyxml2::PRESERVE_WHITESPACE;

}  // namespace

bool replaceTableRows(const char* xml, size_t size, engine::Array* table, size_t* rowCount) {
    tinyxml2::XMLDocument doc(true, kWhitespace);
    return replaceRows(doc, xml, size, table, rowCount);
}

namespace {

// The file work of a load of many tables, on a thread of its own: each file is deciphered into
// the temporary file and read back from it there, a file or two ahead of the loading thread, which
// parses it and makes its rows. The loading thread then waits for nothing but its own work (the
// parse and the rows are what takes longest). Only this thread uses the temporary file, one file
// at a time, each read back before the next goes in; engine objects are made and touched on the
// loading thread alone. Where no thread can be started, each file is read when it is asked for.
class TableFiles {
public:
    // `cipherPaths` in load order; an empty path is a file that was not found.
    TableFiles(std::vector<std::string> cipherPaths, std::string key, std::string temp)
        : paths_(std::move(cipherPaths)), key_(std::move(key)), temp_(std::move(temp)) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // the files are read in takeNext()
        }
    }

    ~TableFiles() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    TableFiles(const TableFiles&) = delete;
    TableFiles& operator=(const TableFiles&) = delete;

    // The plaintext of the next file in load order; null when it could not be deciphered.
    engine::Data takeNext() {
        if (!thread_.joinable()) return read(read_++);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !ready_.empty(); });
        engine::Data plain = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
        return plain;
    }

private:
    static constexpr size_t kAhead = 2;  // plaintexts read ahead at most

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (read_ < paths_.size()) {
            changed_.wait(lock, [&] { return stopping_ || ready_.size() < kAhead; });
            if (stopping_) return;
            const size_t index = read_++;
            lock.unlock();
            engine::Data plain = read(index);
            lock.lock();
            ready_.push_back(std::move(plain));
            changed_.notify_all();
        }
    }

    engine::Data read(size_t index) const {
        try {
            if (paths_[index].empty() || temp_.empty() ||
                TovaDes::sharedDesHelper()->DES_Decrypt(paths_[index], key_, temp_) != 1)
                return {};
            // By its name, as it was found: a relative resource folder would be put in front of
            // the found path a second time.
            return engine::FileUtils::getInstance()->getFileData(kTempFile, "rt");
        } catch (const std::bad_alloc&) {
            return {};  // this file is not loaded
        }
    }

    const std::vector<std::string> paths_;
    const std::string key_;
    const std::string temp_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<engine::Data> ready_;  // plaintexts of files read_ - ready_.size() onwards
    size_t read_ = 0;                 // files read (by the thread, or in takeNext without one)
    bool stopping_ = false;
    std::thread thread_;
};

// Overwrites the temporary file on leaving, however the load ends.
class TempFileClearer {
public:
    explicit TempFileClearer(std::string path) : path_(std::move(path)) {}
    ~TempFileClearer() {
        if (!path_.empty()) TovaDes::sharedDesHelper()->clearFileContent(path_);
    }
    TempFileClearer(const TempFileClearer&) = delete;
    TempFileClearer& operator=(const TempFileClearer&) = delete;

private:
    const std::string path_;
};

}  // namespace

std::vector<TableLoadResult> loadAllTables() {
    TovaData* data = TovaData::getCData();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The plaintext passes through this one file and is overwritten at the end.
    const std::string temp = files->fullPathForFilename(kTempFile);
    const TempFileClearer clearer(temp);
    const std::vector<std::string>& list = tableLoadList();
    std::vector<std::string> paths;
    paths.reserve(list.size());
    for (const std::string& file : list) paths.push_back(files->fullPathForFilename(file));

    std::vector<TableLoadResult> results;
    results.reserve(list.size());
    TableFiles tableFiles(std::move(paths), data->desKey, temp);
    tinyxml2::XMLDocument doc(true, kWhitespace);
    for (const std::string& file : list) {
        TableLoadResult result;
        result.file = file;
        result.table = data->tables.forFile(file);
        const engine::Data plain = tableFiles.takeNext();
        if (!plain.isNull())
            result.loaded = replaceRows(doc, reinterpret_cast<const char*>(plain.getBytes()),
                                        plain.getSize(), result.table, &result.rows);
        results.push_back(std::move(result));
    }
    return results;
}

TableLoadResult loadLanguageTable() {
    return loadProtectedResource("language/language.xml", TovaData::getCData()->tables.language);
}

TableLoadResult loadGuideTalkTable() {
    return loadProtectedResource("xinshouyindao/xinshouyindao.xml",
                                 TovaData::getCData()->tables.xinshouyindao);
}

}  // namespace tova
