#include "base/Value.h"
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

int rowInt(engine::Ref* row, const char* field) {
    auto* dict = static_cast<engine::Dictionary*>(row);
    auto* value = dict ? dict->get<engine::String>(field) : nullptr;
    return value ? value->intValue() : 0;
}

}  // namespace

engine::Array* TovaTables::forFile(const std::string& file) const {
    for (const TableFile& entry : kTableFiles)
        if (file == entry.file) return this->*entry.member;
    return nullptr;
}

std::vector<engine::Array*> TovaTables::all() const {
    return {loginPrize, ptfb,        hdfb,        card,       jinjie,       monster,
            material,   items,       equip,       libao,      duihua,       xingming,
            language,   xinshouyindao, skillCountry, skillSex, skillStar,   skillGroup,
            skillPos,   skillSpcBos, skillSpcGuan, skillSpcCard, skillHp,   skillLevel};
}

int32_t TovaData::getMaxZhangId() const {
    int32_t maxZhang = 1;
    for (engine::Ref* row : *tables.ptfb) maxZhang = std::max(maxZhang, rowInt(row, "zhang_id"));
    return maxZhang;
}

}  // namespace tova
