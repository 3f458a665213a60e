/*
 * Shows one picture and re-measures the widget after each successful load; a load that leaves the
 * picture empty keeps the size it had.
 */
#include "ui/ImageView.h"

namespace engine {

ImageView* ImageView::create() {
    return createAutoreleased<ImageView>();
}

ImageView* ImageView::create(const std::string& name, TextureSource source) {
    ImageView* image = create();
    image->loadTexture(name, source);
    return image;
}

void ImageView::loadTexture(const std::string& name, TextureSource source) {
    picture_.load(name, source);
    if (picture_.isLoaded()) updateSizeFromContent();
}

Size ImageView::getContentNaturalSize() const {
    return picture_.isLoaded() ? picture_.getSize() : getContentSize();
}

Widget* ImageView::createCloneInstance() const {
    return ImageView::create();
}

void ImageView::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    // The picture is assigned directly, without loadTexture(), so this step does no re-measuring.
    // A model of another type passes on only its Widget properties.
    if (const auto* image = dynamic_cast<const ImageView*>(model)) picture_ = image->picture_;
}

}  // namespace engine
