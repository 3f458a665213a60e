/*
 * Plays the reveal of a finished draw: gears, light and rays run up, the card backs fly to their
 * places, and a touched back gives way to a turning card. init copies the draw's mode, kind and
 * cards out of the data store, sets up the widgets and starts a chain of timed callbacks: startAni
 * leads to cardScaleOut, that to burstRays, and the end of the burst makes the cards touchable.
 * From then on touches drive the screen: cardTouch counts the turned cards, and the last one
 * brings showMenu with the buttons to draw again or to leave. Widgets are looked up by path and
 * may come back null, so the stages test their pointers before use.
 */
#include "draw/ChoukaNei.h"

#include <algorithm>
#include <string>

#include "actions/Eases.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Value.h"
#include "battle/TovaShake.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "draw/ChoukaWai.h"
#include "guide/Xinshouyindao.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TextureCache.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace tova {

namespace {

// Counts the card buttons as well as the places of a multiple draw. init copies this many entries
// from an array of kSinglePlace + 1, so it must not exceed 7 while kSinglePlace is 6.
constexpr int kMultiCards = 6;
constexpr int kSinglePlace = 6;  // "Image_p1_6"
// Each gear's turn per gear period.
constexpr float kGearAngles[3] = {30, -14, 14};

// Button names count from 1 while card indexes count from 0: index 0 gives "Btn_card1" and index 5
// "Btn_card6". The place names below are not shifted, so index 0 gives "Image_p1_0".
std::string cardPath(int i) {
    return "Btn_card" + std::to_string(i + 1);
}
std::string placePath(int i) {
    return "Image_p1_" + std::to_string(i);
}
// This path is also the name of the sprite frame stored in init. cardTouch builds it again to hand
// the turning card its face, so both must go through this function.
std::string facePicture(const CardInfo& card) {
    return "card/medium/" + std::to_string(tovaGetCardId(card.id)) + "_m.png";
}

engine::FiniteTimeAction* call(std::function<void()> function) {
    return engine::CallFunc::create(std::move(function));
}

std::vector<WidgetUse> revealWidgets() {
    std::vector<WidgetUse> uses;
    static std::vector<std::string> paths;  // the declaration keeps pointers into it
    if (paths.empty()) {
        for (int i = 0; i < kMultiCards; ++i) {
            paths.push_back(cardPath(i));
            paths.push_back(cardPath(i) + "/Image_bai");
        }
        // Seven places, 0 to 6: the first six belong to a multiple draw, the last to a single one.
        for (int i = 0; i <= kSinglePlace; ++i) paths.push_back(placePath(i));
    }
    // The pointers are taken only after the last push_back. A vector that grows moves its strings,
    // and a short string keeps its characters inside itself, so earlier c_str pointers would
    // dangle. The kind follows from the path: "Btn_card1" is a button, while "Btn_card1/Image_bai"
    // has a slash and is an image.
    for (size_t i = 0; i < paths.size(); ++i)
        uses.push_back({paths[i].c_str(),
                        paths[i].find("Btn_card") == 0 && paths[i].find('/') == std::string::npos
                            ? WidgetKind::Button
                            : WidgetKind::ImageView});
    const char* const images[] = {
        "Image_bg",
        "Image_bg/Image_c1",
        "Image_bg/Image_c2",
        "Image_bg/Image_c3",
        "Image_bg/Image_zhongbai",
        "Image_bg/Image_guangxian",
        "Image_bg/Image_guangyun",
        "Image_bg/Image_guangxian_0",
        "Image_bg/Image_guangxian_1",
        "Image_bg/Image_guangxian_2",
        "Image_bg/Image_guangxian_3",
    };
    for (const char* path : images) uses.push_back({path, WidgetKind::ImageView});
    uses.push_back({"Button_again", WidgetKind::Button});
    uses.push_back({"Button_fanhui", WidgetKind::Button});
    return uses;
}

}  // namespace

// 1021 and 1022 are the text ids that showMenu puts on the again and back buttons.
const ScreenUses ChoukaNei::kUses = {
    "ChoukaNei", "choukanei/choukanei.csb", revealWidgets(), {1021, 1022}, {},
};

// Stars 1 and 2 share a frame, 3 and 4 the next, and 5 has its own. Any other value gives null.
// glowFrame must keep the same ranges, because init tests only the back frame before it passes
// both names on.
const char* ChoukaNei::backFrame(int star) {
    if (star == 1 || star == 2) return "tongkabei.png";
    if (star == 3 || star == 4) return "yinkabei.png";
    if (star == 5) return "jinkabei.png";
    return nullptr;
}

const char* ChoukaNei::glowFrame(int star) {
    if (star == 1 || star == 2) return "tongkafaguang.png";
    if (star == 3 || star == 4) return "yinkafaguang.png";
    if (star == 5) return "jinkafaguang.png";
    return nullptr;
}

ChoukaNei* ChoukaNei::create() {
    return engine::createAutoreleased<ChoukaNei>();
}

ChoukaNei::~ChoukaNei() = default;

ChoukaNei::ChoukaNei() : Screen(kUses) {
    observe("MSG_XSYD_6", &ChoukaNei::guideClose);
}

bool ChoukaNei::init() {
    if (!Screen::init()) return false;
    TovaData* data = TovaData::getCData();
    multiMode_ = data->drawMultiMode;
    kind_ = data->drawKind;
    // A multiple draw shows six cards and a single draw one; an answer with fewer cards shows
    // the ones it has, so that the last turn still brings the menu.
    const size_t wanted = multiMode_ == 1 ? kMultiCards : 1;
    // The copy keeps this screen's cards fixed even if the data store changes later. With six
    // wanted and four drawn, min gives 4, so four cards are taken and the iterator never passes
    // the end.
    cards_.assign(
        data->drawnCards.begin(),
        data->drawnCards.begin() + static_cast<long>(std::min(wanted, data->drawnCards.size())));
    if (cards_.size() < wanted)
        engine::log("ChoukaNei: the draw answer holds %zu of %zu cards", cards_.size(), wanted);

    if (!buildLayout()) return false;
    bind<engine::ImageView>("Image_bg");
    for (int i = 0; i < kMultiCards; ++i)
        bind<engine::ImageView>((cardPath(i) + "/Image_bai").c_str());
    for (size_t i = 0; i < cards_.size(); ++i) {
        engine::Button* button = bind<engine::Button>(cardPath(static_cast<int>(i)).c_str());
        if (!button) continue;
        // The tag is the index into cards_, not into cardButtons_. The two differ once a button
        // has been skipped above, and cardTouch needs the card that belongs to the button.
        button->setTag(static_cast<int>(i));
        const char* back = backFrame(cards_[i].star);
        if (back)
            button->loadTextures(back, glowFrame(cards_[i].star), "", engine::TextureSource::Frame);
        button->addTouchEventListener(this, &ChoukaNei::cardTouch);
        cardButtons_.push_back(button);
    }

    const char* const gearPaths[3] = {"Image_bg/Image_c1", "Image_bg/Image_c2",
                                      "Image_bg/Image_c3"};
    for (int g = 0; g < 3; ++g) gears_[g] = bind<engine::ImageView>(gearPaths[g]);
    light_ = bind<engine::ImageView>("Image_bg/Image_zhongbai");
    rays_ = bind<engine::ImageView>("Image_bg/Image_guangxian");
    halo_ = bind<engine::ImageView>("Image_bg/Image_guangyun");
    for (int r = 0; r < 4; ++r)
        extraRays_[r] =
            bind<engine::ImageView>(("Image_bg/Image_guangxian_" + std::to_string(r)).c_str());
    for (engine::ImageView* image :
         {light_, rays_, halo_, extraRays_[0], extraRays_[1], extraRays_[2], extraRays_[3]})
        if (image) image->setOpacity(0);
    for (int g = 0; g < 3; ++g)
        if (gears_[g])
            gears_[g]->runAction(engine::RepeatForever::create(
                engine::RotateBy::create(gearPeriod_, kGearAngles[g])));

    again_ = bind<engine::Button>("Button_again");
    back_ = bind<engine::Button>("Button_fanhui");
    for (engine::Button* button : {again_, back_}) {
        if (!button) continue;
        // The menu buttons stay transparent and deaf to touches until showMenu has faded them in.
        button->setTouchEnabled(false);
        button->setOpacity(0);
    }
    if (again_) onTouchEnded(again_, &ChoukaNei::againTouch);
    if (back_) onTouchEnded(back_, &ChoukaNei::fanhuiTouch);

    // The faces are protected pictures: deciphered once, held as frames named by their path so
    // that the turning card finds them at once.
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    for (const CardInfo& card : cards_) {
        const std::string path = facePicture(card);
        engine::Texture* texture = engine::TextureCache::getInstance()->addImageEncrpy(path);
        if (!texture) continue;  // that card turns to no face
        frames->addSpriteFrame(engine::SpriteFrame::create(texture, 0, 0, texture->getPixelWidth(),
                                                           texture->getPixelHeight()),
                               path);
    }

    // The places only lend their positions.
    engine::ImageView* places[kSinglePlace + 1] = {};
    for (int i = 0; i <= kSinglePlace; ++i) {
        places[i] = bind<engine::ImageView>(placePath(i).c_str());
        // A hidden place still has its position, which cardScaleOut reads as the target of a
        // card's flight.
        if (places[i]) places[i]->setVisible(false);
    }
    if (multiMode_ == 1)
        places_.assign(places, places + kMultiCards);
    else
        places_.assign(1, places[kSinglePlace]);

    startAni();
    setCardsTouchable(false);
    return true;
}

// Three sequences run side by side and meet by their timing alone: the halo's and the rays' both
// reach their callback after 3 seconds (2 + 1 and 1 + 1 + 1). A changed duration in one must be
// matched in the other. The callbacks hold a bare this, so they must not outlive the layer.
void ChoukaNei::startAni() {
    using namespace engine;
    if (light_)
        light_->runAction(
            Sequence::create(Spawn::create(FadeIn::create(1), ScaleTo::create(1, 1.6f)),
                             call([this] { changeGearSpeed(-0.1f); })));
    if (halo_)
        halo_->runAction(Sequence::create(
            Spawn::create(FadeIn::create(2), ScaleTo::create(2, 1.3f)),
            call([this] { changeGearSpeed(-0.1f); }), ScaleTo::create(1, 1.9f), call([this] {
                if (light_) {
                    light_->setScale(0.8f);
                    light_->setOpacity(125);
                }
                halo_->runAction(RepeatForever::create(RotateBy::create(0.4f, 7)));
            })));
    // This sequence is the one that leads to the cards. After its 3 seconds the halo shrinks for
    // 0.4 and shakes for 0.6, so cardsOut runs at about 4 seconds, or at 3 when there is no halo.
    if (rays_)
        rays_->runAction(Sequence::create(
            FadeIn::create(1), ScaleTo::create(1, 0), DelayTime::create(1), call([this] {
                auto cardsOut = [this] {
                    if (light_) {
                        light_->setScale(1);
                        light_->setOpacity(255);
                    }
                    if (halo_) halo_->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1.6f)));
                    cardScaleOut();
                };
                if (!halo_) {
                    cardsOut();
                    return;
                }
                halo_->runAction(Sequence::create(EaseBounceInOut::create(ScaleTo::create(0.4f, 1)),
                                                  FallOffShake::create(0.6f, 5), call(cardsOut)));
            })));
    // The extra rays start 0.3, 0.6 and 0.9 seconds in and end at 2.3, 2.6 and 2.9, before the
    // cards come. They finish opaque but at scale 0, which lets burstRays show them by scaling
    // alone.
    for (int r = 0; r < 3; ++r)
        if (extraRays_[r])
            extraRays_[r]->runAction(Sequence::create(DelayTime::create(0.3f * (r + 1)),
                                                      FadeIn::create(1), ScaleTo::create(1, 0)));
}

// The period is shared by all three gears and carries over between calls. With light and halo
// present, startAni takes off 0.1 twice, and the 0.1 from burstRays leaves it 0.1 below its
// starting value.
void ChoukaNei::changeGearSpeed(float periodChange) {
    // Each change adds one more endless turn on top of those already running.
    gearPeriod_ += periodChange;
    for (int g = 0; g < 3; ++g)
        if (gears_[g])
            gears_[g]->runAction(engine::RepeatForever::create(
                engine::RotateBy::create(gearPeriod_, kGearAngles[g])));
}

void ChoukaNei::cardScaleOut() {
    using namespace engine;
    for (size_t i = 0; i < cardButtons_.size(); ++i) {
        Button* button = cardButtons_[i];
        button->setTouchEnabled(false);
        ImageView* place = i < places_.size() ? places_[i] : nullptr;
        // Without a place the card fades in where it stands.
        const Vec2 target = place ? place->getPosition() : button->getPosition();
        // The cover starts to fade 0.4 seconds after its card has landed and is gone 0.4 seconds
        // later.
        Widget* cover = button->getChildByName("Image_bai");
        std::vector<FiniteTimeAction*> steps = {
            DelayTime::create(0.2f * static_cast<float>(i)),
            Spawn::create(FadeIn::create(0.4f), ScaleTo::create(0.4f, 0.6f),
                          MoveTo::create(0.4f, target)),
            call([cover] {
                if (cover)
                    cover->runAction(
                        Sequence::create(DelayTime::create(0.4f), FadeOut::create(0.4f)));
            })};
        // Only the first card carries the burst, so it runs once, 0.4 seconds after the cards set
        // off.
        if (i == 0) steps.push_back(call([this] { burstRays(); }));
        button->runAction(Sequence::create(steps));
    }
    // An answer without cards has nothing to turn: the menu comes at once.
    if (cardButtons_.empty()) burstRays();
}

void ChoukaNei::burstRays() {
    using namespace engine;
    if (rays_) rays_->runAction(ScaleTo::create(0.6f, 7));
    auto ready = [this] {
        changeGearSpeed(0.1f);
        setCardsTouchable(true);
        if (cardButtons_.empty()) showMenu();
    };
    const float angles[3] = {15, 30, 45};
    for (int r = 0; r < 3; ++r) {
        if (!extraRays_[r]) continue;
        extraRays_[r]->setRotation(angles[r]);
        std::vector<FiniteTimeAction*> steps = {DelayTime::create(0.2f * (r + 1)),
                                                ScaleTo::create(0.6f, 7)};
        // The third ray ends the burst 0.6 + 0.6 = 1.2 seconds after it began, 1.6 after the cards
        // set off. The sixth card lands at 5 * 0.2 + 0.4 = 1.4, so it is in place before touches
        // are let in.
        if (r == 2) steps.push_back(call(ready));
        extraRays_[r]->runAction(Sequence::create(steps));
    }
    if (!extraRays_[2]) ready();
}

// A turned card's button is hidden and therefore skipped, which keeps it from being switched on
// again.
void ChoukaNei::setCardsTouchable(bool touchable) {
    for (engine::Button* button : cardButtons_)
        if (button->getTag() != -1 && button->isVisible()) button->setTouchEnabled(touchable);
}

void ChoukaNei::cardTouch(engine::Ref* sender, engine::TouchEventType type) {
    auto* button = dynamic_cast<engine::Button*>(sender);
    if (type != engine::TouchEventType::Ended || !button) return;
    const int i = button->getTag();
    // The visibility test makes a card count once: its button is hidden on the first turn, so a
    // second touch cannot raise turned_ again.
    if (i < 0 || i >= cardCount() || !button->isVisible()) return;
    const CardInfo& card = cards_[static_cast<size_t>(i)];
    const char* glow = glowFrame(card.star);
    TovaFanCard* turning =
        TovaFanCard::create(facePicture(card).c_str(), glow ? glow : "", 0.5f, 0, card);
    // Nothing has changed at this point, so the back stays in place and can be touched again.
    if (!turning) return;
    addChild(turning, kTurningCardZOrder);
    button->setVisible(false);
    button->setTouchEnabled(false);
    // The same scale the button reached in cardScaleOut, so the card does not jump in size when it
    // takes over.
    turning->setScale(0.6f);
    // The button's position is relative to its parent, while the turning card is a child of this
    // layer. A button at (100, 50) in a parent at (20, 10) puts the card at (120, 60).
    engine::Vec2 at = button->getPosition();
    if (engine::Node* parent = button->getParent()) at = at + parent->getPosition();
    turning->setPosition(at);
    turning->openCard();
    if (++turned_ == cardCount()) showMenu();
}

void ChoukaNei::showMenu() {
    using namespace engine;
    for (Button* button : {again_, back_}) {
        if (!button) continue;
        const bool isAgain = button == again_;
        // Title and touch come only after the fade, so a button cannot be pressed while still half
        // transparent. For a player in the guide the back button also gets a guide layer, whose
        // ended touch goes to the same fanhuiTouch.
        button->runAction(Sequence::create(FadeIn::create(0.3f), call([this, button, isAgain] {
                                               button->setTitleText(text(isAgain ? 1021 : 1022));
                                               button->setTouchEnabled(true);
                                               if (!isAgain && TovaData::getCData()->isXinshou) {
                                                   Xinshouyindao::layOver(
                                                       this, button,
                                                       [this](Ref* sender, TouchEventType type) {
                                                           if (type == TouchEventType::Ended)
                                                               fanhuiTouch(sender);
                                                       },
                                                       6);
                                               }
                                           })));
    }
}

void ChoukaNei::againTouch(engine::Ref*) {
    // The draw is sent before the removal because removing the layer may destroy it, and
    // multiMode_ and kind_ with it. Both were copied in init, so the repeat asks for the same sort
    // of draw.
    ChoukaWai::sendDraw(multiMode_, kind_);
    removeFromParentAndCleanup(true);
}

void ChoukaNei::fanhuiTouch(engine::Ref*) {
    removeFromParentAndCleanup(true);
}

// Answers the guide's notification instead of a touch. The guide layer goes first, then this one,
// and MSG_XSYD_7 is posted only once the screen has left its parent.
void ChoukaNei::guideClose(engine::Ref*) {
    removeChildByTag(Xinshouyindao::kTag, true);
    retain();  // the notification below may be the last thing this layer does
    removeFromParentAndCleanup(true);
    engine::NotificationCenter::getInstance()->postNotification("MSG_XSYD_7",
                                                                engine::Integer::create(7));
    // Must stay last: it gives back the reference taken above and may destroy the layer, after
    // which no member can be used.
    release();
}

}  // namespace tova
