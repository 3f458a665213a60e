/*
 * Builds a widget from three pictures, of which only the normal one decides the size. Each loader
 * fills its own picture, and getShownPicture() picks one from the bright and highlighted state
 * whenever it is asked, so no choice is stored. For copies, createCloneInstance() gives a blank
 * button and copySpecialProperties() fills it from the model.
 */
#include "ui/Button.h"

namespace engine {

Button* Button::create() {
    return createAutoreleased<Button>();
}

Button* Button::create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled, TextureSource source) {
    Button* button = create();
    button->loadTextures(normal, pressed, disabled, source);
    return button;
}

Button::Button() {
    setTouchEnabled(true);
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureSource source) {
    loadTextureNormal(normal, source);
    loadTexturePressed(pressed, source);
    loadTextureDisabled(disabled, source);
}

void Button::loadTextureNormal(const std::string& name, TextureSource source) {
    normal_.load(name, source);
    // When nothing was loaded the size stays as it was.
    if (normal_.isLoaded()) updateSizeFromContent();
}

void Button::loadTexturePressed(const std::string& name, TextureSource source) {
    pressed_.load(name, source);
}

void Button::loadTextureDisabled(const std::string& name, TextureSource source) {
    disabled_.load(name, source);
}

const Picture& Button::getShownPicture() const {
    // A button that is not bright and has no disabled picture shows the normal one even while
    // highlighted, because the pressed picture also needs the bright state.
    if (!isBright() && disabled_.isLoaded()) return disabled_;
    if (isBright() && isHighlighted() && pressed_.isLoaded()) return pressed_;
    return normal_;
}

Size Button::getContentNaturalSize() const {
    return normal_.isLoaded() ? normal_.getSize() : getContentSize();
}

Widget* Button::createCloneInstance() const {
    return Button::create();
}

void Button::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* button = dynamic_cast<const Button*>(model);
    if (!button) return;
    normal_ = button->normal_;
    pressed_ = button->pressed_;
    disabled_ = button->disabled_;
    title_ = button->title_;
    titleFontSize_ = button->titleFontSize_;
    titleColour_ = button->titleColour_;
    cardId_ = button->cardId_;
    cardSeq_ = button->cardSeq_;
}

}  // namespace engine
