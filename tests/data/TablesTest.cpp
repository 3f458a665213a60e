/*
 * Tests the store's table look-ups and the loading that fills those tables: rows go in by hand or
 * from XML, and come out as records, texts and row lists. The look-up tests add rows straight to
 * the arrays of a rebuilt store and need no files. The loader tests write enciphered files into a
 * scratch folder on the search path, run the loaders, and then read the result through the same
 * store, which the loaders reach without being handed it. The store has to be rebuilt before rows
 * are added, and ash/temp.xml has to exist before the tables are loaded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/DataFixtures.h"
#include "data/TableLoader.h"
#include "data/TableRow.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"

using namespace tova;
using tova::test::addRow;

namespace {

// Shared by the look-up tests. tables() goes through data at each call, so it follows whatever
// store SetUp has just built.
class TablesTest : public ::testing::Test {
protected:
    // Rebuilding before each test keeps rows added by one test from answering look-ups in the
    // next.
    void SetUp() override { data = TovaDataTestAccess::rebuild(); }
    TovaData* data = nullptr;
    TovaTables& tables() { return data->tables; }
};

}  // namespace

// --- records
// --------------------------------------------------------------------------------------

TEST_F(TablesTest, CardLookupFillsTheTableFieldsFromTheLastMatchingRow) {
    // Both rows for 1001 differ in name and star, and a row with another id stands between them,
    // so the checks below tell which row answered.
    addRow(tables().card, {{"id", "1001"}, {"name", "first"}, {"star", "1"}});
    addRow(tables().card, {{"id", "1002"}, {"name", "other"}, {"star", "9"}});
    addRow(tables().card, {{"id", "1001"},
                           {"name", "second"},
                           {"card_desc", "desc"},
                           {"star", "4"},
                           {"group", "3"},
                           {"skill", "800203"},
                           {"sex", "2"},
                           {"country", "7"},
                           {"class", "5"}});
    const CardInfo card = data->addCardAnotherPropertiesById(1001);
    EXPECT_EQ(card.id, 1001);
    EXPECT_STREQ(card.name, "second");
    EXPECT_STREQ(card.card_desc, "desc");
    EXPECT_EQ(card.star, 4);
    EXPECT_EQ(card.group, 3);
    EXPECT_EQ(card.skill, 800203);
    EXPECT_EQ(card.sex, 2);
    EXPECT_EQ(card.country, 7);
    // The column is called "class", which C++ reserves as a keyword, so the record's field has
    // another name.
    EXPECT_EQ(card.cardClass, 5);
    EXPECT_EQ(card.seq, -1);  // the player's fields are the caller's

    // A miss still returns a record by value: id -1 marks it and the texts are empty. Callers can
    // test the id without a null check.
    const CardInfo missing = data->addCardAnotherPropertiesById(999);
    EXPECT_EQ(missing.id, -1);
    EXPECT_STREQ(missing.name, "");
}

TEST_F(TablesTest, OtherRecordLookupsReadTheirFieldsAndLetTheLastRowWin) {
    // Each table in this test first gets an "old" row with the same id. A look-up that stopped at
    // the first match would return that name.
    addRow(tables().items, {{"kit_id", "5"}, {"kit_name", "old"}});
    addRow(tables().items, {{"kit_id", "5"},
                            {"kit_name", "potion"},
                            {"kit_desc", "heals"},
                            {"kit_image", "p.png"},
                            {"kit_diamonds", "30"},
                            {"kit_effect", "2"},
                            {"kit_type", "1"},
                            {"kit_keepseconds", "600"}});
    // The record's field names differ from the columns: price is read from kit_diamonds and
    // keepSeconds from kit_keepseconds.
    const PropInfo prop = data->addPropAnotherPropertiesById(5);
    EXPECT_STREQ(prop.name, "potion");
    EXPECT_STREQ(prop.desc, "heals");
    EXPECT_STREQ(prop.image, "p.png");
    EXPECT_EQ(prop.price, 30);
    EXPECT_EQ(prop.kitEffect, 2);
    EXPECT_EQ(prop.kitType, 1);
    EXPECT_EQ(prop.keepSeconds, 600);

    addRow(tables().equip, {{"id", "7"}, {"name", "old"}});
    addRow(tables().equip, {{"id", "7"},
                            {"name", "sword"},
                            {"desc", "sharp"},
                            {"image", "s.png"},
                            {"effect_type", "3"},
                            {"effect_percent", "15"},
                            {"group", "2"}});
    const EquipInfo equip = data->addEquipAnotherPropertiesById(7);
    EXPECT_STREQ(equip.name, "sword");
    EXPECT_STREQ(equip.desc, "sharp");
    EXPECT_STREQ(equip.image, "s.png");
    EXPECT_EQ(equip.effectType, 3);
    EXPECT_EQ(equip.effectPercent, 15);
    EXPECT_EQ(equip.group, 2);

    addRow(tables().libao, {{"id", "3"}, {"name", "old"}});
    addRow(tables().libao, {{"id", "3"},
                            {"name", "pack"},
                            {"desc", "d"},
                            {"image", "l.png"},
                            {"card", "1001,1002"},
                            {"card_num", "1,2"},
                            {"prop", "5"},
                            {"prop_num", "3"},
                            {"material", "9"},
                            {"material_num", "4"},
                            {"equip", "7"},
                            {"equip_num", "1"},
                            {"gold", "100"},
                            {"diamond", "20"},
                            {"price", "60"}});
    const LibaoInfo libao = data->addLibaoAnotherPropertiesById(3);
    EXPECT_STREQ(libao.name, "pack");
    EXPECT_STREQ(libao.desc, "d");
    EXPECT_STREQ(libao.image, "l.png");
    // The id and count lists stay as comma-separated text in this record; gold, diamond and price
    // are the columns turned into numbers.
    EXPECT_STREQ(libao.card, "1001,1002");
    EXPECT_STREQ(libao.card_num, "1,2");
    EXPECT_STREQ(libao.prop, "5");
    EXPECT_STREQ(libao.prop_num, "3");
    EXPECT_STREQ(libao.material, "9");
    EXPECT_STREQ(libao.material_num, "4");
    EXPECT_STREQ(libao.equip, "7");
    EXPECT_STREQ(libao.equip_num, "1");
    EXPECT_EQ(libao.gold, 100);
    EXPECT_EQ(libao.diamond, 20);
    EXPECT_EQ(libao.price, 60);

    addRow(tables().material, {{"id", "9"}, {"name", "old"}});
    addRow(tables().material, {{"id", "9"}, {"name", "ore"}});
    EXPECT_STREQ(data->addMaterialAnotherPropertiesById(9).name, "ore");
    // The miss is checked on the name here: an id without a row gives empty text.
    EXPECT_STREQ(data->addMaterialAnotherPropertiesById(10).name, "");

    addRow(tables().monster, {{"id", "2001"}, {"name", "old"}});
    addRow(tables().monster, {{"id", "2001"},
                              {"name", "wolf"},
                              {"desc", "grey"},
                              {"image", "w.png"},
                              {"skill", "800101"},
                              {"base_attack", "120"},
                              {"base_hp", "900"},
                              {"lv", "8"},
                              {"group", "4"}});
    const MonsterInfo monster = data->getOneMonsterInfoById(2001);
    EXPECT_EQ(monster.id, 2001);
    EXPECT_STREQ(monster.name, "wolf");
    EXPECT_STREQ(monster.desc, "grey");
    EXPECT_STREQ(monster.image, "w.png");
    EXPECT_EQ(monster.skill, 800101);
    EXPECT_EQ(monster.base_attack, 120);
    EXPECT_EQ(monster.base_hp, 900);
    EXPECT_EQ(monster.lv, 8);
    EXPECT_EQ(monster.group, 4);
}

TEST_F(TablesTest, MissingFieldsReadAsEmptyTextOrZero) {
    addRow(tables().card, {{"id", "1001"}});
    // "not a number" has no leading digits, so it reads as 0, the same as a column that is absent.
    // The two cases cannot be told apart from the record.
    addRow(tables().monster, {{"id", "2001"}, {"base_hp", "not a number"}});
    const CardInfo card = data->addCardAnotherPropertiesById(1001);
    EXPECT_EQ(card.id, 1001);
    EXPECT_STREQ(card.name, "");
    EXPECT_EQ(card.star, 0);
    EXPECT_EQ(card.cardClass, 0);
    const MonsterInfo monster = data->getOneMonsterInfoById(2001);
    EXPECT_EQ(monster.base_hp, 0);
    EXPECT_STREQ(monster.image, "");
}

TEST_F(TablesTest, LongTextsAreCutOnACharacterBoundary) {
    // Seven three-byte characters do not fit a 20-byte name; six do.
    addRow(tables().card, {{"id", "1"}, {"name", "一二三四五六七"}});
    // Six characters take 18 bytes and the terminator one more, which leaves one byte of the 20
    // unused. A plain byte-wise cut would put the first byte of the seventh character there and
    // leave broken UTF-8.
    EXPECT_STREQ(data->addCardAnotherPropertiesById(1).name, "一二三四五六");
}

// --- texts
// ----------------------------------------------------------------------------------------

TEST_F(TablesTest, TextsComeFromTheLanguageColumn) {
    addRow(tables().language, {{"id", "100"}, {"Chinese", "你好"}, {"English", "hello"}});
    addRow(tables().language, {{"id", "101"}, {"Chinese", "第%d关，共%d关"}});
    addRow(tables().language, {{"id", "102"}, {"Chinese", "%s和%s"}});
    EXPECT_EQ(data->getTextById(100), "你好");
    EXPECT_EQ(data->getTextById(555), "");
    // One value fills both %d places of the text, and the string form below does the same for both
    // %s places.
    EXPECT_EQ(data->getTextByIdWithIntValue(101, 3), "第3关，共3关");
    EXPECT_EQ(data->getTextByIdWithStrValue(102, "甲"), "甲和甲");
    // An unknown id gives empty text here too, rather than a formatted leftover.
    EXPECT_EQ(data->getTextByIdWithIntValue(555, 3), "");
    // The language is the name of the column to read. It is consulted at look-up time, so changing
    // it takes effect without loading the table again.
    data->language = "English";
    EXPECT_EQ(data->getTextById(100), "hello");
    EXPECT_EQ(data->getTextById(101), "");  // the row has no such column

    // Of two rows with one id the later one wins, also when a row between them does not match.
    data->language = "Chinese";
    addRow(tables().language, {{"id", "103"}, {"Chinese", "first"}});
    addRow(tables().language, {{"id", "104"}, {"Chinese", "other"}});
    addRow(tables().language, {{"id", "103"}, {"Chinese", "last"}});
    EXPECT_EQ(data->getTextById(103), "last");
}

TEST_F(TablesTest, CountryAndGroupNamesMapToTheirTextIds) {
    // Each text spells its own id, so a result names the row it came from. Rows also exist just
    // outside the mapped ranges, 1045 and 1062, so an empty answer there must come from a range
    // check and not from a missing text.
    for (int id = 1045; id <= 1062; ++id)
        addRow(tables().language, {{"id", std::to_string(id).c_str()},
                                   {"Chinese", ("t" + std::to_string(id)).c_str()}});
    struct Case {
        int value;
        const char* country;
        const char* group;
    };
    // Countries 1 to 9 map to 1052 plus the value, so 9 gives 1061. Groups 1 to 6 map to 1045 plus
    // the value, so 6 gives 1051, while group 0 has the separate id 1052. Country 0 gives empty
    // text although row 1052 exists.
    const Case cases[] = {
        {-1, "", ""},     {0, "", "t1052"}, {1, "t1053", "t1046"}, {6, "t1058", "t1051"},
        {7, "t1059", ""}, {9, "t1061", ""}, {10, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data->getCountryNameByCountryId(c.value), c.country) << c.value;
        EXPECT_EQ(data->getGroupNameByGroupId(c.value), c.group) << c.value;
    }
}

TEST_F(TablesTest, SpeakerNamesBySign) {
    // With an empty table even the player's sign gives null. Once the table has rows, the same
    // sign is answered from the player's data.
    EXPECT_EQ(data->getNameBySign("%m"), nullptr);  // no rows at all
    addRow(tables().xingming, {{"sign", "a"}, {"name", "Elder"}});
    addRow(tables().xingming, {{"sign", "b"}, {"name", "Guard"}});
    EXPECT_STREQ(data->getNameBySign("b"), "Guard");
    EXPECT_EQ(data->getNameBySign("c"), nullptr);
    // Before the character answer the player has no nick yet.
    ASSERT_NE(data->getNameBySign("%m"), nullptr);
    // Without base info the player's name is empty text, not null; null is the answer for a sign
    // that no row has.
    EXPECT_STREQ(data->getNameBySign("%m"), "");
    // The object is handed to playerInfo and not deleted by the test. The nick is filled in before
    // that, and the next look-up returns it.
    auto* base = new BaseInfo();
    std::strcpy(base->nick, "Hero");
    data->playerInfo->setBaseInfo(base);
    EXPECT_STREQ(data->getNameBySign("%m"), "Hero");
}

// --- skills
// ---------------------------------------------------------------------------------------

TEST_F(TablesTest, SkillFamiliesReturnTheFirstRowOfTheType) {
    addRow(tables().skillSex, {{"type", "3"},
                               {"name", "first"},
                               {"desc", "d1"},
                               {"skill_img", "i1"},
                               {"skill_name_img", "n1"},
                               {"skill_ratio_main", "1.5"},
                               {"skill_ratio_second", "0.25"},
                               {"is_need", "1"},
                               {"need", "2"},
                               {"male", "3"},
                               {"female", "4"}});
    // Skill look-ups keep the first row, the reverse of the record look-ups. Had this row won, the
    // name would be "second" and the ratios 0.
    addRow(tables().skillSex, {{"type", "3"}, {"name", "second"}});
    const SkillSexInfo sex = data->getOneInfoFromSkillSexArrayByType(3);
    EXPECT_EQ(sex.type, 3);
    EXPECT_STREQ(sex.name, "first");
    EXPECT_STREQ(sex.desc, "d1");
    EXPECT_STREQ(sex.skill_img, "i1");
    EXPECT_STREQ(sex.skill_name_img, "n1");
    // Ratios are parsed as fractions, not as whole numbers. Both sample values are exact in
    // binary, so the text conversion is not blurred by rounding.
    EXPECT_FLOAT_EQ(sex.skill_ratio_main, 1.5f);
    EXPECT_FLOAT_EQ(sex.skill_ratio_second, 0.25f);
    EXPECT_EQ(sex.is_need, 1);
    EXPECT_EQ(sex.need, 2);
    EXPECT_EQ(sex.male, 3);
    EXPECT_EQ(sex.female, 4);

    // A type without a row gives type -1, empty texts and zero ratios.
    const SkillSexInfo none = data->getOneInfoFromSkillSexArrayByType(4);
    EXPECT_EQ(none.type, -1);
    EXPECT_STREQ(none.name, "");
    EXPECT_FLOAT_EQ(none.skill_ratio_main, 0.0f);
}

TEST_F(TablesTest, EachFamilyReadsItsOwnConditionFields) {
    // The condition columns get the numbers 1 to 11 in turn, so two swapped columns show up in the
    // comparison. The larger families below are filled in the same way.
    addRow(tables().skillCountry, {{"type", "1"},
                                   {"is_need", "1"},
                                   {"need", "2"},
                                   {"qin", "3"},
                                   {"chu", "4"},
                                   {"qi", "5"},
                                   {"yan", "6"},
                                   {"zhao", "7"},
                                   {"wei", "8"},
                                   {"han", "9"},
                                   {"zhongbu", "10"},
                                   {"bashu", "11"}});
    const SkillCountryInfo country = data->getOneInfoFromSkillCountryArrayByType(1);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the list would otherwise split it into several macro arguments.
    EXPECT_EQ((std::vector<int>{country.is_need, country.need, country.qin, country.chu, country.qi,
                                country.yan, country.zhao, country.wei, country.han,
                                country.zhongbu, country.bashu}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    addRow(tables().skillStar,
           {{"type", "1"}, {"is_need", "1"}, {"left", "2"}, {"need", "3"}, {"star", "4"}});
    const SkillStarInfo star = data->getOneInfoFromSkillStarArrayByType(1);
    EXPECT_EQ((std::vector<int>{star.is_need, star.left, star.need, star.star}),
              (std::vector<int>{1, 2, 3, 4}));

    addRow(tables().skillGroup, {{"type", "1"},
                                 {"is_need", "1"},
                                 {"need", "2"},
                                 {"ru", "3"},
                                 {"mo", "4"},
                                 {"dao", "5"},
                                 {"fa", "6"},
                                 {"zongheng", "7"},
                                 {"yinyang", "8"},
                                 {"wu", "9"}});
    const SkillGroupInfo group = data->getOneInfoFromSkillGroupArrayByType(1);
    EXPECT_EQ((std::vector<int>{group.is_need, group.need, group.ru, group.mo, group.dao, group.fa,
                                group.zongheng, group.yinyang, group.wu}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    addRow(tables().skillPos, {{"type", "1"}, {"need_pos", "3"}});
    EXPECT_EQ(data->getOneInfoFromSkillPosArrayByType(1).need_pos, 3);

    addRow(tables().skillSpcBos, {{"type", "1"}, {"attribute", "2"}, {"need_attribute", "fire"}});
    const SkillSpcBosInfo bos = data->getOneInfoFromSkillSpcBosArrayByType(1);
    EXPECT_EQ(bos.attribute, 2);
    // need_attribute stays text, unlike the attribute column beside it, which is read as a number.
    EXPECT_STREQ(bos.need_attribute, "fire");

    // The first row of a type wins, so any row of type 1 already in this table would answer
    // instead of the one added next.
    tables().skillSpcGuan->removeAllObjects();
    addRow(tables().skillSpcGuan,
           {{"type", "1"}, {"need_zhang", "1"}, {"need_jie", "2"}, {"need_type", "3"}});
    const SkillSpcGuanInfo guan = data->getOneInfoFromSkillSpcGuanArrayByType(1);
    EXPECT_EQ((std::vector<int>{guan.need_zhang, guan.need_jie, guan.need_type}),
              (std::vector<int>{1, 2, 3}));

    addRow(tables().skillSpcCard, {{"type", "1"},
                                   {"need", "1"},
                                   {"card1", "2"},
                                   {"card2", "3"},
                                   {"card3", "4"},
                                   {"card4", "5"}});
    const SkillSpcCardInfo card = data->getOneInfoFromSkillSpcCardArrayByType(1);
    EXPECT_EQ((std::vector<int>{card.need, card.card1, card.card2, card.card3, card.card4}),
              (std::vector<int>{1, 2, 3, 4, 5}));

    addRow(tables().skillHp, {{"type", "1"}, {"need_hp", "30"}, {"is_need", "1"}});
    const SkillHpInfo hp = data->getOneInfoFromSkillHpArrayByType(1);
    EXPECT_EQ(hp.need_hp, 30);
    EXPECT_EQ(hp.is_need, 1);

    addRow(tables().skillLevel, {{"type", "1"}, {"need_level", "20"}});
    EXPECT_EQ(data->getOneInfoFromSkillLevelArrayByType(1).need_level, 20);
}

TEST_F(TablesTest, SkillIdsPickTheFamilyTableAndTheType) {
    // One row of type 3 in every loaded family, named after its family.
    const std::pair<engine::Array*, const char*> families[] = {
        {tables().skillCountry, "8001"}, {tables().skillSex, "8002"},
        {tables().skillStar, "8003"},    {tables().skillGroup, "8004"},
        {tables().skillPos, "8005"},     {tables().skillSpcBos, "8006"},
        {tables().skillSpcCard, "8008"}, {tables().skillHp, "8009"},
        {tables().skillLevel, "8010"}};
    // Each row has the same type and carries its family number as its name. The name that comes
    // back therefore tells which table was searched.
    for (const auto& [table, family] : families)
        addRow(table, {{"type", "3"},
                       {"name", family},
                       {"desc", "d"},
                       {"skill_img", "i"},
                       {"skill_name_img", "n"},
                       {"skill_ratio_main", "2"},
                       {"skill_ratio_second", "0.5"}});

    // A skill id is the family times 100 plus the type: 8002 * 100 + 3 is 800203, which leads to
    // the sex table and type 3.
    EXPECT_EQ(data->getSkillNameBySkillId(8002 * 100 + 3), "8002");
    for (const auto& [table, family] : families)
        EXPECT_EQ(data->getSkillNameBySkillId(std::stoi(family) * 100 + 3), family);
    EXPECT_EQ(data->getSkillDescBySkillId(800303), "d");
    // The two images come back in a fixed order, the skill image first and the name image second;
    // the ratios likewise put main before second.
    EXPECT_EQ(data->getSkillImgNameBySkillId(801003), (std::vector<std::string>{"i", "n"}));
    EXPECT_EQ(data->getSkillRatioBySkillId(800903), (std::vector<float>{2.0f, 0.5f}));

    struct Case {
        int32_t skillId;
        std::vector<float> ratios;
    };
    // Two kinds of miss differ in the ratios alone. A known family without a matching row gives
    // two zeros, while an id outside the families gives an empty list, so a caller has to check
    // the size before indexing.
    const Case unknown[] = {
        {800203 + 1, {0.0f, 0.0f}},  // known family, no row of that type
        {800703, {0.0f, 0.0f}},      // per-stage skills: the table stays empty
        {800003, {}},                // families outside 8001..8010
        {801103, {}},
        {3, {}},
        {-800203, {}},
    };
    for (const Case& c : unknown) {
        EXPECT_EQ(data->getSkillNameBySkillId(c.skillId), "") << c.skillId;
        EXPECT_EQ(data->getSkillDescBySkillId(c.skillId), "") << c.skillId;
        // The image list has two entries even on a miss, both empty, for known and unknown
        // families alike.
        EXPECT_EQ(data->getSkillImgNameBySkillId(c.skillId), (std::vector<std::string>{"", ""}))
            << c.skillId;
        EXPECT_EQ(data->getSkillRatioBySkillId(c.skillId), c.ratios) << c.skillId;
    }
}

// --- stages
// ---------------------------------------------------------------------------------------

namespace {

// Rows hold text, so the numbers are converted first. The temporary strings live until addRow
// returns, which keeps their c_str pointers valid for the call. The default monster text "0"
// stands for no monsters.
void addStage(engine::Array* table, int zhang, int jie, int guan, const char* monster = "0") {
    addRow(table, {{"zhang_id", std::to_string(zhang).c_str()},
                   {"jie_id", std::to_string(jie).c_str()},
                   {"xiaoguan_id", std::to_string(guan).c_str()},
                   {"monster", monster}});
}

}  // namespace

TEST_F(TablesTest, StageRowListsShareTheTableRowsAndFollowTheMode) {
    addStage(tables().ptfb, 1, 1, 1);
    addStage(tables().ptfb, 1, 1, 2);
    addStage(tables().ptfb, 1, 2, 1);
    addStage(tables().ptfb, 2, 1, 1);
    addStage(tables().hdfb, 1, 1, 1);

    // The last argument is the mode: 0 reads ptfb, while 1 and 2 both read hdfb. Three of the four
    // ptfb rows belong to zhang 1.
    engine::Array* zhang = data->getFbZhangInfoById(1, 0);
    ASSERT_EQ(zhang->count(), 3u);
    // Pointers are compared on purpose. The lists hold the table's own rows, so an edit made
    // through a list would also change the table.
    EXPECT_EQ(zhang->objectAtIndex(0), tables().ptfb->objectAtIndex(0));  // the same row object
    EXPECT_EQ(zhang->objectAtIndex(2), tables().ptfb->objectAtIndex(2));

    // This list has one row for each jie_id. Rows 0 and 1 share jie 1 and yield one entry, so the
    // second entry is table row 2, the first with jie 2.
    engine::Array* sections = data->getFbZhangJieInfoById(1, 0);
    ASSERT_EQ(sections->count(), 2u);
    EXPECT_EQ(sections->objectAtIndex(1), tables().ptfb->objectAtIndex(2));

    engine::Array* jie = data->getFbJieInfoById(1, 1, 0);
    ASSERT_EQ(jie->count(), 2u);
    EXPECT_EQ(jie->objectAtIndex(1), tables().ptfb->objectAtIndex(1));

    for (int mode : {1, 2}) {
        engine::Array* hard = data->getFbZhangInfoById(1, mode);
        ASSERT_EQ(hard->count(), 1u);
        EXPECT_EQ(hard->objectAtIndex(0), tables().hdfb->objectAtIndex(0));
    }
    // No match gives an empty array, not null, so callers can loop over the result directly.
    EXPECT_EQ(data->getFbJieInfoById(3, 1, 0)->count(), 0u);
}

TEST_F(TablesTest, StageRecordFillsItsIdLists) {
    addRow(tables().ptfb, {{"zhang_id", "1"},
                           {"jie_id", "2"},
                           {"xiaoguan_id", "3"},
                           {"desc", "gate"},
                           {"zhang_img", "z.png"},
                           {"jie_img", "j.png"},
                           {"xiaoguan_pos_x", "120"},
                           {"xiaoguan_pos_y", "340"},
                           {"is_boss", "1"},
                           {"monster", "2003,2001,2002"},
                           {"reward_pool", "0"},
                           {"reward_pool_item", "5"},
                           {"reward_pool_material", "9,x"},
                           {"money_min", "10"},
                           {"money_max", "20"}});
    const FbInfo info = data->getFbGuanInfoById(1, 2, 3, 0);
    EXPECT_EQ(info.zhang_id, 1);
    EXPECT_EQ(info.jie_id, 2);
    EXPECT_EQ(info.xiaoguan_id, 3);
    EXPECT_STREQ(info.desc, "gate");
    EXPECT_STREQ(info.zhang_img, "z.png");
    EXPECT_STREQ(info.jie_img, "j.png");
    EXPECT_EQ(info.xiaoguan_pos_x, 120);
    EXPECT_EQ(info.xiaoguan_pos_y, 340);
    EXPECT_EQ(info.is_boss, 1);
    EXPECT_STREQ(info.monster, "2003,2001,2002");
    EXPECT_STREQ(info.reward_pool, "0");
    EXPECT_EQ(info.money_min, 10);
    EXPECT_EQ(info.money_max, 20);
    // The ids keep the order of the text and are not sorted: 2003 stays in front of 2001.
    EXPECT_EQ(info.monsterIds, (std::vector<int32_t>{2003, 2001, 2002}));
    EXPECT_TRUE(info.rewardCardIds.empty());  // "0" means none
    // The column names differ from the lists they fill: reward_pool goes to the cards,
    // reward_pool_item to the props and reward_pool_material to the materials.
    EXPECT_EQ(info.rewardPropIds, (std::vector<int32_t>{5}));
    // A part that is not a number becomes 0 and keeps its place in the list; it is not dropped.
    EXPECT_EQ(info.rewardMaterialIds, (std::vector<int32_t>{9, 0}));

    const FbInfo copy = info;  // records travel by value with their lists
    EXPECT_EQ(copy.monsterIds, info.monsterIds);

    // Mode 1 looks in hdfb, which has no rows here, although ptfb has exactly this stage.
    EXPECT_TRUE(data->getFbGuanInfoById(1, 2, 3, 1).monsterIds.empty());  // not in the hard table
    const FbInfo missing = data->getFbGuanInfoById(1, 2, 4, 0);
    // A missing stage reads as zhang_id 0, unlike the card record, which marks a miss with id -1.
    EXPECT_EQ(missing.zhang_id, 0);
    EXPECT_STREQ(missing.desc, "");
    EXPECT_TRUE(missing.monsterIds.empty());
}

TEST_F(TablesTest, StageIdListsKeepEveryIdOfALongText) {
    // Longer than the 30-byte text field: the list still has every id.
    addStage(tables().ptfb, 1, 1, 1, "20001,20002,20003,20004,20005,20006");
    // Six ids of five digits and five commas make 35 characters. The list must therefore be parsed
    // from the row's own text, since the record's text field has already lost the end.
    const FbInfo info = data->getFbGuanInfoById(1, 1, 1, 0);
    EXPECT_EQ(info.monsterIds.size(), 6u);
    EXPECT_EQ(info.monsterIds.back(), 20006);
    // The shortened text must still end with a terminator inside the field.
    EXPECT_LT(std::strlen(info.monster), sizeof info.monster);
}

TEST_F(TablesTest, MaxZhangIdIsAtLeastOne) {
    // An empty table answers 1, so a caller gets a usable first zhang before any stage is loaded.
    EXPECT_EQ(data->getMaxZhangId(), 1);
    // The highest number is added first, so taking the zhang of the last row would give 2 and
    // fail.
    addStage(tables().ptfb, 3, 1, 1);
    addStage(tables().ptfb, 2, 1, 1);
    addStage(tables().hdfb, 5, 1, 1);  // the hard table does not count
    EXPECT_EQ(data->getMaxZhangId(), 3);
}

TEST_F(TablesTest, ConversationsAndGuideTalkInFileOrder) {
    // Returns the new row so that the test can compare pointers. jie and guan are fixed at 1 and
    // 2, so the lines differ in zhang, timing or content.
    auto line = [&](const char* zhang, const char* timing, const char* content) {
        return addRow(tables().duihua, {{"zhang", zhang},
                                        {"jie", "1"},
                                        {"guan", "2"},
                                        {"timing", timing},
                                        {"content", content}});
    };
    engine::Dictionary* a = line("1", "1", "a");
    line("1", "2", "b");
    line("2", "1", "c");
    engine::Dictionary* d = line("1", "1", "d");
    // The arguments are zhang, jie, guan and timing, and all four must match. The second line
    // fails on timing and the third on zhang, so the first and fourth remain, in the order they
    // were added.
    engine::Array* lines = data->getConversationInfoById(1, 1, 2, 1);
    ASSERT_EQ(lines->count(), 2u);
    EXPECT_EQ(lines->objectAtIndex(0), a);
    EXPECT_EQ(lines->objectAtIndex(1), d);
    EXPECT_EQ(data->getConversationInfoById(1, 1, 3, 1)->count(), 0u);

    addRow(tables().xinshouyindao, {{"index", "1"}, {"shifu", "s1"}});
    addRow(tables().xinshouyindao, {{"index", "2"}, {"shifu", "s2"}});
    addRow(tables().xinshouyindao, {{"index", "1"}, {"shifu", "s3"}});
    // The guide talk is a list as well: both rows with index 1 are returned, and the row with
    // index 2 between them is skipped.
    EXPECT_EQ(data->getXinshouyindaoDuihuaByIndex(1)->count(), 2u);
    EXPECT_EQ(data->getXinshouyindaoDuihuaByIndex(9)->count(), 0u);
}

TEST(FbJinduTest, ParsesThreeCommaSeparatedNumbers) {
    struct Case {
        const char* text;
        int zhang, jie, guan;
    };
    // Parts that are absent read as 0, and null behaves like empty text. In "7,x,2" the unreadable
    // middle part becomes 0 without shifting the third number.
    const Case cases[] = {
        {"2,3,4", 2, 3, 4}, {"1,5", 1, 5, 0}, {"", 0, 0, 0}, {nullptr, 0, 0, 0}, {"7,x,2", 7, 0, 2},
    };
    for (const Case& c : cases) {
        const FbJindu jindu = FbJindu::fromText(c.text);
        // Streaming a null char pointer is not allowed, so the null case gets a printable label.
        EXPECT_EQ(jindu.zhang, c.zhang) << (c.text ? c.text : "null");
        EXPECT_EQ(jindu.jie, c.jie);
        EXPECT_EQ(jindu.guan, c.guan);
    }
}

// --- loading
// --------------------------------------------------------------------------------------

namespace {

using tova::test::clearedContent;
using tova::test::readFile;
using tova::test::tableXml;
using tova::test::writeFile;
using tova::test::writeProtected;

// Gives each loader test a rebuilt store and a folder of its own, holding the temporary file that
// the load needs. The table files are written by the tests themselves, because several of them
// need some missing or damaged.
class TableLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = TovaDataTestAccess::rebuild();
        dir = test::TestEnv::makeDir("tables");
        writeFile(dir + "ash/temp.xml", "placeholder");
        // The scope is made here, not in the constructor, because the folder is not known earlier.
        // The fixture holds it, so the folder stays on the search path through the test body.
        paths = std::make_unique<test::SearchPathScope>(std::vector<std::string>{dir});
    }

    // Every file of the load list with i + 1 rows for the i-th file, each row naming its file.
    void writeAllTables() {
        const std::vector<std::string>& files = tableLoadList();
        for (size_t i = 0; i < files.size(); ++i) {
            std::vector<std::vector<std::pair<std::string, std::string>>> rows;
            // The bound r <= i gives i + 1 rows: the first file has one row and the last of the 23
            // has 23. Since the counts all differ, rows loaded into the wrong table are noticed.
            for (size_t r = 0; r <= i; ++r)
                rows.push_back({{"id", std::to_string(r + 1)}, {"file", files[i]}});
            writeProtected(dir + files[i], tableXml(rows));
        }
    }

    TovaData* data = nullptr;
    // Ends with a slash, as the tests append relative file names to it directly.
    std::string dir;
    std::unique_ptr<test::SearchPathScope> paths;
};

// An empty table gives empty text, so a failed load shows up as a string mismatch instead of a
// read past the end.
const char* fileOfFirstRow(const engine::Array* table) {
    return table->count() ? rowText(table->objectAtIndex(0), "file") : "";
}

}  // namespace

TEST(TableLoadListTest, IsTheShippedListInItsOrder) {
    // No per-stage skill file is listed, which matches family 8007 having no rows in the skill id
    // test.
    EXPECT_EQ(tableLoadList(),
              (std::vector<std::string>{
                  "xml/ptfb.xml",        "xml/loginprize.xml",    "xml/hdfb.xml",
                  "xml/ptfbnew.xml",     "xml/hdfbnew.xml",       "xml/card_dt.xml",
                  "xml/material_dt.xml", "xml/jinjiegongshi.xml", "xml/monster_dt.xml",
                  "xml/equip_dt.xml",    "xml/libao_dt.xml",      "xml/items_dt.xml",
                  "xml/duihua.xml",      "xml/xingming.xml",      "xml/skill_country.xml",
                  "xml/skill_group.xml", "xml/skill_sex.xml",     "xml/skill_spc_card.xml",
                  "xml/skill_star.xml",  "xml/skill_pos.xml",     "xml/skill_level.xml",
                  "xml/skill_hp.xml",    "xml/skill_spc_bos.xml"}));
}

TEST_F(TableLoaderTest, AllTablesLoadFromEncipheredFilesInLoadOrder) {
    writeAllTables();
    const std::vector<TableLoadResult> results = loadAllTables();
    const std::vector<std::string>& files = tableLoadList();
    // The sizes must agree first, because the loop uses one index for both lists.
    ASSERT_EQ(results.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(results[i].file, files[i]);
        EXPECT_TRUE(results[i].loaded) << files[i];
        EXPECT_EQ(results[i].rows, i + 1) << files[i];
        EXPECT_EQ(results[i].table, data->tables.forFile(files[i]));
        // A listed file may have no table. It must still be read and its rows counted, as checked
        // above; there is just no array to compare.
        if (!results[i].table) continue;
        EXPECT_EQ(results[i].table->count(), i + 1) << files[i];
        EXPECT_STREQ(fileOfFirstRow(results[i].table), files[i].c_str());
    }
    // The older stage files fill nothing; the current ones fill the stage tables.
    EXPECT_EQ(results[0].table, nullptr);
    EXPECT_EQ(results[2].table, nullptr);
    EXPECT_STREQ(fileOfFirstRow(data->tables.ptfb), "xml/ptfbnew.xml");
    EXPECT_STREQ(fileOfFirstRow(data->tables.hdfb), "xml/hdfbnew.xml");
    // The text tables have loaders of their own.
    EXPECT_EQ(data->tables.language->count(), 0u);
    EXPECT_EQ(data->tables.xinshouyindao->count(), 0u);
    // The loads go through this file, and afterwards it must hold the cleared content rather than
    // the text of the last table.
    EXPECT_EQ(readFile(dir + "ash/temp.xml"), clearedContent());
}

TEST_F(TableLoaderTest, ARelativeResourceFolderLoadsLikeAnAbsoluteOne) {
    writeAllTables();
    // The folder as a path relative to the working directory.
    char* saved = getcwd(nullptr, 0);
    // getcwd was called without a buffer, so it allocated one; it has to be freed below.
    ASSERT_NE(saved, nullptr);
    // The working directory belongs to the whole process. It is set back below, or later tests
    // would resolve relative paths from the wrong place.
    ASSERT_EQ(chdir(test::TestEnv::scratch().c_str()), 0);
    // Cuts the scratch prefix off, which relies on makeDir returning a path that begins with
    // scratch().
    const std::string relative = dir.substr(test::TestEnv::scratch().size());
    std::vector<TableLoadResult> results;
    {
        // The inner block ends the relative search path before the working directory changes back,
        // as the path has no meaning elsewhere.
        test::SearchPathScope inside({relative});
        results = loadAllTables();
    }
    // EXPECT does not leave the test on failure, so the buffer is still freed.
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved);
    for (const TableLoadResult& result : results) EXPECT_TRUE(result.loaded) << result.file;
    EXPECT_STREQ(fileOfFirstRow(data->tables.card), "xml/card_dt.xml");
    EXPECT_EQ(readFile(dir + "ash/temp.xml"), clearedContent());
}

TEST_F(TableLoaderTest, ALoadReplacesTheRowsInsideTheSameArray) {
    writeAllTables();
    // The pointer is taken before any load, to show that loading refills this array and does not
    // swap in another one.
    engine::Array* cards = data->tables.card;
    loadAllTables();
    // The first load put six rows here, as the card file is sixth in the list. If the second load
    // appended, the count would be 7 instead of 1.
    writeProtected(dir + "xml/card_dt.xml", tableXml({{{"id", "1001"}, {"name", "甲"}}}));
    loadAllTables();
    EXPECT_EQ(data->tables.card, cards);
    ASSERT_EQ(cards->count(), 1u);
    EXPECT_STREQ(data->addCardAnotherPropertiesById(1001).name, "甲");
}

TEST_F(TableLoaderTest, UnreadableFilesLeaveTheirTablesAsTheyWere) {
    writeAllTables();
    // Each of these tables gets a marker row, so the test can tell a table left alone from one
    // that was emptied or partly filled.
    for (engine::Array* table : {data->tables.card, data->tables.monster, data->tables.equip})
        addRow(table, {{"id", "1"}, {"file", "before"}});

    std::remove((dir + "xml/card_dt.xml").c_str());  // missing
    // Damaged: the ciphertext cut in the middle leaves the document unclosed.
    const std::string monster = readFile(dir + "xml/monster_dt.xml");
    // Keeps about half of the file, rounded down to a multiple of 8, the DES block size: 1000
    // bytes become 62 * 8 = 496. The cut falls between blocks, so what remains can still be
    // deciphered block by block.
    writeFile(dir + "xml/monster_dt.xml", monster.substr(0, (monster.size() / 16) * 8));
    // Deciphers, but is not XML that parses.
    writeProtected(dir + "xml/equip_dt.xml", "<root><row><id>2</id></row>");

    const std::vector<TableLoadResult> results = loadAllTables();
    for (const TableLoadResult& result : results) {
        const bool broken = result.file == "xml/card_dt.xml" ||
                            result.file == "xml/monster_dt.xml" ||
                            result.file == "xml/equip_dt.xml";
        // A file that fails must not stop the others: the remaining files report success even
        // though the broken ones lie among them in the list.
        EXPECT_EQ(result.loaded, !broken) << result.file;
        if (broken) {
            ASSERT_EQ(result.table->count(), 1u) << result.file;
            EXPECT_STREQ(fileOfFirstRow(result.table), "before");
        }
    }
    EXPECT_STREQ(fileOfFirstRow(data->tables.material), "xml/material_dt.xml");
    // The temporary file must end up cleared even when some of the loads failed.
    EXPECT_EQ(readFile(dir + "ash/temp.xml"), clearedContent());
}

TEST_F(TableLoaderTest, WithoutTheTemporaryFileNothingLoads) {
    writeAllTables();
    std::remove((dir + "ash/temp.xml").c_str());
    addRow(data->tables.card, {{"id", "1"}, {"file", "before"}});
    // The files themselves are all in place and intact, so the missing temporary file alone makes
    // each load fail.
    for (const TableLoadResult& result : loadAllTables())
        EXPECT_FALSE(result.loaded) << result.file;
    EXPECT_STREQ(fileOfFirstRow(data->tables.card), "before");
    // The load must not create the temporary file on its own; it has to exist beforehand.
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist("ash/temp.xml"));
}

TEST_F(TableLoaderTest, RowsHoldEveryFieldAsText) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
        "  <row>\n    <id>7</id>\n    <name></name>\n    <image/>\n"
        "    <desc>A &amp; B &lt;3&gt;</desc>\n    <content> two  words </content>\n  </row>\n"
        "  <row><id>8</id></row>\n</root>\n";
    // Here the parser works on text in memory, with no file, cipher or store involved.
    engine::Array* table = engine::Array::create();
    size_t rows = 0;
    ASSERT_TRUE(replaceTableRows(xml.data(), xml.size(), table, &rows));
    EXPECT_EQ(rows, 2u);
    ASSERT_EQ(table->count(), 2u);
    auto* row = table->at<engine::Dictionary>(0);
    ASSERT_NE(row, nullptr);
    // The fields keep the order of the document. The line breaks and indentation between the tags
    // must not turn into fields of their own.
    EXPECT_EQ(row->allStringKeys(),
              (std::vector<std::string>{"id", "name", "image", "desc", "content"}));
    ASSERT_NE(rowField(row, "name"), nullptr);  // present, and empty
    EXPECT_STREQ(rowText(row, "name"), "");
    ASSERT_NE(rowField(row, "image"), nullptr);
    // Entities are decoded in the stored text, while the blanks around and inside the next field
    // are kept as written.
    EXPECT_STREQ(rowText(row, "desc"), "A & B <3>");
    EXPECT_STREQ(rowText(row, "content"), " two  words ");
    EXPECT_EQ(rowInt(table->objectAtIndex(1), "id"), 8);
}

// Rows of one table usually share their tags in one order; each row still holds exactly its own
// fields, in its own order, and a tag that comes twice in a row is set twice (the later wins).
TEST_F(TableLoaderTest, EachRowKeepsItsOwnFieldsWhateverTheOtherRowsHold) {
    const std::string xml =
        "<root>"
        "<row><id>1</id><name>a</name></row>"
        "<row><id>2</id><name>b</name></row>"
        "<row><name>c</name><id>3</id></row>"
        "<row><id>4</id></row>"
        "<row><id>5</id><name>e</name><extra>x</extra></row>"
        "<row><id>6</id><name>f</name><id>66</id></row>"
        "<row><id>7</id><name>g</name><id>77</id></row>"
        "<row></row>"
        "<row><id>9</id><name>i</name></row>"
        "</root>";
    engine::Array* table = engine::Array::create();
    ASSERT_TRUE(replaceTableRows(xml.data(), xml.size(), table, nullptr));
    using Keys = std::vector<std::string>;
    // Each pair holds a row's keys and then its texts. A repeated tag also changes the order: in
    // the sixth row the second id replaces 6 with 66 and moves behind name. The eighth row has no
    // fields but still counts as a row.
    const std::vector<std::pair<Keys, Keys>> expected = {{{"id", "name"}, {"1", "a"}},
                                                         {{"id", "name"}, {"2", "b"}},
                                                         {{"name", "id"}, {"c", "3"}},
                                                         {{"id"}, {"4"}},
                                                         {{"id", "name", "extra"}, {"5", "e", "x"}},
                                                         {{"name", "id"}, {"f", "66"}},
                                                         {{"name", "id"}, {"g", "77"}},
                                                         {{}, {}},
                                                         {{"id", "name"}, {"9", "i"}}};
    ASSERT_EQ(table->count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        auto* row = table->at<engine::Dictionary>(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->allStringKeys(), expected[i].first);
        Keys texts;
        // Texts are collected in key order, so they line up with the second half of the expected
        // pair.
        for (const std::string& key : row->allStringKeys())
            texts.push_back(rowText(row, key.c_str()));
        EXPECT_EQ(texts, expected[i].second);
    }
}

TEST_F(TableLoaderTest, DocumentsThatDoNotParseChangeNothing) {
    engine::Array* table = engine::Array::create();
    addRow(table, {{"id", "1"}});
    // Covers text with no element at all as well as tags that are left open or closed under the
    // wrong name.
    const std::string bad[] = {"", "   ", "<root><row>", "<root></wrong>", "6627018"};
    for (const std::string& xml : bad) {
        // Starts at a value no call here would produce, so the 0 below proves that a failed call
        // resets the count.
        size_t rows = 99;
        EXPECT_FALSE(replaceTableRows(xml.data(), xml.size(), table, &rows)) << '"' << xml << '"';
        EXPECT_EQ(rows, 0u);
        EXPECT_EQ(table->count(), 1u);
    }
    // A document without rows does parse. It counts as success and empties the table, whereas a
    // failed parse leaves the old row in place.
    const std::string empty = "<root/>";
    EXPECT_TRUE(replaceTableRows(empty.data(), empty.size(), table, nullptr));
    EXPECT_EQ(table->count(), 0u);
}

TEST_F(TableLoaderTest, TextTablesLoadThroughTheProtectedRead) {
    // The text tables are read through this decoder, so it is installed before their loads. The
    // loadAllTables tests above do not install it.
    installProtectedResourceDecoder();
    writeProtected(
        dir + "language/language.xml",
        tableXml({{{"id", "1001"}, {"Chinese", "确定"}}, {{"id", "1002"}, {"Chinese", "第%d天"}}}));
    writeProtected(dir + "xinshouyindao/xinshouyindao.xml",
                   tableXml({{{"index", "1"}, {"shifu", "s"}, {"tishi", "t"}}}));
    const TableLoadResult language = loadLanguageTable();
    EXPECT_TRUE(language.loaded);
    EXPECT_EQ(language.rows, 2u);
    EXPECT_EQ(language.table, data->tables.language);
    // Finds the row just loaded and formats it, so the whole path from the enciphered file to the
    // finished text is covered.
    EXPECT_EQ(data->getTextByIdWithIntValue(1002, 3), "第3天");
    const TableLoadResult guide = loadGuideTalkTable();
    EXPECT_TRUE(guide.loaded);
    EXPECT_EQ(data->getXinshouyindaoDuihuaByIndex(1)->count(), 1u);

    // The two failures differ: the language file is gone, while the guide file exists but was
    // never enciphered, although it contains a readable root element.
    std::remove((dir + "language/language.xml").c_str());
    writeFile(dir + "xinshouyindao/xinshouyindao.xml", "not enciphered <root/>");
    EXPECT_FALSE(loadLanguageTable().loaded);
    EXPECT_FALSE(loadGuideTalkTable().loaded);
    // After the failed loads both tables still hold the rows of the earlier successful ones.
    EXPECT_EQ(data->getTextById(1001), "确定");
    EXPECT_EQ(data->tables.xinshouyindao->count(), 1u);
}
