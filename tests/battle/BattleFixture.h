#pragma once

// A fresh data store with a deck, a stage and its monsters, for driving the battle core.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleCore.h"
#include "data/DataFixtures.h"
#include "data/TovaData.h"

namespace tova::test {

// The fields of a card the rules read.
struct CardSpec {
    int32_t id = 1011;
    int32_t atk = 100;
    int32_t hp = 100;
    int32_t skill = 0;
    int32_t sex = 1;
    int32_t country = 1;
    int32_t group = 1;
    int32_t star = 1;
    int32_t lv = 1;
};

inline CardInfo makeCard(const CardSpec& spec) {
    CardInfo card;
    card.id = spec.id;
    card.atk = spec.atk;
    card.hp = spec.hp;
    card.skill = spec.skill;
    card.sex = spec.sex;
    card.country = spec.country;
    card.group = spec.group;
    card.star = spec.star;
    card.lv = spec.lv;
    return card;
}

struct MonsterSpec {
    int32_t id;
    int32_t hp;
    int32_t atk;
    int32_t group = 0;
};

class BattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = TovaDataTestAccess::rebuild();
        data->playerInfo->setBaseInfo(new BaseInfo());
        data->playerInfo->battleFriend.fid = -1;
        core.setTimeSource([this] { return clock; });
    }

    // Puts the cards into the bag and the deck (nullopt: an empty deck slot) and sums the deck.
    void setDeck(const std::vector<std::optional<CardSpec>>& slots) {
        data->playerInfo->cards.clear();
        for (size_t i = 0; i < 5; ++i) {
            data->playerInfo->baseInfo->cardgroup[i] = -1;
            if (i >= slots.size() || !slots[i]) continue;
            CardInfo card = makeCard(*slots[i]);
            card.seq = static_cast<int32_t>(100 + i);
            data->playerInfo->cards.push_back(card);
            data->playerInfo->baseInfo->cardgroup[i] = card.seq;
        }
        data->computeDeckTotals();
    }

    // The monster table and a stage listing these monsters in order.
    void setMonsters(const std::vector<MonsterSpec>& monsters) {
        data->curFbInfo.monsterIds.clear();
        for (const MonsterSpec& m : monsters) {
            const std::string id = std::to_string(m.id), hp = std::to_string(m.hp),
                              atk = std::to_string(m.atk), group = std::to_string(m.group);
            addRow(data->tables.monster, {{"id", id.c_str()},
                                          {"base_hp", hp.c_str()},
                                          {"base_attack", atk.c_str()},
                                          {"group", group.c_str()}});
            data->curFbInfo.monsterIds.push_back(m.id);
        }
    }

    void setFriend(int32_t level) {
        data->playerInfo->battleFriend.fid = 77;
        data->playerInfo->battleFriend.fclv = level;
    }

    // A skill row of a table; `fields` holds the condition keys, the ratios default to 1.
    static void addSkillRow(engine::Array* table, int32_t type,
                            std::vector<std::pair<std::string, std::string>> fields) {
        auto* row = engine::Dictionary::create();
        row->setObject(engine::String::create(std::to_string(type)), "type");
        row->setObject(engine::String::create("1"), "skill_ratio_main");
        row->setObject(engine::String::create("1"), "skill_ratio_second");
        for (const auto& [tag, text] : fields) row->setObject(engine::String::create(text), tag);
        table->addObject(row);
    }

    // Plays the monsters' turn; returns the outcome of the last judgement (NextMonster when all
    // living monsters struck and the player stands).
    BattleCore::Judgement monstersStrike() {
        BattleCore::Judgement last = BattleCore::Judgement::NextMonster;
        while (core.monsterAttackStart() != -1) {
            core.playerxuetiaoReduce();
            last = core.luojiPanding();
            if (last == BattleCore::Judgement::Loss) break;
        }
        return last;
    }

    // Opens the player's turn as the banner does.
    void openTurn() {
        core.madeZuheByRand();
        core.reduceFriendCardRound();
        core.startTurnTimer();
    }

    std::vector<int32_t> boardIds() const {
        std::vector<int32_t> ids;
        for (const auto& card : core.board()) ids.push_back(card ? card->id : -1);
        return ids;
    }

    TovaData* data = nullptr;
    std::time_t clock = 1700000000;
    BattleCore core;
};

inline BattleCore::Mask mask(std::initializer_list<int32_t> partners) {
    BattleCore::Mask m;
    m.fill(-1);
    for (int32_t slot : partners) m[static_cast<size_t>(slot)] = 1;
    return m;
}

}  // namespace tova::test
