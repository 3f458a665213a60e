#pragma once

// Battles played without a player, for the designers' simulator (tools/tova-sim) and for
// scripted runs: a simple policy drives the same BattleCore the battle layer drives, in the same
// order of operations, and the outcomes are summed into a report.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "battle/BattleCore.h"

namespace tova {

// One deck card for a simulated battle. Without atk/hp the card's figures at its level come from
// cardStatsAtLevel.
struct SimCard {
    int32_t id = -1;
    int32_t lv = 1;
    std::optional<int32_t> atk;
    std::optional<int32_t> hp;
};

struct SimConfig {
    std::array<std::optional<SimCard>, BattleCore::kBoardSlots> deck{};  // nullopt: empty slot
    int32_t zhang = 1;
    int32_t jie = 1;
    int32_t guan = 1;
    int32_t mode = 0;                    // 0 normal, 1 hard
    std::optional<int32_t> friendLevel;  // a borrowed friend card of that level
    bool guide = false;                  // as while the newbie guide runs
    int32_t battles = 1000;
    int32_t maxTurns = 200;  // a battle still going after this many player turns is unfinished
    std::time_t seed = 0;    // of the deal clock (see DealClock)
    // Seconds between deals, drawn at random in [min, max] (see DealClock).
    int32_t dealGapMin = 5;
    int32_t dealGapMax = 15;
    float screenWidth = 640.0f;
};

// The clock the simulated deals read. A deal seeds the generator with the clock second, as the
// game does, and deals one or two seconds apart are strongly correlated: with a fixed gap the
// win rate would depend on its arbitrary length. A player's turns are several seconds apart,
// by no fixed amount, so each deal comes a gap drawn at random from [gapMin, gapMax] after the
// last. The first deal's second is a mix of the seed, so that runs of neighbouring seeds do not
// replay each other's deals.
class DealClock {
public:
    DealClock(std::time_t seed, int32_t gapMin, int32_t gapMax);
    // The second of the next deal.
    std::time_t operator()();
    std::time_t start() const { return start_; }

private:
    std::mt19937_64 gaps_;
    std::uniform_int_distribution<int32_t> gap_;
    std::time_t start_;
    std::time_t next_;
};

struct CardStats {
    int32_t atk = 0;
    int32_t hp = 0;
};

// A card's attack and HP at a level. The server owns these figures; the simulator takes them from
// the card table's growth fields when the row has them (base_attack + grow_attack x (lv - 1),
// likewise base_hp and grow_hp), and otherwise from the star: atk = star x (40 + 4 x (lv - 1)),
// hp = star x (200 + 20 x (lv - 1)).
CardStats cardStatsAtLevel(int32_t id, int32_t lv);

// The cards of the content's starter deck (the card table's "starter_slot" 1..5) at level 1;
// empty slots where the table names none.
std::array<std::optional<SimCard>, BattleCore::kBoardSlots> starterDeck();

// A deck from a player's saved bag: the cards of `seqs` in that order (at most five), or, with no
// seqs, the five with the highest attack (ties in bag order), each with its saved level, attack
// and HP. False with a message when a seq is not in the bag or the bag is empty.
bool deckFromBag(const std::vector<CardInfo>& bag, const std::vector<int32_t>& seqs,
                 std::array<std::optional<SimCard>, BattleCore::kBoardSlots>& deck,
                 std::string& error);

// What one battle came to.
struct BattleRecord {
    enum class Outcome { Win, Loss, Unfinished };
    Outcome outcome = Outcome::Unfinished;
    int32_t playerTurns = 0;
    int64_t damageDealt = 0;  // HP taken from the monsters
    int32_t playerHpLeft = 0;
    int32_t friendUses = 0;
    int32_t timeouts = 0;                // turns without an attack (nothing on the board)
    std::map<int32_t, int32_t> combos;   // skill id -> combo attacks made with it
    std::vector<int64_t> damagePerTurn;  // HP taken from the monsters in each player turn
};

// Plays one battle through `core` on the data store as it stands (deck, stage, friend, guide
// flag): each player turn it fires the friend card when ready, else the card whose attack deals
// the most in total (per-target damage times the targets) on the weakest living monster; it
// never lets the timer run out while a card is on the board.
BattleRecord playBattle(BattleCore& core, int32_t maxTurns);

// Puts the configuration into the data store: the deck into the bag and its slots, the stage,
// the friend and the guide flag. False with a message when a card or the stage is unknown.
bool prepareSimBattle(const SimConfig& config, std::string& error);

struct SimReport {
    SimConfig config;
    int32_t battles = 0;
    int32_t wins = 0;
    int32_t losses = 0;
    int32_t unfinished = 0;
    std::map<int32_t, int32_t> turnsToWin;  // player turns -> battles won in that many
    int64_t playerTurns = 0;
    int64_t damageDealt = 0;
    int64_t friendUses = 0;
    int64_t timeouts = 0;
    std::map<int32_t, int64_t> combos;
};

using SimProgress = std::function<void(int32_t done, int32_t total)>;

// Prepares the store and plays config.battles battles, the deals reading a DealClock of the
// configuration's seed and gaps. False with a message when the configuration cannot be prepared.
bool runSimulation(const SimConfig& config, SimReport& report, std::string& error,
                   const SimProgress& progress = {});

struct Interval {
    double low = 0;
    double high = 0;
};

// The 95 % confidence interval of a win rate of `wins` in `battles` (Wilson's score interval,
// sound near 0 and 100 % too), as fractions; 0..1 for no battles.
Interval winRateInterval(int32_t wins, int32_t battles);

// The report for the designers: the stage, the deck, the friend, then win rate (with its 95 %
// confidence interval), turns to win, damage per turn and the combos that fired.
void writeReport(const SimReport& report, std::ostream& out);

}  // namespace tova
