// The picture check of the content checker: every picture the content names is there.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/JsonFile.h"
#include "shell/ContentCheck.h"

namespace tova {

namespace {

// The texture slots of the widget classes (README-layouts.md).
const char* const kPictureSlots[] = {"texture",         "normal", "pressed",     "disabled",
                                     "backgroundImage", "bar",    "progressBar", "ball"};

// Asks the engine's file lookup and not the disk directly, so names are passed just as tables and
// layouts write them, without content.dir() in front.
bool present(const std::string& name) {
    return engine::FileUtils::getInstance()->isFileExist(name);
}

// The frame names of the sheet `sheet`, after checking that it and its picture are there.
std::set<std::string> sheetFrames(ContentFolder& content, const std::string& file,
                                  const std::string& sheet) {
    std::set<std::string> frames;
    Json::Value document;
    std::string error;
    if (!present(sheet)) {
        // Filed under the file that lists the sheet. The set goes back empty, so a widget frame
        // that no other sheet holds is reported as well.
        content.add(file, "sheets", sheet, "the sprite sheet is missing");
        return frames;
    }
    // The order of the tests matters: a JSON value that is not an object cannot be indexed by
    // name, so isObject() has to pass before "frames" is looked up.
    if (!engine::readJsonFile(sheet, document, error) || !document.isObject() ||
        !document["frames"].isObject()) {
        // Filed under the sheet itself this time, because the sheet is there and its content is at
        // fault. An empty error text means the file did parse but has the wrong shape.
        content.add(sheet, "", "", error.empty() ? "has no \"frames\" object" : error);
        return frames;
    }
    // A "texture" string is taken as written, with no folder added. Otherwise the six characters
    // of ".plist" are cut and ".png" is put on: "skillname/skillname0.plist" gives
    // "skillname/skillname0.png".
    const Json::Value& texture = document["texture"];
    const std::string picture =
        texture.isString() ? texture.asString() : sheet.substr(0, sheet.size() - 6) + ".png";
    if (!present(picture))
        content.add(sheet, "", "texture", "picture \"" + picture + "\" is missing");
    // The frames are still collected when the picture is missing, so that one gap does not turn
    // into a finding for each widget using the sheet.
    for (const std::string& name : document["frames"].getMemberNames()) frames.insert(name);
    return frames;
}

// The pages a bitmap font names ("page id=0 file=\"x.png\""), beside the font file.
void checkBitmapFont(ContentFolder& content, const std::string& file, const std::string& where,
                     const std::string& font) {
    if (!present(font)) {
        content.add(file, where, "font", "bitmap font \"" + font + "\" is missing");
        return;
    }
    // A standard stream knows nothing of the engine's lookup, so the name is resolved to a full
    // path first.
    std::ifstream in(engine::FileUtils::getInstance()->fullPathForFilename(font));
    // Page names are relative to the font: "fonts/a.fnt" gives "fonts/", and a font without a
    // folder gives an empty prefix.
    const std::string folder = font.find('/') == std::string::npos
                                   ? std::string()
                                   : font.substr(0, font.find_last_of('/') + 1);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("page ", 0) != 0) continue;
        const size_t start = line.find("file=\"");
        // A missing start is handed on as the end, so the one test below covers both a line
        // without file=" and a quote that is never closed. The 6 is the length of file=".
        const size_t end = start == std::string::npos ? start : line.find('"', start + 6);
        if (end == std::string::npos) continue;
        // For page id=0 file="x.png" start is 10 and end is 21, so five characters are taken from
        // position 16: x.png.
        const std::string page = folder + line.substr(start + 6, end - start - 6);
        if (!present(page)) content.add(font, "", "page", "picture \"" + page + "\" is missing");
    }
}

// Walks the widget tree depth first. `parent` is the path of names down to this widget and appears
// in the findings, such as "panel/ok"; `frames` is the same set for the whole layout.
void checkWidget(ContentFolder& content, const std::string& file, const Json::Value& widget,
                 const std::string& parent, const std::set<std::string>& frames) {
    if (!widget.isObject()) return;
    const Json::Value& named = widget["name"];
    const std::string name = named.isString() ? named.asString() : "";
    const std::string where = parent.empty() ? name : parent + "/" + name;
    for (const char* slot : kPictureSlots) {
        const Json::Value& texture = widget[slot];
        if (!texture.isObject()) continue;
        // A string in "file" wins even when it is empty, and "frame" is then not looked at. An
        // empty name in either means the slot shows no picture and is no finding.
        if (texture["file"].isString()) {
            const std::string picture = texture["file"].asString();
            if (!picture.empty() && !present(picture))
                content.add(file, where, slot, "picture \"" + picture + "\" is missing");
        } else if (texture["frame"].isString()) {
            const std::string frame = texture["frame"].asString();
            if (!frame.empty() && !frames.count(frame))
                content.add(file, where, slot,
                            "frame \"" + frame + "\" is in none of the layout's sheets");
        }
    }
    const Json::Value& charMap = widget["charMap"];
    if (charMap.isString() && !present(charMap.asString()))
        content.add(file, where, "charMap", "picture \"" + charMap.asString() + "\" is missing");
    const Json::Value& font = widget["font"];
    if (font.isString()) checkBitmapFont(content, file, where, font.asString());
    // A widget without "children" gives a null value here, which iterates zero times and ends the
    // recursion.
    for (const Json::Value& child : widget["children"])
        checkWidget(content, file, child, where, frames);
}

void checkLayout(ContentFolder& content, const std::string& file, const Json::Value& document) {
    // The frames of all the sheets are merged before the widgets are walked, because a slot gives
    // a frame name but not the sheet it comes from.
    std::set<std::string> frames;
    for (const Json::Value& sheet : document["sheets"])
        if (sheet.isString()) {
            const std::set<std::string> more = sheetFrames(content, file, sheet.asString());
            frames.insert(more.begin(), more.end());
        }
    checkWidget(content, file, document["root"], "", frames);
}

// An armature's sheet and compressed texture, named after the skeleton file.
void checkArmature(ContentFolder& content, const std::string& file) {
    // Cuts the four characters of ".csb": "hero.csb" needs "hero0.plist" and "hero0.pvr.ccz".
    const std::string stem = file.substr(0, file.size() - 4);
    for (const std::string& part : {stem + "0.plist", stem + "0.pvr.ccz"})
        if (!present(part)) content.add(file, "", "armature", "\"" + part + "\" is missing");
}

// A missing field and one without leading digits both read as 0.
int number(const ContentRow& row, const char* field) {
    auto it = row.find(field);
    return it == row.end() ? 0 : std::atoi(it->second.c_str());
}

// A missing field reads as an empty string, and the callers skip both alike.
std::string text(const ContentRow& row, const char* field) {
    auto it = row.find(field);
    return it == row.end() ? std::string() : it->second;
}

// `row` counts from 0 as in the table; the finding counts from 1.
void needFile(ContentFolder& content, const std::string& table, size_t row,
              const std::string& picture) {
    if (!present(picture))
        content.add(table, "row " + std::to_string(row + 1), "picture",
                    "\"" + picture + "\" is missing");
}

void checkTablePictures(ContentFolder& content) {
    // A table the folder lacks is the other checks' finding.
    const char* const cards = "xml/card_dt.xml";
    // An empty table takes the place of a missing one, so the loops below run zero times and need
    // no test of their own.
    static const ContentTable kNone;
    const ContentTable& cardRows = content.exists(cards) ? content.table(cards) : kNone;
    for (size_t i = 0; i < cardRows.size(); ++i) {
        // The last digit of the id does not select a picture: cards 30021 and 30022 both need
        // "card/small/3002_s.png" and its medium and head versions.
        const int picture = number(cardRows[i], "id") / 10;
        for (const char* pattern :
             {"card/small/%d_s.png", "card/medium/%d_m.png", "card/head/%d_h.png"}) {
            char name[64];
            std::snprintf(name, sizeof name, pattern, picture);
            needFile(content, cards, i, name);
        }
    }
    // A modulo of 0 leaves the id whole. With 100 only the last two digits count and are not
    // padded: kit_id 20305 becomes 5 and needs "prop/item5".
    const struct {
        const char* table;
        const char* field;
        const char* pattern;
        int modulo;
    } pictures[] = {{"xml/monster_dt.xml", "id", "monster/%d.png", 0},
                    {"xml/material_dt.xml", "id", "material/%d.png", 0},
                    {"xml/items_dt.xml", "kit_id", "prop/item%d", 100}};
    for (const auto& kind : pictures) {
        const ContentTable& rows = content.exists(kind.table) ? content.table(kind.table) : kNone;
        for (size_t i = 0; i < rows.size(); ++i) {
            int id = number(rows[i], kind.field);
            if (kind.modulo) id %= kind.modulo;
            char name[64];
            std::snprintf(name, sizeof name, kind.pattern, id);
            needFile(content, kind.table, i, name);
        }
    }
    // The speakers of the conversations (a line on the left or the right names its picture).
    const char* const lines = "xml/duihua.xml";
    const ContentTable& lineRows = content.exists(lines) ? content.table(lines) : kNone;
    for (size_t i = 0; i < lineRows.size(); ++i) {
        const int pos = number(lineRows[i], "pos");
        const std::string image = text(lineRows[i], "image");
        // Other positions name no picture, and "none" is the written form of no picture. A row
        // without "pos" reads as 0 and is therefore checked.
        if ((pos == 0 || pos == 1) && !image.empty() && image != "none")
            needFile(content, lines, i, "role/" + image);
    }
    // Skill heads are files; skill names are frames of the skill-name sheet.
    std::error_code ec;
    std::vector<std::string> skillTables;
    // dir() is joined without a separator, so it has to end in one. If the folder cannot be
    // opened, the error goes to `ec` and the loop finds no tables.
    for (const auto& entry : std::filesystem::directory_iterator(content.dir() + "xml", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("skill_", 0) == 0 && entry.path().extension() == ".xml")
            skillTables.push_back("xml/" + name);
    }
    // Directory order is unspecified; sorting keeps the findings in the same order from run to
    // run.
    std::sort(skillTables.begin(), skillTables.end());
    const char* const namesSheet = "skillname/skillname0.plist";
    std::set<std::string> nameFrames;
    // The sheet is read when the first row names a frame, and once at most, so a missing sheet is
    // reported a single time. The flag is needed because a failed read also leaves the set empty.
    bool namesRead = false;
    for (const std::string& table : skillTables) {
        const ContentTable& rows = content.table(table);
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string head = text(rows[i], "skill_img");
            if (!head.empty()) needFile(content, table, i, "skillhead/" + head);
            const std::string frame = text(rows[i], "skill_name_img");
            if (frame.empty()) continue;
            if (!namesRead) {
                nameFrames = sheetFrames(content, table, namesSheet);
                namesRead = true;
            }
            if (!nameFrames.count(frame))
                content.add(table, "row " + std::to_string(i + 1), "skill_name_img",
                            "frame \"" + frame + "\" is not in " + namesSheet);
        }
    }
}

}  // namespace

void checkPictures(ContentFolder& content) {
    if (content.pictures().empty()) return;
    std::error_code ec;
    std::vector<std::string> files;
    // With `ec` passed to both the constructor and increment, a folder that cannot be read ends
    // the walk instead of throwing.
    for (std::filesystem::recursive_directory_iterator walk(content.dir(), ec), end; walk != end;
         walk.increment(ec)) {
        // Paths are kept relative and with forward slashes, the form in which the engine lookup
        // and the findings use them.
        if (walk->path().extension() == ".csb")
            files.push_back(walk->path().lexically_relative(content.dir()).generic_string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        Json::Value document;
        std::string error;
        // A layout that does not read is the screens check's finding.
        if (!engine::readJsonFile(file, document, error) || !document.isObject()) continue;
        // The top-level member decides what the file is, since layouts and skeletons share the
        // .csb extension. A file with neither member is passed over.
        if (document.isMember("root"))
            checkLayout(content, file, document);
        else if (document.isMember("armatures"))
            checkArmature(content, file);
    }
    checkTablePictures(content);
}

}  // namespace tova
