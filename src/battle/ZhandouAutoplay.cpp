/*
 * Plays the running battle by sending touches to the dispatcher, and tells its course line by line
 * through the printer. frame() looks up the battle layer afresh at every call, starts a new record
 * when the layer is a different one, then tells the ending, taps the guide onward or hands an open
 * turn to play(). play() closes the previous round through tellRound(), tells the deal, notes
 * everyone's HP and sends the touch last. The results of a touch show up over later frames, so a
 * round is told from the difference between those notes and the HP found at the next turn or at
 * the end.
 */
#include "battle/ZhandouAutoplay.h"

#include <string>
#include <vector>

#include "battle/Zhandou.h"
#include "battle/Zhandoujieguo.h"
#include "cards/TovaCardWidgets.h"
#include "data/TovaData.h"
#include "guide/Xinshouyindao.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "ui/Button.h"
#include "ui/TouchDispatcher.h"

namespace tova {

namespace {

// The window column that aims at a monster: 1 on the left, 0 in the middle, 2 on the right.
float columnOf(int32_t monster, float width) {
    // Indexed by monster place, so monster must be 0 to 2. With a window 600 wide, place 0 aims at
    // 300, place 1 at 100 and place 2 at 500.
    const float thirds[] = {0.5f, 1.0f / 6, 5.0f / 6};
    return thirds[monster] * width;
}

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    // The separator is chosen before each item after the first: the last one gets " and ", the
    // others a comma. No items give an empty text and a single item stands alone.
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string hp(const BattleUnit& unit) {
    return std::to_string(unit.curHp) + "/" + std::to_string(unit.maxHp);
}

// What the tables call it, or what it is and its number when they give no name.
std::string named(const char* name, const char* kind, int32_t id) {
    // An empty name falls back to the id, so name must not be null. Kind "card" with id 7 gives
    // "card 7"; an empty kind gives just "7", for callers that have already written the kind.
    if (name[0]) return name;
    return (kind[0] ? std::string(kind) + " " : std::string()) + std::to_string(id);
}

// A monster place that holds a monster (a missing one has no HP at all).
bool present(const BattleUnit& unit) {
    return unit.maxHp > 0;
}

}  // namespace

ZhandouAutoplay::ZhandouAutoplay(Printer print) : print_(std::move(print)) {}

void ZhandouAutoplay::report(const std::string& line) const {
    // The printer may be left out, and calling an empty std::function would throw, so a silent
    // player is made here.
    if (print_) print_(line);
}

Zhandou* ZhandouAutoplay::runningBattle() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    // Looks at the scene's direct children only; the layer is recognised by its type, not by a
    // tag.
    for (engine::Node* child : scene->getChildren())
        if (auto* battle = dynamic_cast<Zhandou*>(child)) return battle;
    return nullptr;
}

std::string ZhandouAutoplay::cardName(const BattleCore& core, int32_t slot) const {
    // Reads the slot's card without checking that there is one, so callers ask isOnBoard() first.
    const CardInfo& card = *core.board()[static_cast<size_t>(slot)];
    return named(card.name, "card", card.id);
}

void ZhandouAutoplay::tellOpening(const BattleCore& core) {
    const TovaData* data = TovaData::getCData();
    std::vector<std::string> monsters;
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m) {
        const BattleUnit& unit = core.monster(m);
        std::string name;
        if (present(unit)) {
            name = named(data->getOneMonsterInfoById(core.monsterId(m)).name, "monster",
                         core.monsterId(m));
            monsters.push_back(name + " (" + std::to_string(unit.maxHp) + " HP)");
        }
        // Stored for an empty place too, as an empty text, so a name from an earlier battle
        // doesn't stay behind. tellRound() and play() take the names from here.
        monsterNames_[static_cast<size_t>(m)] = name;
    }
    std::string partner = "no partner";
    if (core.friendPresent()) {
        const FriendInfo& f = core.battleFriend();
        partner = std::string(f.fname) + " lends " +
                  named(data->addCardAnotherPropertiesById(f.fcid).name, "card", f.fcid) +
                  " (level " + std::to_string(f.fclv) + ")";
    }
    report("battle on stage " + std::to_string(data->curZhangId) + "-" +
           std::to_string(data->curJieId) + "-" + std::to_string(data->curXiaoguanId) + ": " +
           listed(monsters) + " against your " + std::to_string(core.player().maxHp) + " HP; " +
           partner);
}

void ZhandouAutoplay::frame() {
    Zhandou* battle = runningBattle();
    if (!battle) return;
    // First frame with this layer: the flags are cleared, so a round left open earlier isn't told
    // against these monsters. The money and friendship points noted here are what tellRewards()
    // subtracts from.
    if (battle != battle_) {
        battle_ = battle;
        turns_ = 0;
        told_ = rewardsTold_ = roundOpen_ = false;
        const BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo;
        moneyBefore_ = base ? base->money : 0;
        friendshipBefore_ = base ? base->friendcoin : 0;
        tellOpening(battle->core());
    }
    const BattleCore& core = battle->core();
    // Comes here at every frame after the end. told_ and rewardsTold_ keep the lines from being
    // repeated, and the rewards wait for the result layer to appear among the children.
    if (core.phase() == BattleCore::Phase::Over) {
        tellOutcome(*battle);
        for (engine::Node* child : battle->getChildren())
            if (auto* result = dynamic_cast<Zhandoujieguo*>(child)) tellRewards(*result);
        return;
    }
    // A guide turn lays its overlay over the card: the player reads the master's lines (a tap
    // anywhere goes on), then drags the card through the hole the hint shows.
    if (Xinshouyindao* guide = guideOver(*battle)) {
        // One tap per frame, then return, so the next line is looked at afresh. The index counts
        // from 0: index 0 of 3 lines is told as "1 of 3". Without a master's line the guide turn
        // goes on to the ordinary check below.
        if (guide->showsMasterLine() && guide->continueButton()) {
            report("guide step " + std::to_string(guide->getStep()) + ": the master's line " +
                   std::to_string(guide->getLineIndex() + 1) + " of " +
                   std::to_string(guide->getLineCount()) + " read");
            engine::TouchDispatcher::getInstance()->tapWidget(guide->continueButton());
            return;
        }
    }
    // A turn is open once its timer runs and its cards take touches.
    const bool open = core.timerRunning() && battle->draggedSlot() == -1 &&
                      core.phase() == BattleCore::Phase::PlayerTurn;
    if (!open) return;
    // One touchable card is enough to call play(), which goes through all the slots itself.
    // Returning at once keeps it to one play per frame.
    for (int32_t slot = 0; slot < BattleCore::kBoardSlots; ++slot) {
        TovaCardBtn* button = battle->cardButton(slot);
        if (core.isOnBoard(slot) && button && button->isTouchEnabled()) {
            play(*battle);
            return;
        }
    }
}

void ZhandouAutoplay::tellRound(const BattleCore& core) {
    // Nothing is told before the first play, and a round already told at a new turn isn't told
    // again at the end.
    if (!roundOpen_) return;
    roundOpen_ = false;
    std::vector<std::string> monsters;
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m) {
        const BattleUnit& unit = core.monster(m);
        if (!present(unit)) continue;
        // HP at the last play minus HP now: 120 then and 45 now is told as "(-75)". A living
        // monster that lost nothing is listed with its HP alone.
        const int lost = hpBefore_[static_cast<size_t>(m)] - unit.curHp;
        if (lost <= 0 && unit.dead) continue;  // fell in an earlier turn
        std::string text = monsterNames_[static_cast<size_t>(m)] + " ";
        if (unit.dead)
            text += "falls (-" + std::to_string(lost) + ")";
        else
            text += hp(unit) + (lost > 0 ? " (-" + std::to_string(lost) + ")" : "");
        monsters.push_back(text);
    }
    const int struck = playerHpBefore_ - core.player().curHp;
    report("  " + listed(monsters) + "; " +
           (struck > 0 ? "the monsters strike you for " + std::to_string(struck) + ", "
                       : std::string("no monster strikes, ")) +
           "you have " + hp(core.player()) + " HP");
}

void ZhandouAutoplay::play(Zhandou& battle) {
    BattleCore& core = battle.core();
    // Must come before the notes below are overwritten, since it still needs the HP of the
    // previous play.
    tellRound(core);
    ++turns_;
    std::vector<std::string> dealt;
    int32_t best = -1;
    for (int32_t slot = 0; slot < BattleCore::kBoardSlots; ++slot) {
        if (!core.isOnBoard(slot)) continue;
        const CardInfo& card = *core.board()[static_cast<size_t>(slot)];
        std::string text = cardName(core, slot) + " (attack " + std::to_string(card.atk);
        // The slot's combo holds one entry per board slot, and 1 marks a partner. Cards no longer
        // on the board are left out of both the partners and the count of others.
        if (const auto& combo = core.comboTable()[static_cast<size_t>(slot)]) {
            std::vector<std::string> partners;
            int others = 0;
            for (int32_t p = 0; p < BattleCore::kBoardSlots; ++p) {
                if (p == slot || !core.isOnBoard(p)) continue;
                ++others;
                if ((*combo)[static_cast<size_t>(p)] == 1) partners.push_back(cardName(core, p));
            }
            // "All the others" needs at least two of them. With three cards on the board and both
            // others partners it is used; with a single other card, that card is named instead.
            text += static_cast<int>(partners.size()) == others && others > 1
                        ? ", combo with all the others"
                        : ", combo with " + listed(partners);
        }
        dealt.push_back(text + ")");
        // The guide lets only its own card be touched.
        TovaCardBtn* button = battle.cardButton(slot);
        // A card that takes no touches is still told as dealt, but can't be chosen.
        if (!button || !button->isTouchEnabled()) continue;
        // The strict comparison keeps the earlier slot on a tie: damages 30, 50 and 50 choose the
        // second card.
        if (best == -1 || core.cardDamage(slot) > core.cardDamage(best)) best = slot;
    }
    std::string partner;
    if (core.friendPresent())
        partner = core.friendReady() ? "; the partner's card is ready"
                  : core.friendCooldown() == 1
                      ? "; the partner's card is ready next turn"
                      : "; the partner's card is ready in " +
                            std::to_string(core.friendCooldown()) + " turns";
    report("turn " + std::to_string(core.turn()) + ": dealt " + listed(dealt) + partner);
    if (best == -1) return;

    // Taken before the touch goes out; tellRound() measures the whole round against these values.
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
        hpBefore_[static_cast<size_t>(m)] = core.monster(m).curHp;
    playerHpBefore_ = core.player().curHp;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    const bool combo = core.comboTable()[static_cast<size_t>(best)].has_value();
    // The living monster with the least HP, the first one on a tie: 80, 30 and 30 choose place 1.
    // A combo is also dragged to this monster's column, though its damage is told for every
    // monster.
    int32_t target = -1;
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
        if (!core.monster(m).dead &&
            (target == -1 || core.monster(m).curHp < core.monster(target).curHp))
            target = m;
    if (target == -1) return;
    // Set once the notes are complete and a living target is known, so tellRound() doesn't work
    // from half a record.
    roundOpen_ = true;
    // The guide points at its card, which a player follows.
    const bool useFriend =
        core.friendReady() && core.friendDamage() > core.cardDamage(best) && !guideOver(battle);
    // The partner's card has to deal strictly more; at 50 against 50 the own card is dragged.
    if (useFriend) {
        report("  you call on the partner's card: " + std::to_string(core.friendDamage()) +
               " to every monster");
        engine::TouchDispatcher::getInstance()->tapWidget(battle.friendButton());
        return;
    }
    report("  you drag " + cardName(core, best) +
           (combo ? " with its combo onto the monsters: " + std::to_string(core.cardDamage(best)) +
                        " to every one"
                  : " onto " + monsterNames_[static_cast<size_t>(target)] + ": " +
                        std::to_string(core.cardDamage(best)) + " damage"));
    // A whole drag within one frame, from the card's centre to the target's column. The move and
    // the end share one point, so the card is let go where it was last aimed: place 2 in a 600 by
    // 1000 window is (500, 600).
    auto* touches = engine::TouchDispatcher::getInstance();
    const engine::Vec2 from = engine::TouchDispatcher::worldCentreOf(battle.cardButton(best));
    const engine::Vec2 to(columnOf(target, window.width), 0.6f * window.height);
    touches->touchBegan(from);
    touches->touchMoved(to);
    touches->touchEnded(to);
}

Xinshouyindao* ZhandouAutoplay::guideOver(Zhandou& battle) {
    // Null when no child bears the tag or when that child is of another type, so callers need a
    // single check.
    return dynamic_cast<Xinshouyindao*>(battle.getChildByTag(Xinshouyindao::kTag));
}

void ZhandouAutoplay::tellOutcome(Zhandou& battle) {
    if (told_) return;
    told_ = true;
    const BattleCore& core = battle.core();
    // The last round has no next turn to tell it, so it is told here, ahead of the outcome.
    tellRound(core);
    const bool won = TovaData::getCData()->battleWin == 1;
    report(std::string(won ? "won" : "lost") + " after " + std::to_string(turns_) +
           (turns_ == 1 ? " turn" : " turns") + " with " + hp(core.player()) + " HP left");
}

void ZhandouAutoplay::tellRewards(const Zhandoujieguo& result) {
    // Waits until the OK button is visible, trying again at each frame until then.
    if (rewardsTold_ || !result.okButton() || !result.okButton()->isVisible()) return;
    // Set before the check for a win, so a lost battle is settled without a rewards line.
    rewardsTold_ = true;
    if (!result.won()) return;
    const TovaData* data = TovaData::getCData();
    std::vector<std::string> rewards;
    const BaseInfo* base = data->playerInfo->baseInfo;
    if (base)
        rewards.push_back(std::to_string(base->money - moneyBefore_) + " gold (" +
                          std::to_string(base->money) + " now)");
    // A partner's card pays friendship points; a battle without one pays none and says nothing.
    if (base && base->friendcoin != friendshipBefore_)
        rewards.push_back(std::to_string(base->friendcoin - friendshipBefore_) +
                          " friendship points (" + std::to_string(base->friendcoin) + " now)");
    // The kind is left empty because the text already says it: a nameless card 12 reads "the card
    // 12".
    for (int32_t id : result.cardIds())
        rewards.push_back("the card " + named(data->addCardAnotherPropertiesById(id).name, "", id));
    for (int32_t id : result.matIds())
        rewards.push_back("the material " +
                          named(data->addMaterialAnotherPropertiesById(id).name, "", id));
    for (int32_t id : result.propIds())
        rewards.push_back("the item " + named(data->addPropAnotherPropertiesById(id).name, "", id));
    report("rewards: " + (rewards.empty() ? std::string("none") : listed(rewards)));
}

}  // namespace tova
