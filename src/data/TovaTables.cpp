#include <algorithm>

#include "base/Value.h"
#include "data/TableRow.h"
#include "data/TextCopy.h"
#include "data/TextUtils.h"
#include "data/TovaData.h"

namespace tova {

namespace {

struct TableFile {
    const char* file;
    engine::Array* TovaTables::*member;
};

// Files and the arrays they fill (the two older stage files fill none).
const TableFile kTableFiles[] = {
    {"xml/loginprize.xml", &TovaTables::loginPrize},
    {"xml/ptfbnew.xml", &TovaTables::ptfb},
    {"xml/hdfbnew.xml", &TovaTables::hdfb},
    {"xml/card_dt.xml", &TovaTables::card},
    {"xml/jinjiegongshi.xml", &TovaTables::jinjie},
    {"xml/monster_dt.xml", &TovaTables::monster},
    {"xml/material_dt.xml", &TovaTables::material},
    {"xml/items_dt.xml", &TovaTables::items},
    {"xml/equip_dt.xml", &TovaTables::equip},
    {"xml/libao_dt.xml", &TovaTables::libao},
    {"xml/duihua.xml", &TovaTables::duihua},
    {"xml/xingming.xml", &TovaTables::xingming},
    {"language/language.xml", &TovaTables::language},
    {"xinshouyindao/xinshouyindao.xml", &TovaTables::xinshouyindao},
    {"xml/skill_country.xml", &TovaTables::skillCountry},
    {"xml/skill_sex.xml", &TovaTables::skillSex},
    {"xml/skill_star.xml", &TovaTables::skillStar},
    {"xml/skill_group.xml", &TovaTables::skillGroup},
    {"xml/skill_pos.xml", &TovaTables::skillPos},
    {"xml/skill_spc_bos.xml", &TovaTables::skillSpcBos},
    {"xml/skill_spc_card.xml", &TovaTables::skillSpcCard},
    {"xml/skill_hp.xml", &TovaTables::skillHp},
    {"xml/skill_level.xml", &TovaTables::skillLevel},
};

// The last row whose `field` reads as `id` (record lookups: a later row overrides an earlier one).
const engine::Ref* lastRowWith(const engine::Array* table, const char* field, int32_t id) {
    const engine::Ref* found = nullptr;
    for (const engine::Ref* row : *table)
        if (rowInt(row, field) == id) found = row;
    return found;
}

// The first row whose "type" reads as `type` (skill lookups stop at the first match).
const engine::Ref* firstSkillRow(const engine::Array* table, int32_t type) {
    for (const engine::Ref* row : *table)
        if (rowInt(row, "type") == type) return row;
    return nullptr;
}

template <size_t N>
void copyField(char (&field)[N], const engine::Ref* row, const char* name) {
    copyText(field, rowText(row, name));
}

void fillSkillBase(SkillInfoBase& info, const engine::Ref* row) {
    info.type = rowInt(row, "type");
    copyField(info.name, row, "name");
    copyField(info.desc, row, "desc");
    copyField(info.skill_img, row, "skill_img");
    copyField(info.skill_name_img, row, "skill_name_img");
    info.skill_ratio_main = rowFloat(row, "skill_ratio_main");
    info.skill_ratio_second = rowFloat(row, "skill_ratio_second");
}

// Family lookup: the record of the first row of that type, filled with the shared fields and the
// family's own conditions; a default record (type -1) when no row has that type.
template <class Info, class Conditions>
Info findSkill(const engine::Array* table, int32_t type, Conditions fillConditions) {
    Info info;
    const engine::Ref* row = firstSkillRow(table, type);
    if (!row) return info;
    fillSkillBase(info, row);
    fillConditions(info, row);
    return info;
}

// A stage id list: "0" means none, anything else is a comma list.
std::vector<int32_t> stageIds(const char* text) {
    const std::string value(text);
    if (value == "0") return {};
    return splitStr2Int(value);
}

}  // namespace

engine::Array* TovaTables::forFile(const std::string& file) const {
    for (const TableFile& entry : kTableFiles)
        if (file == entry.file) return this->*entry.member;
    return nullptr;
}

const std::vector<engine::Array * TovaTables::*>& TovaTables::members() {
    static const std::vector<engine::Array* TovaTables::*> list = {
        &TovaTables::loginPrize,   &TovaTables::ptfb,          &TovaTables::hdfb,
        &TovaTables::card,         &TovaTables::jinjie,        &TovaTables::monster,
        &TovaTables::material,     &TovaTables::items,         &TovaTables::equip,
        &TovaTables::libao,        &TovaTables::duihua,        &TovaTables::xingming,
        &TovaTables::language,     &TovaTables::xinshouyindao, &TovaTables::skillCountry,
        &TovaTables::skillSex,     &TovaTables::skillStar,     &TovaTables::skillGroup,
        &TovaTables::skillPos,     &TovaTables::skillSpcBos,   &TovaTables::skillSpcGuan,
        &TovaTables::skillSpcCard, &TovaTables::skillHp,       &TovaTables::skillLevel};
    return list;
}

std::vector<engine::Array*> TovaTables::all() const {
    std::vector<engine::Array*> arrays;
    for (engine::Array* TovaTables::*member : members()) arrays.push_back(this->*member);
    return arrays;
}

// --- records ------------------------------------------------------------------------------------

CardInfo TovaData::addCardAnotherPropertiesById(int32_t id) const {
    CardInfo card;
    const engine::Ref* row = lastRowWith(tables.card, "id", id);
    if (!row) return card;
    card.id = rowInt(row, "id");
    copyField(card.name, row, "name");
    copyField(card.card_desc, row, "card_desc");
    card.star = rowInt(row, "star");
    card.group = rowInt(row, "group");
    card.skill = rowInt(row, "skill");
    card.sex = rowInt(row, "sex");
    card.country = rowInt(row, "country");
    card.cardClass = rowInt(row, "class");
    return card;
}

PropInfo TovaData::addPropAnotherPropertiesById(int32_t id) const {
    PropInfo prop;
    const engine::Ref* row = lastRowWith(tables.items, "kit_id", id);
    if (!row) return prop;
    copyField(prop.name, row, "kit_name");
    copyField(prop.desc, row, "kit_desc");
    copyField(prop.image, row, "kit_image");
    prop.price = rowInt(row, "kit_diamonds");
    prop.kitEffect = rowInt(row, "kit_effect");
    prop.kitType = rowInt(row, "kit_type");
    prop.keepSeconds = rowInt(row, "kit_keepseconds");
    return prop;
}

EquipInfo TovaData::addEquipAnotherPropertiesById(int32_t id) const {
    EquipInfo equip;
    const engine::Ref* row = lastRowWith(tables.equip, "id", id);
    if (!row) return equip;
    copyField(equip.name, row, "name");
    copyField(equip.desc, row, "desc");
    copyField(equip.image, row, "image");
    equip.effectType = rowInt(row, "effect_type");
    equip.effectPercent = rowInt(row, "effect_percent");
    equip.group = rowInt(row, "group");
    return equip;
}

LibaoInfo TovaData::addLibaoAnotherPropertiesById(int32_t id) const {
    LibaoInfo libao;
    const engine::Ref* row = lastRowWith(tables.libao, "id", id);
    if (!row) return libao;
    copyField(libao.name, row, "name");
    copyField(libao.desc, row, "desc");
    copyField(libao.image, row, "image");
    copyField(libao.card, row, "card");
    copyField(libao.card_num, row, "card_num");
    copyField(libao.prop, row, "prop");
    copyField(libao.prop_num, row, "prop_num");
    copyField(libao.material, row, "material");
    copyField(libao.material_num, row, "material_num");
    copyField(libao.equip, row, "equip");
    copyField(libao.equip_num, row, "equip_num");
    libao.gold = rowInt(row, "gold");
    libao.diamond = rowInt(row, "diamond");
    libao.price = rowInt(row, "price");
    return libao;
}

MaterialInfo TovaData::addMaterialAnotherPropertiesById(int32_t id) const {
    MaterialInfo material;
    const engine::Ref* row = lastRowWith(tables.material, "id", id);
    if (row) copyField(material.name, row, "name");
    return material;
}

MonsterInfo TovaData::getOneMonsterInfoById(int32_t id) const {
    MonsterInfo monster;
    const engine::Ref* row = lastRowWith(tables.monster, "id", id);
    if (!row) return monster;
    monster.id = rowInt(row, "id");
    copyField(monster.name, row, "name");
    copyField(monster.desc, row, "desc");
    copyField(monster.image, row, "image");
    monster.skill = rowInt(row, "skill");
    monster.base_attack = rowInt(row, "base_attack");
    monster.base_hp = rowInt(row, "base_hp");
    monster.lv = rowInt(row, "lv");
    monster.group = rowInt(row, "group");
    return monster;
}

// --- texts --------------------------------------------------------------------------------------

std::string TovaData::getTextById(int32_t id) const {
    const engine::Ref* row = lastRowWith(tables.language, "id", id);
    return row ? rowText(row, language.c_str()) : std::string();
}

std::string TovaData::getTextByIdWithIntValue(int32_t id, int32_t value) const {
    return replacetxt(getTextById(id), "%d", IntToString(value));
}

std::string TovaData::getTextByIdWithStrValue(int32_t id, const std::string& value) const {
    return replacetxt(getTextById(id), "%s", value);
}

std::string TovaData::getCountryNameByCountryId(int32_t country) const {
    if (country < 1 || country > 9) return {};
    return getTextById(1052 + country);
}

std::string TovaData::getGroupNameByGroupId(int32_t group) const {
    if (group == 0) return getTextById(1052);
    if (group < 1 || group > 6) return {};
    return getTextById(1045 + group);
}

const char* TovaData::getNameBySign(const std::string& sign) const {
    const bool isPlayer = sign == "%m";
    for (const engine::Ref* row : *tables.xingming) {
        // Before the first character answer there is no nick yet: the player speaks unnamed.
        if (isPlayer) return playerInfo->baseInfo ? playerInfo->baseInfo->nick : "";
        const engine::String* rowSign = rowField(row, "sign");
        if (rowSign && rowSign->str() == sign) return rowText(row, "name");
    }
    return nullptr;
}

// --- skills -------------------------------------------------------------------------------------

SkillCountryInfo TovaData::getOneInfoFromSkillCountryArrayByType(int32_t type) const {
    return findSkill<SkillCountryInfo>(tables.skillCountry, type,
                                       [](SkillCountryInfo& info, const engine::Ref* row) {
                                           info.is_need = rowInt(row, "is_need");
                                           info.need = rowInt(row, "need");
                                           info.qin = rowInt(row, "qin");
                                           info.chu = rowInt(row, "chu");
                                           info.qi = rowInt(row, "qi");
                                           info.yan = rowInt(row, "yan");
                                           info.zhao = rowInt(row, "zhao");
                                           info.wei = rowInt(row, "wei");
                                           info.han = rowInt(row, "han");
                                           info.zhongbu = rowInt(row, "zhongbu");
                                           info.bashu = rowInt(row, "bashu");
                                       });
}

SkillSexInfo TovaData::getOneInfoFromSkillSexArrayByType(int32_t type) const {
    return findSkill<SkillSexInfo>(tables.skillSex, type,
                                   [](SkillSexInfo& info, const engine::Ref* row) {
                                       info.is_need = rowInt(row, "is_need");
                                       info.need = rowInt(row, "need");
                                       info.male = rowInt(row, "male");
                                       info.female = rowInt(row, "female");
                                   });
}

SkillStarInfo TovaData::getOneInfoFromSkillStarArrayByType(int32_t type) const {
    return findSkill<SkillStarInfo>(tables.skillStar, type,
                                    [](SkillStarInfo& info, const engine::Ref* row) {
                                        info.is_need = rowInt(row, "is_need");
                                        info.left = rowInt(row, "left");
                                        info.need = rowInt(row, "need");
                                        info.star = rowInt(row, "star");
                                    });
}

SkillGroupInfo TovaData::getOneInfoFromSkillGroupArrayByType(int32_t type) const {
    return findSkill<SkillGroupInfo>(tables.skillGroup, type,
                                     [](SkillGroupInfo& info, const engine::Ref* row) {
                                         info.is_need = rowInt(row, "is_need");
                                         info.need = rowInt(row, "need");
                                         info.ru = rowInt(row, "ru");
                                         info.mo = rowInt(row, "mo");
                                         info.dao = rowInt(row, "dao");
                                         info.fa = rowInt(row, "fa");
                                         info.zongheng = rowInt(row, "zongheng");
                                         info.yinyang = rowInt(row, "yinyang");
                                         info.wu = rowInt(row, "wu");
                                     });
}

SkillPosInfo TovaData::getOneInfoFromSkillPosArrayByType(int32_t type) const {
    return findSkill<SkillPosInfo>(tables.skillPos, type,
                                   [](SkillPosInfo& info, const engine::Ref* row) {
                                       info.need_pos = rowInt(row, "need_pos");
                                   });
}

SkillSpcBosInfo TovaData::getOneInfoFromSkillSpcBosArrayByType(int32_t type) const {
    return findSkill<SkillSpcBosInfo>(tables.skillSpcBos, type,
                                      [](SkillSpcBosInfo& info, const engine::Ref* row) {
                                          info.attribute = rowInt(row, "attribute");
                                          copyField(info.need_attribute, row, "need_attribute");
                                      });
}

SkillSpcGuanInfo TovaData::getOneInfoFromSkillSpcGuanArrayByType(int32_t type) const {
    return findSkill<SkillSpcGuanInfo>(tables.skillSpcGuan, type,
                                       [](SkillSpcGuanInfo& info, const engine::Ref* row) {
                                           info.need_zhang = rowInt(row, "need_zhang");
                                           info.need_jie = rowInt(row, "need_jie");
                                           info.need_type = rowInt(row, "need_type");
                                       });
}

SkillSpcCardInfo TovaData::getOneInfoFromSkillSpcCardArrayByType(int32_t type) const {
    return findSkill<SkillSpcCardInfo>(tables.skillSpcCard, type,
                                       [](SkillSpcCardInfo& info, const engine::Ref* row) {
                                           info.need = rowInt(row, "need");
                                           info.card1 = rowInt(row, "card1");
                                           info.card2 = rowInt(row, "card2");
                                           info.card3 = rowInt(row, "card3");
                                           info.card4 = rowInt(row, "card4");
                                       });
}

SkillHpInfo TovaData::getOneInfoFromSkillHpArrayByType(int32_t type) const {
    return findSkill<SkillHpInfo>(tables.skillHp, type,
                                  [](SkillHpInfo& info, const engine::Ref* row) {
                                      info.need_hp = rowInt(row, "need_hp");
                                      info.is_need = rowInt(row, "is_need");
                                  });
}

SkillLevelInfo TovaData::getOneInfoFromSkillLevelArrayByType(int32_t type) const {
    return findSkill<SkillLevelInfo>(tables.skillLevel, type,
                                     [](SkillLevelInfo& info, const engine::Ref* row) {
                                         info.need_level = rowInt(row, "need_level");
                                     });
}

namespace {

// The table of a skill family 8001..8010; null outside.
const engine::Array* skillFamilyTable(const TovaTables& tables, int32_t family) {
    switch (family) {
        case 8001:
            return tables.skillCountry;
        case 8002:
            return tables.skillSex;
        case 8003:
            return tables.skillStar;
        case 8004:
            return tables.skillGroup;
        case 8005:
            return tables.skillPos;
        case 8006:
            return tables.skillSpcBos;
        case 8007:
            return tables.skillSpcGuan;
        case 8008:
            return tables.skillSpcCard;
        case 8009:
            return tables.skillHp;
        case 8010:
            return tables.skillLevel;
        default:
            return nullptr;
    }
}

// The shared fields of a skill id (family * 100 + type); false for a family outside 8001..8010.
bool findSkillById(const TovaTables& tables, int32_t skillId, SkillInfoBase& info) {
    const engine::Array* table = skillFamilyTable(tables, skillId / 100);
    if (!table) return false;
    info =
        findSkill<SkillInfoBase>(table, skillId % 100, [](SkillInfoBase&, const engine::Ref*) {});
    return true;
}

}  // namespace

std::string TovaData::getSkillNameBySkillId(int32_t skillId) const {
    SkillInfoBase info;
    findSkillById(tables, skillId, info);
    return info.name;
}

std::string TovaData::getSkillDescBySkillId(int32_t skillId) const {
    SkillInfoBase info;
    findSkillById(tables, skillId, info);
    return info.desc;
}

std::vector<std::string> TovaData::getSkillImgNameBySkillId(int32_t skillId) const {
    // Always two entries (empty for an unknown skill): callers index both.
    SkillInfoBase info;
    findSkillById(tables, skillId, info);
    return {info.skill_img, info.skill_name_img};
}

std::vector<float> TovaData::getSkillRatioBySkillId(int32_t skillId) const {
    SkillInfoBase info;
    if (!findSkillById(tables, skillId, info)) return {};
    return {info.skill_ratio_main, info.skill_ratio_second};
}

// --- stages -------------------------------------------------------------------------------------

namespace {

// New autoreleased array of the rows that `match` accepts, sharing the table's row objects.
template <class Match>
engine::Array* rowsWhere(const engine::Array* table, Match match) {
    engine::Array* rows = engine::Array::create();
    for (engine::Ref* row : *table)
        if (match(row)) rows->addObject(row);
    return rows;
}

}  // namespace

engine::Array* TovaData::getFbZhangInfoById(int32_t zhang, int32_t mode) const {
    return rowsWhere(mode == 0 ? tables.ptfb : tables.hdfb,
                     [&](const engine::Ref* row) { return rowInt(row, "zhang_id") == zhang; });
}

engine::Array* TovaData::getFbZhangJieInfoById(int32_t zhang, int32_t mode) const {
    return rowsWhere(mode == 0 ? tables.ptfb : tables.hdfb, [&](const engine::Ref* row) {
        return rowInt(row, "zhang_id") == zhang && rowInt(row, "xiaoguan_id") == 1;
    });
}

engine::Array* TovaData::getFbJieInfoById(int32_t zhang, int32_t jie, int32_t mode) const {
    return rowsWhere(mode == 0 ? tables.ptfb : tables.hdfb, [&](const engine::Ref* row) {
        return rowInt(row, "zhang_id") == zhang && rowInt(row, "jie_id") == jie;
    });
}

FbInfo TovaData::getFbGuanInfoById(int32_t zhang, int32_t jie, int32_t xiaoguan,
                                   int32_t mode) const {
    FbInfo info;
    const engine::Ref* row = nullptr;
    for (const engine::Ref* candidate : *(mode == 0 ? tables.ptfb : tables.hdfb))
        if (rowInt(candidate, "zhang_id") == zhang && rowInt(candidate, "jie_id") == jie &&
            rowInt(candidate, "xiaoguan_id") == xiaoguan)
            row = candidate;
    if (!row) return info;
    info.zhang_id = rowInt(row, "zhang_id");
    info.jie_id = rowInt(row, "jie_id");
    info.xiaoguan_id = rowInt(row, "xiaoguan_id");
    copyField(info.desc, row, "desc");
    copyField(info.zhang_img, row, "zhang_img");
    copyField(info.jie_img, row, "jie_img");
    info.xiaoguan_pos_x = rowInt(row, "xiaoguan_pos_x");
    info.xiaoguan_pos_y = rowInt(row, "xiaoguan_pos_y");
    info.is_boss = rowInt(row, "is_boss");
    copyField(info.monster, row, "monster");
    copyField(info.reward_pool, row, "reward_pool");
    copyField(info.reward_pool_item, row, "reward_pool_item");
    copyField(info.reward_pool_material, row, "reward_pool_material");
    info.money_min = rowInt(row, "money_min");
    info.money_max = rowInt(row, "money_max");
    // The lists come from the row's whole text, so an id list longer than the text field still
    // yields every id.
    info.monsterIds = stageIds(rowText(row, "monster"));
    info.rewardCardIds = stageIds(rowText(row, "reward_pool"));
    info.rewardPropIds = stageIds(rowText(row, "reward_pool_item"));
    info.rewardMaterialIds = stageIds(rowText(row, "reward_pool_material"));
    return info;
}

int32_t TovaData::getMaxZhangId() const {
    int32_t maxZhang = 1;
    for (const engine::Ref* row : *tables.ptfb)
        maxZhang = std::max(maxZhang, rowInt(row, "zhang_id"));
    return maxZhang;
}

// --- conversations and guide talk ---------------------------------------------------------------

engine::Array* TovaData::getConversationInfoById(int32_t zhang, int32_t jie, int32_t guan,
                                                 int32_t timing) const {
    return rowsWhere(tables.duihua, [&](const engine::Ref* row) {
        return rowInt(row, "zhang") == zhang && rowInt(row, "jie") == jie &&
               rowInt(row, "guan") == guan && rowInt(row, "timing") == timing;
    });
}

engine::Array* TovaData::getXinshouyindaoDuihuaByIndex(int32_t index) const {
    return rowsWhere(tables.xinshouyindao,
                     [&](const engine::Ref* row) { return rowInt(row, "index") == index; });
}

// --- progress -----------------------------------------------------------------------------------

FbJindu FbJindu::fromText(const char* text) {
    FbJindu jindu;
    if (!text) return jindu;
    const std::vector<int32_t> parts = splitStr2Int(text);
    if (parts.size() > 0) jindu.zhang = parts[0];
    if (parts.size() > 1) jindu.jie = parts[1];
    if (parts.size() > 2) jindu.guan = parts[2];
    return jindu;
}

}  // namespace tova
