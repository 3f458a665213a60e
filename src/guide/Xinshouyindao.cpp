#include "guide/Xinshouyindao.h"

#include <algorithm>
#include <cmath>

#include "base/Array.h"
#include "base/Value.h"
#include "data/TableRow.h"
#include "data/TovaData.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/ClippingNode.h"
#include "scene/Director.h"
#include "scene/DrawNode.h"
#include "scene/Sprite.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TouchGroup.h"

namespace tova {

namespace {

// Marks a table line that is not the master's; showLine then takes the hint at the same index.
const char* const kNoLine = "-1";

// The hole over the target: its centre (where the tap target goes) and the rectangle the mask
// leaves open. The placement was tuned per step against the screens the guide covers; windows
// other than 960 points high put several targets higher than their world position.
struct Hole {
    engine::Vec2 centre;
    engine::Rect rect;
};

// For step 2 and a 100 x 80 button in a window 1136 high, the centre rises by 0.68 * 80 = 54.4 and
// the rectangle around it is 98 wide and 67.2 high. In a window 960 high the centre stays at the
// world position. Steps without a case keep the world position at any height.
Hole holeFor(int step, const engine::Vec2& world, const engine::Size& size, float windowHeight) {
    const bool window960 = std::fabs(windowHeight - 960.0f) < 0.5f;
    const float h = size.height;
    auto raised = [&](float by) {
        return window960 ? world : engine::Vec2(world.x, world.y + by * h);
    };
    engine::Vec2 centre = world;
    switch (step) {
        case 2:
            centre = raised(0.68f);
            break;
        case 8:
            // Steps 8, 13 and 14 start from fixed points and ignore where the button is; its
            // height still counts, except for step 8 at 960. With a height of 80, step 8 otherwise
            // lands at y = 41.6 + 662 = 703.6.
            centre = window960 ? engine::Vec2(302, 662) : engine::Vec2(302, 0.52f * h + 662);
            break;
        case 10:
        case 23:
        case 27:
            centre = raised(1.0f);
            break;
        case 11:
            centre = raised(1.7f);
            break;
        case 12:
            centre = raised(1.46f);
            break;
        case 13:
        case 14:
            centre = engine::Vec2(320, 0.52f * h + 120);
            break;
        case 22:
            centre = raised(0.4f);
            break;
        case 32:
            centre = engine::Vec2(-200, -200);  // no button: off screen
            break;
        default:
            break;
    }
    const float width = 0.98f * size.width;
    const float height = 0.84f * h;
    Hole hole{centre, engine::Rect(centre.x - width / 2, centre.y - height / 2, width, height)};
    // The battle's card is dragged upwards: the hole reaches over the monsters, its lower edge
    // staying at the card.
    if (step == 13 || step == 14) hole.rect.size.height = 4.7f * height;
    return hole;
}

bool isBattleStep(int step) {
    return step == 13 || step == 14;
}

constexpr WidgetAt<engine::ImageView> kMasterBox{"Image_duihua_shifu"};
constexpr WidgetAt<engine::Label> kMasterText{
    "Image_duihua_shifu/Image_wenzi_wai/Image_wenzidi/Label_wenzi"};
constexpr WidgetAt<engine::ImageView> kHintBox{"Image_duihua_tishi"};
constexpr WidgetAt<engine::Label> kHintText{
    "Image_duihua_tishi/Image_wenzi_wai/Image_wenzidi/Label_wenzi"};
constexpr WidgetAt<engine::Button> kTarget{"Button_zhiyin"};
constexpr WidgetAt<engine::Button> kContinue{"Button_big"};
}  // namespace

const ScreenUses Xinshouyindao::kUses = {
    "Xinshouyindao",
    "xinshouyindao/xinshouyindao.csb",
    {
        kMasterBox,
        kMasterText,
        kHintBox,
        kHintText,
        kTarget,
        kContinue,
    },
    {},
    {},
};

Xinshouyindao* Xinshouyindao::create(engine::Widget* button, engine::TouchEventListener handler,
                                     int step) {
    return engine::createAutoreleased<Xinshouyindao>(button, std::move(handler), step);
}

Xinshouyindao* Xinshouyindao::layOver(engine::Node* owner, engine::Widget* button,
                                      engine::TouchEventListener handler, int step, int zOrder) {
    Xinshouyindao* overlay = create(button, std::move(handler), step);
    if (overlay) owner->addChild(overlay, zOrder, kTag);
    return overlay;
}

// An overlay whose parent is not the owner stays where it is. The caller's pointer is cleared in
// either case, which is why it is passed by reference.
void Xinshouyindao::lift(engine::Node* owner, engine::Layer*& overlay) {
    if (overlay && overlay->getParent() == owner) owner->removeChild(overlay, true);
    overlay = nullptr;
}

Xinshouyindao::~Xinshouyindao() = default;

// Some steps post their successor: 7 gives 8, 8 gives 9, 18 gives 19 and 20 gives 21. Steps 9, 19,
// 21 and 32 give 0. The others from 1 to 31 post themselves, so 12 gives 12, and numbers outside
// that range give 0.
int Xinshouyindao::postedStepFor(int step) {
    switch (step) {
        case 7:
            return 8;
        case 8:
            return 9;
        case 18:
            return 19;
        case 20:
            return 21;
        case 9:
        case 19:
        case 21:
        case 32:
            return 0;
        default:
            return step >= 1 && step <= 31 ? step : 0;
    }
}

Xinshouyindao::Xinshouyindao() : Screen(kUses) {
    observe("111111", &Xinshouyindao::closeOverlay);
    observe("222222", &Xinshouyindao::hideTarget);
    observe("333333", &Xinshouyindao::resumeTouches);
}

bool Xinshouyindao::init(engine::Widget* button, engine::TouchEventListener /*handler*/, int step) {
    if (!Screen::init()) return false;
    // A widget on no layout (a screen's stand-in for one its layout lacks) has no place to cut
    // a hole at: no overlay rather than a veil with a hole in the corner.
    if (button && !button->getParent()) {
        engine::log("guide step %d: its target \"%s\" is on no layout; no overlay", step,
                    button->getName().c_str());
        return false;
    }
    step_ = step;

    if (engine::Array* rows = TovaData::getCData()->getXinshouyindaoDuihuaByIndex(step)) {
        for (engine::Ref* row : *rows) {
            masterLines_.emplace_back(rowText(row, "shifu"));
            hintLines_.emplace_back(rowText(row, "tishi"));
        }
    }
    // A step without talk still shows its hole, as if it had one empty hint.
    if (masterLines_.empty()) {
        masterLines_.emplace_back(kNoLine);
        hintLines_.emplace_back();
    }

    if (!buildLayout()) return false;
    masterBox_ = bind(kMasterBox);
    masterText_ = bind(kMasterText);
    hintBox_ = bind(kHintBox);
    hintText_ = bind(kHintText);
    target_ = bind(kTarget);
    big_ = bind(kContinue);

    // The panel and the continue button cover the window, whatever its height, so that no touch
    // reaches the screen below except through the hole.
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    if (engine::Widget* root = layoutRoot()) root->setSize(window);
    big_->setName("btn_big");
    big_->setSize(window);
    big_->setPosition(window.width / 2, window.height / 2);
    onTouchEnded(big_, &Xinshouyindao::bigBtnTouch);

    const engine::Vec2 world =
        button ? button->convertToWorldSpaceAR(engine::Vec2()) : engine::Vec2(-200, -200);
    const engine::Size size = button ? button->getBoundingBox().size : engine::Size();
    const Hole hole = holeFor(step, world, size, window.height);
    buildMask(hole.rect);

    target_->setName("myname");
    target_->setSize(engine::Size(size.width * 1.1f, size.height * 1.1f));
    target_->setPosition(hole.centre);
    target_->addTouchEventListener(this, &Xinshouyindao::chuanruBtnTouch);
    if (isBattleStep(step)) {
        engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("xs_jiantou.png");
        arrow->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        arrow->setPosition(0, 450);
        target_->addChild(arrow);
    }

    // The hint box is set for the common case; these steps' targets sit where it would cover
    // them.
    float shift = 0;
    if (((step == 23 || step == 27) && std::fabs(window.height - 960.0f) < 0.5f)) {
        shift = 50;
        scheduleOnce([this](float) { hintBox_->setPositionY(hintBox_->getPositionY() + 50); },
                     0.01f, "raise_hint");
    } else if (step == 18) {
        shift = -200;
        scheduleOnce([this](float) { hintBox_->setPositionY(hintBox_->getPositionY() - 200); },
                     0.01f, "lower_hint");
    }
    if (button) keepHintOffTarget(world, hole.rect, shift, window);

    line_ = 0;
    showLine(0);
    return true;
}

// Any other step whose target lies under the hint box (where it will be once the shift above is
// made) gets the box moved beside the hole, on the side with more room, so the player sees what
// the hint names.
void Xinshouyindao::keepHintOffTarget(const engine::Vec2& centre, const engine::Rect& hole,
                                      float shift, const engine::Size& window) {
    const engine::Rect box = hintBox_->getBoundingBox();
    const float y = box.origin.y + shift;
    const bool covers = centre.x > box.getMinX() && centre.x < box.getMaxX() && centre.y > y &&
                        centre.y < y + box.size.height;
    if (!covers) return;
    constexpr float kGap = 16;
    const float half = box.size.height / 2;
    const bool above = window.height - hole.getMaxY() >= hole.getMinY();
    const float wanted = above ? hole.getMaxY() + kGap + half : hole.getMinY() - kGap - half;
    const float clamped = std::max(half, std::min(window.height - half, wanted));
    hintBox_->setPositionY(hintBox_->getPositionY() + (clamped - (y + half)));
}

void Xinshouyindao::buildMask(const engine::Rect& hole) {
    engine::Widget* root = layoutRoot();
    if (!root) return;
    engine::DrawNode* stencil = engine::DrawNode::create();
    stencil->drawSolidRect(hole.origin, engine::Vec2(hole.getMaxX(), hole.getMaxY()),
                           engine::Color4F(1, 1, 1, 1));
    mask_ = engine::ClippingNode::create(stencil);
    // Inverted, the mask draws its picture everywhere except inside the stencil. Hiding the
    // stencil in showLine therefore closes the hole.
    mask_->setInverted(true);
    engine::Sprite* dark = engine::Sprite::createWithSpriteFrameName("bantoubg.png");
    dark->setScale(400);
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    dark->setPosition(window.width / 2, window.height / 2);
    mask_->addChild(dark, 1, kMaskPictureTag);
    root->addChild(mask_, 2, kMaskTag);
}

void Xinshouyindao::showLine(size_t index) {
    if (index >= masterLines_.size()) return;
    const bool master = masterLines_[index] != kNoLine;
    masterBox_->setVisible(master);
    if (master) masterText_->setText(masterLines_[index]);
    // An empty hint (a step without talk) shows no box.
    hintBox_->setVisible(!master && !hintLines_[index].empty());
    if (!master) hintText_->setText(hintLines_[index]);
    if (mask_ && mask_->getStencil()) mask_->getStencil()->setVisible(!master);
    target_->setVisible(!master);
    target_->setTouchEnabled(!master);
    // In the battle the card under the hole is dragged itself: the overlay lets the touch
    // through while the hint shows.
    if (isBattleStep(step_) && touchGroup()) touchGroup()->setTouchEnabled(master);
}

// Past the last line line_ equals the line count, and the answer is false whatever kind the last
// line was.
bool Xinshouyindao::showsMasterLine() const {
    return line_ < masterLines_.size() && masterLines_[line_] != kNoLine;
}

void Xinshouyindao::bigBtnTouch(engine::Ref* /*sender*/) {
    ++line_;
    if (line_ < masterLines_.size()) {
        showLine(line_);
        return;
    }
    line_ = masterLines_.size();
    big_->setTouchEnabled(false);
    // The owner may remove this overlay while the notification is delivered: nothing follows.
    if (step_ == 32) postStep(32);
}

void Xinshouyindao::chuanruBtnTouch(engine::Ref* /*sender*/, engine::TouchEventType type) {
    // In step 14 the start of the touch posts 13 and its end posts 14; in step 13 both post 13.
    if (type == engine::TouchEventType::Began && isBattleStep(step_)) {
        postStep(13);
        return;
    }
    if (type != engine::TouchEventType::Ended) return;
    if (const int number = postedStepFor(step_)) postStep(number);
}

// The number travels twice, in the name and in the object: 8 posts "MSG_XSYD_8" with an Integer of
// 8.
void Xinshouyindao::postStep(int number) {
    engine::NotificationCenter::getInstance()->postNotification(
        "MSG_XSYD_" + std::to_string(number), engine::Integer::create(number));
}

void Xinshouyindao::closeOverlay(engine::Ref* /*object*/) {
    // The removal may release the last reference to this overlay, so it must stay the final
    // statement.
    removeFromParentAndCleanup(true);
}

void Xinshouyindao::hideTarget(engine::Ref* /*object*/) {
    target_->setVisible(false);
    target_->setTouchEnabled(false);
}

void Xinshouyindao::resumeTouches(engine::Ref* /*object*/) {
    big_->setTouchEnabled(true);
    target_->setTouchEnabled(true);
}

}  // namespace tova
