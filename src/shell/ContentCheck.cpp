/*
 * Checks a content folder by running a fixed list of checks over one ContentFolder, which reads
 * tables and layouts on demand and gathers the findings. While the folder lives, it replaces the
 * engine's search paths and log sink, and its destructor puts them back. Tables and layouts are
 * cached under their relative path, failures included, so checks that share a file read it once
 * and its reading problems are reported once. The screen check resolves each declared widget, row,
 * animation and text against those cached files.
 */
#include "shell/ContentCheck.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "base/Value.h"
#include "cards/TovaCardWidgets.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "ui/LayoutAnimation.h"
#include "ui/LayoutReader.h"
#include "ui/Screen.h"
#include "ui/Widget.h"

namespace tova {

bool ContentFinding::operator==(const ContentFinding& other) const {
    return file == other.file && where == other.where && field == other.field &&
           message == other.message;
}

std::string describe(const ContentFinding& finding) {
    std::string out = finding.file;
    // An empty part adds neither text nor separator: file "a.csb", where "row 3", no field and
    // message "bad" give "a.csb: row 3: bad".
    for (const std::string* part : {&finding.where, &finding.field, &finding.message})
        if (!part->empty()) out += (out.empty() ? "" : ": ") + *part;
    return out;
}

// Only a file that does not parse or has no root ends the reading early. A bad field sets the
// error and reading goes on, so the caller gets all the rows together with the first problem.
ContentTable readContentTable(const std::string& path, std::string& error) {
    error.clear();
    ContentTable rows;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        error = std::string("does not parse: ") + doc.ErrorStr();
        return rows;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) {
        error = "has no root element";
        return rows;
    }
    for (auto* rowEl = root->FirstChildElement(); rowEl; rowEl = rowEl->NextSiblingElement()) {
        ContentRow row;
        for (auto* field = rowEl->FirstChildElement(); field; field = field->NextSiblingElement()) {
            const char* text = field->GetText();
            // The row is stored only after its last field, so size() + 1 is its number counted
            // from 1: with two rows stored, the problem is in row 3.
            if (error.empty() && (!text || !*text))
                error = std::string("empty field <") + field->Name() + "> in row " +
                        std::to_string(rows.size() + 1);
            if (error.empty() && row.count(field->Name()))
                error = std::string("repeated field <") + field->Name() + "> in row " +
                        std::to_string(rows.size() + 1);
            // A repeated field overwrites the earlier value, and an empty one is stored as "", so
            // the key is present even when the text is not.
            row[field->Name()] = text ? text : "";
        }
        rows.push_back(std::move(row));
    }
    if (error.empty() && rows.empty()) error = "has no rows";
    return rows;
}

// --- the folder ----------------------------------------------------------------------------------

struct ContentFolder::Saved {
    std::vector<std::string> searchPaths;
    engine::LogSink sink;
};

ContentFolder::ContentFolder(std::string dir, std::string pictures)
    : dir_(std::move(dir)), pictures_(std::move(pictures)), saved_(new Saved) {
    // path() joins by plain concatenation, so "content" becomes "content/". An empty name stays
    // empty, since a lone slash would mean the file system root.
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
    if (!pictures_.empty() && pictures_.back() != '/') pictures_ += '/';
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The old paths must be read before the next call replaces them, or the destructor would have
    // nothing to restore.
    saved_->searchPaths = files->getSearchPaths();
    if (pictures_.empty())
        files->setSearchPaths({dir_});
    else
        files->setSearchPaths({dir_, pictures_});
    // The sink holds this object's address. That holds because the folder cannot be copied and the
    // destructor removes the sink before the members go.
    saved_->sink = engine::setLogSink([this](const std::string& line) { logged_.push_back(line); });
    registerCardWidgets();  // as the launch does: layouts place the card widgets by class name
}

ContentFolder::~ContentFolder() {
    // Gives back the reference layout() took on each root; entries for layouts that could not be
    // read are null.
    for (auto& entry : layouts_)
        if (entry.second) entry.second->release();
    engine::LayoutReader::getInstance()->purge();
    engine::LayoutAnimationManager::getInstance()->purge();
    engine::setLogSink(saved_->sink);
    engine::FileUtils::getInstance()->setSearchPaths(saved_->searchPaths);
    delete saved_;
}

std::string ContentFolder::path(const std::string& rel) const {
    return dir_ + rel;
}

bool ContentFolder::exists(const std::string& rel) const {
    return engine::FileUtils::getInstance()->isFileExist(path(rel));
}

// The returned reference stays valid while other tables are loaded, because inserting into a
// std::map does not move its elements.
const ContentTable& ContentFolder::table(const std::string& rel) {
    auto it = tables_.find(rel);
    if (it == tables_.end()) {
        std::string error;
        ContentTable rows = readContentTable(path(rel), error);
        if (!error.empty()) add(rel, "", "", error);
        it = tables_.emplace(rel, std::move(rows)).first;
    }
    return it->second;
}

engine::Widget* ContentFolder::layout(const std::string& rel) {
    auto it = layouts_.find(rel);
    if (it != layouts_.end()) return it->second;
    // Drops lines logged since the last layout, which would otherwise be reported against this
    // one.
    logged_.clear();
    engine::Widget* root = engine::LayoutReader::getInstance()->widgetFromFile(rel);
    if (root) root->retain();
    for (const std::string& line : logged_) add(rel, "", "", line);
    // A reader that fails without logging still yields a finding, so a null layout is never
    // silent; checkScreenDeclarations relies on this.
    if (!root && logged_.empty()) add(rel, "", "", "cannot be read");
    logged_.clear();
    layouts_.emplace(rel, root);
    return root;
}

void ContentFolder::add(std::string file, std::string where, std::string field,
                        std::string message) {
    findings_.push_back({std::move(file), std::move(where), std::move(field), std::move(message)});
}

// --- the checks ----------------------------------------------------------------------------------

const std::vector<ContentCheck>& contentChecks() {
    // The order here is the order in which the checks add their findings.
    static const std::vector<ContentCheck> checks = {
        {"screens", &checkScreenDeclarations},
        {"references", &checkTableReferences},
        {"texts", &checkCodeTexts},
    };
    return checks;
}

std::vector<ContentFinding> checkContent(const std::string& dir, const std::string& pictures) {
    ContentFolder content(dir, pictures);
    for (const ContentCheck& check : contentChecks()) check.run(content);
    return content.findings();
}

namespace {

const char* const kTextTable = "language/language.xml";

// A widget `use` under `root` (a layout root or a row); a finding for `file` when it is not there
// or of another kind. `prefix` goes before the path in the finding (the row's model).
void holdWidget(ContentFolder& content, const std::string& file, engine::Widget* root,
                const std::string& prefix, const WidgetUse& use) {
    std::string problem;
    if (!ScreenBase::resolve(root, use.path, use.kind, problem,
                             prefix.empty() ? "the layout" : "the row"))
        content.add(file, prefix + use.path, widgetKindName(use.kind), problem);
}

}  // namespace

// Collects the usable text ids once, then walks the screens. A text row counts only with a
// non-empty Chinese field, so an id whose Chinese is blank is reported as missing, just like an
// absent one.
void checkScreenDeclarations(ContentFolder& content) {
    std::set<int> texts;
    for (const ContentRow& row : content.table(kTextTable)) {
        auto chinese = row.find("Chinese");
        auto id = row.find("id");
        if (id != row.end() && chinese != row.end() && !chinese->second.empty())
            texts.insert(engine::parseLeadingInt(id->second.c_str()));
    }
    std::set<std::string> screens;
    for (const ScreenUses* uses : screenUses()) {
        const std::string file = uses->layout;
        if (!screens.insert(uses->screen).second)
            content.add(file, uses->screen, "", "screen declared twice");
        engine::Widget* root = content.layout(file);
        // Moves on to the next screen, so this screen's rows, animations and texts are not looked
        // at either.
        if (!root) continue;  // the folder said why
        std::set<std::string> paths;
        for (const WidgetUse& use : uses->widgets) {
            if (!paths.insert(use.path).second)
                content.add(file, use.path, "", std::string("declared twice by ") + uses->screen);
            holdWidget(content, file, root, "", use);
        }
        for (const RowUse& row : uses->rows) {
            // A count of zero or less still means one row: 0 checks pathOf(0), while 3 checks
            // pathOf(0) to pathOf(2).
            const int copies = row.copies > 0 ? row.copies : 1;
            for (int i = 0; i < copies; ++i) {
                const std::string rowPath = row.pathOf(i);
                std::string problem;
                engine::Widget* model =
                    ScreenBase::resolve(root, rowPath, WidgetKind::Widget, problem);
                if (!model) {
                    // One finding stands for the whole missing row instead of one for each widget
                    // in it; the remaining copies are still checked.
                    content.add(file, rowPath, "row", problem);
                    continue;
                }
                std::set<std::string> inRow;
                for (const WidgetUse& use : row.widgets) {
                    // The copies share one widget list, so duplicates are looked for in the first
                    // copy only; a path listed twice in a row with three copies gives one finding,
                    // not three. Presence is checked in every copy.
                    if (i == 0 && !inRow.insert(use.path).second)
                        content.add(file, rowPath + "/" + use.path, "",
                                    std::string("declared twice by ") + uses->screen);
                    holdWidget(content, file, model, rowPath + "/", use);
                }
            }
        }
        for (const char* animation : uses->animations)
            if (!engine::LayoutAnimationManager::getInstance()->getAnimation(file, animation))
                content.add(file, animation, "animation", "no such layout animation");
        // The finding is filed under the text table, where the gap is, and the message names the
        // screen that needs the text.
        for (int id : uses->texts)
            if (!texts.count(id))
                content.add(kTextTable, std::to_string(id), "Chinese",
                            std::string("interface text of ") + uses->screen + " is missing");
    }
}

}  // namespace tova
