#pragma once

#include "data/TovaData.h"

namespace tova::bench {

// Five cards of the first character at level 10 in the deck (each with `skill` when given), the
// bag holding nothing else, and the deck's totals summed.
inline void dealStarterDeck(TovaData* data, int skill = 0) {
    data->playerInfo->cards.clear();
    for (int i = 0; i < 5; ++i) {
        CardInfo card = data->addCardAnotherPropertiesById(1011);
        card.id = 1011;
        card.seq = 100 + i;
        card.lv = 10;
        card.atk = 100;
        card.hp = 1000;
        if (skill) card.skill = skill;
        data->playerInfo->cards.push_back(card);
        data->playerInfo->baseInfo->cardgroup[i] = card.seq;
    }
    data->computeDeckTotals();
}

}  // namespace tova::bench
