/*
 * Plays battles with a fixed policy and sums up how they went. runSimulation writes the
 * configuration into the shared TovaData store, then plays every battle on one BattleCore whose
 * deals read one DealClock, adding each BattleRecord to the report. writeReport reads the stage,
 * monsters and deck back from the store, so it has to run while the store still holds that
 * simulation's setup. starterDeck and deckFromBag build decks in the form the configuration takes.
 */
#include "battle/BattleSim.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "data/TableRow.h"
#include "data/TovaData.h"

namespace tova {

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // Text beyond 511 characters is cut, including a closing line break.
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// Where the layer shows each monster: 1 in the left column, 0 in the middle, 2 on the right.
float columnCentre(int32_t monster, float width) {
    // Indexed by monster, not from left to right: at width 640 monster 0 is at 320, monster 1 at
    // about 107 and monster 2 at about 533.
    const float centres[BattleCore::kMonsterCount] = {width / 2.0f, width / 6.0f,
                                                      width * 5.0f / 6.0f};
    return centres[monster];
}

int64_t monstersHp(const BattleCore& core) {
    int64_t hp = 0;
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m) hp += core.monster(m).curHp;
    return hp;
}

// The slot whose attack deals the most in total now, -1 when the board is empty.
int32_t bestCard(const BattleCore& core) {
    int32_t best = -1;
    // Starting below zero lets a card that deals no damage still be chosen, so -1 comes back only
    // for an empty board.
    int64_t bestTotal = -1;
    const int64_t living = core.getLastAliveMonsterIndex();
    for (int32_t slot = 0; slot < BattleCore::kBoardSlots; ++slot) {
        if (!core.isOnBoard(slot)) continue;
        const bool combo = core.comboTable()[static_cast<size_t>(slot)].has_value();
        // A combo's damage counts once per living monster. With three alive, a combo of 100 scores
        // 300 and beats a single attack of 250; with one alive it scores 100 and loses to it. The
        // 64-bit factor keeps the product from overflowing.
        const int64_t total = core.cardDamage(slot) * (combo ? living : 1);
        // The strict comparison leaves a tie with the lowest slot.
        if (total > bestTotal) {
            best = slot;
            bestTotal = total;
        }
    }
    return best;
}

// Drags the selected single card over the weakest monster that can be aimed at.
void aimAtWeakest(BattleCore& core, float width) {
    std::vector<int32_t> living;
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
        if (!core.monster(m).dead) living.push_back(m);
    // Stable, so monsters with equal HP are tried in index order.
    std::stable_sort(living.begin(), living.end(), [&core](int32_t a, int32_t b) {
        return core.monster(a).curHp < core.monster(b).curHp;
    });
    // The core decides which monster an aim settles on, so the result is read back and the next
    // weakest is tried when it differs. If none matches, the last aim stands.
    for (int32_t m : living) {
        core.fadeEnemy(columnCentre(m, width));
        if (core.target() == m) return;
    }
}

}  // namespace

// An id without a row gives zero attack and HP.
CardStats cardStatsAtLevel(int32_t id, int32_t lv) {
    const engine::Ref* row = TovaData::getCData()->cardRow(id);
    if (!row) return {};
    // Levels below 1 count as level 1. For a star 3 card without growth fields, level 10 makes 9
    // steps: attack 3 x (40 + 36) = 228, HP 3 x (200 + 180) = 1140.
    const int32_t steps = std::max(0, lv - 1);
    // The presence of base_attack alone decides for both figures, so a row that has it must carry
    // the HP and growth fields too.
    if (rowField(row, "base_attack"))
        return {rowInt(row, "base_attack") + rowInt(row, "grow_attack") * steps,
                rowInt(row, "base_hp") + rowInt(row, "grow_hp") * steps};
    const int32_t star = rowInt(row, "star");
    return {star * (40 + 4 * steps), star * (200 + 20 * steps)};
}

std::array<std::optional<SimCard>, BattleCore::kBoardSlots> starterDeck() {
    std::array<std::optional<SimCard>, BattleCore::kBoardSlots> deck{};
    for (const engine::Ref* row : *TovaData::getCData()->tables.card) {
        const int32_t slot = rowInt(row, "starter_slot");
        // The table counts slots from 1 and the array from 0. Values outside the board are passed
        // over, and of two rows naming the same slot the later one stays.
        if (slot < 1 || slot > BattleCore::kBoardSlots) continue;
        SimCard card;
        card.id = rowInt(row, "id");
        deck[static_cast<size_t>(slot - 1)] = card;
    }
    return deck;
}

// Everything that can fail is settled on the local base and bag first, and the store's player and
// stage are assigned only afterwards, so a refused configuration leaves those as they were. Each
// failing return has to delete base itself; once setBaseInfo has taken it, this function no longer
// frees it.
bool prepareSimBattle(const SimConfig& config, std::string& error) {
    TovaData* data = TovaData::getCData();
    auto* base = new BaseInfo();
    std::vector<CardInfo> bag;
    for (size_t i = 0; i < config.deck.size(); ++i) {
        if (!config.deck[i]) continue;
        const SimCard& wanted = *config.deck[i];
        CardInfo card = data->addCardAnotherPropertiesById(wanted.id);
        if (card.id == -1) {
            error = format("card %d is not in the card table", wanted.id);
            delete base;
            return false;
        }
        const CardStats stats = cardStatsAtLevel(wanted.id, wanted.lv);
        // The sequence number is the slot plus one, which makes it unique in this bag and lets
        // cardgroup point to the card: the card in deck[2] gets 3. Skipped slots leave gaps in the
        // numbering.
        card.seq = static_cast<int32_t>(i + 1);
        card.lv = wanted.lv;
        // Attack and HP are overridden independently, so a deck card may fix one and take the
        // other from its level.
        card.atk = wanted.atk.value_or(stats.atk);
        card.hp = wanted.hp.value_or(stats.hp);
        bag.push_back(card);
        base->cardgroup[i] = card.seq;
    }
    if (bag.empty()) {
        error = "the deck holds no card";
        delete base;
        return false;
    }
    const FbInfo stage =
        data->getFbGuanInfoById(config.zhang, config.jie, config.guan, config.mode);
    // A zhang_id of 0 marks a stage that was not found.
    if (stage.zhang_id == 0) {
        error = format("stage %d-%d-%d is not in the %s stage table", config.zhang, config.jie,
                       config.guan, config.mode == 0 ? "normal" : "hard");
        delete base;
        return false;
    }

    data->playerInfo->setBaseInfo(base);
    data->playerInfo->cards = bag;
    // It takes no arguments and has only the store to work from, so the slots and the bag must
    // both be in place first.
    data->computeDeckTotals();
    data->curFbInfo = stage;
    data->curZhangId = config.zhang;
    data->curJieId = config.jie;
    data->curXiaoguanId = config.guan;
    data->fbMode = config.mode;
    data->playerInfo->battleFriend = FriendInfo();
    // An fid of -1 stands for no borrowed friend; with one, the id is just 1 and the level carries
    // the difference.
    data->playerInfo->battleFriend.fid = config.friendLevel ? 1 : -1;
    data->playerInfo->battleFriend.fclv = config.friendLevel.value_or(0);
    data->isXinshou = config.guide;
    return true;
}

BattleRecord playBattle(BattleCore& core, int32_t maxTurns) {
    using J = BattleCore::Judgement;
    // The policy aims by screen position, as a finger would; any width gives the same columns.
    const float width = 640.0f;
    // The core must have the same width that columnCentre is given, or the aimed positions would
    // fall in other columns.
    core.setScreenWidth(width);
    BattleRecord record;
    core.initData();
    // Only the first deal happens here; later ones close each round, so every player turn begins
    // on a board already dealt.
    core.shengchengCard();
    // Wins and losses leave through break. Running out of turns leaves the outcome at its default,
    // Unfinished, and a limit of 0 plays no turn at all.
    while (record.playerTurns < maxTurns) {
        // The opening banner: combos, cooldown step, timer.
        core.madeZuheByRand();
        core.reduceFriendCardRound();
        core.startTurnTimer();
        ++record.playerTurns;

        // Damage is measured as HP actually lost, whichever attack is used. As HP stops at 0, a
        // blow of 500 on a monster with 120 left counts as 120.
        const int64_t hpBefore = monstersHp(core);
        bool attacked = core.friendCardTouchover();
        // A friend card that fires takes the whole turn, and no board card is played.
        if (attacked) {
            ++record.friendUses;
        } else if (const int32_t slot = bestCard(core); slot != -1) {
            core.selectCard(slot);
            const bool single = core.singleAttack();
            if (single)
                aimAtWeakest(core, width);
            else
                core.fadeEnemy(width / 2.0f);  // a combo takes every monster wherever it is aimed
            attacked = core.startCardAttack();
            // Counted only once the attack has really started, under the skill of the card in the
            // chosen slot.
            if (attacked && !single)
                ++record.combos[core.board()[static_cast<size_t>(slot)]->skill];
        }

        if (attacked) {
            if (core.singleAttack())
                core.xuetiaoReduce(core.attackTargets().front());
            else
                core.quntixuetiaoReduce();
            // Every target's hit is reported before the verdict is asked for below.
            for (size_t hit = 0; hit < core.attackTargets().size(); ++hit) core.hitShown();
            record.damagePerTurn.push_back(hpBefore - monstersHp(core));
            record.damageDealt += record.damagePerTurn.back();
            // Judged before the monsters move, so a winning blow is not answered.
            if (core.luojiPanding() == J::Win) {
                record.outcome = BattleRecord::Outcome::Win;
                break;
            }
        } else {
            // The zero keeps one entry per player turn. The timer is then run down in one-second
            // steps, so that the turn ends as a timeout would end it.
            record.damagePerTurn.push_back(0);
            ++record.timeouts;
            while (core.timerRunning()) core.reduceJishitiao(1.0f);
        }

        bool lost = false;
        // Monsters strike one at a time until -1 says none is left to attack. The verdict is read
        // after each blow, so the rest do not strike once the player has fallen.
        while (!lost && core.monsterAttackStart() != -1) {
            core.playerxuetiaoReduce();
            lost = core.luojiPanding() == J::Loss;
        }
        if (lost) {
            record.outcome = BattleRecord::Outcome::Loss;
            break;
        }
        core.shengchengCard();
    }
    record.playerHpLeft = core.player().curHp;
    return record;
}

namespace {

// SplitMix64's finaliser: neighbouring seeds give unrelated values.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

// Both bounds are raised to at least 1 and the upper one to at least the lower: (10, 3) gives a
// constant gap of 10, (0, 0) a gap of 1. The start lies from 1000000000 up to but not including
// 2000000000, and mixing the inverted seed keeps it apart from the value that seeds the gaps.
DealClock::DealClock(std::time_t seed, int32_t gapMin, int32_t gapMax)
    : gaps_(mix(static_cast<uint64_t>(seed))),
      gap_(std::max(1, gapMin), std::max({1, gapMin, gapMax})),
      // A second of this century's first decades, as a phone's clock would read.
      start_(static_cast<std::time_t>(1000000000 + mix(~static_cast<uint64_t>(seed)) % 1000000000)),
      next_(start_) {}

std::time_t DealClock::operator()() {
    // The current second is returned before the gap is added, so the first deal falls exactly on
    // start() and each later one at least a second after the last.
    const std::time_t now = next_;
    next_ += gap_(gaps_);
    return now;
}

bool runSimulation(const SimConfig& config, SimReport& report, std::string& error,
                   const SimProgress& progress) {
    if (!prepareSimBattle(config, error)) return false;
    // Cleared only after the preparation has succeeded; on failure the caller's report is
    // untouched.
    report = SimReport();
    report.config = config;
    DealClock clock(config.seed, config.dealGapMin, config.dealGapMax);
    // The clock is captured by reference, so its sequence runs on across all battles instead of
    // restarting. It is declared before the core and therefore outlives it.
    BattleCore core([&clock] { return clock(); });
    for (int32_t b = 0; b < config.battles; ++b) {
        const BattleRecord record = playBattle(core, config.maxTurns);
        ++report.battles;
        switch (record.outcome) {
            case BattleRecord::Outcome::Win:
                ++report.wins;
                // Only won battles enter this table, so its counts add up to wins.
                ++report.turnsToWin[record.playerTurns];
                break;
            case BattleRecord::Outcome::Loss:
                ++report.losses;
                break;
            case BattleRecord::Outcome::Unfinished:
                ++report.unfinished;
                break;
        }
        report.playerTurns += record.playerTurns;
        report.damageDealt += record.damageDealt;
        report.friendUses += record.friendUses;
        report.timeouts += record.timeouts;
        for (const auto& [skill, count] : record.combos) report.combos[skill] += count;
        if (progress) progress(b + 1, config.battles);
    }
    return true;
}

// The interval stays useful at the extremes: 0 wins in 10 battles give 0 to about 0.278, where a
// plain normal approximation would shrink to a single point. 50 wins in 100 give about 0.404 to
// 0.596.
Interval winRateInterval(int32_t wins, int32_t battles) {
    if (battles <= 0) return {0.0, 1.0};
    const double z = 1.959963984540054;  // the normal quantile of 97.5 %
    const double n = battles;
    const double p = static_cast<double>(std::clamp(wins, 0, battles)) / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    // Rounding could push a bound slightly past 0 or 1, hence the limits.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

void writeReport(const SimReport& report, std::ostream& out) {
    const TovaData* data = TovaData::getCData();
    const SimConfig& c = report.config;
    out << "Tova battle simulator\n";
    out << format("  stage         %d-%d-%d %s%s%s\n", c.zhang, c.jie, c.guan,
                  c.mode == 0 ? "normal" : "hard", data->curFbInfo.is_boss == 1 ? ", boss" : "",
                  c.guide ? ", newbie guide" : "");
    const std::vector<int32_t>& ids = data->curFbInfo.monsterIds;
    for (size_t i = 0; i < ids.size() && i < BattleCore::kMonsterCount; ++i) {
        const MonsterInfo m = data->getOneMonsterInfoById(ids[i]);
        out << format("  monster %zu     %d %s  hp %d  atk %d  group %d\n", i, ids[i], m.name,
                      m.base_hp, m.base_attack, m.group);
    }
    for (const CardInfo& card : data->playerInfo->cards) {
        out << format("  deck slot %d   %d %s  lv %d  atk %d  hp %d  skill %d %s\n", card.seq,
                      card.id, card.name, card.lv, card.atk, card.hp, card.skill,
                      data->getSkillNameBySkillId(card.skill).c_str());
    }
    out << format("  player hp     %d\n", data->playerInfo->baseInfo->deckHp);
    if (c.friendLevel) {
        const int32_t level = *c.friendLevel;
        // Level 25 prints as 25 / 50 x 10 = 5.00.
        out << format("  friend card   level %d, multiplier %.2f\n", level,
                      static_cast<double>(static_cast<float>(level) / 50.0f * 10.0f));
    } else {
        out << "  friend card   none\n";
    }
    // A temporary clock is enough to show the first second, since that depends on the seed alone.
    out << format("  battles       %d (seed %lld: deals from second %lld on, %d to %d s apart)\n",
                  report.battles, static_cast<long long>(c.seed),
                  static_cast<long long>(DealClock(c.seed, c.dealGapMin, c.dealGapMax).start()),
                  c.dealGapMin, c.dealGapMax);

    // At least 1, so that a report without battles divides by one and prints zeros.
    const double battles = std::max(1, report.battles);
    out << "Results\n";
    const Interval interval = winRateInterval(report.wins, report.battles);
    out << format("  win rate      %.1f %%  (95 %% confidence %.1f to %.1f %%)\n",
                  100.0 * report.wins / battles, 100.0 * interval.low, 100.0 * interval.high);
    out << format("                %d won, %d lost, %d unfinished after %d turns\n", report.wins,
                  report.losses, report.unfinished, c.maxTurns);
    if (report.wins > 0) {
        int64_t turns = 0;
        // Each length is weighted by its battles: three wins in 4 turns and one in 6 make 18 / 4 =
        // 4.50. The map is ordered by turns, so its ends are the minimum and maximum.
        for (const auto& [n, count] : report.turnsToWin) turns += int64_t{n} * count;
        out << format("  turns to win  mean %.2f  min %d  max %d\n",
                      static_cast<double>(turns) / report.wins, report.turnsToWin.begin()->first,
                      report.turnsToWin.rbegin()->first);
        std::string spread = "               ";
        // Shares are of the wins, not of all battles; the same four wins print as 4:75.0% 6:25.0%.
        for (const auto& [n, count] : report.turnsToWin)
            spread += format(" %d:%.1f%%", n, 100.0 * count / report.wins);
        out << spread << "\n";
    } else {
        out << "  turns to win  no battle won\n";
    }
    // Averaged over all player turns, including those of lost battles and those without an attack.
    out << format("  damage/turn   %.1f  (HP taken from the monsters per player turn)\n",
                  report.playerTurns ? static_cast<double>(report.damageDealt) /
                                           static_cast<double>(report.playerTurns)
                                     : 0.0);
    out << format("  friend card   %.2f uses per battle\n",
                  static_cast<double>(report.friendUses) / battles);
    if (report.timeouts)
        out << format("  empty boards  %lld turns without a card to play\n",
                      static_cast<long long>(report.timeouts));
    if (report.combos.empty()) {
        out << "  combos fired  none\n";
        return;
    }
    out << "  combos fired  per battle\n";
    for (const auto& [skill, count] : report.combos)
        out << format("    %d %s  %.2f  (%lld in all)\n", skill,
                      data->getSkillNameBySkillId(skill).c_str(),
                      static_cast<double>(count) / battles, static_cast<long long>(count));
}

// The deck is assigned only after every check has passed, so a failure leaves the caller's deck
// alone. The chosen pointers refer into the bag, which must not change during the call.
bool deckFromBag(const std::vector<CardInfo>& bag, const std::vector<int32_t>& seqs,
                 std::array<std::optional<SimCard>, BattleCore::kBoardSlots>& deck,
                 std::string& error) {
    if (bag.empty()) {
        error = "the bag holds no cards";
        return false;
    }
    if (seqs.size() > deck.size()) {
        error = "a deck holds at most five cards";
        return false;
    }
    std::vector<const CardInfo*> chosen;
    if (seqs.empty()) {
        for (const CardInfo& card : bag) chosen.push_back(&card);
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const CardInfo* a, const CardInfo* b) { return a->atk > b->atk; });
        if (chosen.size() > deck.size()) chosen.resize(deck.size());
    } else {
        // The given order becomes the slot order, and the first card with a matching seq is taken.
        for (int32_t seq : seqs) {
            auto it = std::find_if(bag.begin(), bag.end(),
                                   [seq](const CardInfo& card) { return card.seq == seq; });
            if (it == bag.end()) {
                error = "no card with seq " + std::to_string(seq) + " in the bag";
                return false;
            }
            chosen.push_back(&*it);
        }
    }
    deck = {};
    // Saved attack and HP are set explicitly, so prepareSimBattle uses them instead of deriving
    // figures from the level. Slots past the chosen cards stay empty.
    for (size_t i = 0; i < chosen.size(); ++i)
        deck[i] = SimCard{chosen[i]->id, chosen[i]->lv, chosen[i]->atk, chosen[i]->hp};
    return true;
}

}  // namespace tova
