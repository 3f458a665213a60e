/*
 * Holds widgets as child nodes and switches touch on at construction, the flag the touch dispatch
 * reads on the nearest group above a widget.
 */
#include "ui/TouchGroup.h"

namespace engine {

TouchGroup* TouchGroup::create() {
    return createAutoreleased<TouchGroup>();
}

TouchGroup::TouchGroup() {
    setTouchEnabled(true);
}

void TouchGroup::addWidget(Widget* widget) {
    if (widget) addChild(widget, widget->getZOrder(), widget->getTag());
}

void TouchGroup::removeWidget(Widget* widget) {
    if (widget) removeChild(widget, true);
}

void TouchGroup::clear() {
    removeAllChildrenWithCleanup(true);
}

Widget* TouchGroup::getWidgetByName(const std::string& name) const {
    for (Node* child : getChildren()) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget && widget->getName() == name) return widget;
        // Widget::findWidget() skips its root, so the child's own name has to be compared first,
        // as above.
        if (Widget* found = Widget::findWidget(child, name)) return found;
    }
    return nullptr;
}

Widget* TouchGroup::getWidgetByTag(int tag) const {
    return getChildByTag<Widget>(tag);
}

}  // namespace engine
