#include "data/TableLoader.h"

#include <tinyxml2.h>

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

// The old rows of a table were built a whole load ago and are out of cache. Releasing them from
// the last one down, the rows a few places below are fetched ahead in steps (the row object,
// then its entries, then the entries' objects) so that the misses overlap.
void prefetchForRelease(const engine::Array& table, size_t index) {
    if (index >= 6) __builtin_prefetch(table.objectAtIndex(index - 6), 1);
    if (index >= 3)
        if (const auto* row =
                dynamic_cast<const engine::Dictionary*>(table.objectAtIndex(index - 3)))
            __builtin_prefetch(row->entries().data(), 1);
    if (index >= 1)
        if (const auto* row =
                dynamic_cast<const engine::Dictionary*>(table.objectAtIndex(index - 1)))
            for (const engine::Dictionary::Entry& entry : row->entries())
                __builtin_prefetch(entry.object, 1);
}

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

bool replaceTableRows(const char* xml, size_t size, engine::Array* table, size_t* rowCount) {
    if (rowCount) *rowCount = 0;
    if (!xml) return false;
    // Field texts are taken as they stand; whitespace-only text between elements is dropped by
    // the parser in this mode, which is also its fastest.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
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
    size_t fieldsPerRow = 0;  // rows of one table share their fields: size each row like the last
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        auto* row = new engine::Dictionary();
        row->reserve(fieldsPerRow);
        for (const tinyxml2::XMLElement* field = element->FirstChildElement(); field;
             field = field->NextSiblingElement()) {
            const char* text = field->GetText();
            auto* value = new engine::String(text ? std::string(text) : std::string());
            row->setObject(value, field->Name());
            value->release();  // the row holds it now
        }
        fieldsPerRow = row->count();
        table->addObject(row);
        row->release();
    }
    return true;
}

std::vector<TableLoadResult> loadAllTables() {
    TovaData* data = TovaData::getCData();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    TovaDes* des = TovaDes::sharedDesHelper();
    // The plaintext passes through this one file and is overwritten at the end.
    const std::string temp = files->fullPathForFilename(kTempFile);

    std::vector<TableLoadResult> results;
    results.reserve(tableLoadList().size());
    for (const std::string& file : tableLoadList()) {
        TableLoadResult result;
        result.file = file;
        result.table = data->tables.forFile(file);
        const std::string full = files->fullPathForFilename(file);
        if (!full.empty() && !temp.empty() && des->DES_Decrypt(full, data->desKey, temp) == 1) {
            // By its name, as it was found: a relative resource folder would be put in front of
            // the found path a second time.
            const engine::Data plain = files->getFileData(kTempFile, "rt");
            if (!plain.isNull())
                result.loaded = replaceTableRows(reinterpret_cast<const char*>(plain.getBytes()),
                                                 plain.getSize(), result.table, &result.rows);
        }
        results.push_back(std::move(result));
    }
    if (!temp.empty()) des->clearFileContent(temp);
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
