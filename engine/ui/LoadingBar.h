#pragma once

#include "scene/Picture.h"
#include "ui/Widget.h"

namespace engine {

enum class LoadingBarDirection { Left, Right };

// A progress bar: the picture shown up to `percent` of its width, from the left (or the right).
class LoadingBar : public Widget {
public:
    static LoadingBar* create();
    static LoadingBar* create(const std::string& name, int percent = 0);

    void loadTexture(const std::string& name, TextureSource source = TextureSource::File);
    const Picture& getPicture() const { return picture_; }
    // Held within 0..100.
    void setPercent(int percent);
    int getPercent() const { return percent_; }
    void setDirection(LoadingBarDirection direction) { direction_ = direction; }
    LoadingBarDirection getDirection() const { return direction_; }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    Size getContentNaturalSize() const override;

private:
    Picture picture_;
    int percent_ = 100;
    LoadingBarDirection direction_ = LoadingBarDirection::Left;
};

}  // namespace engine
