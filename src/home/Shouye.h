#pragma once

#include "ui/Screen.h"

namespace engine {
class Array;
class Button;
class ImageView;
class Layout;
}  // namespace engine

namespace tova {

// The home tab: the hero, the five deck cards (a tap opens the deck editor) and the transit
// station's button with its "new" mark while the server keeps items for the player.
class Shouye : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kDeckEditorZOrder = 999;

    static Shouye* create();
    Shouye();
    ~Shouye() override;
    bool init() override;

    void kazuTouch(engine::Ref* sender);
    void zzzTouch(engine::Ref* sender, engine::TouchEventType type);
    void showNewZZZicon(float dt);
    void wait4RefreshKazu(engine::Ref* object);
    void refreshKazuCards();

    // The five deck buttons in slot order (retained).
    engine::Array* deckButtons() const { return deckButtons_; }

private:
    engine::Button* transit_ = nullptr;
    engine::ImageView* newMark_ = nullptr;
    engine::Array* deckButtons_ = nullptr;
};

}  // namespace tova
