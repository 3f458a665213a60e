#include "battle/ZhandouAutoplay.h"

#include <string>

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
    const float thirds[] = {0.5f, 1.0f / 6, 5.0f / 6};
    return thirds[monster] * width;
}

std::string hpLine(const BattleCore& core) {
    std::string line = "monsters";
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m) {
        const BattleUnit& unit = core.monster(m);
        line += " " + std::to_string(unit.curHp) + "/" + std::to_string(unit.maxHp);
        if (unit.dead && unit.maxHp > 0) line += " (fallen)";
    }
    line += ", player " + std::to_string(core.player().curHp) + "/" +
            std::to_string(core.player().maxHp);
    return line;
}

}  // namespace

ZhandouAutoplay::ZhandouAutoplay(Printer print) : print_(std::move(print)) {}

void ZhandouAutoplay::report(const std::string& line) const {
    if (print_) print_(line);
}

Zhandou* ZhandouAutoplay::runningBattle() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* battle = dynamic_cast<Zhandou*>(child)) return battle;
    return nullptr;
}

void ZhandouAutoplay::frame() {
    Zhandou* battle = runningBattle();
    if (!battle) return;
    if (battle != battle_) {
        battle_ = battle;
        turns_ = lastTurn_ = 0;
        told_ = rewardsTold_ = false;
        const BattleCore& core = battle->core();
        std::string partner = "no partner";
        if (core.friendPresent())
            partner = std::string("partner ") + core.battleFriend().fname + "'s card " +
                      std::to_string(core.battleFriend().fcid) + " (lv " +
                      std::to_string(core.battleFriend().fclv) + ")";
        report("battle: " + hpLine(core) + ", " + partner);
    }
    const BattleCore& core = battle->core();
    if (core.phase() == BattleCore::Phase::Over) {
        tellOutcome(*battle);
        for (engine::Node* child : battle->getChildren())
            if (auto* result = dynamic_cast<Zhandoujieguo*>(child)) tellRewards(*result);
        return;
    }
    // A guide turn lays its overlay over the card: the player reads the master's lines (a tap
    // anywhere goes on), then drags the card through the hole the hint shows.
    if (Xinshouyindao* guide = guideOver(*battle)) {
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
    for (int32_t slot = 0; slot < BattleCore::kBoardSlots; ++slot) {
        TovaCardBtn* button = battle->cardButton(slot);
        if (core.isOnBoard(slot) && button && button->isTouchEnabled()) {
            play(*battle);
            return;
        }
    }
}

void ZhandouAutoplay::play(Zhandou& battle) {
    BattleCore& core = battle.core();
    if (turns_ > 0) {
        std::string hits = "  hits:";
        for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
            hits += " " + std::to_string(hpBefore_[static_cast<size_t>(m)] - core.monster(m).curHp);
        report(hits + "; monsters struck for " +
               std::to_string(playerHpBefore_ - core.player().curHp) + "; " + hpLine(core));
    }
    ++turns_;
    std::string dealt = "turn " + std::to_string(core.turn()) + ": dealt";
    int32_t best = -1;
    for (int32_t slot = 0; slot < BattleCore::kBoardSlots; ++slot) {
        if (!core.isOnBoard(slot)) continue;
        const CardInfo& card = *core.board()[static_cast<size_t>(slot)];
        dealt += " " + std::to_string(card.id) + "(atk " + std::to_string(card.atk) + ")";
        if (const auto& combo = core.comboTable()[static_cast<size_t>(slot)]) {
            dealt += "[combo with";
            for (int32_t p = 0; p < BattleCore::kBoardSlots; ++p)
                if ((*combo)[static_cast<size_t>(p)] == 1) dealt += " " + std::to_string(p + 1);
            dealt += "]";
        }
        // The guide lets only its own card be touched.
        TovaCardBtn* button = battle.cardButton(slot);
        if (!button || !button->isTouchEnabled()) continue;
        if (best == -1 || core.cardDamage(slot) > core.cardDamage(best)) best = slot;
    }
    report(dealt);
    if (best == -1) return;

    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
        hpBefore_[static_cast<size_t>(m)] = core.monster(m).curHp;
    playerHpBefore_ = core.player().curHp;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    const bool combo = core.comboTable()[static_cast<size_t>(best)].has_value();
    int32_t target = -1;
    for (int32_t m = 0; m < BattleCore::kMonsterCount; ++m)
        if (!core.monster(m).dead &&
            (target == -1 || core.monster(m).curHp < core.monster(target).curHp))
            target = m;
    if (target == -1) return;
    // The guide points at its card, which a player follows.
    const bool useFriend =
        core.friendReady() && core.friendDamage() > core.cardDamage(best) && !guideOver(battle);
    if (useFriend) {
        report("  the partner's card strikes every monster for " +
               std::to_string(core.friendDamage()));
        engine::TouchDispatcher::getInstance()->tapWidget(battle.friendButton());
        return;
    }
    report("  plays card " + std::to_string(best + 1) +
           (combo ? " as a combo on every monster for "
                  : " on monster " + std::to_string(target) + " for ") +
           std::to_string(core.cardDamage(best)));
    auto* touches = engine::TouchDispatcher::getInstance();
    const engine::Vec2 from = engine::TouchDispatcher::worldCentreOf(battle.cardButton(best));
    const engine::Vec2 to(columnOf(target, window.width), 0.6f * window.height);
    touches->touchBegan(from);
    touches->touchMoved(to);
    touches->touchEnded(to);
}

Xinshouyindao* ZhandouAutoplay::guideOver(Zhandou& battle) {
    return dynamic_cast<Xinshouyindao*>(battle.getChildByTag(Xinshouyindao::kTag));
}

void ZhandouAutoplay::tellOutcome(Zhandou& battle) {
    if (told_) return;
    told_ = true;
    const BattleCore& core = battle.core();
    report(std::string(TovaData::getCData()->battleWin == 1 ? "won" : "lost") + " after " +
           std::to_string(turns_) + " turns; " + hpLine(core));
}

void ZhandouAutoplay::tellRewards(const Zhandoujieguo& result) {
    if (rewardsTold_ || !result.okButton() || !result.okButton()->isVisible()) return;
    rewardsTold_ = true;
    if (!result.won()) return;
    std::string line = "rewards:";
    for (int32_t id : result.cardIds()) line += " card " + std::to_string(id);
    for (int32_t id : result.matIds()) line += " material " + std::to_string(id);
    for (int32_t id : result.propIds()) line += " prop " + std::to_string(id);
    const BaseInfo* base = TovaData::getCData()->playerInfo->baseInfo;
    if (base) line += " gold (now " + std::to_string(base->money) + ")";
    report(line);
}

}  // namespace tova
