#pragma once

#include "scene/Picture.h"
#include "ui/Widget.h"

namespace engine {

// A picture widget. Its size follows the picture unless a size was set.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& name, TextureSource source = TextureSource::File);

    // An empty name clears the picture; a missing one shows nothing.
    void loadTexture(const std::string& name, TextureSource source = TextureSource::File);
    const Picture& getPicture() const { return picture_; }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    Size getContentNaturalSize() const override;

private:
    Picture picture_;
};

}  // namespace engine
