#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "battle/BattleUnit.h"
#include "battle/SkillRows.h"
#include "data/TovaRecords.h"

namespace tova {

// The battle's state and rules, computed without any screen. The battle layer owns one and calls
// its operations at the points of its animation chain; the core reads the data store and the
// configuration tables, writes only `battleWin`, and never posts or draws.
//
// One battle, as the layer drives it:
//   initData()                                   setup (player, monsters, friend, timer)
//   shengchengCard(); madeZuheByRand()           deal and combos of a player turn
//   reduceFriendCardRound(); startTurnTimer()    after the opening banner
//   selectCard(s); fadeEnemy(x); startCardAttack()   or friendCardTouchover(), or the timer
//                                                     runs out (reduceJishitiao)
//   xuetiaoReduce(m) / quntixuetiaoReduce(); hitShown() per target; luojiPanding()
//   monsterAttackStart(); playerxuetiaoReduce(); luojiPanding()   per monster, until
//   monsterAttackStart() returns -1, then the next deal.
class BattleCore {
public:
    static constexpr int kBoardSlots = 5;
    static constexpr int kMonsterCount = 3;
    static constexpr int32_t kTargetNone = -1;
    static constexpr int32_t kTargetAll = 4;
    static constexpr int32_t kGuideExtraHp = 600;  // monster 0 while the newbie guide runs

    // Partner mask of one board card: 1 for a partner slot, -1 otherwise.
    using Mask = std::array<int32_t, kBoardSlots>;
    // Board slots 0..4; an unfilled slot (a draw of an empty deck slot) holds nothing.
    using Board = std::array<std::optional<CardInfo>, kBoardSlots>;
    // Seconds since the epoch; the deal seeds the process-wide generator with it.
    using TimeSource = std::function<std::time_t()>;

    enum class Phase {
        Dealing,       // between turns: deal, combos, banner
        PlayerTurn,    // the timer runs and the player may attack
        PlayerAttack,  // the player's attack is under way
        MonstersTurn,
        Over,
    };
    enum class Judgement {
        MonstersTurn,  // the player's attack left monsters standing
        NextMonster,   // a monster hit the player, who still stands
        Win,
        Loss,
    };
    struct TimerTick {
        bool expired = false;      // the turn is over without an attack by the player
        int32_t shownPercent = 0;  // what the time bar shows (truncated percentage)
    };
    struct FriendRound {
        bool ready = false;     // the friend card can be fired this turn
        int32_t remaining = 0;  // turns left, shown on the cooldown label when not ready
    };

    // Without a time source the deal reads the wall clock.
    explicit BattleCore(TimeSource clock = {});
    void setTimeSource(TimeSource clock);

    // Screen width W in points: the three target columns are W/3 wide.
    void setScreenWidth(float width) { screenWidth_ = width; }
    // Whether the layer still shows a monster (monsters 1 and 2 can only be aimed at while shown).
    void setMonsterShown(int32_t monster, bool shown);

    // --- setup ----------------------------------------------------------------------------------
    // Reads the deck, the friend, the stage and the guide flag from the data store and builds the
    // units (monsters through initMonsterData). Music is the layer's: see isBossStage().
    void initData();
    // Builds the three monster units from the stage's first three monster ids. The wave argument
    // is not used: a stage has one wave.
    void initMonsterData(int32_t wave);

    // --- player turn ----------------------------------------------------------------------------
    void shengchengCard();
    void madeZuheByRand();

    Mask skill8001(int32_t slot, int32_t level, const Board& board) const;  // country
    Mask skill8002(int32_t slot, int32_t level, const Board& board) const;  // sex
    Mask skill8003(int32_t slot, int32_t level, const Board& board) const;  // star
    Mask skill8004(int32_t slot, int32_t level, const Board& board) const;  // group
    Mask skill8005(int32_t slot, int32_t level, const Board& board) const;  // board position
    Mask skill8006(int32_t slot, int32_t level, const Board& board) const;  // lead monster
    Mask skill8007(int32_t slot, int32_t level, const Board& board) const;  // never
    Mask skill8008(int32_t slot, int32_t level, const Board& board) const;  // named cards
    Mask skill8009(int32_t slot, int32_t level, const Board& board) const;  // player HP
    Mask skill8010(int32_t slot, int32_t level, const Board& board) const;  // own level
    // The mask of the card in `slot` by its skill type; all -1 for an unfilled slot.
    Mask partnersOf(int32_t slot, const Board& board) const;

    // Touch began on the card in `slot`: takes its partner mask from the combo table, or marks
    // the attack single when it has none.
    void selectCard(int32_t slot);
    void clearSelection();
    // Target choice for a card dragged above the release line, x being the touch point.
    void fadeEnemy(float x);
    bool singleAttack() const { return single_; }
    // Release above the line: computes the damage and the targets, takes the card (and its
    // partners) off the board and stops the timer. False, with nothing changed, when no card is
    // selected, no target is chosen or it is not the player's turn.
    bool startCardAttack();
    // The damage per target that the card in `slot` would deal now: its attack when it has no
    // partners, else the combined attack of the combo; 0 for a slot not on the board.
    int32_t cardDamage(int32_t slot) const;
    // The damage per target the friend card would deal now.
    int32_t friendDamage() const;

    FriendRound reduceFriendCardRound();
    // Fires the friend card. The core's own guard: false, with nothing changed, unless a friend
    // is present, cooled down and it is the player's turn.
    bool friendCardTouchover();
    bool friendReady() const { return friendPresent_ && friendCooldown_ <= 0; }

    void startTurnTimer();
    void stopTurnTimer() { timerRunning_ = false; }
    // One tick of the turn timer (the layer ticks it every 1.0 s; dt is not used).
    TimerTick reduceJishitiao(float dt);

    // --- hits and judgement ---------------------------------------------------------------------
    void xuetiaoReduce(int32_t monster);
    void quntixuetiaoReduce();
    // A target has shown its hit; true when it was the last one and the judgement is due.
    bool hitShown();
    Judgement luojiPanding();
    // The next monster to strike (marked acted, its damage taken), or -1 when every living
    // monster has acted and the next player turn begins.
    int32_t monsterAttackStart();
    void playerxuetiaoReduce();

    // The number of living monsters (despite the name, not an index).
    int32_t getLastAliveMonsterIndex() const;
    static bool SortByAtk(const CardInfo& a, const CardInfo& b) { return a.atk > b.atk; }

    // --- state the layer reads ------------------------------------------------------------------
    Phase phase() const { return phase_; }
    const BattleUnit& player() const { return player_; }
    const BattleUnit& monster(int32_t i) const { return monsters_.at(static_cast<size_t>(i)); }
    int32_t monsterId(int32_t i) const { return monsterIds_.at(static_cast<size_t>(i)); }
    const std::array<CardInfo, kBoardSlots>& deck() const { return deck_; }
    const Board& board() const { return board_; }
    // Filled and not yet played this turn.
    bool isOnBoard(int32_t slot) const;
    // The combo table: the partner mask of each board slot whose card has partners.
    const std::array<std::optional<Mask>, kBoardSlots>& comboTable() const { return combos_; }
    int32_t selectedSlot() const { return selected_; }
    const Mask& selectedMask() const { return selectedMask_; }
    int32_t target() const { return target_; }
    int32_t damage() const { return damage_; }
    // Monsters hit by the attack in progress, in order; a monster's attack has no list.
    const std::vector<int32_t>& attackTargets() const { return targets_; }
    // The attacking monster, or -1 while the player attacks.
    int32_t attackerMonster() const { return attacker_; }
    int32_t turn() const { return turn_; }
    float timerTotal() const { return timerTotal_; }
    float timerPercent() const { return timerPercent_; }
    bool timerRunning() const { return timerRunning_; }
    int32_t hitsToWait() const { return hitsToWait_; }
    int32_t deadMonsters() const { return deadCount_; }
    bool friendPresent() const { return friendPresent_; }
    int32_t friendCooldown() const { return friendCooldown_; }
    float friendMultiplier() const { return friendMultiplier_; }
    const FriendInfo& battleFriend() const { return friend_; }
    bool isBossStage() const { return bossStage_; }
    // The player's HP percentage as the HP bar shows it, 0..100.
    int32_t playerHpPercent() const;

private:
    int32_t deckCount() const;
    // The other filled board slots, in board order.
    std::vector<int32_t> others(int32_t slot, const Board& board) const;
    Mask allOthers(int32_t slot, const Board& board) const;
    // Board slots sorted by attack, highest first; equal attack keeps board order.
    std::vector<int32_t> byAttack(std::vector<int32_t> slots, const Board& board) const;
    // 8001 and 8004: required counts per kind (country or group), and the kind of a card.
    Mask kindCombo(int32_t slot, const Board& board, int32_t isNeed,
                   const std::vector<int32_t>& required, int32_t CardInfo::*kind) const;
    void beginGroupAttack(int32_t damage);

    TimeSource clock_;
    float screenWidth_ = 640.0f;
    mutable SkillRows skills_;  // read once per battle; the rules that read them are const

    std::array<CardInfo, kBoardSlots> deck_{};
    Board board_{};
    std::array<bool, kBoardSlots> played_{};
    std::array<std::optional<Mask>, kBoardSlots> combos_{};

    BattleUnit player_;
    std::array<BattleUnit, kMonsterCount> monsters_{};
    std::array<int32_t, kMonsterCount> monsterIds_{};
    std::array<bool, kMonsterCount> monsterShown_{{true, true, true}};
    int32_t leadMonsterGroup_ = 0;
    bool bossStage_ = false;
    bool guide_ = false;

    Phase phase_ = Phase::Dealing;
    int32_t selected_ = -1;
    Mask selectedMask_{};
    bool single_ = false;
    int32_t target_ = kTargetNone;
    int32_t damage_ = 0;
    std::vector<int32_t> targets_;
    int32_t attacker_ = -1;
    int32_t turn_ = 1;
    float timerTotal_ = 30.0f;
    float timerPercent_ = 100.0f;
    bool timerRunning_ = false;
    int32_t hitsToWait_ = 0;
    int32_t deadCount_ = 0;

    FriendInfo friend_;
    bool friendPresent_ = false;
    int32_t friendCooldown_ = 0;
    int32_t friendReset_ = 0;
    float friendMultiplier_ = 0.0f;
};

}  // namespace tova
