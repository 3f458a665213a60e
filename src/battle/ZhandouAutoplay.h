#pragma once

#include <array>
#include <functional>
#include <string>

namespace tova {

class BattleCore;
class Xinshouyindao;
class Zhandou;
class Zhandoujieguo;

// Plays the battle screen in a player's stead, with real touches: whenever a player turn is open
// it drags the card that deals the most (a combo card over its partners' heads onto the enemy, or
// a single card onto the weakest living monster), or taps the partner's card when that deals
// more, and it tells the battle as a player follows it, by the names the cards and monsters
// bear: who stands against whom, each turn's cards and their combos, the play and its damage,
// what every monster has left and what the monsters' strikes took, the outcome and the rewards.
// In the guide's turns it reads the master's lines and plays the card the guide points at,
// through the overlay's hole. The headless player and the tests call frame() once per frame while
// a battle may run.
class ZhandouAutoplay {
public:
    using Printer = std::function<void(const std::string& line)>;
    explicit ZhandouAutoplay(Printer print = {});

    // Finds the running battle; at the opening of a player turn, reports the last turn and plays.
    void frame();
    // The running scene's battle layer, or null.
    static Zhandou* runningBattle();

    int turnsPlayed() const { return turns_; }
    // Once the battle has ended: its outcome line has been told.
    bool over() const { return told_; }

private:
    void report(const std::string& line) const;
    void tellOpening(const BattleCore& core);
    // What the last play and the monsters' turn after it did, told at the next turn or the end.
    void tellRound(const BattleCore& core);
    void tellOutcome(Zhandou& battle);
    void play(Zhandou& battle);
    void tellRewards(const Zhandoujieguo& result);
    std::string cardName(const BattleCore& core, int32_t slot) const;
    // The guide's overlay over the battle's card, while it is shown.
    static Xinshouyindao* guideOver(Zhandou& battle);

    Printer print_;
    const Zhandou* battle_ = nullptr;  // the battle being played (only compared)
    int turns_ = 0;
    bool told_ = false;
    bool rewardsTold_ = false;
    bool roundOpen_ = false;  // a play was made and its round not told yet
    std::array<std::string, 3> monsterNames_;
    std::array<int, 3> hpBefore_{};
    int playerHpBefore_ = 0;
    int32_t moneyBefore_ = 0;       // the gold when the battle began
    int32_t friendshipBefore_ = 0;  // and the friendship points
};

}  // namespace tova
