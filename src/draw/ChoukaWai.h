#pragma once

#include "ui/Screen.h"

namespace engine {
class Label;
class ListView;
}  // namespace engine

namespace tova {

// The card draw: a single and a multiple draw for each of the two currencies. The server's answer
// opens the reveal (ChoukaNei) over this screen.
class ChoukaWai : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    // The offers in list order: the draw (313 single, 315 multiple) and its payment kind.
    struct Offer {
        int multiMode;
        int kind;
    };
    static constexpr Offer kOffers[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

    static ChoukaWai* create();
    ChoukaWai();
    ~ChoukaWai() override;
    bool init() override;

    void choukaTouch(engine::Ref* sender, engine::TouchEventType type);
    // Records the draw in the store (what the reveal and "again" read) and sends it: 315 for a
    // multiple draw, 313 for a single one, with the payment kind.
    static void sendDraw(int multiMode, int kind);

private:
    void refreshCoins();
    void openReveal(engine::Ref* object);
    void guideDraw(engine::Ref* object);

    engine::Label* coins_ = nullptr;
    engine::ListView* offers_ = nullptr;
};

}  // namespace tova
