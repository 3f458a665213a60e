#pragma once

// The content checker: one pass over a content folder (the plain files of content/, before they
// are packed) that returns what is wrong with it, so that a broken file is caught by the content
// test and by `tova-pack check DIR` long before a screen trips over it on a phone.
//
// checkContent(dir) runs every check of contentChecks() over one ContentFolder and returns their
// findings; an empty list means the folder is good. Each finding names the file (relative to the
// folder), where in it (a widget path, "row 3", an id), the field or kind concerned and what is
// wrong, so a tool can print it as one line (describe()).
//
// To add a kind of check:
//   1. write a function `void checkSomething(ContentFolder& content)` (in ContentCheck.cpp or in a
//      file of its own beside it) that reads what it needs through the folder (content.table(rel)
//      for a table, content.layout(rel) for a layout, content.path(rel) for any other file) and
//      calls content.add(file, where, field, message) for each problem it finds;
//   2. add it with a short name to the list in contentChecks() (ContentCheck.cpp);
//   3. give it a small broken fixture in tests/content/ that shows the finding.
// A check never stops at the first problem and never throws: a file that cannot be read is itself
// a finding, and the other checks go on.

#include <map>
#include <string>
#include <vector>

namespace engine {
class Widget;
}  // namespace engine

namespace tova {

struct ContentFinding {
    std::string file;     // relative to the content folder, e.g. "shangcheng/shangcheng.csb"
    std::string where;    // in the file: a widget path, "row 3", an id; may be empty
    std::string field;    // the field, kind or attribute concerned; may be empty
    std::string message;  // what is wrong

    bool operator==(const ContentFinding& other) const;
};

// "file: where: field: message", leaving out the empty parts.
std::string describe(const ContentFinding& finding);

// A table file read as rows of field name -> text, in file order.
using ContentRow = std::map<std::string, std::string>;
using ContentTable = std::vector<ContentRow>;

// Reads a table file (an XML root whose children are rows whose children are fields). An empty
// `error` means it read cleanly; otherwise `error` names the first problem (does not parse, no
// root, no rows, an empty or repeated field) and the rows read so far are returned.
ContentTable readContentTable(const std::string& path, std::string& error);

// One content folder as the checks see it. While it lives, the engine's file lookups search only
// this folder and what the engine logs is collected (each line read with a layout becomes a finding
// for that layout); the previous search paths and log sink come back when it goes. Not for a
// running game: it is for the content test and the tools.
class ContentFolder {
public:
    // `pictures`, when given, is the folder of the drawn art (the build's "art/"): pictures are
    // looked for there as well as in `dir`, and the picture check runs.
    explicit ContentFolder(std::string dir, std::string pictures = {});
    ~ContentFolder();
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    const std::string& dir() const { return dir_; }
    const std::string& pictures() const { return pictures_; }
    // `rel` under the folder.
    std::string path(const std::string& rel) const;
    bool exists(const std::string& rel) const;

    // The table `rel`, read once; a problem reading it is added as a finding (once).
    const ContentTable& table(const std::string& rel);
    // The root of the layout `rel` (held until the folder goes), or null; the reader's complaints
    // are added as findings for `rel` (once).
    engine::Widget* layout(const std::string& rel);

    void add(std::string file, std::string where, std::string field, std::string message);
    const std::vector<ContentFinding>& findings() const { return findings_; }

private:
    struct Saved;
    std::string dir_;
    std::string pictures_;
    std::map<std::string, ContentTable> tables_;
    std::map<std::string, engine::Widget*> layouts_;
    std::vector<std::string> logged_;
    std::vector<ContentFinding> findings_;
    Saved* saved_;
};

using ContentCheckFunction = void (*)(ContentFolder& content);
struct ContentCheck {
    const char* name;
    ContentCheckFunction run;
};

// Every check, in the order they run.
const std::vector<ContentCheck>& contentChecks();

// Runs every check over the folder `dir` and returns their findings in order. The pictures are
// checked when `pictures` names the drawn art (ContentFolder).
std::vector<ContentFinding> checkContent(const std::string& dir, const std::string& pictures = {});

// An interface text the code looks up by id outside the screens' declarations, and the
// placeholder it fills in ("%d", "%s" or "" for none).
struct TextUse {
    int id;
    std::string placeholder;
};
// Every such text (a test holds the list against the sources).
const std::vector<TextUse>& codeTextUses();

// The checks themselves, for tests that run one alone.
// Every screen's declaration (layout, widgets and their kinds, list-row templates and the widgets
// in a row, layout animations, interface texts) against the folder's layouts and text table.
void checkScreenDeclarations(ContentFolder& content);
// Every picture the layouts (files, frames of their own sheets, digit maps, bitmap fonts), the
// armature skeletons and the tables (cards, monsters, materials, props, speakers, skills) name is
// there, in the folder or the drawn art. Runs only when the folder has its art (pictures()).
void checkPictures(ContentFolder& content);
// Every id a table names (stage monsters and reward pools, card skills in their families'
// tables, evolution materials, gift-pack goods, conversation speakers and stages) is a row of the
// table it points into, and every step of the guide that lays an overlay has its talk.
void checkTableReferences(ContentFolder& content);
// Every text of codeTextUses() is in the text table once, in each language, with its placeholder
// (a text a screen declares is the screens' check's, which names the screen).
void checkCodeTexts(ContentFolder& content);

}  // namespace tova
