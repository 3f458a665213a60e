/*
 * Turns rows of the loaded XML tables into value records, texts and row lists. Look-ups by id or
 * by stage go through one shared set of row indexes, created on first use, while list queries scan
 * a table and hand out its own row objects. Where several rows have the same key, record look-ups
 * take the last one and skill look-ups the first. A record look-up that misses returns a default
 * record, so a caller tells a miss by fields such as a card id or skill type of -1. The arrays in
 * `tables` must be set before the scanning queries run, because those dereference them.
 */
#include <algorithm>
#include <array>

#include "base/Value.h"
#include "data/RowIndex.h"
#include "data/TableRow.h"
#include "data/TextCopy.h"
#include "data/TextUtils.h"
#include "data/TovaData.h"

namespace tova {

namespace {

// Ties a file path to the TovaTables field that holds its rows. The field is a pointer to member,
// not an address, so one constant list serves whichever TovaTables object forFile is called on.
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

// The look-ups' indexes, one per table and key (see RowIndex for how they follow the tables).
struct Indexes {
    // The text in braces is the column the index is keyed on. It has to match the attribute name
    // in the table's rows, which differs between tables: the items table uses "kit_id" where its
    // neighbours use "id".
    RowIndex<1> cardById{{"id"}};
    RowIndex<1> itemsById{{"kit_id"}};
    RowIndex<1> equipById{{"id"}};
    RowIndex<1> libaoById{{"id"}};
    RowIndex<1> materialById{{"id"}};
    RowIndex<1> monsterById{{"id"}};
    RowIndex<1> languageById{{"id"}};
    // A stage is identified by three columns together, since section and stage numbers repeat from
    // chapter to chapter. Look-ups must pass their values in this same order: chapter, section,
    // stage.
    RowIndex<3> ptfbByStage{{"zhang_id", "jie_id", "xiaoguan_id"}};
    RowIndex<3> hdfbByStage{{"zhang_id", "jie_id", "xiaoguan_id"}};
    // Skill families 8001..8010 by "type".
    std::array<RowIndex<1>, 10> skillByType{byType(), byType(), byType(), byType(), byType(),
                                            byType(), byType(), byType(), byType(), byType()};

    // Makes one fresh index per call. The array above needs ten separate ones because each family
    // is a different table, and the same type number can occur in several of them.
    static RowIndex<1> byType() { return RowIndex<1>({"type"}); }
};

// The set is a function-local static, so it is built at the first look-up and shared by every
// TovaData object. Living outside TovaData also lets the const look-up methods pass an index on as
// non-const.
Indexes& indexes() {
    static Indexes all;
    return all;
}

// The skill family tables 8001..8010 in order.
engine::Array* TovaTables::*const kSkillFamilies[10] = {
    &TovaTables::skillCountry, &TovaTables::skillSex,     &TovaTables::skillStar,
    &TovaTables::skillGroup,   &TovaTables::skillPos,     &TovaTables::skillSpcBos,
    &TovaTables::skillSpcGuan, &TovaTables::skillSpcCard, &TovaTables::skillHp,
    &TovaTables::skillLevel};

// Keeps a family's table together with the index that belongs to it, so that a look-up cannot
// combine one family's rows with another's index. Both pointers are null for an unknown family.
struct SkillTable {
    const engine::Array* table = nullptr;
    RowIndex<1>* byType = nullptr;
};

// The table of a skill family 8001..8010 with its index; a null table outside.
SkillTable skillFamilyTable(const TovaTables& tables, int32_t family) {
    // The range check has to come before the subtraction: family 8000 would give -1, which as a
    // size_t is a huge position far outside both ten-element arrays.
    if (family < 8001 || family > 8010) return {};
    // Family 8004 gives position 3, which is skillGroup in kSkillFamilies and the fourth index in
    // skillByType. The two arrays must stay in the same order.
    const size_t at = static_cast<size_t>(family - 8001);
    return {tables.*kSkillFamilies[at], &indexes().skillByType[at]};
}

// The last row whose field reads as `id` (record look-ups: a later row overrides an earlier one).
const engine::Ref* lastRowWith(RowIndex<1>& index, const engine::Array* table, int32_t id) {
    // The result is null when no row has the id, and the record builders test for that before
    // reading fields. The row still belongs to the table.
    return index.last(table, {id});
}

// Taking the field as an array reference carries its size N along, so the text is cut to the real
// size of the destination and no caller has to pass a length that could go stale.
template <size_t N>
void copyField(char (&field)[N], const engine::Ref* row, const char* name) {
    copyText(field, rowText(row, name));
}

// Setting `type` from the row is what marks the record as found, as it is -1 until then. The
// columns read here have the same names in every family.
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
Info findSkill(const SkillTable& family, int32_t type, Conditions fillConditions) {
    Info info;
    // Skill look-ups stop at the first row of the type.
    const engine::Ref* row = family.table ? family.byType->first(family.table, {type}) : nullptr;
    // Leaves before either filler runs, so a missing table and an unknown type look the same to
    // the caller: type -1, empty texts and zero ratios.
    if (!row) return info;
    fillSkillBase(info, row);
    // The caller's function adds the columns that exist in its own family only. It runs after the
    // shared fields are set and with a row that is never null.
    fillConditions(info, row);
    return info;
}

// A stage id list: "0" means none, anything else is a comma list.
std::vector<int32_t> stageIds(const char* text) {
    // `text` must not be null, as it is copied into a string. The test below compares the whole
    // text, so "0" gives an empty list while "0,12" is still split as a list.
    const std::string value(text);
    if (value == "0") return {};
    return splitStr2Int(value);
}

}  // namespace

// Matches the path exactly, including its directory and letter case. Null can mean two things: the
// file is not listed, or it is listed but its array has not been set yet.
engine::Array* TovaTables::forFile(const std::string& file) const {
    for (const TableFile& entry : kTableFiles)
        if (file == entry.file) return this->*entry.member;
    return nullptr;
}

// The list of table fields that all() walks. A table field added to TovaTables needs an entry here
// too, or all() will pass it over. The list is built once, at the first call.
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

// Gives the arrays as they are at the time of the call, in the order of members(). Fields that are
// not set yet appear as null entries, so the result has one entry per listed field.
std::vector<engine::Array*> TovaTables::all() const {
    std::vector<engine::Array*> arrays;
    for (engine::Array* TovaTables::*member : members()) arrays.push_back(this->*member);
    return arrays;
}

// --- records ------------------------------------------------------------------------------------

const engine::Ref* TovaData::cardRow(int32_t id) const {
    return lastRowWith(indexes().cardById, tables.card, id);
}

// Fills what the card table knows about a card type. The values of one particular copy, such as
// seq, lv, atk, hp and exp, keep their defaults for the owner to set.
CardInfo TovaData::addCardAnotherPropertiesById(int32_t id) const {
    CardInfo card;
    const engine::Ref* row = cardRow(id);
    if (!row) return card;
    // The id is taken from the row, not from the argument, so it stays -1 when the card is unknown
    // and callers can test for that.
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

// Sets neither id nor count, even when the row is found: both stay 0 and the owner fills them in.
// The id therefore can't be used to tell whether the look-up succeeded.
PropInfo TovaData::addPropAnotherPropertiesById(int32_t id) const {
    PropInfo prop;
    const engine::Ref* row = lastRowWith(indexes().itemsById, tables.items, id);
    if (!row) return prop;
    copyField(prop.name, row, "kit_name");
    copyField(prop.desc, row, "kit_desc");
    copyField(prop.image, row, "kit_image");
    // The price of a prop comes from the "kit_diamonds" column; this table has its own column
    // names, unlike the equipment and gift tables, which use the plain ones.
    prop.price = rowInt(row, "kit_diamonds");
    prop.kitEffect = rowInt(row, "kit_effect");
    prop.kitType = rowInt(row, "kit_type");
    prop.keepSeconds = rowInt(row, "kit_keepseconds");
    return prop;
}

// The table supplies the description and the effect only. The id, count, price and seq keep their
// zero defaults and are left to the owner.
EquipInfo TovaData::addEquipAnotherPropertiesById(int32_t id) const {
    EquipInfo equip;
    const engine::Ref* row = lastRowWith(indexes().equipById, tables.equip, id);
    if (!row) return equip;
    copyField(equip.name, row, "name");
    copyField(equip.desc, row, "desc");
    copyField(equip.image, row, "image");
    equip.effectType = rowInt(row, "effect_type");
    equip.effectPercent = rowInt(row, "effect_percent");
    equip.group = rowInt(row, "group");
    return equip;
}

// The contents stay as text in pairs, such as card with card_num, and are not parsed here. Each of
// these fields has 20 bytes, so a longer column is cut at 19. The id is not set.
LibaoInfo TovaData::addLibaoAnotherPropertiesById(int32_t id) const {
    LibaoInfo libao;
    const engine::Ref* row = lastRowWith(indexes().libaoById, tables.libao, id);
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

// Supplies just the name; id and count stay 0 whether or not the material is known.
MaterialInfo TovaData::addMaterialAnotherPropertiesById(int32_t id) const {
    MaterialInfo material;
    const engine::Ref* row = lastRowWith(indexes().materialById, tables.material, id);
    if (row) copyField(material.name, row, "name");
    return material;
}

// Unlike the prop, equipment and gift records, this one takes its id from the row. An unknown
// monster therefore has id 0 along with empty texts and zero values.
MonsterInfo TovaData::getOneMonsterInfoById(int32_t id) const {
    MonsterInfo monster;
    const engine::Ref* row = lastRowWith(indexes().monsterById, tables.monster, id);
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
    const engine::Ref* row = lastRowWith(indexes().languageById, tables.language, id);
    return row ? rowText(row, language.c_str()) : std::string();
}

// The placeholder is replaced as plain text, not through a printf-style call, so a table text is
// never used as a format string and a text without "%d" needs no matching argument.
std::string TovaData::getTextByIdWithIntValue(int32_t id, int32_t value) const {
    return replacetxt(getTextById(id), "%d", IntToString(value));
}

std::string TovaData::getTextByIdWithStrValue(int32_t id, const std::string& value) const {
    return replacetxt(getTextById(id), "%s", value);
}

std::string TovaData::getCountryNameByCountryId(int32_t country) const {
    // Countries 1 to 9 have consecutive texts from 1053 to 1061: country 3 reads text 1055. Other
    // numbers give an empty name, because the ids next to that range belong to other texts.
    if (country < 1 || country > 9) return {};
    return getTextById(1052 + country);
}

std::string TovaData::getGroupNameByGroupId(int32_t group) const {
    // Group 0 needs its own case because its text, 1052, comes after those of the other groups.
    // Groups 1 to 6 use 1046 to 1051, so the formula below would give 1045 for group 0.
    if (group == 0) return getTextById(1052);
    if (group < 1 || group > 6) return {};
    return getTextById(1045 + group);
}

// Resolves a speaker sign to a name: "%m" stands for the player, and other signs are searched in
// the xingming table, where the first match wins. Null means no match, and also that the table has
// no rows. A returned nick points into the current BaseInfo, which setBaseInfo frees when it
// replaces it, so copy the name if it must outlive that.
const char* TovaData::getNameBySign(const std::string& sign) const {
    const bool isPlayer = sign == "%m";
    for (const engine::Ref* row : *tables.xingming) {
        // Before the first character answer there is no nick yet: the player speaks unnamed.
        if (isPlayer) return playerInfo->baseInfo ? playerInfo->baseInfo->nick : "";
        // A row without a "sign" field is skipped and does not end the search.
        const engine::String* rowSign = rowField(row, "sign");
        if (rowSign && rowSign->str() == sign) return rowText(row, "name");
    }
    return nullptr;
}

// --- skills -------------------------------------------------------------------------------------

SkillCountryInfo TovaData::getOneInfoFromSkillCountryArrayByType(int32_t type) const {
    return findSkill<SkillCountryInfo>(skillFamilyTable(tables, 8001), type,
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
    return findSkill<SkillSexInfo>(skillFamilyTable(tables, 8002), type,
                                   [](SkillSexInfo& info, const engine::Ref* row) {
                                       info.is_need = rowInt(row, "is_need");
                                       info.need = rowInt(row, "need");
                                       info.male = rowInt(row, "male");
                                       info.female = rowInt(row, "female");
                                   });
}

SkillStarInfo TovaData::getOneInfoFromSkillStarArrayByType(int32_t type) const {
    return findSkill<SkillStarInfo>(skillFamilyTable(tables, 8003), type,
                                    [](SkillStarInfo& info, const engine::Ref* row) {
                                        info.is_need = rowInt(row, "is_need");
                                        info.left = rowInt(row, "left");
                                        info.need = rowInt(row, "need");
                                        info.star = rowInt(row, "star");
                                    });
}

SkillGroupInfo TovaData::getOneInfoFromSkillGroupArrayByType(int32_t type) const {
    return findSkill<SkillGroupInfo>(skillFamilyTable(tables, 8004), type,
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
    return findSkill<SkillPosInfo>(skillFamilyTable(tables, 8005), type,
                                   [](SkillPosInfo& info, const engine::Ref* row) {
                                       info.need_pos = rowInt(row, "need_pos");
                                   });
}

SkillSpcBosInfo TovaData::getOneInfoFromSkillSpcBosArrayByType(int32_t type) const {
    return findSkill<SkillSpcBosInfo>(skillFamilyTable(tables, 8006), type,
                                      [](SkillSpcBosInfo& info, const engine::Ref* row) {
                                          info.attribute = rowInt(row, "attribute");
                                          // This condition is text, not a number, and is cut at 39
                                          // bytes to fit its field.
                                          copyField(info.need_attribute, row, "need_attribute");
                                      });
}

SkillSpcGuanInfo TovaData::getOneInfoFromSkillSpcGuanArrayByType(int32_t type) const {
    return findSkill<SkillSpcGuanInfo>(skillFamilyTable(tables, 8007), type,
                                       [](SkillSpcGuanInfo& info, const engine::Ref* row) {
                                           info.need_zhang = rowInt(row, "need_zhang");
                                           info.need_jie = rowInt(row, "need_jie");
                                           info.need_type = rowInt(row, "need_type");
                                       });
}

SkillSpcCardInfo TovaData::getOneInfoFromSkillSpcCardArrayByType(int32_t type) const {
    return findSkill<SkillSpcCardInfo>(skillFamilyTable(tables, 8008), type,
                                       [](SkillSpcCardInfo& info, const engine::Ref* row) {
                                           // `need` and the four card columns are separate numbers
                                           // in the row, so no list has to be split here.
                                           info.need = rowInt(row, "need");
                                           info.card1 = rowInt(row, "card1");
                                           info.card2 = rowInt(row, "card2");
                                           info.card3 = rowInt(row, "card3");
                                           info.card4 = rowInt(row, "card4");
                                       });
}

SkillHpInfo TovaData::getOneInfoFromSkillHpArrayByType(int32_t type) const {
    return findSkill<SkillHpInfo>(skillFamilyTable(tables, 8009), type,
                                  [](SkillHpInfo& info, const engine::Ref* row) {
                                      info.need_hp = rowInt(row, "need_hp");
                                      info.is_need = rowInt(row, "is_need");
                                  });
}

SkillLevelInfo TovaData::getOneInfoFromSkillLevelArrayByType(int32_t type) const {
    return findSkill<SkillLevelInfo>(skillFamilyTable(tables, 8010), type,
                                     [](SkillLevelInfo& info, const engine::Ref* row) {
                                         info.need_level = rowInt(row, "need_level");
                                     });
}

namespace {

// The shared fields of a skill id (family * 100 + type); false for a family outside 8001..8010.
bool findSkillById(const TovaTables& tables, int32_t skillId, SkillInfoBase& info) {
    // A skill id holds both parts of its key: 800312 splits into family 8003 and type 12, which is
    // the star table's row of type 12. Two digits are left for the type, so ids reach types 0 to
    // 99.
    const SkillTable family = skillFamilyTable(tables, skillId / 100);
    if (!family.table) return false;
    info =
        findSkill<SkillInfoBase>(family, skillId % 100, [](SkillInfoBase&, const engine::Ref*) {});
    // True says that the family has a table, not that the type was found in it. For an unknown
    // type `info` is now a default record with type -1.
    return true;
}

}  // namespace

std::string TovaData::getSkillNameBySkillId(int32_t skillId) const {
    SkillInfoBase info;
    // The return value can be ignored: `info` starts out as a default record, so an unknown skill
    // gives an empty name.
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
    // The order is fixed: the skill's picture first, then the picture of its name.
    return {info.skill_img, info.skill_name_img};
}

std::vector<float> TovaData::getSkillRatioBySkillId(int32_t skillId) const {
    SkillInfoBase info;
    // An unknown family gives an empty list, whereas an unknown type in a known family gives two
    // zeros. Callers must check the size before they index the result.
    if (!findSkillById(tables, skillId, info)) return {};
    return {info.skill_ratio_main, info.skill_ratio_second};
}

// --- stages -------------------------------------------------------------------------------------

namespace {

// New autoreleased array of the rows that `match` accepts, sharing the table's row objects.
template <class Match>
engine::Array* rowsWhere(const engine::Array* table, Match match) {
    // Created before the scan, so no match gives an empty array and not null. Matches keep the
    // table's order, duplicates included. As the row objects are shared, changing one through the
    // result changes the table as well.
    engine::Array* rows = engine::Array::create();
    for (engine::Ref* row : *table)
        if (match(row)) rows->addObject(row);
    return rows;
}

}  // namespace

// Returns every stage row of the chapter. Mode 0 reads the normal stages, and any other value
// reads the hard ones; the other stage queries choose in the same way.
engine::Array* TovaData::getFbZhangInfoById(int32_t zhang, int32_t mode) const {
    return rowsWhere(mode == 0 ? tables.ptfb : tables.hdfb,
                     [&](const engine::Ref* row) { return rowInt(row, "zhang_id") == zhang; });
}

engine::Array* TovaData::getFbZhangJieInfoById(int32_t zhang, int32_t mode) const {
    return rowsWhere(mode == 0 ? tables.ptfb : tables.hdfb, [&](const engine::Ref* row) {
        // Each section has a stage 1, so keeping just those rows gives one row per section: a
        // chapter with 4 sections of 10 stages yields 4 rows, not 40.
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
    // The last row of that stage.
    const engine::Ref* row = mode == 0
                                 ? indexes().ptfbByStage.last(tables.ptfb, {zhang, jie, xiaoguan})
                                 : indexes().hdfbByStage.last(tables.hdfb, {zhang, jie, xiaoguan});
    // An unknown stage returns zero ids, empty texts and empty lists.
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
    // These text fields hold at most 29 bytes. Of six five-digit ids joined by commas, 35 bytes in
    // all, the field keeps the first five, while monsterIds below gets all six.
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
    // Starting at 1 makes an empty table report chapter 1. Just the normal stages are scanned, so
    // a chapter that exists in the hard table alone doesn't raise the result.
    int32_t maxZhang = 1;
    for (const engine::Ref* row : *tables.ptfb)
        maxZhang = std::max(maxZhang, rowInt(row, "zhang_id"));
    return maxZhang;
}

// --- conversations and guide talk ---------------------------------------------------------------

engine::Array* TovaData::getConversationInfoById(int32_t zhang, int32_t jie, int32_t guan,
                                                 int32_t timing) const {
    // The four values must all be equal; no value works as a wildcard. The lines come back in
    // table order, so the file's order is the order of the conversation.
    return rowsWhere(tables.duihua, [&](const engine::Ref* row) {
        return rowInt(row, "zhang") == zhang && rowInt(row, "jie") == jie &&
               rowInt(row, "guan") == guan && rowInt(row, "timing") == timing;
    });
}

// Several rows may have the same index, and they are all returned in table order. An index that
// isn't in the table gives an empty array.
engine::Array* TovaData::getXinshouyindaoDuihuaByIndex(int32_t index) const {
    return rowsWhere(tables.xinshouyindao,
                     [&](const engine::Ref* row) { return rowInt(row, "index") == index; });
}

// --- progress -----------------------------------------------------------------------------------

FbJindu FbJindu::fromText(const char* text) {
    FbJindu jindu;
    // A null text counts as no progress and gives 0 for all three values. The check is needed
    // because the splitter's string argument can't be built from null.
    if (!text) return jindu;
    const std::vector<int32_t> parts = splitStr2Int(text);
    // Each piece is read only if it is there: "3,2,5" gives chapter 3, section 2, stage 5, while
    // "3" gives chapter 3 and leaves the other two at 0. Pieces after the third are ignored.
    if (parts.size() > 0) jindu.zhang = parts[0];
    if (parts.size() > 1) jindu.jie = parts[1];
    if (parts.size() > 2) jindu.guan = parts[2];
    return jindu;
}

}  // namespace tova
