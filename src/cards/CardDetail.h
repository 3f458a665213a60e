#pragma once

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class ImageView;
class Label;
}  // namespace engine

namespace tova {

// A friend's lent card as the card table knows it, with the friend's own level and figures.
CardInfo friendshipCard(const FriendInfo& who);

// One card in full, over the running scene: its picture and every value. A tap closes it and
// posts "show_carddetail_over". At most one is shown; showing another card refills it.
class CardDetail : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static CardDetail* create();
    CardDetail() : Screen(kUses) {}
    ~CardDetail() override;
    bool init() override;

    static void show(const CardInfo& card);
    // The layer now shown, null when none.
    static CardDetail* shown() { return shown_; }

    void updateUI(const CardInfo& card);
    void rootTouch(engine::Ref* sender);

private:
    static CardDetail* shown_;

    engine::ImageView* background_ = nullptr;
    engine::ImageView* icon_ = nullptr;
    engine::Label* name_ = nullptr;
    engine::Label* level_ = nullptr;
    engine::Label* attack_ = nullptr;
    engine::Label* hp_ = nullptr;
    engine::Label* star_ = nullptr;
    engine::Label* skill_ = nullptr;
    engine::Label* group_ = nullptr;
    engine::Label* cardDesc_ = nullptr;
    engine::Label* skillDesc_ = nullptr;
    engine::Label* cardClass_ = nullptr;
};

}  // namespace tova
