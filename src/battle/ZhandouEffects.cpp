// The battle's effects: what each step of the chain shows, where and for how long, and what it
// calls when it ends.
#include <cstdio>
#include <string>

#include "actions/Eases.h"
#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "base/Value.h"
#include "battle/ChainSteps.h"
#include "battle/TovaShake.h"
#include "battle/Zhandou.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "scene/Armature.h"
#include "scene/ArmatureDataManager.h"
#include "scene/LabelBMFont.h"
#include "scene/MotionStreak.h"
#include "scene/Sprite.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"

namespace tova {

namespace {

// The marks stay in the tree and are shown or put away by z-order alone. The reticles are
// reordered among this layer's children, the range marker among those of its own parent, hence two
// pairs of values.
constexpr int kAimShownZ = 30;
constexpr int kAimHiddenZ = -30;
constexpr int kRangeShownZ = 5;
constexpr int kRangeHiddenZ = -29;

// Partner places of the combo show as fractions of the window width, by number of partners:
// off screen, lined up, squeezed.
constexpr float kOffScreen[4][4] = {
    {1.11f}, {-0.12f, 1.11f}, {-0.12f, 1.11f, 1.33f}, {-0.33f, -0.11f, 1.11f, 1.33f}};
// The row is the number of partners minus one, and the unused places at a row's end aren't read.
// Two partners in a window 600 wide line up at 168 and 432, then squeeze to 246 and 354 toward the
// dragged card at 300.
constexpr float kLineUp[4][4] = {
    {0.61f}, {0.28f, 0.72f}, {0.18f, 0.61f, 0.83f}, {0.1f, 0.3f, 0.7f, 0.9f}};
constexpr float kSqueeze[4][4] = {
    {0.48f}, {0.41f, 0.59f}, {0.31f, 0.48f, 0.7f}, {0.23f, 0.43f, 0.57f, 0.77f}};

const char* speedLinesFor(int32_t group) {
    static const char* const names[] = {"suduxian_wumenpai", "suduxian_rujia", "suduxian_daojia",
                                        "suduxian_mojia",    "suduxian_fajia", "suduxian_zongheng",
                                        "suduxian_yinyang"};
    // Groups 0 to 6 have an entry; another value, such as -1 or 7, gets the second one instead of
    // reading past the table.
    return group >= 0 && group < 7 ? names[group] : "suduxian_rujia";
}

std::string attackArmatureFile(const char* name, const char* suffix) {
    // "dazhao" with ".csb" gives "animate/dazhao/dazhao.csb". Loading and dropping both build
    // their paths here, so the names they pass to the manager agree.
    return std::string("animate/") + name + "/" + name + suffix;
}

}  // namespace

// --- marks ------------------------------------------------------------------------------------

void Zhandou::showAimMarks() {
    const int32_t target = core_.target();
    if (target == BattleCore::kTargetNone) {
        removeAimMarks();
        return;
    }
    // Goes through all the places at each call, so a reticle left from the previous target goes
    // back behind when the aim moves on.
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m) {
        engine::Node* reticle = reticles_[static_cast<size_t>(m)];
        if (!reticle) continue;
        const bool marked = target == BattleCore::kTargetAll ? !core_.monster(m).dead : m == target;
        // Reticles are children of this layer while the monsters' layouts may have another parent,
        // so the position goes through window coordinates.
        if (marked) reticle->setPosition(toSpace(this, worldOf(monsterLayout(m))));
        reorderChild(reticle, marked ? kAimShownZ : kAimHiddenZ);
    }
    if (!rangeMarker_) return;
    engine::Node* parent = rangeMarker_->getParent();
    // Against all monsters the marker stands in the middle at three times its width; against one
    // it stands over that monster's column at normal width. Both branches set the scale, since the
    // aim can change from one to the other during a drag.
    if (target == BattleCore::kTargetAll) {
        rangeMarker_->setPosition(toSpace(parent, engine::Vec2(0.5f * win_.width, win_.height)));
        rangeMarker_->setScaleX(3);
    } else {
        rangeMarker_->setPosition(
            toSpace(parent, engine::Vec2(worldOf(monsterLayout(target)).x, win_.height)));
        rangeMarker_->setScaleX(1);
    }
    if (parent) parent->reorderChild(rangeMarker_, kRangeShownZ);
}

// Moves the marks behind rather than removing them, so the pointers stay valid and showAimMarks()
// can bring them back.
void Zhandou::removeAimMarks() {
    for (engine::Node* reticle : reticles_)
        if (reticle) reorderChild(reticle, kAimHiddenZ);
    if (!rangeMarker_) return;
    if (engine::Node* parent = rangeMarker_->getParent())
        parent->reorderChild(rangeMarker_, kRangeHiddenZ);
    rangeMarker_->setScaleX(1);
}

// --- banners, walk and entrance ---------------------------------------------------------------

void Zhandou::starSweep() {
    engine::Sprite* stars = engine::Sprite::createWithSpriteFrameName("stars.png");
    stars->setPosition(toSpace(this, engine::Vec2(-20, 0.44f * win_.height)));
    addChild(stars, 60, kBannerTagB);
    // The trail takes 1.6 seconds to fade, the same time that is added to the flight in the wait
    // below. Change the two together, or the trail is cut off or lingers.
    engine::MotionStreak* streak = engine::MotionStreak::create(
        1.6f, 3, 10, engine::Color3B(255, 248, 0), "zhandou/streak.png");
    streak->setPosition(stars->getPosition());
    addChild(streak, 60);
    // The trail follows the stars while they fly and fades after them.
    streak->schedule(
        [stars, streak](float) {
            // Once the stars have removed themselves they have no parent, and the streak stays at
            // the last position it was given.
            if (stars->getParent()) streak->setPosition(stars->getPosition());
        },
        "follow_stars");
    // The stars leave the tree after 0.6 seconds, but the scheduled callback still reads their
    // pointer until 2.2 seconds. This reference keeps them alive until then.
    stars->retain();
    streak->runAction(engine::Sequence::create(wait(0.6f + 1.6f), call([stars, streak] {
                                                   // The callback has to stop before the reference is
                                                   // given back, because it reads the stars.
                                                   streak->unschedule("follow_stars");
                                                   stars->release();
                                               }),
                                               engine::RemoveSelf::create()));
    stars->runAction(engine::Sequence::create(
        engine::MoveTo::create(0.6f, toSpace(this, engine::Vec2(win_.width, 0.45f * win_.height))),
        engine::RemoveSelf::create()));
}

void Zhandou::backgroundWalk(std::function<void()> after) {
    // Without a background the next step is called directly, so the chain goes on.
    if (!background_) {
        after();
        return;
    }
    // The targets are counted from this one position: four steps of 30 downward, swaying 10 to
    // either side. From (320, 480) the walk ends at (320, 360), and the next step follows after
    // 0.8 + 0.2 = 1 second.
    const engine::Vec2 p = background_->getPosition();
    background_->runAction(
        engine::Sequence::create(engine::MoveTo::create(0.2f, engine::Vec2(p.x - 10, p.y - 30)),
                                 engine::MoveTo::create(0.2f, engine::Vec2(p.x + 10, p.y - 60)),
                                 engine::MoveTo::create(0.2f, engine::Vec2(p.x - 10, p.y - 90)),
                                 engine::MoveTo::create(0.2f, engine::Vec2(p.x, p.y - 120)),
                                 wait(0.2f), call(std::move(after))));
}

void Zhandou::monstersEnter() {
    // The four scalings take 0.15 + 0.09 + 0.15 + 0.09 = 0.48 seconds and settle at the given
    // scale, 0.9 for the lead monster and 0.7 for the others.
    auto pop = [](float last) {
        return engine::Sequence::create(
            engine::ScaleTo::create(0.15f, 1.3f), engine::ScaleTo::create(0.09f, 0.8f),
            engine::ScaleTo::create(0.15f, 1.1f), engine::ScaleTo::create(0.09f, last));
    };
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
        if (engine::Layout* enemy = monsterLayout(m)) enemy->setOpacity(255);
    engine::Layout* lead = monsterLayout(0);
    auto banner = [this] { playStartAni(engine::Integer::create(kBannerPlayer)); };
    // The player's banner has to follow exactly once. It normally hangs on the lead monster's own
    // sequence; when that monster is absent or hidden, this layer waits the same 0.2 + 0.48 + 0.2
    // = 0.88 seconds instead.
    if (lead && lead->isVisible())
        lead->runAction(engine::Sequence::create(wait(0.2f), pop(0.9f), wait(0.2f), call(banner)));
    else
        runAction(engine::Sequence::create(wait(0.2f + 0.48f + 0.2f), call(banner)));
    // The side monsters pop at once and carry no callback, so the chain doesn't depend on them.
    for (int32_t m = 1; m < BattleCore::kMonsterCount; ++m)
        if (engine::Layout* enemy = monsterLayout(m)) enemy->runAction(pop(0.7f));
}

// --- hits -------------------------------------------------------------------------------------

void Zhandou::shakeBackground() {
    if (!background_) return;
    // Stops whatever moves the background, including a walk and the callback at its end. Don't
    // shake while backgroundWalk() is under way, or the step after it won't be called.
    background_->stopAllActions();
    if (core_.singleAttack())
        background_->runAction(FallOffShake::create(0.2f, 10));
    else
        background_->runAction(FallOffShake::create(0.5f, 20));
}

void Zhandou::floatDamage(const engine::Vec2& worldPosition, int32_t damage) {
    engine::LabelBMFont* number =
        engine::LabelBMFont::create(std::to_string(damage), "fonts/futura-48.fnt", 35);
    // Takes a window position and converts it, because the number is a child of this layer.
    // Several numbers may carry the same tag at once; each removes itself at the end of its jump,
    // so nobody has to look them up.
    number->setPosition(toSpace(this, worldPosition));
    addChild(number, 25, kDamageTag);
    number->runAction(engine::Sequence::create(
        engine::EaseIn::create(engine::JumpBy::create(0.8f, engine::Vec2(120, 0), 130, 1), 0.3f),
        engine::RemoveSelf::create()));
}

void Zhandou::hitReaction(int32_t monster) {
    // The judgement follows only when hitShown() says so, so every hit has to report here exactly
    // once, whichever way its reaction goes.
    auto judged = [this] {
        if (core_.hitShown()) luojiPanding();
    };
    engine::ImageView* picture = monsterPictures_[static_cast<size_t>(monster)];
    // A monster without a picture still reports its hit, or the battle would wait for it.
    if (!picture) {
        judged();
        return;
    }
    // The shake moves to places counted from here and ends exactly here, after 0.1 + 0.15 = 0.25
    // seconds. The picture should be at rest when this is read, or it would settle in a passing
    // position.
    const engine::Vec2 p = picture->getPosition();
    picture->runAction(engine::Sequence::create(
        engine::Blink::create(0.1f, 1), engine::MoveTo::create(0.05f, engine::Vec2(p.x - 10, p.y)),
        engine::MoveTo::create(0.05f, engine::Vec2(p.x + 10, p.y)),
        engine::MoveTo::create(0.05f, p), call(judged)));
}

void Zhandou::fallMonster(int32_t monster) {
    const size_t m = static_cast<size_t>(monster);
    // Noted at once, before the fade, while the layout is hidden and the core informed only when
    // the fade is over.
    fallen_[m] = true;
    auto hide = [this, monster] {
        if (engine::Layout* enemy = monsterLayout(monster)) enemy->setVisible(false);
        core_.setMonsterShown(monster, false);
    };
    // Both ways end in hide(), so the core also hears of a monster that has no picture to fade.
    if (monsterPictures_[m])
        monsterPictures_[m]->runAction(
            engine::Sequence::create(engine::FadeOut::create(0.2f), call(hide)));
    else
        hide();
}

engine::Node* Zhandou::playArmature(const char* name, const engine::Vec2& position, int tag,
                                    int zOrder, engine::Node* parent) {
    if (!parent) parent = this;
    // The data has to be registered before create(), which finds it by name. The position is a
    // window point, and the parent, this layer by default, owns the node; callers later take it
    // out by its tag and release the data with dropArmatureData().
    engine::ArmatureDataManager::getInstance()->addArmatureFileInfo(
        attackArmatureFile(name, "0.pvr.ccz"), attackArmatureFile(name, "0.plist"),
        attackArmatureFile(name, ".csb"));
    engine::Armature* armature = engine::Armature::create(name);
    armature->getAnimation()->playWithIndex(0);
    armature->setPosition(toSpace(parent, position));
    parent->addChild(armature, zOrder, tag);
    return armature;
}

void Zhandou::dropArmatureData(const char* name) {
    engine::ArmatureDataManager::getInstance()->removeArmatureFileInfo(
        attackArmatureFile(name, ".csb"));
}

// --- the player's attacks ---------------------------------------------------------------------

void Zhandou::singleAttackShow() {
    closeRanks();
    // Falls back to the first place when the core lists no target, so there is still a layout to
    // aim the effect at.
    const int32_t target = core_.attackTargets().empty() ? 0 : core_.attackTargets().front();
    const engine::Vec2 at(worldOf(monsterLayout(target)).x, 0.55f * win_.height);
    playArmature("putonggongji", at, kAttackTag, 30);
    // The hit lands after 4/12 of a second. The number is shown and the bar reduced before the
    // reaction, which comes last because it may lead straight to the judgement.
    runAction(engine::Sequence::create(wait(1.0f / 3), call([this, target] {
                                           dropArmatureData("putonggongji");
                                           shakeBackground();
                                           floatDamage(worldOf(monsterLayout(target)),
                                                       core_.damage());
                                           xuetiaoReduce(target);
                                           hitReaction(target);
                                       })));
    // Clears the effect at 5/12 of a second, 1/12 after the hit; its data has been dropped by
    // then, but the node plays on until here.
    runAction(engine::Sequence::create(wait(5.0f / 12), call([this] {
                                           removeChildByTag(kAttackTag);
                                           removeChildByTag(kParticleTag);
                                       })));
}

void Zhandou::comboShow() {
    TovaCardBtn* card = cardButton(comboSlot_);
    const size_t n = comboPartners_.size();
    // The place tables have rows for one to four partners. With another number, or without the
    // card or the fan, the show is skipped, but the attack still follows through comboDone().
    if (!card || !fan_ || n == 0 || n > 4) {
        comboDone();
        return;
    }
    const engine::Vec2 centre(0.5f * win_.width, 0.5f * win_.height);
    // Two or four partners stand evenly on both sides of the middle. With one or three there is
    // one more on the right, so the card moves left to 0.4 to make room.
    const float x = (n == 2 || n == 4) ? 0.5f : 0.4f;
    card->setRotation(0);
    card->runAction(
        engine::MoveTo::create(0.5f, toSpace(fan_, engine::Vec2(x * win_.width, centre.y))));
    // The backdrop goes three z-orders below the dragged card, so that card stays in front of it.
    // It starts transparent and is taken out by its tag in comboDone().
    engine::Sprite* backdrop = engine::Sprite::createWithSpriteFrameName("blackbg.png");
    backdrop->setPosition(toSpace(fan_, centre));
    backdrop->setOpacity(0);
    fan_->addChild(backdrop, card->getZOrder() - 3, kBlackBackdropTag);
    backdrop->runAction(engine::Sequence::create(wait(0.2f), engine::FadeIn::create(0.2f)));

    // Counts the partners still moving, so that only the last one starts the next step: with three
    // it goes 3, 2, 1, 0. It is set before the actions start, and the steps share it, so two of
    // them must not run at the same time.
    comboPending_ = static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) {
        TovaCardBtn* partner = cardButton(comboPartners_[i]);
        partner->setRotation(0);
        fan_->reorderChild(partner, 0);
        // Each partner first flies to (0, 200) in the fan's own space, then jumps to its place
        // beyond the window's edge, from where the line-up brings it in.
        partner->runAction(engine::Sequence::create(
            engine::MoveTo::create(0.25f, engine::Vec2(0, 200)),
            engine::Place::create(
                toSpace(fan_, engine::Vec2(kOffScreen[n - 1][i] * win_.width, centre.y))),
            call([this] {
                if (--comboPending_ > 0) return;
                closeRanks();
                comboLineUp();
            })));
    }
}

void Zhandou::comboLineUp() {
    const size_t n = comboPartners_.size();
    // The previous step has counted down to zero, so the counter is set again for the same
    // partners.
    comboPending_ = static_cast<int>(n);
    for (size_t i = 0; i < n; ++i)
        cardButton(comboPartners_[i])
            ->runAction(engine::Sequence::create(
                engine::MoveTo::create(0.1f,
                                       toSpace(fan_, engine::Vec2(kLineUp[n - 1][i] * win_.width,
                                                                  0.5f * win_.height))),
                call([this] {
                    if (--comboPending_ == 0) comboSqueeze();
                })));
}

void Zhandou::comboSqueeze() {
    const size_t n = comboPartners_.size();
    comboPending_ = static_cast<int>(n);
    // All partners stay at half the window's height. They move in while narrowing to 0.7 of their
    // width, then go back to the line-up places at full width, 0.16 seconds in all.
    const float y = 0.5f * win_.height;
    for (size_t i = 0; i < n; ++i)
        cardButton(comboPartners_[i])
            ->runAction(engine::Sequence::create(
                engine::Spawn::create(
                    engine::MoveTo::create(
                        0.08f, toSpace(fan_, engine::Vec2(kSqueeze[n - 1][i] * win_.width, y))),
                    engine::ScaleTo::create(0.08f, 0.7f, 1)),
                engine::Spawn::create(
                    engine::MoveTo::create(
                        0.08f, toSpace(fan_, engine::Vec2(kLineUp[n - 1][i] * win_.width, y))),
                    engine::ScaleTo::create(0.08f, 1, 1)),
                call([this] {
                    if (--comboPending_ > 0) return;
                    // Run on the layer once, by the last partner, so the pause of 0.3 seconds
                    // isn't repeated for each card.
                    runAction(engine::Sequence::create(wait(0.3f), call([this] { comboFlash(); })));
                })));
}

void Zhandou::comboFlash() {
    // The white sprite is a child of its card and isn't removed here; it goes out of sight when
    // comboDone() hides the card. It fades in and then stretches to seven times its width, 0.4
    // seconds together.
    auto flash = [](TovaCardBtn* card, std::function<void()> after) {
        engine::Sprite* white = engine::Sprite::createWithSpriteFrameName("baimengban.png");
        white->setOpacity(0);
        card->addChild(white, 20);
        engine::FiniteTimeAction* steps[] = {engine::FadeIn::create(0.2f),
                                             engine::ScaleTo::create(0.2f, 7, 1)};
        // The dragged card passes an empty function, so the callback is added only when there is
        // one.
        if (after)
            white->runAction(engine::Sequence::create(steps[0], steps[1], call(std::move(after))));
        else
            white->runAction(engine::Sequence::create(steps[0], steps[1]));
    };
    if (TovaCardBtn* card = cardButton(comboSlot_)) flash(card, {});
    // Counts the partners alone. The dragged card flashes for the same time but has no part in the
    // countdown.
    comboPending_ = static_cast<int>(comboPartners_.size());
    for (int32_t slot : comboPartners_)
        flash(cardButton(slot), [this] {
            if (--comboPending_ == 0) comboBanner();
        });
}

void Zhandou::comboBanner() {
    // The slot may hold no card any more; group 0 and skill 0 then stand in for it below.
    const std::optional<CardInfo>& card = core_.board()[static_cast<size_t>(comboSlot_)];
    const float w = win_.width, h = win_.height;
    // Created by name without loading its files, unlike in playArmature(), so the data has to be
    // registered before the show comes this far.
    engine::Armature* lines = engine::Armature::create("suduxian");
    lines->getAnimation()->play(speedLinesFor(card ? card->group : 0));
    lines->setPosition(toSpace(fan_, engine::Vec2(0.5f * w, 0.5f * h)));
    lines->setScaleY(2);
    fan_->addChild(lines, 27, kSpeedLinesTag);

    // The first entry is a picture file under skillhead/ and the second a sprite frame name. Both
    // are read without a check, so the list must have at least two.
    const std::vector<std::string> images =
        TovaData::getCData()->getSkillImgNameBySkillId(card ? card->skill : 0);
    engine::Sprite* head = engine::Sprite::create("skillhead/" + images[0]);
    head->setOpacity(0);
    head->setPosition(toSpace(fan_, engine::Vec2(1.1f * w, 0.5f * h)));
    fan_->addChild(head, 28, kSkillHeadTag);
    // Comes in from the right, slows down at 0.35 of the width and leaves to the left, 0.2 + 0.5 +
    // 0.7 = 1.4 seconds. In a window 600 wide that is from 660 to 210 to -600.
    head->runAction(engine::Sequence::create(
        engine::FadeIn::create(0.2f),
        engine::EaseExponentialOut::create(
            engine::MoveTo::create(0.5f, toSpace(fan_, engine::Vec2(0.35f * w, 0.5f * h)))),
        engine::EaseExponentialIn::create(
            engine::MoveTo::create(0.7f, toSpace(fan_, engine::Vec2(-w, 0.5f * h))))));

    engine::Sprite* name = engine::Sprite::createWithSpriteFrameName(images[1]);
    name->setOpacity(0);
    name->setPosition(toSpace(fan_, engine::Vec2(-0.5f * w, 0.37f * h)));
    fan_->addChild(name, 28, kSkillNameTag);
    // Crosses the other way and takes 0.2 + 0.6 + 0.7 = 1.5 seconds. It is the longer of the two,
    // so its end closes the show; if the head's times grow past it, the head would be removed in
    // mid-flight.
    name->runAction(engine::Sequence::create(
        engine::FadeIn::create(0.2f),
        engine::EaseExponentialOut::create(
            engine::MoveTo::create(0.6f, toSpace(fan_, engine::Vec2(0.55f * w, 0.37f * h)))),
        engine::EaseExponentialIn::create(
            engine::MoveTo::create(0.7f, toSpace(fan_, engine::Vec2(2 * w, 0.37f * h)))),
        call([this] { comboDone(); })));
}

void Zhandou::comboDone() {
    // comboShow() also comes here directly when it skips the show, so the fan may be missing here,
    // and so may any card below.
    if (fan_)
        for (int tag : {kSkillNameTag, kSpeedLinesTag, kSkillHeadTag, kBlackBackdropTag})
            fan_->removeChildByTag(tag);
    // A copy, so the dragged card can be added without changing the list of partners.
    std::vector<int32_t> shown = comboPartners_;
    shown.push_back(comboSlot_);
    for (int32_t slot : shown)
        if (TovaCardBtn* card = cardButton(slot)) {
            // The cards used are hidden and take no more touches, but their buttons stay in the
            // fan.
            card->setVisible(false);
            card->setTouchEnabled(false);
        }
    groupAttack();
}

void Zhandou::groupAttack() {
    playArmature("dazhao", engine::Vec2(0.5f * win_.width, 0.4f * win_.height), kAttackTag, 30);
    // The hit lands after 5/3 seconds, and the second sequence clears the effect at 2 seconds, 1/3
    // after it.
    runAction(
        engine::Sequence::create(wait(5.0f / 3), call([this] {
                                     dropArmatureData("dazhao");
                                     shakeBackground();
                                     // Copied before any HP is taken, so the numbers and the
                                     // reactions go to the same monsters even if the core's list
                                     // changes during the hit.
                                     const std::vector<int32_t> targets = core_.attackTargets();
                                     for (int32_t m : targets)
                                         floatDamage(worldOf(monsterLayout(m)), core_.damage());
                                     quntixuetiaoReduce();
                                     // Comes after all the bars have been reduced, because a
                                     // reaction may lead to the judgement.
                                     for (int32_t m : targets) hitReaction(m);
                                 })));
    runAction(engine::Sequence::create(wait(2.0f), call([this] {
                                           removeChildByTag(kAttackTag);
                                           removeChildByTag(kParticleTag);
                                       })));
}

// --- the monsters' strikes --------------------------------------------------------------------

void Zhandou::monsterStrike(int32_t monster) {
    engine::ImageView* picture = monsterPictures_[static_cast<size_t>(monster)];
    // Without a picture there is nothing to wind up, but the blow still has to fall, since the
    // judgement after it carries the chain on.
    if (!picture) {
        monsterBlow(1);
        return;
    }
    // A side monster hops up 20, swells to 1.1 and comes back, about 0.2 seconds in all. The two
    // moves cancel out, so the picture ends where it began.
    if (monster != 0) {
        picture->runAction(engine::Sequence::create(
            engine::MoveBy::create(0.051f, engine::Vec2(0, 20)),
            engine::ScaleTo::create(0.05f, 1.1f), engine::ScaleTo::create(0.05f, 1.0f),
            engine::MoveBy::create(0.051f, engine::Vec2(0, -20)),
            call([this] { monsterBlow(1); })));
        return;
    }
    char file[32];
    // Id 12 gives "monster/12.png". The longest 32-bit number takes 8 + 11 + 4 characters and the
    // closing zero, 24 bytes, so it fits the buffer.
    std::snprintf(file, sizeof file, "monster/%d.png", core_.monsterId(0));
    engine::Sprite* copy = engine::Sprite::create(file);
    copy->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    picture->addChild(copy, 20, kShineArmatureTag);
    // The lead monster winds up with a copy of its picture that grows to three times its size and
    // fades for half a second, while the picture itself stays as it is.
    copy->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleTo::create(0.5f, 3), engine::FadeOut::create(0.5f)),
        call([this] {
            engine::Node* strike =
                playArmature("dazhaoshouji", engine::Vec2(0.5f * win_.width, 0.5f * win_.height),
                             kAttackTag, 30);
            strike->setScale(1.2f);
            strike->runAction(FallOffShake::create(0.2f, 20));
            shakeBackground();
            // Run on the layer, not on the copy, which removes itself right after this callback
            // and would take the waiting blow with it.
            runAction(engine::Sequence::create(wait(0.2f), call([this] {
                                                   dropArmatureData("dazhaoshouji");
                                                   monsterBlow(2);
                                                   // The blow has just put up its own effect under
                                                   // kPlayerHitTag, so removing by the attack tag takes
                                                   // away only the strike.
                                                   removeChildByTag(kAttackTag);
                                                   removeChildByTag(kParticleTag);
                                               })));
        }),
        engine::RemoveSelf::create()));
}

void Zhandou::monsterBlow(int n) {
    playArmature("shanhong", engine::Vec2(0.5f * win_.width, 0.5f * win_.height), kPlayerHitTag,
                 30);
    shakeBackground();
    // Shows the damage the core holds at this moment, so the core must have worked out this
    // monster's strike beforehand.
    floatDamage(worldOf(player_), core_.damage());
    playerxuetiaoReduce();
    // The effect stays for n sixths of a second: about 0.17 for a side monster and 0.33 for the
    // lead one.
    runAction(engine::Sequence::create(wait(static_cast<float>(n) / 6), call([this] {
                                           removeChildByTag(kPlayerHitTag);
                                           dropArmatureData("shanhong");
                                           // Comes last, after the effect and its data are gone,
                                           // so that nothing the judgement starts under the same
                                           // tag or name is removed by the two lines above.
                                           luojiPanding();
                                       })));
}

}  // namespace tova
