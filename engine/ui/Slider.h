#pragma once

#include <functional>

#include "scene/Picture.h"
#include "ui/Widget.h"

namespace engine {

enum class SliderEventType { PercentChanged };
using SliderEventListener = std::function<void(Ref* sender, SliderEventType type)>;

// A slider: touching or dragging along it sets the percent from the point's x across its width;
// every change of the percent by touch is reported as "percent changed". Touch is on from the
// start.
class Slider : public Widget {
public:
    static Slider* create();
    Slider();

    void loadBarTexture(const std::string& name, TextureSource source = TextureSource::File);
    void loadProgressBarTexture(const std::string& name,
                                TextureSource source = TextureSource::File);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "",
                              TextureSource source = TextureSource::File);
    const Picture& getBarPicture() const { return bar_; }
    const Picture& getProgressBarPicture() const { return progress_; }
    const Picture& getBallPicture() const { return ball_; }

    // Held within 0..100; setting it in code reports nothing.
    void setPercent(int percent);
    int getPercent() const { return percent_; }

    void addEventListener(SliderEventListener listener) { sliderListener_ = std::move(listener); }
    template <class T>
    void addEventListener(T* target, void (T::*handler)(Ref*, SliderEventType)) {
        sliderListener_ = [target, handler](Ref* sender, SliderEventType type) {
            (target->*handler)(sender, type);
        };
    }

    void onTouchBegan(const Vec2& worldPoint) override;
    void onTouchMoved(const Vec2& worldPoint) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    Size getContentNaturalSize() const override;

private:
    void setPercentFromTouch(const Vec2& worldPoint);

    Picture bar_, progress_, ball_, ballPressed_, ballDisabled_;
    int percent_ = 0;
    SliderEventListener sliderListener_;
};

}  // namespace engine
