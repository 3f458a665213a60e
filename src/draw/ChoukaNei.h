#pragma once

#include <vector>

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
}  // namespace engine

namespace tova {

// The reveal of a draw: gears, light, halo and rays, then the drawn cards fly face down to their
// places; each turns over when tapped, and "again" and "back" appear once all are turned.
class ChoukaNei : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kTurningCardZOrder = 20;
    // Every part of the opening before the cards can be tapped, in seconds.
    static constexpr float kGearPeriod = 0.4f;

    static ChoukaNei* create();
    ChoukaNei();
    ~ChoukaNei() override;
    bool init() override;

    void cardTouch(engine::Ref* sender, engine::TouchEventType type);
    void againTouch(engine::Ref* sender);
    void fanhuiTouch(engine::Ref* sender);

    int cardCount() const { return static_cast<int>(cards_.size()); }
    int turnedCount() const { return turned_; }
    float gearPeriod() const { return gearPeriod_; }

    // The card back and the glow (pressed picture, back of the turning card) of a star count;
    // null for a star with neither.
    static const char* backFrame(int star);
    static const char* glowFrame(int star);

private:
    void startAni();
    void cardScaleOut();
    void burstRays();
    void changeGearSpeed(float periodChange);
    void setCardsTouchable(bool touchable);
    void showMenu();
    void guideClose(engine::Ref* object);

    int multiMode_ = 0;
    int kind_ = 0;
    std::vector<CardInfo> cards_;  // the drawn cards, as the answer gave them
    std::vector<engine::Button*> cardButtons_;
    engine::ImageView* gears_[3] = {};
    engine::ImageView* light_ = nullptr;
    engine::ImageView* rays_ = nullptr;
    engine::ImageView* halo_ = nullptr;
    engine::ImageView* extraRays_[4] = {};
    std::vector<engine::ImageView*> places_;
    engine::Button* again_ = nullptr;
    engine::Button* back_ = nullptr;
    float gearPeriod_ = kGearPeriod;
    int turned_ = 0;
};

}  // namespace tova
