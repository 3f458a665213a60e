#include "ui/Layout.h"

namespace engine {

Layout* Layout::create() {
    return createAutoreleased<Layout>();
}

Layout::Layout() {
    anchorPoint_ = Vec2(0, 0);
    // A panel is as large as it is told to be; it has no content to follow.
    ignoreContentAdaptWithSize(false);
}

void Layout::setBackGroundColor(const Color3B& colour) {
    backgroundColour_ = colour;
    hasBackgroundColour_ = true;
}

void Layout::setBackGroundImage(const std::string& name, TextureSource source) {
    background_.load(name, source);
}

Widget* Layout::createCloneInstance() const {
    return Layout::create();
}

void Layout::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* layout = dynamic_cast<const Layout*>(model);
    if (!layout) return;
    clipping_ = layout->clipping_;
    hasBackgroundColour_ = layout->hasBackgroundColour_;
    backgroundColour_ = layout->backgroundColour_;
    backgroundOpacity_ = layout->backgroundOpacity_;
    background_ = layout->background_;
}

}  // namespace engine
