/*
 * Loads the bar's picture and stores a clamped percent and a direction; a picture that loads also
 * resizes the widget through updateSizeFromContent().
 */
#include "ui/LoadingBar.h"

#include <algorithm>

namespace engine {

LoadingBar* LoadingBar::create() {
    return createAutoreleased<LoadingBar>();
}

LoadingBar* LoadingBar::create(const std::string& name, int percent) {
    LoadingBar* bar = create();
    bar->loadTexture(name);
    bar->setPercent(percent);
    return bar;
}

void LoadingBar::loadTexture(const std::string& name, TextureSource source) {
    picture_.load(name, source);
    // A failed load leaves the widget's size as it was.
    if (picture_.isLoaded()) updateSizeFromContent();
}

void LoadingBar::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
}

Size LoadingBar::getContentNaturalSize() const {
    return picture_.isLoaded() ? picture_.getSize() : getContentSize();
}

Widget* LoadingBar::createCloneInstance() const {
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* bar = dynamic_cast<const LoadingBar*>(model);
    if (!bar) return;
    // The picture is assigned directly, not through loadTexture(), so nothing is loaded again and
    // no resize is triggered here.
    picture_ = bar->picture_;
    percent_ = bar->percent_;
    direction_ = bar->direction_;
}

}  // namespace engine
