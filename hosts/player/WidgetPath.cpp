/*
 * Finds a widget from a path of parts separated by slashes, and reads the text a widget shows.
 * Runs of named parts go to the touch dispatcher as one search, with a callback here judging
 * whether a widget fits a part; a "#N" part is resolved here by counting children. A part may also
 * ask for a text in brackets, which is looked for in the widget and everything below it.
 */
#include "WidgetPath.h"

#include <cstdlib>

#include "scene/Node.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"
#include "ui/Widget.h"

namespace player {

// For a picture the text is the picture's name. A null widget fails every cast, so it returns
// false and leaves `text` untouched.
bool shownText(const engine::Widget* widget, std::string& text) {
    if (auto* label = dynamic_cast<const engine::Label*>(widget))
        text = label->getText();
    else if (auto* field = dynamic_cast<const engine::TextField*>(widget))
        text = field->getText();
    else if (auto* button = dynamic_cast<const engine::Button*>(widget))
        text = button->getTitleText();
    else if (auto* digits = dynamic_cast<const engine::LabelAtlas*>(widget))
        text = digits->getText();
    else if (auto* image = dynamic_cast<const engine::ImageView*>(widget))
        text = image->getPicture().getName();
    else
        return false;
    return true;
}

namespace {

bool shows(const engine::Node& node, const std::string& wanted) {
    std::string text;
    // A node that is no widget casts to null and shows nothing itself, but its children are still
    // searched. The text must match whole.
    if (shownText(dynamic_cast<const engine::Widget*>(&node), text) && text == wanted) return true;
    for (const engine::Node* child : node.getChildren())
        if (shows(*child, wanted)) return true;
    return false;
}

bool matches(const engine::Widget& widget, const std::string& part) {
    std::string name = part;
    std::string text;
    const size_t open = part.find('[');
    // "row[Sword]" splits into the name "row" and the text "Sword". Empty brackets do not count as
    // a filter, so "row[]" is compared as a plain name.
    const bool filtered = open != std::string::npos && part.size() > open + 2 && part.back() == ']';
    if (filtered) {
        name = part.substr(0, open);
        text = part.substr(open + 1, part.size() - open - 2);
    }
    if (widget.getName() != name && widget.getLayoutName() != name) return false;
    return !filtered || shows(widget, text);
}

// N of a part "#N" (1 to 99999), 0 for a part that names.
int position(const std::string& part) {
    // At most five digits, which keeps the number within an int. "#0" also yields 0 and so is
    // treated as a name.
    if (part.size() < 2 || part.size() > 6 || part[0] != '#') return 0;
    for (size_t i = 1; i < part.size(); ++i)
        if (part[i] < '0' || part[i] > '9') return 0;
    return std::atoi(part.c_str() + 1);
}

engine::Widget* nthWidgetChild(const engine::Widget& parent, int n) {
    int seen = 0;
    // Counts from 1 and skips children that are not widgets, so N can differ from the index among
    // all children.
    for (engine::Node* child : parent.getChildren()) {
        auto* widget = dynamic_cast<engine::Widget*>(child);
        if (widget && ++seen == n) return widget;
    }
    return nullptr;
}

}  // namespace

engine::Widget* findByPath(const std::string& path) {
    // The named parts before a position, or before the end, are one search under the widget found
    // before them (the first one over the touch groups).
    engine::Widget* found = nullptr;
    std::string names;
    for (size_t start = 0;; start = path.find('/', start) + 1) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = path.substr(start, last ? slash : slash - start);
        const int n = position(part);
        if (n == 0) {
            names += (names.empty() ? "" : "/") + part;
            // Waits for more names: "list/item/#2/name" searches "list/item" once, takes that
            // widget's second widget child, then searches "name" under it.
            if (!last) continue;
        }
        if (!names.empty()) {
            found = found ? engine::TouchDispatcher::findWidgetUnder(found, names, matches)
                          : engine::TouchDispatcher::getInstance()->findWidget(names, matches);
            names.clear();
            if (!found) return nullptr;
        }
        if (n > 0) {
            if (!found) return nullptr;  // a position needs a widget before it
            found = nthWidgetChild(*found, n);
            if (!found) return nullptr;
        }
        if (last) return found;
    }
}

}  // namespace player
