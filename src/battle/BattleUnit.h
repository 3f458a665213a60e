#pragma once

#include <cstdint>

namespace tova {

// One combatant of a battle: the player's side or one monster.
struct BattleUnit {
    int32_t curHp = 0;   // never below 0
    int32_t maxHp = 0;   // HP at the start of the battle
    bool dead = false;   // fallen
    bool acted = false;  // a monster has attacked in the current monsters' turn
    int32_t atk = 0;     // damage the unit deals per attack
};

}  // namespace tova
