#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Layout;
}  // namespace engine

namespace tova {

// The battle's result, a child of the battle layer. A win reports itself (256) and shows the
// rewards the answer grants popping in one after another on the victory panel; a loss shows the
// defeat panel and reports nothing. OK leads through the conversation after the result (if the
// stage has one) and, for a borrowed stranger's card, the offer to befriend that player, back to
// the stage map: the battle scene is popped and "refresh_gushinei_xiaoguan" and
// "del_addedlayer" are posted.
class Zhandoujieguo : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kAnchorCount = 10;
    // Seconds after which a win whose answer has not come lets the player leave anyway.
    static constexpr float kReplyTimeout = 25.0f;

    static Zhandoujieguo* create();
    Zhandoujieguo();
    ~Zhandoujieguo() override;
    bool init() override;

    void receiveZhandoujieguoData(engine::Ref* object);
    void playPrizeAni();
    void quedingTouch(engine::Ref* sender);
    void doConversationOver5(engine::Ref* object = nullptr);

    bool won() const { return win_ == 1; }
    const std::vector<int32_t>& cardIds() const { return cardIds_; }
    const std::vector<int32_t>& propIds() const { return propIds_; }
    const std::vector<int32_t>& matIds() const { return matIds_; }
    // The reward icons placed so far, in pop-in order (children of the victory panel's anchors'
    // panel), and the picture each shows.
    const std::vector<engine::ImageView*>& prizeIcons() const { return icons_; }
    engine::Button* okButton() const;

private:
    void playEntrance();
    void prizesShown();
    void replyTimedOut(float dt);
    void guideOk(engine::Ref* object);

    int32_t win_ = 0;
    std::vector<int32_t> cardIds_, propIds_, matIds_;
    std::array<engine::Vec2, kAnchorCount> anchors_{};
    std::vector<engine::ImageView*> icons_;

    engine::ImageView* victory_ = nullptr;
    engine::ImageView* defeat_ = nullptr;
    engine::Layout* prizePanel_ = nullptr;
    engine::Button* victoryOk_ = nullptr;
    engine::Button* defeatOk_ = nullptr;
    engine::ImageView* glow_ = nullptr;
    engine::ImageView* title_ = nullptr;
    engine::ImageView* star_ = nullptr;
    engine::ImageView* lootBackdrop_ = nullptr;
    engine::ImageView* lootTitle_ = nullptr;
    bool replied_ = false;
    bool leaving_ = false;
};

}  // namespace tova
