/*
 * Turns a touch point into a percent and reports it when it changed. Began and moved events both
 * go through setPercentFromTouch(), while setPercent() stores a value without calling the
 * listener. The bar picture alone gives the widget its natural size; the progress and ball
 * pictures are just stored.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

Slider* Slider::create() {
    return createAutoreleased<Slider>();
}

Slider::Slider() {
    setTouchEnabled(true);
}

void Slider::loadBarTexture(const std::string& name, TextureSource source) {
    bar_.load(name, source);
    if (bar_.isLoaded()) updateSizeFromContent();
}

void Slider::loadProgressBarTexture(const std::string& name, TextureSource source) {
    progress_.load(name, source);
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureSource source) {
    ball_.load(normal, source);
    ballPressed_.load(pressed, source);
    ballDisabled_.load(disabled, source);
}

void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
}

Size Slider::getContentNaturalSize() const {
    return bar_.isLoaded() ? bar_.getSize() : getContentSize();
}

void Slider::setPercentFromTouch(const Vec2& worldPoint) {
    const float width = getContentSize().width;
    // Without a width there is nothing to divide by, so the touch leaves the percent alone.
    if (width <= 0) return;
    const float x = convertToNodeSpace(worldPoint).x;
    // On a bar 200 wide, x 75 gives 37.5, rounded to 38; x 250 gives 125, held to 100, so a drag
    // past the end stays at the limit.
    const int percent = std::clamp(static_cast<int>(std::lround(x / width * 100)), 0, 100);
    if (percent == percent_) return;
    percent_ = percent;
    if (!sliderListener_) return;
    // The percent is already stored when the handler runs. A copy is called because the handler
    // may replace sliderListener_, and retain() keeps the slider alive until it returns.
    SliderEventListener listener = sliderListener_;
    retain();
    listener(this, SliderEventType::PercentChanged);
    release();
}

void Slider::onTouchBegan(const Vec2& worldPoint) {
    Widget::onTouchBegan(worldPoint);
    setPercentFromTouch(worldPoint);
}

void Slider::onTouchMoved(const Vec2& worldPoint) {
    Widget::onTouchMoved(worldPoint);
    setPercentFromTouch(worldPoint);
}

Widget* Slider::createCloneInstance() const {
    return Slider::create();
}

void Slider::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* slider = dynamic_cast<const Slider*>(model);
    if (!slider) return;
    bar_ = slider->bar_;
    progress_ = slider->progress_;
    ball_ = slider->ball_;
    ballPressed_ = slider->ballPressed_;
    ballDisabled_ = slider->ballDisabled_;
    percent_ = slider->percent_;
    // The clone reports to the same listener as its model; the sender argument tells them apart.
    sliderListener_ = slider->sliderListener_;
}

}  // namespace engine
