#pragma once

#include "scene/Picture.h"
#include "ui/Widget.h"

namespace engine {

// A panel: a plain container widget, anchored at its lower-left corner, optionally clipping its
// children (touches outside a clipping panel miss everything inside it) and with a background
// colour or picture.
class Layout : public Widget {
public:
    static Layout* create();
    Layout();

    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }

    void setBackGroundColor(const Color3B& colour);
    void removeBackGroundColor() { hasBackgroundColour_ = false; }
    bool hasBackGroundColor() const { return hasBackgroundColour_; }
    const Color3B& getBackGroundColor() const { return backgroundColour_; }
    void setBackGroundColorOpacity(uint8_t opacity) { backgroundOpacity_ = opacity; }
    uint8_t getBackGroundColorOpacity() const { return backgroundOpacity_; }
    void setBackGroundImage(const std::string& name, TextureSource source = TextureSource::File);
    void removeBackGroundImage() { background_.clear(); }
    const Picture& getBackGroundImage() const { return background_; }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    bool clipping_ = false;
    bool hasBackgroundColour_ = false;
    Color3B backgroundColour_;
    uint8_t backgroundOpacity_ = 255;
    Picture background_;
};

}  // namespace engine
