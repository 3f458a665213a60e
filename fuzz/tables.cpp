// Table rows from arbitrary bytes, then every lookup of the data store over those rows with ids
// taken from the input: text fields cut to their record sizes, comma lists, skill ids.
#include "FuzzSupport.h"
#include "base/Array.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"

using namespace tova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratch();
    fuzz::Input in(data, size);
    int32_t ids[4];
    for (int32_t& id : ids) id = in.i32();
    // Small ids match the hand-written rows far more often than any 32-bit number would.
    for (int i = 0; i < 2; ++i) ids[i] = static_cast<int8_t>(ids[i]);
    const std::string xml = in.rest();

    TovaData* store = TovaData::getCData();
    size_t rows = 0;
    replaceTableRows(xml.data(), xml.size(), nullptr, &rows);
    // The same rows in every table, so that each lookup sees them.
    for (engine::Array* table : store->tables.all())
        replaceTableRows(xml.data(), xml.size(), table, nullptr);

    for (int32_t id : ids) {
        store->addCardAnotherPropertiesById(id);
        store->addPropAnotherPropertiesById(id);
        store->addEquipAnotherPropertiesById(id);
        store->addLibaoAnotherPropertiesById(id);
        store->addMaterialAnotherPropertiesById(id);
        store->getOneMonsterInfoById(id);
        store->getTextById(id);
        store->getTextByIdWithIntValue(id, ids[1]);
        store->getTextByIdWithStrValue(id, xml.substr(0, 16));
        store->getCountryNameByCountryId(id);
        store->getGroupNameByGroupId(id);
        store->getOneInfoFromSkillCountryArrayByType(id);
        store->getOneInfoFromSkillSexArrayByType(id);
        store->getOneInfoFromSkillStarArrayByType(id);
        store->getOneInfoFromSkillGroupArrayByType(id);
        store->getOneInfoFromSkillPosArrayByType(id);
        store->getOneInfoFromSkillSpcBosArrayByType(id);
        store->getOneInfoFromSkillSpcGuanArrayByType(id);
        store->getOneInfoFromSkillSpcCardArrayByType(id);
        store->getOneInfoFromSkillHpArrayByType(id);
        store->getOneInfoFromSkillLevelArrayByType(id);
        for (int32_t skill : {id, 800100 + (id & 0xffff) % 1000}) {
            store->getSkillNameBySkillId(skill);
            store->getSkillDescBySkillId(skill);
            if (store->getSkillImgNameBySkillId(skill).size() != 2) std::abort();
            store->getSkillRatioBySkillId(skill);
        }
        for (int32_t mode : {0, 1}) {
            store->getFbZhangInfoById(id, mode);
            store->getFbZhangJieInfoById(id, mode);
            store->getFbJieInfoById(id, ids[1], mode);
            store->getFbGuanInfoById(id, ids[1], ids[2], mode);
        }
        store->getConversationInfoById(id, ids[1], ids[2], ids[3]);
        store->getXinshouyindaoDuihuaByIndex(id);
    }
    store->getMaxZhangId();
    store->getNameBySign(xml.substr(0, 8));
    store->getNameBySign("%m");
    FbJindu::fromText(xml.c_str());
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
