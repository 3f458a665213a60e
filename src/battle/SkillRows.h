#pragma once

// The skill rows a battle reads. The combo rules and the damage ask for a card's skill row on
// every deal and every attack; reading it from the table each time (a string-keyed search of the
// row's fields and a text-to-number conversion per field) dominated a simulated battle. Each row
// is read once per battle instead, and read again only if its table changes meanwhile.

#include <cstdint>
#include <deque>
#include <tuple>

#include "data/TovaData.h"

namespace tova {

class SkillRows {
public:
    // Forgets every row read (a new battle starts).
    void clear();

    // The record of the first row of that type in the family's table, as the data store's
    // look-ups give it (type -1 when there is none). Valid until clear().
    const SkillCountryInfo& country(int32_t type);  // 8001
    const SkillSexInfo& sex(int32_t type);          // 8002
    const SkillStarInfo& star(int32_t type);        // 8003
    const SkillGroupInfo& group(int32_t type);      // 8004
    const SkillPosInfo& pos(int32_t type);          // 8005
    const SkillSpcBosInfo& spcBos(int32_t type);    // 8006
    const SkillSpcGuanInfo& spcGuan(int32_t type);  // 8007
    const SkillSpcCardInfo& spcCard(int32_t type);  // 8008
    const SkillHpInfo& hp(int32_t type);            // 8009
    const SkillLevelInfo& level(int32_t type);      // 8010

    // The fields every family shares, of a skill id (family x 100 + type); null for a family
    // outside 8001..8010.
    const SkillInfoBase* base(int32_t skillId);

private:
    template <class Info>
    struct Cached {
        int32_t type;
        uint64_t stamp;  // of the table when the row was read
        Info info;
    };
    template <class Info>
    using Cache = std::deque<Cached<Info>>;  // stable references as it grows

    template <class Info>
    const Info& get(int32_t type, engine::Array* TovaTables::*table,
                    Info (TovaData::*lookup)(int32_t) const);

    std::tuple<Cache<SkillCountryInfo>, Cache<SkillSexInfo>, Cache<SkillStarInfo>,
               Cache<SkillGroupInfo>, Cache<SkillPosInfo>, Cache<SkillSpcBosInfo>,
               Cache<SkillSpcGuanInfo>, Cache<SkillSpcCardInfo>, Cache<SkillHpInfo>,
               Cache<SkillLevelInfo>>
        caches_;
};

}  // namespace tova
