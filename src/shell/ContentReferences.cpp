// The content checks that hold the tables against each other and against the code: every id a
// table names is a row of the table it points into, and every interface text the code looks up
// is in the text table with the placeholder the code fills in.

#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/Value.h"
#include "shell/ContentCheck.h"
#include "ui/Screen.h"

namespace tova {

namespace {

// A missing field reads as an empty string, which number() turns into 0 and ids() into an empty
// list.
std::string field(const ContentRow& row, const std::string& name) {
    auto it = row.find(name);
    return it == row.end() ? std::string() : it->second;
}

// The number a field reads as, as the game reads it: the leading digits, 0 when there are none.
int number(const std::string& text) {
    return engine::parseLeadingInt(text.c_str());
}

// A comma list of ids; "0" (or nothing) is the empty list.
std::vector<int> ids(const std::string& text) {
    std::vector<int> out;
    // Only the whole text "0" means empty; a 0 inside a longer list is an id like the others, so
    // "0,5" gives 0 and 5.
    if (text.empty() || text == "0") return out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // Without a further comma the length is npos, which takes the rest of the text. "12,7"
        // gives 12 and then 7; a trailing comma adds one more piece, which is empty and reads as
        // 0.
        out.push_back(
            number(text.substr(start, comma == std::string::npos ? comma : comma - start)));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// Indexes count from 0, the row names in the findings from 1.
std::string rowName(size_t index) {
    return "row " + std::to_string(index + 1);
}

// The values of one column of a table, as numbers.
std::set<int> column(ContentFolder& content, const std::string& file, const std::string& name) {
    // Duplicates collapse, as only membership is asked. A row without the column adds 0, which
    // then counts as a known id.
    std::set<int> out;
    for (const ContentRow& row : content.table(file)) out.insert(number(field(row, name)));
    return out;
}

// Each id of the list in `name` of every row of `file` must be in `into`'s column `key`.
void holdList(ContentFolder& content, const std::string& file, const std::string& name,
              const std::string& what, const std::string& into, const std::string& key) {
    // The target column is gathered once, before the rows are walked. A column with a single id
    // works too, as a list of one, and an empty list passes without a finding.
    const std::set<int> known = column(content, into, key);
    const ContentTable& rows = content.table(file);
    for (size_t i = 0; i < rows.size(); ++i)
        for (int id : ids(field(rows[i], name)))
            if (!known.count(id))
                content.add(file, rowName(i), name,
                            "no " + what + " " + std::to_string(id) + " in " + into);
}

const char* const kCards = "xml/card_dt.xml";
const char* const kMonsters = "xml/monster_dt.xml";
const char* const kProps = "xml/items_dt.xml";
const char* const kMaterials = "xml/material_dt.xml";
const char* const kEquips = "xml/equip_dt.xml";
const char* const kGiftPacks = "xml/libao_dt.xml";
const char* const kEvolutions = "xml/jinjiegongshi.xml";
const char* const kConversations = "xml/duihua.xml";
const char* const kSpeakers = "xml/xingming.xml";
const char* const kGuideTalk = "xinshouyindao/xinshouyindao.xml";
const char* const kTexts = "language/language.xml";
// The order matters: checkConversations looks for its stages in the first table only, while
// checkStages goes through both.
const char* const kStageTables[] = {"xml/ptfbnew.xml", "xml/hdfbnew.xml"};

// The skill families (a card's skill is family * 100 + type) and the tables that hold them; 8007
// has no table in the content, so no card may name it.
const struct {
    int family;
    const char* file;
} kSkillFamilies[] = {
    {8001, "xml/skill_country.xml"},  {8002, "xml/skill_sex.xml"}, {8003, "xml/skill_star.xml"},
    {8004, "xml/skill_group.xml"},    {8005, "xml/skill_pos.xml"}, {8006, "xml/skill_spc_bos.xml"},
    {8008, "xml/skill_spc_card.xml"}, {8009, "xml/skill_hp.xml"},  {8010, "xml/skill_level.xml"},
};

// The guide steps that lay an overlay over a screen, each of which shows its talk first.
const int kGuideOverlaySteps[] = {1,  2,  6,  7,  8,  10, 11, 12, 13, 14, 17,
                                  18, 20, 22, 23, 24, 26, 27, 28, 30, 32};

// Holds both stage tables to the same four list columns. A stage that gives no reward of a kind
// has "0" or nothing there and passes.
void checkStages(ContentFolder& content) {
    for (const char* stages : kStageTables) {
        holdList(content, stages, "monster", "monster", kMonsters, "id");
        holdList(content, stages, "reward_pool", "card", kCards, "id");
        holdList(content, stages, "reward_pool_item", "prop", kProps, "kit_id");
        holdList(content, stages, "reward_pool_material", "material", kMaterials, "id");
    }
}

void checkSkills(ContentFolder& content) {
    const ContentTable& cards = content.table(kCards);
    for (size_t i = 0; i < cards.size(); ++i) {
        // Skill 800312 splits into family 8003 and type 12, so it needs a row of type 12 in
        // xml/skill_star.xml. The type has two digits, 0 to 99.
        const int skill = number(field(cards[i], "skill"));
        const char* file = nullptr;
        for (const auto& family : kSkillFamilies)
            if (family.family == skill / 100) file = family.file;
        // Without a family there is no table to look the type up in, so the card gets this one
        // finding. A card whose skill is missing or 0 also ends here, as family 0.
        if (!file) {
            content.add(kCards, rowName(i), "skill",
                        "no skill family " + std::to_string(skill / 100) + " for skill " +
                            std::to_string(skill));
            continue;
        }
        // Types are unique to a family, not across the tables, so the lookup is made in the
        // family's own table and the finding names that file.
        if (!column(content, file, "type").count(skill % 100))
            content.add(kCards, rowName(i), "skill",
                        "no type " + std::to_string(skill % 100) + " in " + file + " for skill " +
                            std::to_string(skill));
    }
}

// The four materials of an evolution sit in columns material1id to material4id, each held against
// the material table on its own.
void checkEvolutions(ContentFolder& content) {
    for (int k = 1; k <= 4; ++k)
        holdList(content, kEvolutions, "material" + std::to_string(k) + "id", "material",
                 kMaterials, "id");
}

void checkGiftPacks(ContentFolder& content) {
    // `name` serves three ends: the pack's column of ids, the word used in the finding, and, with
    // "_num" added, the column of counts.
    const struct {
        const char* name;
        const char* into;
        const char* key;
    } goods[] = {{"card", kCards, "id"},
                 {"prop", kProps, "kit_id"},
                 {"material", kMaterials, "id"},
                 {"equip", kEquips, "id"}};
    const ContentTable& packs = content.table(kGiftPacks);
    for (const auto& kind : goods) {
        holdList(content, kGiftPacks, kind.name, kind.name, kind.into, kind.key);
        // Ids and counts are paired by position, so the lists must be equally long: ids "101,102"
        // with counts "1,2" pass, with "1" they do not. Both go through ids(), so "0" in both
        // columns is two empty lists and passes. A lone count of "0" beside one id is a mismatch.
        const std::string counts = std::string(kind.name) + "_num";
        for (size_t i = 0; i < packs.size(); ++i)
            if (ids(field(packs[i], kind.name)).size() != ids(field(packs[i], counts)).size())
                content.add(kGiftPacks, rowName(i), counts,
                            std::string("not one count for each ") + kind.name);
    }
}

void checkGuideTalk(ContentFolder& content) {
    const ContentTable& rows = content.table(kGuideTalk);
    // The final entry of the list is the closing step and is exempt from the hint test below, so a
    // new step has to go in before it.
    for (int step : kGuideOverlaySteps) {
        const ContentRow* last = nullptr;
        // A step can have several rows, its talk line by line. The search goes on to the end, so
        // `last` is the final line in file order, and that is the one that must carry the hint:
        // "-1" in shifu and something other than "-1" in tishi.
        for (const ContentRow& row : rows)
            if (number(field(row, "index")) == step) last = &row;
        const std::string where = "step " + std::to_string(step);
        if (!last) {
            content.add(kGuideTalk, where, "index", "the step has no talk");
            continue;
        }
        // The hint line shows the step's target; the closing step is the master's words alone.
        if (step != kGuideOverlaySteps[std::size(kGuideOverlaySteps) - 1] &&
            (field(*last, "shifu") != "-1" || field(*last, "tishi") == "-1"))
            content.add(kGuideTalk, where, "tishi", "the step's talk does not end on its hint");
    }
}

void checkConversations(ContentFolder& content) {
    // Speakers are matched as exact text, stages as numbers, so "01" and "1" are the same stage
    // but not the same speaker.
    std::set<std::string> speakers;
    for (const ContentRow& row : content.table(kSpeakers)) speakers.insert(field(row, "sign"));
    // The three numbers are kept together as one key. Chapter 1-2-3 is not found merely because a
    // 1, a 2 and a 3 occur in different rows.
    std::set<std::tuple<int, int, int>> stages;
    for (const ContentRow& stage : content.table(kStageTables[0]))
        stages.insert({number(field(stage, "zhang_id")), number(field(stage, "jie_id")),
                       number(field(stage, "xiaoguan_id"))});
    const ContentTable& lines = content.table(kConversations);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string speaker = field(lines[i], "name");
        if (!speakers.count(speaker))
            content.add(kConversations, rowName(i), "name",
                        "no speaker \"" + speaker + "\" in " + kSpeakers);
        const std::tuple<int, int, int> stage{number(field(lines[i], "zhang")),
                                              number(field(lines[i], "jie")),
                                              number(field(lines[i], "guan"))};
        // The finding is filed under "zhang" whichever of the three parts is off, and its text
        // shows all three as the table writes them.
        if (!stages.count(stage))
            content.add(kConversations, rowName(i), "zhang",
                        "no stage " + field(lines[i], "zhang") + "-" + field(lines[i], "jie") +
                            "-" + field(lines[i], "guan") + " in " + kStageTables[0]);
    }
}

}  // namespace

// Pairs each text id with the placeholder the code fills in, "" for none. checkCodeTexts goes by
// this list alone, so a text the code newly looks up must be added here to be checked. The list is
// built on the first call and the reference stays valid afterwards.
const std::vector<TextUse>& codeTextUses() {
    static const std::vector<TextUse> uses = {
        {1001, ""},   {1002, ""},   {1003, "%d"}, {1004, "%d"}, {1005, ""}, {1006, "%d"},
        {1007, ""},   {1008, ""},   {1009, ""},   {1010, ""},   {1011, ""}, {1012, ""},
        {1013, ""},   {1014, ""},   {1015, ""},   {1016, ""},   {1017, ""}, {1018, ""},
        {1019, ""},   {1020, "%d"}, {1021, ""},   {1022, ""},   {1023, ""}, {1024, "%d"},
        {1025, "%s"}, {1026, "%d"}, {1027, ""},   {1028, ""},   {1029, ""}, {1030, ""},
        {1031, ""},   {1032, ""},   {1033, ""},   {1034, ""},   {1035, ""}, {1036, ""},
        {1037, "%s"}, {1040, ""},   {1041, ""},   {1042, ""},   {1043, ""}, {1044, ""},
        {1045, ""},   {1046, ""},   {1047, ""},   {1048, ""},   {1049, ""}, {1050, ""},
        {1051, ""},   {1052, ""},   {1053, ""},   {1054, ""},   {1055, ""}, {1056, ""},
        {1057, ""},   {1058, ""},   {1059, ""},   {1060, ""},   {1061, ""}, {1070, "%s"},
    };
    return uses;
}

// The checks don't build on one another's findings; their order only sets the order in which
// findings are added.
void checkTableReferences(ContentFolder& content) {
    checkStages(content);
    checkSkills(content);
    checkEvolutions(content);
    checkGiftPacks(content);
    checkGuideTalk(content);
    checkConversations(content);
}

void checkCodeTexts(ContentFolder& content) {
    // Ids that some screen declares. When such a text is missing it gets no finding here, but when
    // it is present its copies, languages and placeholders are checked like the others.
    std::set<int> declared;
    for (const ScreenUses* uses : screenUses())
        declared.insert(uses->texts.begin(), uses->texts.end());
    const ContentTable& rows = content.table(kTexts);
    for (const TextUse& use : codeTextUses()) {
        const std::string where = std::to_string(use.id);
        const ContentRow* found = nullptr;
        int copies = 0;
        // The loop does not stop at the first match, because it also counts copies. With
        // duplicates, the language checks below see the last one.
        for (const ContentRow& row : rows)
            if (number(field(row, "id")) == use.id) {
                found = &row;
                ++copies;
            }
        if (!found) {
            if (!declared.count(use.id))
                content.add(kTexts, where, "id", "the code looks this text up; it is missing");
            continue;
        }
        if (copies > 1) content.add(kTexts, where, "id", "the text is there more than once");
        for (const char* language : {"Chinese", "English"}) {
            const std::string text = field(*found, language);
            if (text.empty()) {
                content.add(kTexts, where, language, "empty");
                continue;
            }
            for (const std::string placeholder : {"%d", "%s"}) {
                const bool has = text.find(placeholder) != std::string::npos;
                // Each placeholder is tested on its own: it must be in the text exactly when the
                // code fills it in. If the code fills in "%d" and the text has "%s", both passes
                // report, one for the missing "%d" and one for the extra "%s". An entry with ""
                // allows neither.
                if (has != (use.placeholder == placeholder))
                    content.add(kTexts, where, language,
                                has ? "has " + placeholder + ", which the code does not fill in"
                                    : "lacks the " + placeholder + " the code fills in");
            }
        }
    }
}

}  // namespace tova
