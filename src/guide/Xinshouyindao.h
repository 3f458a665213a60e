#pragma once

#include <string>
#include <vector>

#include "ui/Screen.h"

namespace engine {
class Button;
class ClippingNode;
class ImageView;
class Label;
}  // namespace engine

namespace tova {

// One step of the newbie guide, laid over a screen: a dark mask with a hole over the highlighted
// button, the master's lines and the hints of the step, and a tap target over the hole.
//
// The screen that owns the step creates it over its button and adds it (z 999, tag 123123; the
// battle z 120) and observes the step's notification, which a tap on the hole posts ("MSG_XSYD_n"
// with an integer n, see chuanruBtnTouch); it then removes the overlay and acts as its button
// would. The overlay itself never calls the button's handler.
//
// Lines: a master line (shifu not "-1") darkens everything and waits for a tap anywhere; a hint
// line shows the hole and the tap target. Tapping past the last line stops the continue button;
// for step 32, which has no button, it ends the guide with "MSG_XSYD_32".
//
// Observed while it lives: "111111" (it removes itself), "222222" (the tap target hides and takes
// no touches), "333333" (the continue button and the tap target take touches again).
//
// Geometry: the hole is placed in the overlay's own space, which is the window's (the owner adds
// it to a full-window layer at the origin). After creation the tap target is named "myname" and
// the continue button "btn_big"; a script taps them by those names.
class Xinshouyindao : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;

    static constexpr int kZOrder = 999;
    static constexpr int kBattleZOrder = 120;
    static constexpr int kTag = 123123;
    static constexpr int kMaskTag = 123;
    static constexpr int kMaskPictureTag = 124;

    // `handler` is the button's own touch handler; the overlay keeps the interface of the
    // button it covers but does not call it (the owner acts on the step notification).
    static Xinshouyindao* create(engine::Widget* button, engine::TouchEventListener handler,
                                 int step);
    // The usual placement: the overlay of `step` over `button`, added to `owner` at `zOrder`
    // (999 but in the battle) with tag 123123; null (nothing added) when it cannot be built or
    // `button` is on no layout.
    static Xinshouyindao* layOver(engine::Node* owner, engine::Widget* button,
                                  engine::TouchEventListener handler, int step,
                                  int zOrder = kZOrder);
    // Removes `overlay` from `owner` when it is still there, and forgets it.
    static void lift(engine::Node* owner, engine::Layer*& overlay);

    Xinshouyindao();
    ~Xinshouyindao() override;
    using Screen::init;
    virtual bool init(engine::Widget* button, engine::TouchEventListener handler, int step);

    // The tap target's handler: posts the step's notification (steps 13 and 14 also when the
    // touch begins).
    void chuanruBtnTouch(engine::Ref* sender, engine::TouchEventType type);
    // The continue button's handler: the next line.
    void bigBtnTouch(engine::Ref* sender);

    int getStep() const { return step_; }
    size_t getLineIndex() const { return line_; }
    size_t getLineCount() const { return masterLines_.size(); }
    // The master speaks (the hole is closed and a tap anywhere goes on), or the hint shows.
    bool showsMasterLine() const;
    // The full-window continue button a master line waits on.
    engine::Button* continueButton() const { return big_; }

    // The notification a tap on step `step`'s target posts and the number it carries; 0 when the
    // step posts nothing.
    static int postedStepFor(int step);

private:
    void showLine(size_t index);
    void buildMask(const engine::Rect& hole);
    void keepHintOffTarget(const engine::Vec2& centre, const engine::Rect& hole, float shift,
                           const engine::Size& window);
    void closeOverlay(engine::Ref* object);
    void hideTarget(engine::Ref* object);
    void resumeTouches(engine::Ref* object);
    static void postStep(int number);

    int step_ = 0;
    std::vector<std::string> masterLines_;  // "-1" where the line is a hint
    std::vector<std::string> hintLines_;
    size_t line_ = 0;

    engine::ImageView* masterBox_ = nullptr;
    engine::Label* masterText_ = nullptr;
    engine::ImageView* hintBox_ = nullptr;
    engine::Label* hintText_ = nullptr;
    engine::Button* target_ = nullptr;  // "Button_zhiyin", renamed "myname"
    engine::Button* big_ = nullptr;     // "Button_big", renamed "btn_big"
    engine::ClippingNode* mask_ = nullptr;
};

}  // namespace tova
