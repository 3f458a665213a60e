#pragma once

#include "scene/Scene.h"
#include "ui/Widget.h"

namespace engine {

// The layer that holds a screen's widgets and lets them take touches. Touch is on from the start;
// a group with touch off lets every touch through to what lies below it.
class TouchGroup : public Layer {
public:
    static TouchGroup* create();
    TouchGroup();

    // Adds a widget tree (a layout's root, at the widget's own z-order).
    void addWidget(Widget* widget);
    void removeWidget(Widget* widget);
    // Removes every widget.
    void clear();
    // The first widget of that name among the group's widgets and their subtrees, depth first.
    Widget* getWidgetByName(const std::string& name) const;
    Widget* getWidgetByTag(int tag) const;
};

}  // namespace engine
