#pragma once

#include <vector>

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class Layout;
class ListView;
}  // namespace engine

namespace tova {

// The choice of a partner before a stage battle, over the preparation: the players the server
// offers (509), one of whom the player may mark to lend the friendship card, and the challenge
// button, which starts the battle (253) with or without a partner. On the start answer the
// partner goes to the store's battleFriend (fid -1 for none) for the battle and its result.
// Guide step 12.
class Haoyouxuanze : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Haoyouxuanze* create();
    Haoyouxuanze();
    ~Haoyouxuanze() override;
    bool init() override;

    void initFriendList(engine::Ref* object);
    void receiveZhandoukaishiData(engine::Ref* object);
    // Redraws every row for the choice of row `chosen`.
    void updateFriendList(int chosen);

    void cardTouch(engine::Ref* sender);
    void canzhanTouch(engine::Ref* sender);
    void tiaozhanTouch(engine::Ref* sender);
    void fanhuiTouch(engine::Ref* sender);

    const std::vector<FriendInfo>& offered() const { return players_; }
    int chosenRow() const { return chosenRow_; }
    int chosenFid() const { return chosenFid_; }
    engine::Layer* guideOverlay() const { return guide_; }

private:
    void guideStep12(engine::Ref* object);

    std::vector<FriendInfo> players_;  // the offered players, copied when the answer arrives
    // 1 for the chosen row, -1 for the others; one per row, however many the server offers.
    std::vector<int> marks_;
    int chosenRow_ = -1;
    int chosenFid_ = -1;
    engine::ListView* list_ = nullptr;
    engine::Layout* template_ = nullptr;
    engine::Button* challenge_ = nullptr;
    engine::Layer* guide_ = nullptr;  // a child while shown
};

}  // namespace tova
