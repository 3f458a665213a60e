#pragma once

#include <vector>

#include "data/TovaRecords.h"
#include "scene/Geometry.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class LabelAtlas;
class Layout;
}  // namespace engine

namespace tova {

class TovaCardBtn;

// The battle preparation of the stage chosen on the stage map (curZhangId, curJieId,
// curXiaoguanId in fbMode): the boss, the reward cards the stage can drop, the deck's five cards
// and totals, back and enter-battle. Entering opens the friend choice (Haoyouxuanze) over it,
// which starts the battle. A stage without one monster the monster table knows is refused here,
// so no battle that can never end is started. Guide step 11.
class Zhunbei : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr int kPrizeAnchorCount = 9;
    static constexpr int kDeckSize = 5;

    static Zhunbei* create();
    Zhunbei();
    ~Zhunbei() override;
    bool init() override;

    // The anchor numbers ("point_%d") of `count` prize icons, in steps of two so the icons stay
    // centred; none for a count outside 1..5.
    static std::vector<int> getPrizeAnchors(int count);
    // The positions of those anchors in the prize panel.
    std::vector<engine::Vec2> getPrizePos(int count) const;

    void fanhuiTouch(engine::Ref* sender);
    // Any deck slot, empty or not, opens the deck editor over the preparation.
    void kazuTouch(engine::Ref* sender);
    void jinruTouch(engine::Ref* sender);

    // True when the stage has at least one monster the monster table knows.
    static bool hasFightableMonster(const FbInfo& stage);

    const FbInfo& stage() const { return stage_; }
    engine::Layer* guideOverlay() const { return guide_; }

private:
    void refreshKazuCards(engine::Ref* object);
    void receiveZhandoukaishiData(engine::Ref* object);
    void closeLayer(engine::Ref* object);
    void guideStep11(engine::Ref* object);
    void showCard(TovaCardBtn* slot, const CardInfo& card);
    void showTotals();
    void showPrizes();

    FbInfo stage_;
    TovaCardBtn* slots_[kDeckSize] = {};
    engine::Vec2 prizeAnchors_[kPrizeAnchorCount];
    engine::Layout* prizePanel_ = nullptr;
    engine::Button* enter_ = nullptr;
    engine::ImageView* enterCaption_ = nullptr;
    engine::LabelAtlas* attack_ = nullptr;
    engine::LabelAtlas* hp_ = nullptr;
    engine::Layer* guide_ = nullptr;  // a child while shown
};

}  // namespace tova
