#pragma once

#include <array>
#include <vector>

#include "battle/BattleCore.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class Layout;
class LoadingBar;
class Scene;
class Sprite;
}  // namespace engine

namespace tova {

class TovaCardBtn;

// The battle scene's layer: the battle layout, the chain of animations that carries a battle
// from its opening to the result, and the card drags that become attacks. The rules are the
// core's (BattleCore); this layer calls them at the points of the chain and draws what they
// decide.
//
// The chain, one player turn and one monsters' turn:
//   banner 111 -> cards enabled, friend cooldown, timer -> a drag (single attack, combo show and
//   group attack), the friend card, or the timer running out -> hit reactions -> judgement ->
//   banner 222 -> each living monster strikes, each followed by the judgement -> cards out, the
//   fan turns, the new deal -> banner 111 ...
// The battle ends in the judgement: the closing conversation (if the stage has one), then the
// result layer `Zhandoujieguo` as a child of this layer.
class Zhandou : public Screen<HeartbeatLayer> {
public:
    static const ScreenUses kUses;

    // Node tags and z-orders of the battle's effects.
    enum Tag {
        kCardTagBase = 1001,  // + k for the k-th placed card of the deal (card fan)
        kDamageTag = 2500,
        kParticleTag = 9000,
        kShineArmatureTag = 10101,  // also the lead monster's wind-up copy on its picture
        kShineClipTag = 10102,
        kEnemyTagBase = 13000,
        kPlayerTag = 14000,
        kReticleTagBase = 15000,
        kBannerTagA = 16000,
        kBannerTagB = 16001,  // also the star sweep (battle layer)
        kBlackBackdropTag = 16002,
        kSpeedLinesTag = 16004,
        kSkillHeadTag = 16005,
        kSkillNameTag = 16006,
        kHintArrowTag = 17000,
        kPlayerHitTag = 18001,
        kAttackTag = 30000,
    };
    static constexpr int kBannerPlayer = 111;
    static constexpr int kBannerMonsters = 222;
    static constexpr int kResultZOrder = 200;
    static constexpr int kResultTag = 16100;

    // A scene holding a protocol dispatcher and a battle layer at z-order 1.
    static engine::Scene* scene();
    static Zhandou* create();
    Zhandou();
    ~Zhandou() override;
    bool init() override;

    // --- the rule operations at their points of the chain -------------------------------------
    void initData();
    void initMonsterData(int32_t wave);
    // Deals the turn's cards and places their buttons, stacked and disabled.
    void shengchengCard();
    // Combos of the dealt cards, and the hint arrow on every card that has partners.
    void madeZuheByRand();
    void fadeEnemy(const engine::Vec2& point);
    bool singleAttack() const { return core_.singleAttack(); }
    void xuetiaoReduce(int32_t monster);
    void quntixuetiaoReduce();
    void playerxuetiaoReduce();
    void luojiPanding();
    void monsterAttackStart();
    void reduceJishitiao(float dt);
    void reduceFriendCardRound();
    void friendCardTouchover();
    int32_t getLastAliveMonsterIndex() const { return core_.getLastAliveMonsterIndex(); }
    void displayZhandoujieguo();
    static bool SortByAtk(const CardInfo& a, const CardInfo& b) {
        return BattleCore::SortByAtk(a, b);
    }

    // --- the chain's steps ----------------------------------------------------------------------
    // The banner of a turn: the object is an engine integer, 111 (the player's) or 222.
    void playStartAni(engine::Ref* object);
    void btnTouchEvent(engine::Ref* sender, engine::TouchEventType type);
    void friendTouch(engine::Ref* sender);

    // --- for tests and tools ---------------------------------------------------------------------
    const BattleCore& core() const { return core_; }
    BattleCore& core() { return core_; }
    // The card button of board slot `slot`, or null when the slot was not dealt this turn.
    TovaCardBtn* cardButton(int32_t slot) const;
    engine::Layout* monsterLayout(int32_t monster) const {
        return enemies_.at(static_cast<size_t>(monster));
    }
    engine::Layout* playerLayout() const { return player_; }
    engine::Layout* cardFan() const { return fan_; }
    engine::LoadingBar* hpBar() const { return hpBar_; }
    engine::LoadingBar* timeBar() const { return timeBar_; }
    engine::Label* cooldownLabel() const { return cooldownLabel_; }
    engine::Button* friendButton() const { return friendButton_; }
    engine::Sprite* rangeMarker() const { return rangeMarker_; }
    // The board slot being dragged, or -1.
    int32_t draggedSlot() const { return dragSlot_; }
    // Window position of anchor `index` (1..9) of a table: "Point_", "Point_up" or "Point_crowd".
    struct Anchor {
        engine::Vec2 position;  // in the card fan's space
        float rotation = 0;
        int zOrder = 0;
    };
    const Anchor& anchor(const char* table, int index) const;
    // The anchor numbers (1..9) used for `count` placed cards.
    static std::vector<int> anchorsFor(int count);

private:
    struct Card {
        int32_t slot = -1;
        TovaCardBtn* button = nullptr;  // a child of the fan
    };

    void bindWidgets();
    void readAnchors();
    void resetMonsters();
    void startOpening(engine::Ref* object = nullptr);
    void closingOver(engine::Ref* object);
    void showResult();
    void bannerEnded(int kind);
    void cardAttack(int32_t slot);
    void guideCard(engine::Ref* object);
    void guideDone(engine::Ref* object);

    // --- cards ----------------------------------------------------------------------------------
    // The placed cards still on the board, in the order they were placed.
    std::vector<Card> cardsInHand() const;
    void setCardsEnabled(bool enabled);
    void moveCardsTo(const char* table, float duration, bool rotate, std::function<void()> after);
    void closeRanks();
    void returnCard(int32_t slot);
    void raisePartners(bool raised);
    void addShine(TovaCardBtn* button);
    void removeShine(TovaCardBtn* button);
    void removeHintArrows();
    void nextPlayerTurn();

    // --- effects --------------------------------------------------------------------------------
    void showAimMarks();
    void removeAimMarks();
    void starSweep();
    void backgroundWalk(std::function<void()> after);
    void monstersEnter();
    void shakeBackground();
    void floatDamage(const engine::Vec2& worldPosition, int32_t damage);
    void hitReaction(int32_t monster);
    void fallMonster(int32_t monster);
    void drainPlayerHp(float dt);
    engine::Node* playArmature(const char* name, const engine::Vec2& position, int tag, int zOrder,
                               engine::Node* parent = nullptr);
    static void dropArmatureData(const char* name);
    void singleAttackShow();
    void comboShow();
    void comboLineUp();
    void comboSqueeze();
    void comboFlash();
    void comboBanner();
    void comboDone();
    void groupAttack();
    void monsterStrike(int32_t monster);
    void monsterBlow(int n);

    // A window point in the space of `node`.
    static engine::Vec2 toSpace(engine::Node* node, const engine::Vec2& windowPoint);
    engine::Vec2 worldOf(engine::Node* node) const;

    BattleCore core_;
    engine::Size win_;

    engine::ImageView* background_ = nullptr;
    engine::ImageView* bottomPanel_ = nullptr;
    engine::LoadingBar* timeBar_ = nullptr;
    engine::LoadingBar* hpBar_ = nullptr;
    engine::Layout* fan_ = nullptr;
    engine::ImageView* friendPanel_ = nullptr;
    engine::ImageView* friendCover_ = nullptr;
    engine::Label* cooldownLabel_ = nullptr;
    engine::Button* friendButton_ = nullptr;
    std::array<engine::Layout*, BattleCore::kMonsterCount> enemies_{};
    std::array<engine::ImageView*, BattleCore::kMonsterCount> monsterPictures_{};
    std::array<engine::ImageView*, BattleCore::kMonsterCount> monsterBars_{};
    engine::Layout* player_ = nullptr;
    std::array<engine::Node*, BattleCore::kMonsterCount> reticles_{};
    engine::Sprite* rangeMarker_ = nullptr;
    engine::Vec2 friendHome_;

    std::array<Anchor, 9> fanAnchors_{}, upAnchors_{}, crowdAnchors_{};
    std::vector<Card> placed_;  // this deal's buttons, in the order they were placed

    int32_t dragSlot_ = -1;      // the card held by the finger
    bool raised_ = false;        // the selected combo's partners stand raised
    bool friendFiring_ = false;  // the friend button was pressed this turn
    bool resultShown_ = false;
    bool opened_ = false;
    std::array<bool, BattleCore::kMonsterCount> fallen_{};
    int32_t comboSlot_ = -1;
    int32_t hpTarget_ = 100;              // the percentage the player's HP bar drains to
    std::vector<int32_t> comboPartners_;  // board slots of the combo on show, in board order
    int comboPending_ = 0;                // partners still in the current step of the show
};

}  // namespace tova
