#pragma once

#include <string>

#include "actions/Action.h"
#include "data/TovaRecords.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/PageView.h"

namespace tova {

// The picture number of a card type: copies of one character share it.
int tovaGetCardId(int id);

// Tags of a drawn card's parts, for screens that look one up later.
enum CardPartTag {
    kCardFrameTag = 10,  // the small frame inside an image widget's medium container
    kCardPortraitTag = 11,
    kCardGroupTag = 12,
    kCardLevelPlateTag = 13,
    kCardLevelTag = 14,
    kCardStarsTag = 16,
};

// A card drawn on a button. Each init...UI removes what was drawn before, so one widget can show
// another card at any time. Touch is on from the start.
class TovaCardBtn : public engine::Button {
public:
    static TovaCardBtn* create();
    // The layout reader's creator for "TovaCardBtn".
    static engine::Ref* createInstance() { return create(); }
    ~TovaCardBtn() override;
    bool init() override;

    // Small style: frame by quality, portrait, group badge, level plate and level, stars.
    void initUI(const CardInfo& card);
    // The small style scaled to this widget's width (the small card is 114 points wide).
    void initMediumUI(const CardInfo& card);
    // Head (portrait) style; it has no level plate.
    void initHeadUI(const CardInfo& card);
    // Removes every child.
    void resetUI();
    // The frame grade of a star count: "jin" for 5, "yin" for 3 and 4, "tong" for any other.
    static const char* getPinzhiName(int star);

protected:
    engine::Widget* createCloneInstance() const override { return create(); }
};

// The same drawing on an image widget.
class TovaCardImg : public engine::ImageView {
public:
    static TovaCardImg* create();
    static engine::Ref* createInstance() { return create(); }
    ~TovaCardImg() override;
    bool init() override;

    void initUI(const CardInfo& card);
    // The image keeps its own picture; the scaled small card, frame included, is drawn over it.
    void initMediumUI(const CardInfo& card);
    void initHeadUI(const CardInfo& card);
    static const char* getPinzhiName(int star) { return TovaCardBtn::getPinzhiName(star); }

    // The medium style drawn over any image widget (the card detail's icon is a plain image).
    static void drawMedium(engine::ImageView* image, const CardInfo& card);

protected:
    engine::Widget* createCloneInstance() const override { return create(); }
};

// A card that turns from its back (child tag 2) to its face (child tag 1) when opened: the back
// turns edge-on during the first half of the flip and hides, the face shows at that moment and
// turns flat during the second half.
class TovaFanCard : public engine::ImageView {
public:
    static constexpr int kFaceTag = 1;
    static constexpr int kBackTag = 2;

    // `front` and `back` are sprite-frame names; the face is the card's medium style on `front`.
    static TovaFanCard* create(const char* front, const char* back, float flipTime, float delay,
                               const CardInfo& card);
    ~TovaFanCard() override;
    using engine::ImageView::init;
    virtual bool init(const char* front, const char* back, float flipTime, float delay,
                      const CardInfo& card);

    // Plays the flip; opening again replays it from the start.
    void openCard();

private:
    engine::Action* faceSequence_ = nullptr;  // retained
    engine::Action* backSequence_ = nullptr;  // retained
};

// A page view whose pages never follow the finger: a drag only records its direction, and pages
// change when the owning screen scrolls to one.
class TovaPageView : public engine::PageView {
public:
    static TovaPageView* create();
    static engine::Ref* createInstance() { return create(); }
    ~TovaPageView() override;
    bool init() override;

    engine::PageDragDirection getDragDirection() const { return dragDirection_; }

protected:
    void handleMoveLogic(const engine::Vec2& worldPoint) override;
    void handleReleaseLogic(const engine::Vec2& worldPoint) override;
    engine::Widget* createCloneInstance() const override { return create(); }
};

// Registers the card widgets with the layout reader under their class names.
void registerCardWidgets();

}  // namespace tova
