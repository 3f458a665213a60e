#include "home/Shezhi.h"

#include <cmath>

#include "data/TovaData.h"
#include "ui/Button.h"

namespace tova {

namespace {
void showMusic(engine::Button* button, bool on) {
    if (button) button->loadTextureNormal(on ? "on.png" : "off.png", engine::TextureSource::Frame);
}

constexpr WidgetAt<engine::Button> kBtnMusic{"Image_bg/Btn_music"};
constexpr WidgetAt<engine::Button> kBtnClose{"Image_bg/btn_close"};
constexpr WidgetAt<engine::Slider> kSldVol{"Image_bg/Sld_vol"};
}  // namespace

const ScreenUses Shezhi::kUses = {
    "Shezhi",
    "shezhi/shezhi.csb",
    {
        kBtnMusic,
        kBtnClose,
        kSldVol,
    },
    {},
    {},
};

Shezhi* Shezhi::create() {
    return engine::createAutoreleased<Shezhi>();
}

bool Shezhi::init() {
    if (!Screen::init() || !buildLayout()) return false;
    const TovaData* data = TovaData::getCData();
    music_ = onTouchEnded(kBtnMusic, &Shezhi::musicTouch);
    showMusic(music_, data->musicOn);
    onTouchEnded(kBtnClose, &Shezhi::closeTouch);
    volume_ = bind(kSldVol);
    volume_->setPercent(static_cast<int>(std::lround(data->musicVolume * 100)));
    volume_->addEventListener(this, &Shezhi::sliderEvent);
    return true;
}

void Shezhi::musicTouch(engine::Ref*) {
    TovaData* data = TovaData::getCData();
    const bool wasOn = data->musicOn;
    showMusic(music_, !wasOn);
    data->musicOn = !wasOn;
    data->setBgMusicOn(data->musicOn);
}

void Shezhi::sliderEvent(engine::Ref* sender, engine::SliderEventType type) {
    // Other slider events and senders that are not sliders leave the stored volume alone.
    auto* slider = dynamic_cast<engine::Slider*>(sender);
    if (type != engine::SliderEventType::PercentChanged || !slider) return;
    TovaData* data = TovaData::getCData();
    data->musicVolume = static_cast<float>(slider->getPercent()) / 100.0f;
    data->setBgMusicVol(data->musicVolume);
}

void Shezhi::closeTouch(engine::Ref*) {
    removeFromParentAndCleanup(true);
}

}  // namespace tova
