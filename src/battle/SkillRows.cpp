/*
 * Caches the parsed rows of the ten skill tables, so that repeated questions during a battle do
 * not go through the store's lookup each time. The named accessors all go through get, which
 * checks the table's stamp on every call, and base picks the accessor from a skill id.
 */
#include "battle/SkillRows.h"

namespace tova {

void SkillRows::clear() {
    // Empties every cache in the tuple, whatever its row type.
    std::apply([](auto&... cache) { (cache.clear(), ...); }, caches_);
}

// The cache is found by its row type alone, so each Info type may appear only once in caches_.
template <class Info>
const Info& SkillRows::get(int32_t type, engine::Array* TovaTables::*table,
                           Info (TovaData::*lookup)(int32_t) const) {
    const TovaData* data = TovaData::getCData();
    const uint64_t stamp = (data->tables.*table)->stamp();
    Cache<Info>& cache = std::get<Cache<Info>>(caches_);
    // A battle meets a handful of skills: a walk over them beats any index.
    for (Cached<Info>& entry : cache) {
        if (entry.type != type) continue;
        // A changed stamp means the table has changed since the copy was made. The entry is
        // refreshed in place, so a reference handed out earlier shows the new contents.
        if (entry.stamp != stamp) {
            entry.info = (data->*lookup)(type);
            entry.stamp = stamp;
        }
        return entry.info;
    }
    // Whatever the lookup returns is kept, including its answer for a type the table does not
    // have, until the stamp changes.
    cache.push_back({type, stamp, (data->*lookup)(type)});
    return cache.back().info;
}

const SkillCountryInfo& SkillRows::country(int32_t type) {
    return get(type, &TovaTables::skillCountry, &TovaData::getOneInfoFromSkillCountryArrayByType);
}
const SkillSexInfo& SkillRows::sex(int32_t type) {
    return get(type, &TovaTables::skillSex, &TovaData::getOneInfoFromSkillSexArrayByType);
}
const SkillStarInfo& SkillRows::star(int32_t type) {
    return get(type, &TovaTables::skillStar, &TovaData::getOneInfoFromSkillStarArrayByType);
}
const SkillGroupInfo& SkillRows::group(int32_t type) {
    return get(type, &TovaTables::skillGroup, &TovaData::getOneInfoFromSkillGroupArrayByType);
}
const SkillPosInfo& SkillRows::pos(int32_t type) {
    return get(type, &TovaTables::skillPos, &TovaData::getOneInfoFromSkillPosArrayByType);
}
const SkillSpcBosInfo& SkillRows::spcBos(int32_t type) {
    return get(type, &TovaTables::skillSpcBos, &TovaData::getOneInfoFromSkillSpcBosArrayByType);
}
const SkillSpcGuanInfo& SkillRows::spcGuan(int32_t type) {
    return get(type, &TovaTables::skillSpcGuan, &TovaData::getOneInfoFromSkillSpcGuanArrayByType);
}
const SkillSpcCardInfo& SkillRows::spcCard(int32_t type) {
    return get(type, &TovaTables::skillSpcCard, &TovaData::getOneInfoFromSkillSpcCardArrayByType);
}
const SkillHpInfo& SkillRows::hp(int32_t type) {
    return get(type, &TovaTables::skillHp, &TovaData::getOneInfoFromSkillHpArrayByType);
}
const SkillLevelInfo& SkillRows::level(int32_t type) {
    return get(type, &TovaTables::skillLevel, &TovaData::getOneInfoFromSkillLevelArrayByType);
}

const SkillInfoBase* SkillRows::base(int32_t skillId) {
    // The last two digits are the type and the rest names the table: 800312 splits into 8003 and
    // 12, a star skill of type 12.
    const int32_t type = skillId % 100;
    switch (skillId / 100) {
        case 8001:
            return &country(type);
        case 8002:
            return &sex(type);
        case 8003:
            return &star(type);
        case 8004:
            return &group(type);
        case 8005:
            return &pos(type);
        case 8006:
            return &spcBos(type);
        case 8007:
            return &spcGuan(type);
        case 8008:
            return &spcCard(type);
        case 8009:
            return &hp(type);
        case 8010:
            return &level(type);
        default:
            // Ids outside the ten families, negative ones included, end here, so callers must
            // check for null.
            return nullptr;
    }
}

}  // namespace tova
