#pragma once

#include "ui/Screen.h"
#include "ui/Slider.h"

namespace engine {
class Button;
}  // namespace engine

namespace tova {

// The settings layer: background music on and off and its volume, both kept in the user
// defaults through the data store.
class Shezhi : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Shezhi* create();
    Shezhi() : Screen(kUses) {}
    bool init() override;

    void musicTouch(engine::Ref* sender);
    void closeTouch(engine::Ref* sender);
    void sliderEvent(engine::Ref* sender, engine::SliderEventType type);

private:
    engine::Button* music_ = nullptr;
    engine::Slider* volume_ = nullptr;
};

}  // namespace tova
