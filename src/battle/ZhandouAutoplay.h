#pragma once

#include <array>
#include <functional>
#include <string>

namespace tova {

class Xinshouyindao;
class Zhandou;
class Zhandoujieguo;

// Plays the battle screen in a player's stead, with real touches: whenever a player turn is open
// it drags the card that deals the most (a combo card over its partners' heads onto the enemy, or
// a single card onto the weakest living monster), and it tells each turn as a player follows it:
// the cards dealt and their combos, the card played and its damage, the partner's card, the
// monsters' HP and the player's. In the guide's turns it reads the master's lines and plays the
// card the guide points at, through the overlay's hole. The headless player and the tests call
// frame() once per frame while a battle may run.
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
    void tellOutcome(Zhandou& battle);
    void play(Zhandou& battle);
    void tellRewards(const Zhandoujieguo& result);
    // The guide's overlay over the battle's card, while it is shown.
    static Xinshouyindao* guideOver(Zhandou& battle);

    Printer print_;
    const Zhandou* battle_ = nullptr;  // the battle being played (only compared)
    int turns_ = 0;
    int lastTurn_ = 0;  // the core's turn counter when the last card was played
    bool told_ = false;
    bool rewardsTold_ = false;
    std::array<int, 3> hpBefore_{};
    int playerHpBefore_ = 0;
};

}  // namespace tova
