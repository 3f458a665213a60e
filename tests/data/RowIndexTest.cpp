// The row index must answer exactly as a walk over the rows does, with either rule, however the
// table changes between look-ups.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "data/DataFixtures.h"
#include "data/RowIndex.h"
#include "data/TableLoader.h"
#include "data/TableRow.h"
#include "data/TovaData.h"

using namespace tova;
using tova::test::addRow;

namespace {

// The walks the look-ups did before they had an index.
const engine::Ref* walkFirst(const engine::Array* table, const char* field, int32_t key) {
    for (const engine::Ref* row : *table)
        if (rowInt(row, field) == key) return row;
    return nullptr;
}

// Runs to the end of the table without a break, so each later match replaces the one before it.
// walkFirst stops at its first match instead.
const engine::Ref* walkLast(const engine::Array* table, const char* field, int32_t key) {
    const engine::Ref* found = nullptr;
    for (const engine::Ref* row : *table)
        if (rowInt(row, field) == key) found = row;
    return found;
}

// One index object serves a whole test while its table changes, so an answer kept from an earlier
// state of the table shows up as a mismatch.
class RowIndexTest : public ::testing::Test {
protected:
    void SetUp() override { table = engine::Array::create(); }

    // Every key the rows may read as, and some they do not: both rules agree with the walks.
    void expectSameAsWalk(const char* when) {
        SCOPED_TRACE(when);
        // The range covers the ids 0 to 9 used by the random test and the literals -3 and 12. Keys
        // without a row must give null from both sides. Row pointers are compared, so two rows
        // with equal ids still count as different answers.
        for (int32_t key = -3; key <= 12; ++key) {
            EXPECT_EQ(index.first(table, {key}), walkFirst(table, "id", key)) << "first " << key;
            EXPECT_EQ(index.last(table, {key}), walkLast(table, "id", key)) << "last " << key;
        }
        // These are the two ends of int32_t, where the saturated texts land. The lower one is
        // written as a subtraction because 2147483648 does not fit an int.
        for (int32_t key : {2147483647, -2147483647 - 1}) {
            EXPECT_EQ(index.first(table, {key}), walkFirst(table, "id", key));
            EXPECT_EQ(index.last(table, {key}), walkLast(table, "id", key));
        }
    }

    engine::Array* table = nullptr;
    RowIndex<1> index{{"id"}};
};

}  // namespace

// Key 7 shows the two rules apart: its first match is "07" at position 2, its last the plain "7"
// at position 13.
TEST_F(RowIndexTest, AnswersAsTheWalkWithDuplicatesAndOddTexts) {
    // Texts read as rowInt reads them: leading digits, blanks and sign, saturated, or 0.
    const char* const ids[] = {"3", "3",           "07",           "7x", " 7", "-3", "x",
                               "",  "99999999999", "-99999999999", "3",  "0",  "12", "7"};
    for (const char* id : ids) addRow(table, {{"id", id}, {"name", id}});
    // A missing field reads as 0, so this row competes for key 0 with "x", the empty text and "0".
    addRow(table, {{"name", "no id field"}});
    table->addObject(engine::String::create("a row that is no dictionary"));
    expectSameAsWalk("as built");
}

TEST_F(RowIndexTest, FollowsEveryChangeOfTheTable) {
    // The fixed seed repeats the same edits on each run with a given standard library, so a
    // failing step can be reached again.
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> id(0, 9), action(0, 5);
    // Forty rows share ten possible ids, so duplicates are certain and the two rules have
    // something to differ on.
    for (int i = 0; i < 40; ++i) addRow(table, {{"id", std::to_string(id(rng)).c_str()}});
    expectSameAsWalk("initially");
    for (int step = 0; step < 200; ++step) {
        const std::string text = std::to_string(id(rng));
        auto* row = engine::Dictionary::create();
        row->setObject(engine::String::create(text), "id");
        switch (action(rng)) {
            case 0:
                table->addObject(row);  // a new last row
                break;
            case 1:
                table->insertObject(row, 0);  // a new first row
                break;
            case 2:
                table->insertObject(row, table->count() / 2);
                break;
            case 3:
                // The remainder may equal count(), one past the last row: with 4 rows, 9 % 5 is 4.
                // Adding 1 also keeps the divisor from being zero once the table is empty.
                table->removeObjectAtIndex(static_cast<size_t>(id(rng)) % (table->count() + 1));
                break;
            case 4:
                table->removeObject(table->objectAtIndex(0));
                break;
            default:
                table->removeLastObject();
                break;
        }
        // Looking up after each step makes the index answer between any two changes, not just at
        // the end.
        expectSameAsWalk(("after step " + std::to_string(step)).c_str());
    }
    table->removeAllObjects();
    expectSameAsWalk("emptied");
}

TEST_F(RowIndexTest, FollowsAnotherTableAndARowEditedInPlace) {
    addRow(table, {{"id", "1"}});
    engine::Dictionary* edited = addRow(table, {{"id", "2"}});
    expectSameAsWalk("first table");
    // The same index is now asked about a second array. Id 2 sits at position 0 here but at
    // position 1 in the first table, so positions remembered from one table would be wrong for the
    // other.
    engine::Array* other = engine::Array::create();
    addRow(other, {{"id", "2"}});
    EXPECT_EQ(index.last(other, {2}), other->objectAtIndex(0));
    expectSameAsWalk("back to the first table");
    // The edit leaves the array's length and row pointers as they were; just the text inside the
    // row differs.
    edited->setObject(engine::String::create("5"), "id");
    EXPECT_EQ(index.last(table, {2}), nullptr);
    EXPECT_EQ(index.last(table, {5}), edited);
}

TEST_F(RowIndexTest, SeveralFieldsMakeOneKey) {
    RowIndex<3> stages({"zhang_id", "jie_id", "xiaoguan_id"});
    addRow(table, {{"zhang_id", "1"}, {"jie_id", "2"}, {"xiaoguan_id", "3"}, {"desc", "a"}});
    addRow(table, {{"zhang_id", "1"}, {"jie_id", "3"}, {"xiaoguan_id", "2"}, {"desc", "b"}});
    addRow(table, {{"zhang_id", "1"}, {"jie_id", "2"}, {"xiaoguan_id", "3"}, {"desc", "c"}});
    EXPECT_STREQ(rowText(stages.first(table, {1, 2, 3}), "desc"), "a");
    EXPECT_STREQ(rowText(stages.last(table, {1, 2, 3}), "desc"), "c");
    EXPECT_STREQ(rowText(stages.last(table, {1, 3, 2}), "desc"), "b");
    // The same three numbers in another order form a different key, so this must miss.
    EXPECT_EQ(stages.last(table, {3, 2, 1}), nullptr);
}

// Through the store: the record and skill look-ups keep their rules after the table has been
// looked up once and then changed, and after a load replaced its rows.
TEST(TableLookupIndexTest, RulesHoldAcrossChangesAndLoads) {
    TovaData* data = TovaDataTestAccess::rebuild();
    TovaTables& tables = data->tables;
    addRow(tables.card, {{"id", "1001"}, {"name", "first"}});
    EXPECT_STREQ(data->addCardAnotherPropertiesById(1001).name, "first");
    addRow(tables.card, {{"id", "1001"}, {"name", "second"}});
    EXPECT_STREQ(data->addCardAnotherPropertiesById(1001).name, "second");
    // The store's row look-up follows the same last-row rule and returns the table's own row
    // object, not a copy.
    EXPECT_EQ(data->cardRow(1001), tables.card->lastObject());

    addRow(tables.skillStar, {{"type", "2"}, {"name", "kept"}});
    EXPECT_STREQ(data->getOneInfoFromSkillStarArrayByType(2).name, "kept");
    addRow(tables.skillStar, {{"type", "2"}, {"name", "later"}});
    EXPECT_STREQ(data->getOneInfoFromSkillStarArrayByType(2).name, "kept");
    // 800302 splits into family 8003, the star table, and type 2.
    EXPECT_EQ(data->getSkillNameBySkillId(800302), "kept");
    auto* front = engine::Dictionary::create();
    front->setObject(engine::String::create("2"), "type");
    front->setObject(engine::String::create("front"), "name");
    // Inserting at the front moves "kept" to second place, so the first-row rule must now give the
    // new row.
    tables.skillStar->insertObject(front, 0);
    EXPECT_STREQ(data->getOneInfoFromSkillStarArrayByType(2).name, "front");
    EXPECT_EQ(data->getSkillNameBySkillId(800302), "front");

    const std::string xml = test::tableXml({{{"id", "1001"}, {"name", "loaded"}},
                                            {{"id", "1002"}, {"name", "new"}},
                                            {{"id", "1001"}, {"name", "loaded last"}}});
    // The load refills the array that was already looked up, so the old rows must stop answering.
    ASSERT_TRUE(replaceTableRows(xml.data(), xml.size(), tables.card, nullptr));
    EXPECT_STREQ(data->addCardAnotherPropertiesById(1001).name, "loaded last");
    EXPECT_STREQ(data->addCardAnotherPropertiesById(1002).name, "new");
    EXPECT_EQ(data->addCardAnotherPropertiesById(1003).id, -1);

    // A fresh store's tables are other arrays: nothing of the old index answers for them.
    data = TovaDataTestAccess::rebuild();
    EXPECT_EQ(data->addCardAnotherPropertiesById(1001).id, -1);
}
