/*
 * Holds the rules of a card battle and moves it through its phases: deal, player turn, player
 * attack, monsters' turn, then the next deal or the end. A deal fills the board, and a second pass
 * stores a partner mask for each card whose skill is met; selection, targeting and damage then
 * work from those stored masks. An attack leaves its amount in damage_, the hit methods subtract
 * it from HP, and luojiPanding decides what follows. It tells the two sides apart by attacker_,
 * which is -1 for the player and a monster index otherwise. The caller must therefore apply the
 * hits before asking for the judgement.
 */
#include "battle/BattleCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "data/TovaData.h"

namespace tova {

namespace {

// Board slots the newbie guide deals on its first two turns.
constexpr int32_t kGuidePicks[2][BattleCore::kBoardSlots] = {{2, 1, 4, 3, 2}, {2, 1, 3, 2, 4}};

// A touch must lie further than this inside both edges of a column, so one exactly on a border
// picks no monster.
constexpr float kTargetMargin = 1e-7f;

// Starts from -1 rather than 0 because the readers of a mask test for 1 and the documented value
// for "not a partner" is -1.
BattleCore::Mask noPartners() {
    BattleCore::Mask mask;
    mask.fill(-1);
    return mask;
}

bool hasPartner(const BattleCore::Mask& mask) {
    return std::find(mask.begin(), mask.end(), 1) != mask.end();
}

// Damage as a whole number, truncated toward zero. Attack values come from the server and the
// tables: a negative result would heal, and one beyond int32 cannot be converted, so both are
// held to the range of damage that makes sense.
int32_t toDamage(float value) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
    if (!(value > 0.0f)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();  // 2^31
    return static_cast<int32_t>(value);
}

// Takes 64 bits so that callers can add to an HP value first and have the sum limited afterwards.
int32_t toHp(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

BattleCore::BattleCore(TimeSource clock) {
    setTimeSource(std::move(clock));
}

// An empty function is replaced by the wall clock, so clock_ can be called at any time. The
// constructor's default argument relies on this.
void BattleCore::setTimeSource(TimeSource clock) {
    if (clock)
        clock_ = std::move(clock);
    else
        clock_ = [] { return std::time(nullptr); };
}

void BattleCore::setMonsterShown(int32_t monster, bool shown) {
    if (monster >= 0 && monster < kMonsterCount)
        monsterShown_[static_cast<size_t>(monster)] = shown;
}

// --- setup ----------------------------------------------------------------------------------

void BattleCore::initData() {
    // The guide flag has to be read before the timer and the monsters are set up, since both
    // depend on it.
    TovaData* data = TovaData::getCData();
    guide_ = data->isXinshou;
    deck_ = data->getKazuFromCardBag();
    skills_.clear();

    // 1. The borrowed friend card.
    friend_ = data->playerInfo->battleFriend;
    friendPresent_ = friend_.fid != -1;
    friendCooldown_ = friendReset_ = 0;
    friendMultiplier_ = 0.0f;
    if (friendPresent_) {
        // Level 50 gives a cooldown of 11 - 5 = 6, a reset of 10 - 5 = 5 and a multiplier of 50 /
        // 50 * 10 = 10. The starting cooldown is one above the reset because reduceFriendCardRound
        // takes one off before the first player turn.
        const int32_t level = friend_.fclv;
        // Above level 110 the counts would go negative and the card would never become ready;
        // held at 0 it is ready at once, as at level 110.
        friendCooldown_ = std::max(0, 11 - level / 10);
        friendReset_ = std::max(0, 10 - level / 10);
        friendMultiplier_ = static_cast<float>(level) / 50.0f * 10.0f;
    }

    // 2. Timer and turn.
    timerTotal_ = guide_ ? 1000.0f : 30.0f;
    timerPercent_ = 100.0f;
    timerRunning_ = false;
    turn_ = 1;

    // 3. Units and an empty selection.
    const BaseInfo* base = data->playerInfo->baseInfo;
    // Without base info the player gets 0 HP and 0 attack, but is not marked dead: only
    // playerxuetiaoReduce sets that flag.
    const int32_t deckHp = base ? toHp(base->deckHp) : 0;
    player_ = BattleUnit{deckHp, deckHp, false, false, base ? base->deckAttack : 0};
    bossStage_ = data->curFbInfo.is_boss == 1;
    initMonsterData(1);

    board_ = {};
    played_ = {};
    combos_ = {};
    targets_.clear();
    attacker_ = -1;
    hitsToWait_ = 0;
    clearSelection();
    phase_ = Phase::Dealing;
}

// Relies on guide_ being set already. Also resets the shown flags, so monsters hidden in an
// earlier battle can be aimed at again.
void BattleCore::initMonsterData(int32_t /*wave*/) {
    const TovaData* data = TovaData::getCData();
    const std::vector<int32_t>& ids = data->curFbInfo.monsterIds;
    for (size_t i = 0; i < monsters_.size(); ++i) {
        monsterShown_[i] = true;
        // A stage row with fewer than three monsters leaves the missing places empty: they
        // count as fallen from the start and can never be targeted.
        if (i >= ids.size()) {
            monsters_[i] = BattleUnit{0, 0, true, false, 0};
            monsterIds_[i] = -1;
            continue;
        }
        const MonsterInfo info = data->getOneMonsterInfoById(ids[i]);
        // Added up in 64 bits, so the guide's bonus cannot wrap before toHp limits the result.
        int64_t hp = info.base_hp;
        if (i == 0 && guide_) hp += kGuideExtraHp;
        monsters_[i] = BattleUnit{toHp(hp), toHp(hp), false, false, info.base_attack};
        monsterIds_[i] = ids[i];
        if (i == 0) leadMonsterGroup_ = info.group;
    }
    // Without this, skill8006 would compare against the lead monster of the previous battle.
    if (ids.empty()) leadMonsterGroup_ = 0;
    deadCount_ = static_cast<int32_t>(std::count_if(monsters_.begin(), monsters_.end(),
                                                    [](const BattleUnit& m) { return m.dead; }));
}

// --- deal and combos ------------------------------------------------------------------------

void BattleCore::shengchengCard() {
    // The seed has a resolution of one second, so two random deals within the same second produce
    // the same picks.
    srand48(static_cast<long>(clock_()));
    const int32_t* fixed = nullptr;
    // turn_ is 1 or 2 here, which keeps the index into the two guide rows at 0 or 1.
    if (guide_ && (turn_ == 1 || turn_ == 2)) fixed = kGuidePicks[turn_ - 1];

    board_ = {};
    played_ = {};
    combos_ = {};
    for (int32_t i = 0; i < kBoardSlots; ++i) {
        // Each slot draws independently, so one deck card can fill several board slots. The first
        // guide row does so too: deck slot 2 lands in board slots 0 and 4.
        const int32_t pick = fixed ? fixed[i] : static_cast<int32_t>(lrand48() % kBoardSlots);
        const CardInfo& card = deck_[static_cast<size_t>(pick)];
        if (card.id == -1) continue;  // an empty deck slot leaves this board slot unfilled
        board_[static_cast<size_t>(i)] = card;
        board_[static_cast<size_t>(i)]->boardIndex = i;
    }
    clearSelection();
    targets_.clear();
    phase_ = Phase::Dealing;
}

// Evaluates each card against the full board right after the deal. The masks are not recomputed
// during the turn, so conditions such as player HP count as they stood at this moment.
void BattleCore::madeZuheByRand() {
    combos_ = {};
    // A deck with a single card can still fill several board slots with copies of it, yet such
    // copies never combine.
    if (deckCount() < 2) return;
    for (int32_t slot = 0; slot < kBoardSlots; ++slot) {
        if (!board_[static_cast<size_t>(slot)]) continue;
        const Mask mask = partnersOf(slot, board_);
        // An entry is stored only when there is at least one partner; an absent entry is what
        // marks the card as a single attacker.
        if (hasPartner(mask)) combos_[static_cast<size_t>(slot)] = mask;
    }
}

// The skill number holds the rule and its level: 800203 / 100 = 8002 picks the rule, and 800203 %
// 100 = 3 picks the row in its table. An unknown rule gives no partners.
BattleCore::Mask BattleCore::partnersOf(int32_t slot, const Board& board) const {
    if (slot < 0 || slot >= kBoardSlots || !board[static_cast<size_t>(slot)]) return noPartners();
    const int32_t skill = board[static_cast<size_t>(slot)]->skill;
    const int32_t level = skill % 100;
    switch (skill / 100) {
        case 8001:
            return skill8001(slot, level, board);
        case 8002:
            return skill8002(slot, level, board);
        case 8003:
            return skill8003(slot, level, board);
        case 8004:
            return skill8004(slot, level, board);
        case 8005:
            return skill8005(slot, level, board);
        case 8006:
            return skill8006(slot, level, board);
        case 8007:
            return skill8007(slot, level, board);
        case 8008:
            return skill8008(slot, level, board);
        case 8009:
            return skill8009(slot, level, board);
        case 8010:
            return skill8010(slot, level, board);
        default:
            return noPartners();
    }
}

// Slots come out in ascending order, which byAttack depends on to break ties by board position.
std::vector<int32_t> BattleCore::others(int32_t slot, const Board& board) const {
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < kBoardSlots; ++i)
        if (i != slot && board[static_cast<size_t>(i)]) slots.push_back(i);
    return slots;
}

BattleCore::Mask BattleCore::allOthers(int32_t slot, const Board& board) const {
    Mask mask = noPartners();
    for (int32_t other : others(slot, board)) mask[static_cast<size_t>(other)] = 1;
    return mask;
}

// Each slot passed in must be filled, because the comparison dereferences the cards without
// checking.
std::vector<int32_t> BattleCore::byAttack(std::vector<int32_t> slots, const Board& board) const {
    std::stable_sort(slots.begin(), slots.end(), [&board](int32_t a, int32_t b) {
        return SortByAtk(*board[static_cast<size_t>(a)], *board[static_cast<size_t>(b)]);
    });
    return slots;
}

// With isNeed 1, the other cards must supply the required number of each kind, and the strongest
// of each become partners: {2, 0, 1} asks for two of kind 1 and one of kind 3, marking three
// slots. With isNeed 0, the listed kinds are forbidden: one such card cancels the combo, otherwise
// all other cards join. The card in `slot` itself is never counted, and other isNeed values give
// no partners.
BattleCore::Mask BattleCore::kindCombo(int32_t slot, const Board& board, int32_t isNeed,
                                       const std::vector<int32_t>& required,
                                       int32_t CardInfo::*kind) const {
    // required[k - 1] is the count asked of kind k.
    auto requiredOf = [&required](int32_t k) {
        return k >= 1 && k <= static_cast<int32_t>(required.size())
                   ? required[static_cast<size_t>(k - 1)]
                   : 0;
    };
    const std::vector<int32_t> candidates = others(slot, board);
    Mask mask = noPartners();
    if (isNeed == 1) {
        std::vector<std::vector<int32_t>> ofKind(required.size());
        for (int32_t other : candidates) {
            const int32_t k = (*board[static_cast<size_t>(other)]).*kind;
            // A positive count is only returned for a kind within the list, so k - 1 is a valid
            // index here.
            if (requiredOf(k) > 0) ofKind[static_cast<size_t>(k - 1)].push_back(other);
        }
        // All kinds are checked before the first slot is marked, so a half-met requirement cannot
        // leave a partial mask.
        for (size_t k = 0; k < required.size(); ++k)
            if (required[k] > 0 && static_cast<int32_t>(ofKind[k].size()) < required[k])
                return mask;
        for (size_t k = 0; k < required.size(); ++k) {
            if (required[k] <= 0) continue;
            const std::vector<int32_t> best = byAttack(ofKind[k], board);
            for (int32_t n = 0; n < required[k]; ++n) mask[static_cast<size_t>(best[n])] = 1;
        }
        return mask;
    }
    if (isNeed == 0) {
        // A kind outside the list has a count of 0 and therefore does not block the combo.
        for (int32_t other : candidates)
            if (requiredOf((*board[static_cast<size_t>(other)]).*kind) > 0) return mask;
        return allOthers(slot, board);
    }
    return mask;
}

BattleCore::Mask BattleCore::skill8001(int32_t slot, int32_t level, const Board& board) const {
    const SkillCountryInfo& row = skills_.country(level);
    if (row.type == -1) return noPartners();
    // Countries 1..9 in this order.
    return kindCombo(
        slot, board, row.is_need,
        {row.qin, row.chu, row.qi, row.yan, row.zhao, row.wei, row.han, row.zhongbu, row.bashu},
        &CardInfo::country);
}

// The counts act as minimums when is_need is 1: with male 2 and female 0, two males and one female
// on the other slots all become partners, not just the two males. When is_need is 0, a count of 0
// means that sex must be absent from the other slots, and a nonzero count sets no limit.
BattleCore::Mask BattleCore::skill8002(int32_t slot, int32_t level, const Board& board) const {
    const SkillSexInfo& row = skills_.sex(level);
    if (row.type == -1) return noPartners();
    std::vector<int32_t> males, females;
    for (int32_t other : others(slot, board)) {
        const int32_t sex = board[static_cast<size_t>(other)]->sex;
        if (sex == 1) males.push_back(other);
        if (sex == 0) females.push_back(other);
    }
    Mask mask = noPartners();
    if (row.is_need == 1) {
        if (static_cast<int32_t>(males.size()) >= row.male &&
            static_cast<int32_t>(females.size()) >= row.female) {
            for (int32_t other : males) mask[static_cast<size_t>(other)] = 1;
            for (int32_t other : females) mask[static_cast<size_t>(other)] = 1;
        }
        return mask;
    }
    if (row.is_need == 0) {
        if ((row.female != 0 || females.empty()) && (row.male != 0 || males.empty()))
            return allOthers(slot, board);
    }
    return mask;
}

// is_need picks the direction of the star test: 1 accepts cards at or above row.star, 0 those at
// or below it. Exactly row.need partners result, the strongest that qualify, or none if too few
// do.
BattleCore::Mask BattleCore::skill8003(int32_t slot, int32_t level, const Board& board) const {
    const SkillStarInfo& row = skills_.star(level);
    Mask mask = noPartners();
    if (row.type == -1 || (row.is_need != 0 && row.is_need != 1) || row.need <= 0) return mask;
    std::vector<int32_t> qualified;
    for (int32_t other : others(slot, board)) {
        const int32_t star = board[static_cast<size_t>(other)]->star;
        if (row.is_need == 1 ? star >= row.star : star <= row.star) qualified.push_back(other);
    }
    if (static_cast<int32_t>(qualified.size()) < row.need) return mask;
    const std::vector<int32_t> best = byAttack(qualified, board);
    for (int32_t n = 0; n < row.need; ++n) mask[static_cast<size_t>(best[n])] = 1;
    return mask;
}

BattleCore::Mask BattleCore::skill8004(int32_t slot, int32_t level, const Board& board) const {
    const SkillGroupInfo& row = skills_.group(level);
    if (row.type == -1) return noPartners();
    // Groups 1..7 in this order.
    return kindCombo(slot, board, row.is_need,
                     {row.ru, row.dao, row.mo, row.fa, row.zongheng, row.yinyang, row.wu},
                     &CardInfo::group);
}

BattleCore::Mask BattleCore::skill8005(int32_t slot, int32_t level, const Board& board) const {
    const SkillPosInfo& row = skills_.pos(level);
    // need_pos counts from 1 while slots count from 0, so need_pos 3 matches slot 2.
    if (row.type == -1 || slot != row.need_pos - 1) return noPartners();
    return allOthers(slot, board);
}

// Compares with the group of monster 0, which is fixed at setup and stays in force after that
// monster has fallen.
BattleCore::Mask BattleCore::skill8006(int32_t slot, int32_t level, const Board& board) const {
    const SkillSpcBosInfo& row = skills_.spcBos(level);
    if (row.type == -1 || std::strcmp(row.need_attribute, "group") != 0 ||
        row.attribute != leadMonsterGroup_)
        return noPartners();
    return allOthers(slot, board);
}

BattleCore::Mask BattleCore::skill8007(int32_t, int32_t, const Board&) const {
    return noPartners();  // the per-stage skills have no table: they never combine
}

BattleCore::Mask BattleCore::skill8008(int32_t slot, int32_t level, const Board& board) const {
    const SkillSpcCardInfo& row = skills_.spcCard(level);
    const int32_t wanted[4] = {row.card1, row.card2, row.card3, row.card4};
    // A row naming more cards than it has places for can never be met.
    if (row.type == -1 || row.need < 1 || row.need > 4) return noPartners();
    std::vector<std::vector<int32_t>> buckets(static_cast<size_t>(row.need));
    for (int32_t other : others(slot, board)) {
        // The last digit of the id is dropped, so ids 1230 to 1239 all match a wanted value of
        // 123.
        const int32_t picture = board[static_cast<size_t>(other)]->id / 10;
        for (int32_t n = 0; n < row.need; ++n) {
            if (wanted[n] == picture) {
                buckets[static_cast<size_t>(n)].push_back(other);
                break;
            }
        }
    }
    Mask mask = noPartners();
    // Each named card must be present before one is marked; where several cards match the same
    // name, the strongest is taken.
    for (const std::vector<int32_t>& bucket : buckets)
        if (bucket.empty()) return mask;
    for (const std::vector<int32_t>& bucket : buckets)
        mask[static_cast<size_t>(byAttack(bucket, board).front())] = 1;
    return mask;
}

// need_hp is a lower bound when is_need is 1 and an upper bound when it is 0, inclusive both ways:
// at 50 percent, a need_hp of 50 is met in either mode.
BattleCore::Mask BattleCore::skill8009(int32_t slot, int32_t level, const Board& board) const {
    const SkillHpInfo& row = skills_.hp(level);
    if (row.type == -1) return noPartners();
    const int32_t percent = playerHpPercent();
    const bool holds = (row.is_need == 1 && percent >= row.need_hp) ||
                       (row.is_need == 0 && percent <= row.need_hp);
    return holds ? allOthers(slot, board) : noPartners();
}

BattleCore::Mask BattleCore::skill8010(int32_t slot, int32_t level, const Board& board) const {
    const SkillLevelInfo& row = skills_.level(level);
    // The slot must be filled, as it is read unchecked here; partnersOf makes sure of that before
    // calling.
    if (row.type == -1 || board[static_cast<size_t>(slot)]->lv < row.need_level)
        return noPartners();
    return allOthers(slot, board);
}

// --- the player's attack --------------------------------------------------------------------

void BattleCore::selectCard(int32_t slot) {
    // Clearing first means that touching an empty or already played slot also drops the previous
    // selection.
    clearSelection();
    if (!isOnBoard(slot)) return;
    selected_ = slot;
    const std::optional<Mask>& combo = combos_[static_cast<size_t>(slot)];
    single_ = !combo;
    if (combo) selectedMask_ = *combo;
}

void BattleCore::clearSelection() {
    selected_ = -1;
    selectedMask_ = noPartners();
    single_ = false;
    target_ = kTargetNone;
    damage_ = 0;
}

// The columns, left to right, stand for monsters 1, 0 and 2. With a width of 640 the borders lie
// near 213.3 and 426.7, so x = 100 aims at monster 1, x = 320 at monster 0 and x = 600 at monster
// 2. A combo ignores x and hits all.
void BattleCore::fadeEnemy(float x) {
    target_ = kTargetNone;
    if (selected_ == -1) return;
    if (!single_) {
        target_ = kTargetAll;
        return;
    }
    const float w = screenWidth_;
    const float third = w / 3.0f;
    const float twoThirds = 2.0f * w / 3.0f;
    auto between = [x](float lo, float hi) {
        return x - lo > kTargetMargin && hi - x > kTargetMargin;
    };
    int32_t column = kTargetNone;
    if (between(0.0f, third))
        column = 1;
    else if (between(third, twoThirds))
        column = 0;
    else if (between(twoThirds, w))
        column = 2;
    if (column == kTargetNone) return;
    const size_t m = static_cast<size_t>(column);
    // Monster 0 can be aimed at whether or not it is shown; the other two must be visible as well
    // as alive.
    if (monsters_[m].dead || (column != 0 && !monsterShown_[m])) return;
    target_ = column;
}

bool BattleCore::isOnBoard(int32_t slot) const {
    return slot >= 0 && slot < kBoardSlots && board_[static_cast<size_t>(slot)] &&
           !played_[static_cast<size_t>(slot)];
}

// A combo adds the card's attack times the main ratio to each partner's attack times the second
// ratio. With attack 100, ratios 1.5 and 0.5, and partners of 80 and 60, that is 150 + 40 + 30 =
// 220. If the skill has no base row, both ratios are 0 and so is the damage.
int32_t BattleCore::cardDamage(int32_t slot) const {
    if (!isOnBoard(slot)) return 0;
    const CardInfo& card = *board_[static_cast<size_t>(slot)];
    const std::optional<Mask>& combo = combos_[static_cast<size_t>(slot)];
    if (!combo) return std::max(0, card.atk);
    const SkillInfoBase* skill = skills_.base(card.skill);
    const float main = skill ? skill->skill_ratio_main : 0.0f;
    const float second = skill ? skill->skill_ratio_second : 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < combo->size(); ++i)
        if ((*combo)[i] == 1 && isOnBoard(static_cast<int32_t>(i)))
            sum += static_cast<float>(board_[i]->atk) * second;
    sum += static_cast<float>(card.atk) * main;
    return toDamage(sum);
}

// Counts each card of the deal, played or not: attacks of 100 and 80 with a multiplier of 10 give
// 1800 per target.
int32_t BattleCore::friendDamage() const {
    float sum = 0.0f;
    for (const std::optional<CardInfo>& card : board_)
        if (card) sum += static_cast<float>(card->atk) * friendMultiplier_;
    return toDamage(sum);
}

bool BattleCore::startCardAttack() {
    if (phase_ != Phase::PlayerTurn || !isOnBoard(selected_) || target_ == kTargetNone)
        return false;
    if (single_ && (target_ < 0 || target_ >= kMonsterCount)) return false;
    // Must be computed before any slot is marked played, because cardDamage returns 0 for a played
    // card and skips played partners.
    const int32_t damage = cardDamage(selected_);
    if (single_) {
        damage_ = damage;
        targets_ = {target_};
        hitsToWait_ = 1;
    } else {
        for (size_t i = 0; i < selectedMask_.size(); ++i)
            if (selectedMask_[i] == 1) played_[i] = true;
        beginGroupAttack(damage);
    }
    played_[static_cast<size_t>(selected_)] = true;
    // Makes luojiPanding judge the next result as the player's attack; after a monsters' turn this
    // still holds the last monster's index.
    attacker_ = -1;
    // Stopping the timer keeps the turn from expiring while the attack is being shown.
    timerRunning_ = false;
    phase_ = Phase::PlayerAttack;
    return true;
}

// Lists the living monsters only, and expects one hitShown call for each of them.
void BattleCore::beginGroupAttack(int32_t damage) {
    damage_ = damage;
    targets_.clear();
    for (int32_t m = 0; m < kMonsterCount; ++m)
        if (!monsters_[static_cast<size_t>(m)].dead) targets_.push_back(m);
    hitsToWait_ = static_cast<int32_t>(targets_.size());
}

// Meant to run once per player turn, before the player can act; the count stops at 0, where the
// card stays ready until fired.
BattleCore::FriendRound BattleCore::reduceFriendCardRound() {
    if (!friendPresent_) return {};
    if (friendCooldown_ > 0) --friendCooldown_;
    return {friendCooldown_ <= 0, friendCooldown_};
}

bool BattleCore::friendCardTouchover() {
    if (!friendReady() || phase_ != Phase::PlayerTurn) return false;
    const int32_t damage = friendDamage();
    // Has to come before beginGroupAttack, since clearing the selection also resets damage_ to 0.
    clearSelection();
    beginGroupAttack(damage);
    // The extra one is used up by the next reduceFriendCardRound: a reset of 5 stores 6, and the
    // following turn shows 5 remaining.
    friendCooldown_ = friendReset_ + 1;
    attacker_ = -1;
    timerRunning_ = false;
    phase_ = Phase::PlayerAttack;
    return true;
}

// --- turn timer -----------------------------------------------------------------------------

void BattleCore::startTurnTimer() {
    timerPercent_ = 100.0f;
    timerRunning_ = true;
    phase_ = Phase::PlayerTurn;
}

// One call is one tick, whatever time has passed. A stopped timer changes nothing and only reports
// the current percentage.
BattleCore::TimerTick BattleCore::reduceJishitiao(float /*dt*/) {
    TimerTick tick;
    if (timerRunning_) {
        const float step = 100.0f / timerTotal_;
        const float scaled = timerPercent_ * 100.0f - step * 100.0f;
        timerPercent_ = scaled / 100.0f;
        // The turn ends only below zero, so a tick that lands exactly on 0 shows an empty bar but
        // still leaves the player the turn.
        if (timerPercent_ < 0.0f) {
            timerRunning_ = false;
            clearSelection();
            // On this path no player attack is judged, so the acted flags that luojiPanding would
            // reset are cleared here. Otherwise monsters that struck last turn would be skipped.
            for (BattleUnit& m : monsters_) m.acted = false;
            phase_ = Phase::MonstersTurn;
            tick.expired = true;
        }
    }
    tick.shownPercent = timerPercent_ > 0.0f ? static_cast<int32_t>(timerPercent_) : 0;
    return tick;
}

// --- hits and judgement ---------------------------------------------------------------------

void BattleCore::xuetiaoReduce(int32_t monster) {
    if (monster < 0 || monster >= kMonsterCount) return;
    BattleUnit& unit = monsters_[static_cast<size_t>(monster)];
    unit.curHp = std::max(0, unit.curHp - damage_);
}

// The dead flags do not change between beginGroupAttack and the judgement, so this reaches the
// same monsters as the target list.
void BattleCore::quntixuetiaoReduce() {
    for (int32_t m = 0; m < kMonsterCount; ++m)
        if (!monsters_[static_cast<size_t>(m)].dead) xuetiaoReduce(m);
}

bool BattleCore::hitShown() {
    // The count stops at 0, so a surplus call returns true again instead of going negative.
    if (hitsToWait_ > 0) --hitsToWait_;
    return hitsToWait_ == 0;
}

BattleCore::Judgement BattleCore::luojiPanding() {
    TovaData* data = TovaData::getCData();
    if (attacker_ == -1) {
        // Recounted from zero each time, so monsters that fell earlier and places empty from the
        // start are included once.
        deadCount_ = 0;
        for (BattleUnit& m : monsters_) {
            if (m.curHp < 1) m.dead = true;
            if (m.dead) ++deadCount_;
            // Lets each survivor strike once in the monsters' turn that follows.
            m.acted = false;
        }
        if (deadCount_ < kMonsterCount) {
            // The turn number rises only here, after a player attack that leaves monsters
            // standing; a turn lost to the timer does not raise it.
            ++turn_;
            phase_ = Phase::MonstersTurn;
            return Judgement::MonstersTurn;
        }
        data->battleWin = 1;
        phase_ = Phase::Over;
        return Judgement::Win;
    }
    // Reached after a monster's strike, which must already have gone through playerxuetiaoReduce
    // for the dead flag to be current.
    if (player_.dead) {
        data->battleWin = 0;
        phase_ = Phase::Over;
        return Judgement::Loss;
    }
    return Judgement::NextMonster;
}

// Call it repeatedly: each call picks the lowest-numbered living monster that has not acted, so
// the strikes run in index order. The acted flag is what makes the sequence end.
int32_t BattleCore::monsterAttackStart() {
    targets_.clear();
    for (int32_t m = 0; m < kMonsterCount; ++m) {
        BattleUnit& unit = monsters_[static_cast<size_t>(m)];
        if (unit.dead || unit.acted) continue;
        unit.acted = true;
        attacker_ = m;
        // A negative attack counts as 0, so a strike cannot heal the player.
        damage_ = std::max(0, unit.atk);
        phase_ = Phase::MonstersTurn;
        return m;
    }
    phase_ = Phase::Dealing;
    return -1;
}

// Unlike a monster, the player is marked dead at once, which the judgement after this strike
// depends on.
void BattleCore::playerxuetiaoReduce() {
    player_.curHp -= damage_;
    if (player_.curHp <= 0) {
        player_.curHp = 0;
        player_.dead = true;
    }
}

// --- queries --------------------------------------------------------------------------------

int32_t BattleCore::getLastAliveMonsterIndex() const {
    return static_cast<int32_t>(std::count_if(monsters_.begin(), monsters_.end(),
                                              [](const BattleUnit& m) { return !m.dead; }));
}

int32_t BattleCore::playerHpPercent() const {
    // Also prevents a division by zero when the player has no maximum HP.
    if (player_.maxHp <= 0) return 0;
    // In whole numbers: single precision reads 53 of 100 as 52.99... and so 52 percent.
    return static_cast<int32_t>(int64_t{player_.curHp} * 100 / player_.maxHp);
}

// Counts filled deck slots; an id of -1 marks an empty one.
int32_t BattleCore::deckCount() const {
    return static_cast<int32_t>(
        std::count_if(deck_.begin(), deck_.end(), [](const CardInfo& c) { return c.id != -1; }));
}

}  // namespace tova
