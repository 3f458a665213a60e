// Checks the sample content pack as it sits in the repository (plain XML), so that a broken table
// is caught before it is packed and before any screen trips over it.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shell/ContentCheck.h"
#include "support/TestEnv.h"
#include "ui/Screen.h"

namespace {

using Row = tova::ContentRow;
using Table = tova::ContentTable;

// Joined from string literals at compile time, so the tables are found whatever directory the
// tests run in. The closing slash lets relative names be appended as they are.
const std::string kContentDir = TOVA_SOURCE_DIR "/content/";
// The art the build draws from content/ (tools/art).
const std::string kArtDir = TOVA_BINARY_DIR "/art/";

// Every table the game loads, the two text tables, and the tables only the server reads.
const char* const kGameTables[] = {
    "xml/ptfb.xml",
    "xml/loginprize.xml",
    "xml/hdfb.xml",
    "xml/ptfbnew.xml",
    "xml/hdfbnew.xml",
    "xml/card_dt.xml",
    "xml/material_dt.xml",
    "xml/jinjiegongshi.xml",
    "xml/monster_dt.xml",
    "xml/equip_dt.xml",
    "xml/libao_dt.xml",
    "xml/items_dt.xml",
    "xml/duihua.xml",
    "xml/xingming.xml",
    "xml/skill_country.xml",
    "xml/skill_group.xml",
    "xml/skill_sex.xml",
    "xml/skill_spc_card.xml",
    "xml/skill_star.xml",
    "xml/skill_pos.xml",
    "xml/skill_level.xml",
    "xml/skill_hp.xml",
    "xml/skill_spc_bos.xml",
    "language/language.xml",
    "xinshouyindao/xinshouyindao.xml",
};
const char* const kServerTables[] = {"xml/chouka.xml", "xml/card_level.xml", "xml/player_level.xml",
                                     "xml/diamond_dt.xml"};

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, not an error, so callers that care check for emptiness.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the file anew on each call and hands the error to the caller; table() below adds the cache
// and the reporting.
Table parseTable(const std::string& rel, std::string& error) {
    return tova::readContentTable(kContentDir + rel, error);
}

// Loads a table on first use and keeps it for the rest of the run. The rows are stored even after
// a failed parse, so a broken file is reported once and not by every later lookup. References stay
// valid when other tables are added, since a std::map does not move its entries; the nested loops
// over two tables depend on that.
const Table& table(const std::string& rel) {
    static std::map<std::string, Table> cache;
    auto it = cache.find(rel);
    if (it == cache.end()) {
        std::string error;
        Table rows = parseTable(rel, error);
        if (!error.empty()) ADD_FAILURE() << rel << " " << error;
        it = cache.emplace(rel, rows).first;
    }
    return it->second;
}

// A missing field and an empty one both give "". Tests that need to tell them apart ask
// row.count() first.
std::string field(const Row& row, const std::string& key) {
    auto it = row.find(key);
    return it == row.end() ? std::string() : it->second;
}

// The engine string conversion: leading decimal digits (with a sign), 0 when there are none.
int num(const Row& row, const std::string& key) {
    // A missing field also reads as 0, so a check against 0 cannot show that the field is there.
    // "12abc" reads as 12.
    return static_cast<int>(std::strtol(field(row, key).c_str(), nullptr, 10));
}

// A comma list as the game splits it; "0" stands for an empty list where the game says so.
std::vector<int> numbers(const std::string& text) {
    // Every comma separates two entries, even empty ones: "4,,7" gives 4, 0, 7 and "4," gives 4,
    // 0. Only a wholly empty text gives an empty list.
    std::vector<int> out;
    if (text.empty()) return out;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // Without a further comma the length is npos, which makes substr take everything to the
        // end.
        std::string piece = text.substr(start, comma == std::string::npos ? comma : comma - start);
        out.push_back(static_cast<int>(std::strtol(piece.c_str(), nullptr, 10)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Only the exact text "0" means empty; in "0,5" the zero is kept as an entry.
std::vector<int> idList(const std::string& text) {
    return text == "0" ? std::vector<int>() : numbers(text);
}

// A set, so repeated values collapse; it answers whether a value occurs, not how often or in which
// order.
std::set<int> column(const std::string& rel, const std::string& key) {
    std::set<int> out;
    for (const Row& row : table(rel)) out.insert(num(row, key));
    return out;
}

// Returns the first match or null. The pointer leads into the cached table and so stays usable for
// the rest of the run.
const Row* cardById(int id) {
    for (const Row& row : table("xml/card_dt.xml"))
        if (num(row, "id") == id) return &row;
    return nullptr;
}

TEST(ContentTables, EveryTableParsesAndEndsSafelyForThePadding) {
    std::vector<std::string> files(std::begin(kGameTables), std::end(kGameTables));
    files.insert(files.end(), std::begin(kServerTables), std::end(kServerTables));
    for (const std::string& rel : files) {
        SCOPED_TRACE(rel);
        // Parses directly instead of through table(), so that an error already reported and cached
        // elsewhere still shows up here under the file's name.
        std::string error;
        Table rows = parseTable(rel, error);
        EXPECT_EQ(error, "");
        std::string bytes = readBytes(kContentDir + rel);
        // Has to stop the test when it fails, because back() below may not be called on an empty
        // string.
        ASSERT_FALSE(bytes.empty());
        // Searching backwards from position 0 can only match at the very start, so this is a
        // "starts with" test. Even a byte order mark in front of the declaration fails it.
        EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
        // A plaintext whose last block ends in a byte 1..7 would lose bytes when deciphered.
        EXPECT_TRUE(bytes.back() == '\n' || bytes.back() == '>');
    }
    // The explicit length of 8 keeps the zero byte after the seven digits; without it the string
    // would end before that byte.
    EXPECT_EQ(readBytes(kContentDir + "ash/temp.xml"), std::string("6627018\0", 8));
}

// The player-file writers find their targets by lookup, so the files ship as empty bags.
TEST(ContentTables, PlayerFilesShipAsEmptyBags) {
    const std::pair<const char*, const char*> files[] = {{"xml/playercard.xml", "CardBag"},
                                                         {"xml/playerprop.xml", "PropBag"},
                                                         {"xml/playermaterial.xml", "MaterialBag"}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        tinyxml2::XMLDocument doc;
        ASSERT_EQ(doc.LoadFile((kContentDir + file.first).c_str()), tinyxml2::XML_SUCCESS);
        ASSERT_NE(doc.RootElement(), nullptr);
        EXPECT_STREQ(doc.RootElement()->Name(), file.second);
        // Only child elements count here; a comment or white space inside the root does not make
        // the bag non-empty.
        EXPECT_EQ(doc.RootElement()->FirstChildElement(), nullptr);
        std::string bytes = readBytes(kContentDir + file.first);
        EXPECT_EQ(bytes.back(), '\n');
    }
}

// The texts the code looks up by number are in the checker's list of them (which holds them
// against the text table): a text id written in a source file and left out of the list would go
// unchecked.
TEST(ContentTexts, EveryTextTheSourcesLookUpIsInTheCheckersList) {
    // Joins two lists: the texts used directly by code and the texts declared by each screen. An
    // id in either one counts as listed.
    std::set<int> listed;
    for (const tova::TextUse& use : tova::codeTextUses()) listed.insert(use.id);
    for (const tova::ScreenUses* uses : tova::screenUses())
        listed.insert(uses->texts.begin(), uses->texts.end());
    // Counts the calls recognised, so that the check at the end fails if the scan stops matching
    // anything and would otherwise pass without having looked.
    int found = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(TOVA_SOURCE_DIR) + "/src")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string source = readBytes(entry.path().string());
        // "getTextById...(1234" and "text(1234": a call with a four-digit id first.
        for (const char* call : {"getTextById", "text("}) {
            // Steps one character past each hit, so every occurrence in the file is visited,
            // including several on one line.
            for (size_t at = source.find(call); at != std::string::npos;
                 at = source.find(call, at + 1)) {
                // Applies only to the short pattern, whose first letter is 't'. In "context(12"
                // the character before the match is 'n', so the hit belongs to a longer name and
                // is skipped.
                if (call[0] == 't' && at > 0 &&
                    (std::isalnum(static_cast<unsigned char>(source[at - 1])) ||
                     source[at - 1] == '_'))
                    continue;  // another name ending in "text("
                // Looks for the bracket from the start of the match, so a longer name beginning
                // with getTextById is followed to its own argument list.
                size_t digits = source.find('(', at);
                if (digits == std::string::npos) break;
                // Skips blanks and line breaks, so a call whose argument is wrapped onto the next
                // line is still read.
                digits = source.find_first_not_of(" \t\n", digits + 1);
                const size_t end = source.find_first_not_of("0123456789", digits);
                // A variable as the first argument gives a length of 0 and is passed over, as is a
                // number of any length other than four. Ids computed at run time are therefore not
                // covered by this scan.
                if (end == std::string::npos || end - digits != 4) continue;
                ++found;
                const int id = std::stoi(source.substr(digits, 4));
                EXPECT_TRUE(listed.count(id)) << entry.path().filename() << " looks up text " << id;
            }
        }
    }
    // A lower bound, not an exact count, so calls can be added or dropped without touching this
    // test.
    EXPECT_GT(found, 20);
    // The character description (text 1018) is sent as the character's "desc" (152 bytes).
    for (const Row& row : table("language/language.xml"))
        if (num(row, "id") == 1018) {
            // Strictly below, because one of the 152 bytes is needed for the terminating zero.
            EXPECT_LT(field(row, "Chinese").size(), 152u);
        }
}

TEST(ContentCards, CoverEveryGroupCountrySexAndStar) {
    std::set<int> groups, countries, sexes, stars, classes, ids;
    for (const Row& card : table("xml/card_dt.xml")) {
        // insert() reports through .second whether the value was new, which catches a repeated id
        // while the set is being filled.
        EXPECT_TRUE(ids.insert(num(card, "id")).second) << "repeated card id " << num(card, "id");
        groups.insert(num(card, "group"));
        countries.insert(num(card, "country"));
        sexes.insert(num(card, "sex"));
        stars.insert(num(card, "star"));
        classes.insert(num(card, "class"));
    }
    EXPECT_GE(ids.size(), 40u);
    // Compared as whole sets, so this fails on a value no card has as well as on a card with a
    // value outside the range. The same holds for the four checks that follow.
    EXPECT_EQ(groups, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(countries, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(sexes, (std::set<int>{0, 1}));
    EXPECT_EQ(stars, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(classes, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(ContentCards, CopiesOfOneCharacterAgreeAndEvolutionsExist) {
    for (const Row& card : table("xml/card_dt.xml")) {
        int id = num(card, "id");
        SCOPED_TRACE(id);
        // The last digit of the id is the class: card 1302 is class 2 of character 130, and its
        // base card is 1300.
        EXPECT_EQ(id % 10, num(card, "class"));
        // Evolving keeps the character (id / 10), the star and the looks; the class grows by one.
        const Row* base = cardById(id - id % 10);
        // Fatal, because the base row is read through this pointer in the loop that follows.
        ASSERT_NE(base, nullptr);
        for (const char* key : {"name", "star", "group", "sex", "country", "skill"})
            EXPECT_EQ(field(card, key), field(*base, key)) << key;
        int star = num(card, "star");
        int cls = num(card, "class");
        // A three-star character has classes 0, 1 and 2: class 1 can still evolve (2 < 3), class 2
        // cannot (3 < 3 is false). One and two stars never evolve, so those characters have a
        // class 0 card only.
        bool canEvolve = star >= 3 && cls + 1 < star;
        // Holds in both directions: a card that can evolve needs its successor in the table, and
        // one that cannot must not have any.
        EXPECT_EQ(cardById(id + 1) != nullptr, canEvolve);
        // Together with the check above this rules out gaps in the chain from class 0 upwards.
        if (cls > 0) {
            EXPECT_NE(cardById(id - 1), nullptr);
        }
        EXPECT_GT(num(card, "base_attack"), 0);
        EXPECT_GT(num(card, "base_hp"), 0);
        EXPECT_GT(num(card, "pexp"), 0);
        EXPECT_GE(num(card, "max_lv"), 1);
    }
}

TEST(ContentCards, StarterDeckFillsFiveSlotsWithDrawableCards) {
    std::set<int> slots;
    for (const Row& card : table("xml/card_dt.xml")) {
        int slot = num(card, "starter_slot");
        // 0, or no such field at all, marks a card that is not part of the starter deck.
        if (slot == 0) continue;
        EXPECT_TRUE(slots.insert(slot).second) << slot;
        // Starter cards are unevolved ones.
        EXPECT_EQ(num(card, "class"), 0);
    }
    EXPECT_EQ(slots, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST(ContentEvolution, RulesExistForEveryEvolvingStar) {
    std::set<int> stars;
    for (const Row& rule : table("xml/jinjiegongshi.xml")) {
        // The rule's id is the star number it applies to.
        stars.insert(num(rule, "id"));
        for (int k = 1; k <= 4; ++k) {
            int id = num(rule, "material" + std::to_string(k) + "id");
            int need = num(rule, "material" + std::to_string(k) + "num");
            // An id of 0 marks an unused material place, and its amount is not looked at.
            if (id == 0) continue;
            EXPECT_GT(need, 0);
        }
    }
    // The same stars that can evolve by the card rule, three and above; a rule for any other star
    // is an error too.
    EXPECT_EQ(stars, (std::set<int>{3, 4, 5}));
}

// Describes one kind of skill table. A skill number is the family followed by a two-digit type:
// 800801 is family 8008, type 1. The conditions are the columns that every row of that table must
// have.
struct SkillFamily {
    int family;
    const char* file;
    std::vector<std::string> conditions;
};

// Built once and never changed, so the pointers that familyOf() returns stay valid. The numbers
// are not continuous: 8007 has no table, and a skill that uses it belongs to no family.
const std::vector<SkillFamily>& skillFamilies() {
    static const std::vector<SkillFamily> families = {
        {8001,
         "xml/skill_country.xml",
         {"is_need", "need", "qin", "chu", "qi", "yan", "zhao", "wei", "han", "zhongbu", "bashu"}},
        {8002, "xml/skill_sex.xml", {"is_need", "need", "male", "female"}},
        {8003, "xml/skill_star.xml", {"is_need", "left", "need", "star"}},
        {8004,
         "xml/skill_group.xml",
         {"is_need", "need", "ru", "mo", "dao", "fa", "zongheng", "yinyang", "wu"}},
        {8005, "xml/skill_pos.xml", {"need_pos"}},
        {8006, "xml/skill_spc_bos.xml", {"attribute", "need_attribute"}},
        {8008, "xml/skill_spc_card.xml", {"need", "card1", "card2", "card3", "card4"}},
        {8009, "xml/skill_hp.xml", {"need_hp", "is_need"}},
        {8010, "xml/skill_level.xml", {"need_level"}},
    };
    return families;
}

// Returns null for a number without a table, which callers have to expect.
const SkillFamily* familyOf(int family) {
    for (const SkillFamily& f : skillFamilies())
        if (f.family == family) return &f;
    return nullptr;
}

TEST(ContentSkills, EveryRowHasItsFieldsWithinTheRecordSizes) {
    for (const SkillFamily& family : skillFamilies()) {
        // Fresh for each family, since types need to be unique only within their own table.
        std::set<int> types;
        for (const Row& row : table(family.file)) {
            SCOPED_TRACE(std::string(family.file) + " type " + field(row, "type"));
            int type = num(row, "type");
            // Two digits of the skill number hold the type, so 100 would spill over into the
            // family.
            EXPECT_TRUE(type >= 0 && type <= 99);
            EXPECT_TRUE(types.insert(type).second) << "repeated type";
            // Asks whether the column exists, whatever it holds; through num() a missing condition
            // would pass as 0.
            for (const std::string& key : family.conditions) EXPECT_TRUE(row.count(key)) << key;
            for (const char* key : {"skill_ratio_main", "skill_ratio_second"})
                EXPECT_TRUE(row.count(key)) << key;
            EXPECT_LT(field(row, "name").size(), 40u);
            EXPECT_LT(field(row, "desc").size(), 200u);
            EXPECT_LT(field(row, "skill_img").size(), 40u);
            EXPECT_LT(field(row, "skill_name_img").size(), 40u);
            // Only this family has need_attribute as a text field, so only here is its length
            // limited.
            if (family.family == 8006) {
                EXPECT_LT(field(row, "need_attribute").size(), 40u);
            }
        }
    }
}

// Whether each card's skill is in its family's table is the checker's; every family is used.
TEST(ContentSkills, EveryComboFamilyIsUsed) {
    std::set<int> used;
    for (const Row& card : table("xml/card_dt.xml")) {
        // Dropping the last two digits leaves the family: 800801 / 100 = 8008. Skills without a
        // known family are ignored here.
        const SkillFamily* family = familyOf(num(card, "skill") / 100);
        if (family) used.insert(family->family);
    }
    std::set<int> all;
    for (const SkillFamily& f : skillFamilies()) all.insert(f.family);
    // Everything collected in `used` comes from the same list, so the sets can only differ when a
    // family has no card at all.
    EXPECT_EQ(used, all);
}

TEST(ContentSkills, PartnerConditionsCanBeMetBySampleContent) {
    std::set<int> pictures;
    // Partner conditions name characters, not single cards, so all classes of a character share
    // one entry: 1300 and 1302 both give 130.
    for (const Row& card : table("xml/card_dt.xml")) pictures.insert(num(card, "id") / 10);
    for (const Row& row : table("xml/skill_spc_card.xml")) {
        int need = num(row, "need");
        EXPECT_TRUE(need >= 1 && need <= 4);
        for (int k = 1; k <= 4; ++k) {
            int character = num(row, "card" + std::to_string(k));
            // The partners fill the places from the front. With need = 2, card1 and card2 must be
            // known characters, while card3 and card4 must be 0.
            if (k <= need) {
                EXPECT_TRUE(pictures.count(character)) << "type " << num(row, "type");
            } else {
                EXPECT_EQ(character, 0);
            }
        }
    }
    for (const Row& row : table("xml/skill_pos.xml"))
        EXPECT_TRUE(num(row, "need_pos") >= 1 && num(row, "need_pos") <= 5);
    // A boss skill only fires against a lead monster of the named group.
    std::set<int> leadGroups;
    for (const char* stages : {"xml/ptfbnew.xml", "xml/hdfbnew.xml"})
        for (const Row& stage : table(stages)) {
            std::vector<int> monsters = idList(field(stage, "monster"));
            // A stage without monsters has no lead, and monsters[0] below may only be read when
            // the list has an entry.
            if (monsters.empty()) continue;
            // The first monster in the list is the lead; the others play no part in which boss
            // skills can fire.
            for (const Row& monster : table("xml/monster_dt.xml"))
                if (num(monster, "id") == monsters[0]) leadGroups.insert(num(monster, "group"));
        }
    for (const Row& row : table("xml/skill_spc_bos.xml")) {
        EXPECT_EQ(field(row, "need_attribute"), "group");
        // Collected over both modes, so it is enough when a lead of the named group appears in
        // either of them.
        EXPECT_TRUE(leadGroups.count(num(row, "attribute"))) << "type " << num(row, "type");
    }
    // No card belongs to the seventh group, so no requirement may count on it.
    for (const Row& row : table("xml/skill_group.xml")) EXPECT_EQ(num(row, "wu"), 0);
}

TEST(ContentStages, TwoChaptersOfThreeSectionsOfFiveStagesInBothModes) {
    for (const char* rel : {"xml/ptfbnew.xml", "xml/hdfbnew.xml"}) {
        SCOPED_TRACE(rel);
        std::set<std::tuple<int, int, int>> seen;
        for (const Row& stage : table(rel)) {
            // Chapter, section and stage together identify a row; none of the three is unique
            // alone.
            auto key = std::make_tuple(num(stage, "zhang_id"), num(stage, "jie_id"),
                                       num(stage, "xiaoguan_id"));
            EXPECT_TRUE(seen.insert(key).second);
            // The fifth stage of a section is its boss stage, and no other stage may carry the
            // flag.
            EXPECT_EQ(num(stage, "is_boss"), std::get<2>(key) == 5 ? 1 : 0);
        }
        // 2 x 3 x 5 = 30 keys for each mode. Comparing with the full set finds missing stages as
        // well as extra ones, which a count of rows would not tell apart.
        std::set<std::tuple<int, int, int>> expected;
        for (int z = 1; z <= 2; ++z)
            for (int j = 1; j <= 3; ++j)
                for (int g = 1; g <= 5; ++g) expected.insert(std::make_tuple(z, j, g));
        EXPECT_EQ(seen, expected);
    }
}

// That the monsters and prizes exist is the checker's; here, how many and how large.
TEST(ContentStages, MonstersAndRewardsFitTheirFields) {
    // Summed over both modes, as the sample only has to contain each kind of empty pool somewhere.
    int emptyItemPools = 0, emptyMaterialPools = 0;
    for (const char* rel : {"xml/ptfbnew.xml", "xml/hdfbnew.xml"}) {
        for (const Row& stage : table(rel)) {
            SCOPED_TRACE(std::string(rel) + " " + field(stage, "zhang_id") + "-" +
                         field(stage, "jie_id") + "-" + field(stage, "xiaoguan_id"));
            // A stage list of "0" counts as no monsters here and so fails, instead of passing as
            // one monster with the id 0.
            EXPECT_GE(idList(field(stage, "monster")).size(), 3u);
            // The preparation screen has five prize places.
            EXPECT_LE(idList(field(stage, "reward_pool")).size(), 5u);
            // The comparison adds 1 or 0. An empty pool is written as "0", and only that exact
            // text is counted.
            emptyItemPools += field(stage, "reward_pool_item") == "0";
            emptyMaterialPools += field(stage, "reward_pool_material") == "0";
            // Equal limits are allowed and stand for a fixed amount.
            EXPECT_LE(num(stage, "money_min"), num(stage, "money_max"));
            EXPECT_GT(num(stage, "bction"), 0);
            EXPECT_GT(num(stage, "player_exp"), 0);
            EXPECT_GE(num(stage, "friendcoin"), 0);
            EXPECT_LT(field(stage, "desc").size(), 100u);
            for (const char* key : {"zhang_img", "jie_img"})
                EXPECT_LT(field(stage, key).size(), 20u);
            for (const char* key :
                 {"monster", "reward_pool", "reward_pool_item", "reward_pool_material"})
                EXPECT_LT(field(stage, key).size(), 30u) << key;
        }
    }
    // At least one stage without item prizes and one without material prizes must stay in the
    // sample, so that it also covers the empty list. The broken-reference cases further down
    // replace exactly such a "0".
    EXPECT_GT(emptyItemPools, 0);
    EXPECT_GT(emptyMaterialPools, 0);
}

TEST(ContentStages, RoadLayoutsObeyTheStageMapRules) {
    for (const char* rel : {"xml/ptfbnew.xml", "xml/hdfbnew.xml"}) {
        // Gathers the button positions of a whole section first, because a road must avoid the
        // buttons of every stage in it, not only those at its own ends.
        std::map<std::pair<int, int>, std::set<int>> stageAnchors;
        for (const Row& stage : table(rel))
            stageAnchors[{num(stage, "zhang_id"), num(stage, "jie_id")}].insert(
                num(stage, "guan_pos"));
        // A set of five also proves that no two stages share a position, since a shared one would
        // leave only four.
        for (const auto& section : stageAnchors) EXPECT_EQ(section.second.size(), 5u);
        for (const Row& stage : table(rel)) {
            SCOPED_TRACE(std::string(rel) + " " + field(stage, "zhang_id") + "-" +
                         field(stage, "jie_id") + "-" + field(stage, "xiaoguan_id"));
            int pos = num(stage, "guan_pos");
            EXPECT_TRUE(pos >= 1 && pos <= 18);
            // Read with numbers() and not idList(), so a "0" stays an entry and is judged by the
            // range checks below.
            std::vector<int> types = numbers(field(stage, "connection_type"));
            std::vector<int> angles = numbers(field(stage, "angle"));
            std::vector<int> curves = numbers(field(stage, "curve_pos"));
            std::vector<int> points = numbers(field(stage, "path_point"));
            size_t n = types.size();
            const std::set<int>& anchors =
                stageAnchors[{num(stage, "zhang_id"), num(stage, "jie_id")}];
            // Each entry of connection_type is one segment of the road, and the other lists are
            // matched to it by index. -1 means that nothing is drawn; 1 and 2 both need an angle,
            // and 2 is a curve that needs an anchor as well.
            for (size_t i = 0; i < n; ++i) {
                EXPECT_TRUE(types[i] == 1 || types[i] == 2 || types[i] == -1) << types[i];
                if (types[i] != -1) {
                    EXPECT_LT(i, angles.size()) << "no angle for segment " << i;
                }
                if (types[i] == 2) {
                    // Fatal, because the next line reads curves[i].
                    ASSERT_LT(i, curves.size()) << "no curve anchor for segment " << i;
                    EXPECT_TRUE(curves[i] >= 1 && curves[i] <= 9) << curves[i];
                }
                // Points lie between segments, so there is one fewer: three segments need points 0
                // and 1, and the last segment needs none.
                if (i + 1 < n) {
                    ASSERT_LT(i, points.size()) << "no path point for segment " << i;
                    EXPECT_TRUE(points[i] >= 1 && points[i] <= 18) << points[i];
                    // Waypoint dots never sit under a stage button.
                    EXPECT_FALSE(anchors.count(points[i])) << points[i];
                }
            }
            // The first stage of a section has no road leading to it.
            if (num(stage, "xiaoguan_id") == 1) {
                // A first stage may have an empty list or one made of -1 entries only.
                for (int type : types) EXPECT_EQ(type, -1);
            }
        }
    }
}

// That the speakers and stages exist is the checker's; here, the moments the stages talk.
TEST(ContentConversations, SpeakersFitAndTheGuidesStageTalksAtEveryMoment) {
    std::set<std::string> signs;
    for (const Row& row : table("xml/xingming.xml")) {
        signs.insert(field(row, "sign"));
        EXPECT_LT(field(row, "name").size(), 20u);
    }
    // This sign has to be among the speakers, whoever else is listed.
    EXPECT_TRUE(signs.count("%m"));
    std::set<int> guideTimings;
    for (const Row& line : table("xml/duihua.xml")) {
        SCOPED_TRACE(field(line, "content"));
        int timing = num(line, "timing");
        // 3 is left out on purpose of the set: the only moments accepted are 1, 2, 4 and 5.
        EXPECT_TRUE(timing == 1 || timing == 2 || timing == 4 || timing == 5);
        auto place = std::make_tuple(num(line, "zhang"), num(line, "jie"), num(line, "guan"));
        // Moments are gathered for stage 1-1-1 alone; other stages may talk at some of them or at
        // none.
        if (place == std::make_tuple(1, 1, 1)) guideTimings.insert(timing);
    }
    // The stage the guide plays talks at every moment of the stage.
    EXPECT_EQ(guideTimings, (std::set<int>{1, 2, 4, 5}));
}

// Text fields of the records they are copied into must leave room for the terminating zero.
TEST(ContentTables, TextFieldsFitTheirRecords) {
    // One text column and the size in bytes of the field it is copied into, including the
    // terminating zero.
    struct Limit {
        const char* file;
        const char* key;
        size_t size;
    };
    const Limit limits[] = {
        {"xml/card_dt.xml", "name", 20},          {"xml/card_dt.xml", "card_desc", 1000},
        {"xml/monster_dt.xml", "name", 60},       {"xml/monster_dt.xml", "desc", 100},
        {"xml/monster_dt.xml", "image", 40},      {"xml/items_dt.xml", "kit_name", 40},
        {"xml/items_dt.xml", "kit_desc", 152},    {"xml/items_dt.xml", "kit_image", 20},
        {"xml/equip_dt.xml", "name", 20},         {"xml/equip_dt.xml", "desc", 152},
        {"xml/equip_dt.xml", "image", 20},        {"xml/material_dt.xml", "name", 20},
        {"xml/libao_dt.xml", "name", 20},         {"xml/libao_dt.xml", "image", 20},
        {"xml/libao_dt.xml", "desc", 152},        {"xml/libao_dt.xml", "card", 20},
        {"xml/libao_dt.xml", "card_num", 20},     {"xml/libao_dt.xml", "prop", 20},
        {"xml/libao_dt.xml", "prop_num", 20},     {"xml/libao_dt.xml", "material", 20},
        {"xml/libao_dt.xml", "material_num", 20}, {"xml/libao_dt.xml", "equip", 20},
        {"xml/libao_dt.xml", "equip_num", 20},    {"xml/diamond_dt.xml", "pri", 30},
        {"xml/diamond_dt.xml", "hpri", 30},       {"xml/diamond_dt.xml", "desc", 40},
        {"xml/diamond_dt.xml", "disc", 12},
    };
    for (const Limit& limit : limits)
        for (const Row& row : table(limit.file)) {
            // Without this a misspelt or missing column would pass, because field() gives "" for
            // it and that fits any size.
            ASSERT_TRUE(row.count(limit.key)) << limit.file << " " << limit.key;
            // size() counts bytes, not characters. A Chinese character usually takes three bytes
            // in UTF-8, so a field of 20 holds six of them (18 bytes) but not seven (21).
            EXPECT_LT(field(row, limit.key).size(), limit.size)
                << limit.file << " " << limit.key << ": " << field(row, limit.key);
        }
}

// That the goods exist, one count each, is the checker's; here, that each count gives some.
TEST(ContentShop, GiftPacksGiveEveryGoodTheyList) {
    for (const Row& pack : table("xml/libao_dt.xml")) {
        SCOPED_TRACE(field(pack, "id"));
        // The counts stand in a column named after the goods, such as card_num beside card. A kind
        // the pack does not give is "0", which idList() turns into an empty list, so nothing is
        // checked for it.
        for (const char* kind : {"card", "prop", "material", "equip"})
            for (int count : idList(field(pack, std::string(kind) + "_num"))) EXPECT_GT(count, 0);
    }
}

TEST(ContentShop, DiamondPackagesCarryTheirPriceAfterTheLeadIn) {
    // Counts along with the rows, so the ids must run 1, 2, 3 in file order without a gap.
    int expectedId = 1;
    for (const Row& package : table("xml/diamond_dt.xml")) {
        // The shop buys package `id` as entry id - 1 and reads the price from byte 24 of "desc".
        EXPECT_EQ(num(package, "id"), expectedId++);
        std::string desc = field(package, "desc");
        // Guards the pointer below: byte 24 must lie inside the text.
        ASSERT_GT(desc.size(), 24u);
        // strtol stops at the first character that is not a digit, so a unit after the price does
        // no harm. The offset is in bytes, so changing the wording of the lead-in moves the price
        // and breaks the match.
        EXPECT_EQ(std::strtol(desc.c_str() + 24, nullptr, 10),
                  std::strtol(field(package, "pri").c_str(), nullptr, 10));
        EXPECT_GT(num(package, "num"), 0);
    }
}

TEST(ContentRewards, SignInDrawAndLevelTablesAreComplete) {
    const Table& prizes = table("xml/loginprize.xml");
    // One row for each of seven sign-in prizes.
    EXPECT_EQ(prizes.size(), 7u);
    for (const Row& prize : prizes) {
        EXPECT_TRUE(num(prize, "prize_type") == 3 || num(prize, "prize_type") == 4);
        EXPECT_GT(num(prize, "prize_num"), 0);
    }
    std::set<std::pair<int, int>> offers;
    for (const Row& offer : table("xml/chouka.xml")) {
        // The pair names one of the four offers: two types, each as a single and as a multiple
        // draw.
        offers.insert({num(offer, "type"), num(offer, "multi")});
        // Any multi value other than 0 means a draw of six cards.
        EXPECT_EQ(num(offer, "cards"), num(offer, "multi") ? 6 : 1);
        EXPECT_GT(num(offer, "cost"), 0);
        EXPECT_LE(num(offer, "min_star"), num(offer, "max_star"));
        // An offer needs at least one card whose stars lie in its range and whose draw_weight is
        // above 0. A card of the right stars with weight 0 does not help, as it is not counted as
        // drawable.
        bool drawable = false;
        for (const Row& card : table("xml/card_dt.xml"))
            drawable = drawable || (num(card, "draw_weight") > 0 &&
                                    num(card, "star") >= num(offer, "min_star") &&
                                    num(card, "star") <= num(offer, "max_star"));
        EXPECT_TRUE(drawable);
    }
    // All four offers must be there. A repeated row would not show, because the set drops
    // duplicates.
    EXPECT_EQ(offers, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // The highest max_lv of any card decides how far the level table must reach.
    int maxLevel = 0;
    for (const Row& card : table("xml/card_dt.xml"))
        maxLevel = std::max(maxLevel, num(card, "max_lv"));
    // Looks only at coverage: levels above the highest one needed are allowed.
    std::set<int> levels = column("xml/card_level.xml", "lv");
    for (int lv = 1; lv <= maxLevel; ++lv) EXPECT_TRUE(levels.count(lv)) << lv;
    // Here the order counts: each curve starts at level 1 and goes up by one per row.
    for (const char* curve : {"xml/card_level.xml", "xml/player_level.xml"}) {
        int expected = 1;
        for (const Row& level : table(curve)) {
            EXPECT_EQ(num(level, "lv"), expected++) << curve;
            // Also applies to the last level, so the final row may not end the curve with a 0.
            EXPECT_GT(num(level, "nexp"), 0) << curve;
        }
    }
}

// In a copy of content/ with the first `from` (or every one, when `all`) replaced by `to` in
// `file`, the checker finds `expected`, and (when `only`) nothing else; every finding is of that
// file.
void expectFinding(const std::string& file, const std::string& from, const std::string& to,
                   const tova::ContentFinding& expected, bool only = false, bool all = false) {
    SCOPED_TRACE(file + ": " + from + " -> " + to);
    const std::string dir = tova::test::TestEnv::makeDir("content-case");
    // The whole tree is copied, so the change stays away from the repository and every other file
    // remains as it was.
    std::filesystem::copy(kContentDir, dir,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::string text = tova::test::readFile(dir + file);
    // Makes a case fail plainly when the content no longer holds the text it wants to change. The
    // ASSERT leaves this helper only, so the caller still goes on to its next case.
    ASSERT_NE(text.find(from), std::string::npos);
    // Continues behind the inserted text, so a replacement that contains the search text is not
    // replaced again. Without `all` the position becomes npos after the first change and the loop
    // ends.
    for (size_t at = text.find(from); at != std::string::npos;
         at = all ? text.find(from, at + to.size()) : std::string::npos)
        text.replace(at, from.size(), to);
    tova::test::writeFile(dir + file, text);

    // Called without an art folder, so pictures are not looked at and their absence adds no
    // findings.
    const std::vector<tova::ContentFinding> findings = tova::checkContent(dir);
    EXPECT_NE(std::find(findings.begin(), findings.end(), expected), findings.end())
        << (findings.empty() ? std::string("no findings") : tova::describe(findings.front()));
    // One finding in total, and that one equal to the expected: a single broken reference must not
    // set off further messages.
    if (only) {
        EXPECT_EQ(findings.size(), 1u);
        for (const tova::ContentFinding& finding : findings)
            EXPECT_EQ(finding, expected) << tova::describe(finding);
    }
    // Holds even when several findings are allowed: a change to one file may not be blamed on
    // another.
    for (const tova::ContentFinding& finding : findings)
        EXPECT_EQ(finding.file, file) << tova::describe(finding);
    std::filesystem::remove_all(dir);
}

// The checker over content/ as it stands, with the art the build drew from it: every screen's
// declaration (widgets, list rows and the widgets in them, animations, texts) holds against the
// layouts and the text table, and every picture they and the tables name is there.
TEST(ContentScreens, TheCheckerFindsNothingInTheContent) {
    const std::vector<tova::ContentFinding> findings = tova::checkContent(kContentDir, kArtDir);
    // Each finding becomes a failure of its own, so one run lists all of them and not just the
    // first.
    for (const tova::ContentFinding& finding : findings) ADD_FAILURE() << tova::describe(finding);
}

// A copy of content/ with one file changed: the checker names the file, the place and the field.
TEST(ContentScreens, TheCheckerNamesWhatAChangedLayoutBreaks) {
    // One text replacement in a layout and the finding it has to cause: the file, the path of the
    // widget, the kind or field, and the message.
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        tova::ContentFinding expected;
    };
    const Case cases[] = {
        // A widget inside a list row, renamed.
        {"shangcheng/shangcheng.csb",
         "\"lab_item_price\"",
         "\"lab_item_cost\"",
         {"shangcheng/shangcheng.csb", "panel_muban/btn_item_buy/lab_item_price", "Label",
          "no widget \"lab_item_price\" under \"btn_item_buy\""}},
        // The row model itself, renamed: its widgets cannot be looked for.
        {"shejiao/haoyouliebiao.csb",
         "\"Panel_muban\"",
         "\"Panel_row\"",
         {"shejiao/haoyouliebiao.csb", "img_zhong/Panel_muban", "row",
          "no widget \"Panel_muban\" under \"img_zhong\""}},
        // One copy of a repeated slot missing its stamp.
        {"qiandao/qiandao.csb",
         "\"img_qiandao\"",
         "\"img_stamp\"",
         {"qiandao/qiandao.csb", "img_zhong/img_compent/panel_wupin/img_0/img_qiandao", "ImageView",
          "no widget \"img_qiandao\" in the row"}},
    };
    // Other findings are allowed beside the expected one, as a renamed widget may be missed in
    // more than one place; they must still name the same file.
    for (const Case& c : cases) expectFinding(c.file, c.from, c.to, c.expected);
}

// Each kind of broken reference between the tables, and a text the code looks up with the wrong
// placeholder: named by file, row and field, and nothing else found.
TEST(ContentScreens, TheCheckerNamesEveryBrokenReference) {
    const struct {
        const char* file;
        // The search text carries the opening tag, so it cannot match the same numbers in another
        // column. Only its first occurrence is changed, which is why most cases expect row 1.
        const char* from;
        const char* to;
        tova::ContentFinding expected;
        bool all = false;  // every place `from` occurs
    } cases[] = {
        {"xml/ptfbnew.xml",
         "<monster>2001,2001,2002<",
         "<monster>2001,2999,2002<",
         {"xml/ptfbnew.xml", "row 1", "monster", "no monster 2999 in xml/monster_dt.xml"}},
        {"xml/ptfbnew.xml",
         "<reward_pool>1380,1390,",
         "<reward_pool>1380,1391,",
         {"xml/ptfbnew.xml", "row 1", "reward_pool", "no card 1391 in xml/card_dt.xml"}},
        {"xml/ptfbnew.xml",
         "<reward_pool_item>0<",
         "<reward_pool_item>1999<",
         {"xml/ptfbnew.xml", "row 1", "reward_pool_item", "no prop 1999 in xml/items_dt.xml"}},
        {"xml/ptfbnew.xml",
         "<reward_pool_material>0<",
         "<reward_pool_material>3999<",
         {"xml/ptfbnew.xml", "row 1", "reward_pool_material",
          "no material 3999 in xml/material_dt.xml"}},
        {"xml/card_dt.xml",
         "<skill>800801<",
         "<skill>800899<",
         {"xml/card_dt.xml", "row 1", "skill",
          "no type 99 in xml/skill_spc_card.xml for skill 800899"}},
        {"xml/card_dt.xml",
         "<skill>800801<",
         "<skill>800701<",
         {"xml/card_dt.xml", "row 1", "skill", "no skill family 8007 for skill 800701"}},
        {"xml/jinjiegongshi.xml",
         "<material1id>3001<",
         "<material1id>3999<",
         {"xml/jinjiegongshi.xml", "row 1", "material1id",
          "no material 3999 in xml/material_dt.xml"}},
        {"xml/libao_dt.xml",
         "<card>1370,1400<",
         "<card>1370,1409<",
         {"xml/libao_dt.xml", "row 1", "card", "no card 1409 in xml/card_dt.xml"}},
        {"xml/libao_dt.xml",
         "<card_num>1,1<",
         "<card_num>1<",
         {"xml/libao_dt.xml", "row 1", "card_num", "not one count for each card"}},
        {"xml/duihua.xml",
         "<name>%n<",
         "<name>%x<",
         {"xml/duihua.xml", "row 1", "name", "no speaker \"%x\" in xml/xingming.xml"}},
        {"xml/duihua.xml",
         "<guan>1<",
         "<guan>9<",
         {"xml/duihua.xml", "row 1", "zhang", "no stage 1-1-9 in xml/ptfbnew.xml"}},
        {"xinshouyindao/xinshouyindao.xml",
         "<index>32<",
         "<index>33<",
         {"xinshouyindao/xinshouyindao.xml", "step 32", "index", "the step has no talk"},
         true},
        {"language/language.xml",
         "（%dKB）",
         "（KB）",
         {"language/language.xml", "1003", "Chinese", "lacks the %d the code fills in"}},
    };
    // `only` is set, unlike in the layout cases. The guide case also sets `all`, because a single
    // entry left at 32 would still give that step its talk.
    for (const auto& c : cases) expectFinding(c.file, c.from, c.to, c.expected, true, c.all);
}

// A text id a screen shows, missing from the table, and a table that does not parse.
TEST(ContentScreens, TheCheckerNamesMissingTextsAndUnreadableTables) {
    const std::string dir = tova::test::TestEnv::makeDir("content-texts");
    std::filesystem::copy(kContentDir, dir,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const std::string table = dir + "language/language.xml";
    std::string texts = tova::test::readFile(table);
    // Found with its tags, so that the number is changed only where it is an id and not inside
    // some text.
    const size_t at = texts.find("<id>1027</id>");
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of "<id>1027</id>": 4 for the opening tag, 4 digits and 5 for the closing
    // tag.
    texts.replace(at, 13, "<id>9027</id>");
    tova::test::writeFile(table, texts);
    // Compares the complete list, so the missing text must be the only thing found; the id 9027,
    // which no code asks for, is no finding.
    EXPECT_EQ(tova::checkContent(dir),
              (std::vector<tova::ContentFinding>{{"language/language.xml", "1027", "Chinese",
                                                  "interface text of Shangcheng is missing"}}));

    // Breaks off in the middle of an element, so the file is there but is not well-formed XML.
    tova::test::writeFile(table, "<root><row><id>1");
    const std::vector<tova::ContentFinding> findings = tova::checkContent(dir);
    // Fatal, because front() is read right after it.
    ASSERT_FALSE(findings.empty());
    // Only the first finding is checked; others may follow, since nothing can be looked up in a
    // table that was not read.
    EXPECT_EQ(findings.front().file, "language/language.xml");
    // Compares the beginning only, as the parser's own words may come after it.
    EXPECT_EQ(findings.front().message.rfind("does not parse", 0), 0u) << findings.front().message;
    std::filesystem::remove_all(dir);
}

// A small folder whose pictures are partly missing: each missing picture, frame, sheet, font page
// and armature texture is one finding naming the file, the widget or row and the slot.
TEST(ContentPictures, EveryMissingPictureIsNamedWhereItIsAskedFor) {
    // Content and art are separate folders: layouts and tables go into the first, pictures, fonts
    // and most sheets into the second.
    const std::string dir = tova::test::TestEnv::makeDir("pictures-content");
    const std::string art = tova::test::TestEnv::makeDir("pictures-art");
    // Mixes good and bad references. "a/ok.png" and the frame "in.png" can be found and must stay
    // silent, as must the empty "disabled" slot, which asks for no picture. The second sheet,
    // "a/gone.png", "out.png" and the digits picture are missing. The digits label sits inside the
    // box, so its finding must give the full path root/box/digits.
    tova::test::writeFile(dir + "a/a.csb", R"({
        "sheets": ["a/a0.plist", "a/none.plist"],
        "root": {"class": "Layout", "name": "root", "children": [
            {"class": "ImageView", "name": "ok", "texture": {"file": "a/ok.png"}},
            {"class": "Button", "name": "btn", "normal": {"file": "a/gone.png"},
             "pressed": {"frame": "in.png"}, "disabled": {}},
            {"class": "ImageView", "name": "box", "texture": {"frame": "out.png"},
             "children": [{"class": "LabelAtlas", "name": "digits", "charMap": "a/digits.png"}]},
            {"class": "BitmapFontLabel", "name": "damage", "font": "fonts/f.fnt"}]}})");
    // The layout's one readable sheet. It holds "in.png" only, which is what makes "out.png" a
    // frame in none of the sheets.
    tova::test::writeFile(
        dir + "a/a0.plist",
        R"({"texture": "a/a0.png", "frames": {"in.png": {"rect": [0, 0, 4, 4]}}})");
    // An armature needs both a sheet and a texture; only b/b0.plist is created below, so one
    // finding for the texture is expected.
    tova::test::writeFile(dir + "b/b.csb", R"({"armatures": [{"name": "b", "animations": []}]})");
    // Card 1010 leads to pictures numbered 1010 / 10 = 101 in three sizes, of which the medium one
    // is left out below.
    tova::test::writeFile(dir + "xml/card_dt.xml", "<root><row><id>1010</id></row></root>\n");
    tova::test::writeFile(dir + "xml/skill_pos.xml",
                          "<root><row><skill_img>7.png</skill_img>"
                          "<skill_name_img>n7.png</skill_name_img></row></root>\n");
    // The files hold a single letter and still count as present, so the check is whether a picture
    // exists, not whether it can be read.
    for (const char* present : {"a/ok.png", "a/a0.png", "card/small/101_s.png",
                                "card/head/101_h.png", "b/b0.plist", "skillhead/7.png"})
        tova::test::writeFile(art + present, "x");
    // The page is named without a folder and is looked for beside the font, as fonts/f.png.
    tova::test::writeFile(art + "fonts/f.fnt", "info face=\"f\"\npage id=0 file=\"f.png\"\n");
    // Serves two findings: the picture of the sheet itself is absent, and it holds "n8.png" but
    // not the "n7.png" that the skill row asks for.
    tova::test::writeFile(art + "skillname/skillname0.plist",
                          R"({"frames": {"n8.png": {"rect": [0, 0, 4, 4]}}})");

    std::vector<tova::ContentFinding> findings;
    {
        tova::ContentFolder content(dir, art);
        tova::checkPictures(content);
        // Copied out, because the folder object ends with this block while the comparison comes
        // after it.
        findings = content.findings();
    }
    // The order matters, since the vectors are compared entry by entry: the layout first, then
    // font, armature, cards and skills.
    const std::vector<tova::ContentFinding> expected = {
        {"a/a.csb", "sheets", "a/none.plist", "the sprite sheet is missing"},
        {"a/a.csb", "root/btn", "normal", "picture \"a/gone.png\" is missing"},
        {"a/a.csb", "root/box", "texture", "frame \"out.png\" is in none of the layout's sheets"},
        {"a/a.csb", "root/box/digits", "charMap", "picture \"a/digits.png\" is missing"},
        {"fonts/f.fnt", "", "page", "picture \"fonts/f.png\" is missing"},
        {"b/b.csb", "", "armature", "\"b/b0.pvr.ccz\" is missing"},
        {"xml/card_dt.xml", "row 1", "picture", "\"card/medium/101_m.png\" is missing"},
        {"skillname/skillname0.plist", "", "texture",
         "picture \"skillname/skillname0.png\" is missing"},
        {"xml/skill_pos.xml", "row 1", "skill_name_img",
         "frame \"n7.png\" is not in skillname/skillname0.plist"},
    };
    EXPECT_EQ(findings, expected);
    // Without its art the pictures are not looked at: the plain content has none.
    {
        // Built over the same broken folder but without the art, so each finding above would come
        // back here if the pictures were still checked.
        tova::ContentFolder plain(dir);
        tova::checkPictures(plain);
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(plain.findings().empty()) << tova::describe(plain.findings().front());
    }
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(art);
}

}  // namespace
