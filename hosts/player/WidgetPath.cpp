#include "WidgetPath.h"

#include "scene/Node.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"
#include "ui/Widget.h"

namespace player {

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
    if (shownText(dynamic_cast<const engine::Widget*>(&node), text) && text == wanted) return true;
    for (const engine::Node* child : node.getChildren())
        if (shows(*child, wanted)) return true;
    return false;
}

bool matches(const engine::Widget& widget, const std::string& part) {
    std::string name = part;
    std::string text;
    const size_t open = part.find('[');
    const bool filtered = open != std::string::npos && part.size() > open + 2 && part.back() == ']';
    if (filtered) {
        name = part.substr(0, open);
        text = part.substr(open + 1, part.size() - open - 2);
    }
    if (widget.getName() != name && widget.getLayoutName() != name) return false;
    return !filtered || shows(widget, text);
}

}  // namespace

engine::Widget* findByPath(const std::string& path) {
    return engine::TouchDispatcher::getInstance()->findWidget(path, matches);
}

}  // namespace player
