// Partner masks of the ten skill families and the combo table built from a deal.

#include <gtest/gtest.h>

#include "battle/BattleFixture.h"

using namespace tova;
using tova::test::BattleTest;
using tova::test::CardSpec;
using tova::test::mask;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Fluent card description for the case tables.
struct C {
    CardSpec s;
    // Cards built without an attack all tie at 100, so a case that leaves it out can't depend on
    // the attack order.
    explicit C(int32_t atk = 100) { s.atk = atk; }
    // The comma expression sets the field and then yields the object itself, so calls chain as in
    // C(5).group(3).
    C& id(int32_t v) { return s.id = v, *this; }
    C& sex(int32_t v) { return s.sex = v, *this; }
    C& country(int32_t v) { return s.country = v, *this; }
    C& group(int32_t v) { return s.group = v, *this; }
    C& star(int32_t v) { return s.star = v, *this; }
    C& lv(int32_t v) { return s.lv = v, *this; }
    // The implicit conversion lets C() and none stand side by side in one braced board list.
    operator std::optional<CardSpec>() const { return s; }
};
constexpr std::nullopt_t none = std::nullopt;

// One row of a case table. The partners are listed in ascending slot order, because check()
// gathers them from slot 0 upwards; the order in which the core picks them, such as by attack,
// shows only in which slots appear.
struct ComboCase {
    const char* name;
    Fields row;  // condition fields of the row of type 1
    std::vector<std::optional<CardSpec>> board;
    // Counted from 0; it must name a filled slot, or check() stops at its assertion.
    int32_t slot;                   // the card whose skill is asked
    std::vector<int32_t> partners;  // expected partner slots
};

class ComboTest : public BattleTest {
protected:
    // List position is board slot: a none entry leaves its slot empty, and so does a list shorter
    // than the board.
    BattleCore::Board makeBoard(const std::vector<std::optional<CardSpec>>& cards) {
        BattleCore::Board board;
        for (size_t i = 0; i < cards.size() && i < board.size(); ++i)
            if (cards[i]) board[i] = test::makeCard(*cards[i]);
        return board;
    }

    // Each case: the table holds one row of type 1 with the case's fields, and the card in the
    // case's slot carries skill family * 100 + 1.
    void check(engine::Array* table, int32_t family, const std::vector<ComboCase>& cases) {
        // The ASSERT inside the loop returns from check() alone, so an empty asking slot skips the
        // remaining cases of this call while the calling test goes on.
        for (const ComboCase& c : cases) {
            SCOPED_TRACE(c.name);
            // The table is shared by the cases, so the previous case's row of type 1 has to go
            // before the new one is added; otherwise two rows would answer to the same skill
            // level.
            table->removeAllObjects();
            addSkillRow(table, 1, c.row);
            BattleCore::Board board = makeBoard(c.board);
            ASSERT_TRUE(board[static_cast<size_t>(c.slot)]);
            // Written after the board is built, so it replaces whatever skill the description
            // gave. Family 8001 becomes skill 800101: the last two digits pick the row type, the
            // rest the family.
            board[static_cast<size_t>(c.slot)]->skill = family * 100 + 1;
            std::vector<int32_t> got;
            // A mask entry is 1 for a partner and -1 for everything else, including the asking
            // card and empty slots. The loop checks for exactly -1, so a stray 0 fails instead of
            // passing as "no partner".
            const BattleCore::Mask m = core.partnersOf(c.slot, board);
            for (int32_t i = 0; i < 5; ++i)
                if (m[static_cast<size_t>(i)] == 1)
                    got.push_back(i);
                else
                    EXPECT_EQ(m[static_cast<size_t>(i)], -1);
            EXPECT_EQ(got, c.partners);
        }
    }
};

}  // namespace

// Here qin counts country 1, chu country 2 and bashu country 9. In the first case slots 1 and 3
// tie at 200 for the single qin place and slot 1 wins by board order, while chu takes both of its
// cards, slots 2 and 4. The counts hold together: when qin finds one card of the two it wants, the
// chu card that was found is dropped too. With is_need 0 the asking card's own country is ignored,
// so a country 1 card in slot 0 doesn't block its own combo.
TEST_F(ComboTest, Country8001) {
    check(data->tables.skillCountry, 8001,
          {
              {"is_need 1: the counted cards of each country, highest attack first, ties in "
               "board order",
               {{"is_need", "1"}, {"qin", "1"}, {"chu", "2"}},
               {C().country(3), C(200).country(1), C(50).country(2), C(200).country(1),
                C(80).country(2)},
               0,
               {1, 2, 4}},
              {"is_need 1: the ninth country",
               {{"is_need", "1"}, {"bashu", "1"}},
               {C().country(9), C(10).country(8), C(20).country(9), none, C(30).country(9)},
               0,
               {4}},
              {"is_need 1: one country short gives nothing",
               {{"is_need", "1"}, {"qin", "2"}, {"chu", "1"}},
               {C().country(3), C().country(1), C().country(2), C().country(2), C().country(4)},
               0,
               {}},
              {"is_need 1: the card is never its own partner",
               {{"is_need", "1"}, {"qin", "2"}},
               {C().country(2), C().country(3), C().country(1), C().country(1), C().country(4)},
               2,
               {}},
              {"is_need 0: no other of a counted country: all others on the board",
               {{"is_need", "0"}, {"qin", "1"}},
               {C().country(1), C().country(2), C().country(3), C().country(4), none},
               0,
               {1, 2, 3}},
              {"is_need 0: another of a counted country gives nothing",
               {{"is_need", "0"}, {"qin", "1"}},
               {C().country(2), C().country(2), C().country(1), C().country(4), C().country(5)},
               0,
               {}},
              {"is_need 2 never combines",
               {{"is_need", "2"}, {"qin", "1"}},
               {C().country(2), C().country(1), C().country(1), C().country(1), C().country(1)},
               0,
               {}},
          });
}

// Male is 1 and female 0; a card of sex 2 counts as neither. Unlike the country counts, these are
// thresholds and not limits: with male 1 in the first case both males, slots 1 and 4, join along
// with the female in slot 2. With is_need 0 all others join, even the sex 2 card, unless a sex
// whose count is 0 turns up among them. The asking card's own sex doesn't matter, as its female
// card in the third case shows.
TEST_F(ComboTest, Sex8002) {
    check(data->tables.skillSex, 8002,
          {
              {"is_need 1: every male and female; other sex values are neither",
               {{"is_need", "1"}, {"male", "1"}, {"female", "1"}},
               {C().sex(1), C(10).sex(1), C(20).sex(0), C(30).sex(2), C(40).sex(1)},
               0,
               {1, 2, 4}},
              {"is_need 1: too few males gives nothing",
               {{"is_need", "1"}, {"male", "2"}},
               {C().sex(1), C().sex(1), C().sex(0), C().sex(0), C().sex(2)},
               0,
               {}},
              {"is_need 0: a male count and no female among the others: all others",
               {{"is_need", "0"}, {"male", "1"}, {"female", "0"}},
               {C().sex(0), C().sex(1), C().sex(2), C().sex(1), C().sex(1)},
               0,
               {1, 2, 3, 4}},
              {"is_need 0: a female among the others with no female count gives nothing",
               {{"is_need", "0"}, {"male", "1"}, {"female", "0"}},
               {C().sex(1), C().sex(1), C().sex(0), C().sex(1), C().sex(1)},
               0,
               {}},
              {"is_need 7 never combines",
               {{"is_need", "7"}},
               {C().sex(1), C().sex(1), C().sex(0), C().sex(1), C().sex(1)},
               0,
               {}},
          });
}

TEST_F(ComboTest, Star8003) {
    // Shared by all the cases, with slot 0 asking. At star 4 or above stand slot 1 (attack 100)
    // and slots 2 and 4 (300 each); slot 3 has the highest attack, 900, but only star 3. So need 2
    // takes slots 2 and 4, need 1 takes slot 2 by board order, and need 4 fails with three
    // candidates. At star 3 or below only slot 3 is left, since the asking card is not counted.
    const std::vector<std::optional<CardSpec>> board = {C().star(1), C(100).star(5), C(300).star(4),
                                                        C(900).star(3), C(300).star(4)};
    check(data->tables.skillStar, 8003,
          {
              {"is_need 1: the need highest-attack cards at or above the star",
               {{"is_need", "1"}, {"star", "4"}, {"need", "2"}},
               board,
               0,
               {2, 4}},
              {"is_need 1: equal attack keeps board order",
               {{"is_need", "1"}, {"star", "4"}, {"need", "1"}},
               board,
               0,
               {2}},
              {"is_need 0: at or below the star",
               {{"is_need", "0"}, {"star", "3"}, {"need", "1"}},
               board,
               0,
               {3}},
              {"fewer qualify than needed gives nothing",
               {{"is_need", "1"}, {"star", "4"}, {"need", "4"}},
               board,
               0,
               {}},
              {"is_need 2 never combines",
               {{"is_need", "2"}, {"star", "1"}, {"need", "1"}},
               board,
               0,
               {}},
          });
}

// In the first case mo takes slots 1 and 4 and dao takes slot 2; slot 3 stays out in spite of its
// attack of 99, because the row asks for no card of group 1. In the second case the others cover
// groups 1 to 4 and wu is still short, so wu is none of those four numbers. The third case asks
// from slot 3, which checks that the partners on both sides of the asking card are found.
TEST_F(ComboTest, Group8004) {
    check(data->tables.skillGroup, 8004,
          {
              {"is_need 1: mo is group 3 and dao group 2",
               {{"is_need", "1"}, {"mo", "2"}, {"dao", "1"}},
               {C().group(5), C(10).group(3), C(20).group(2), C(99).group(1), C(5).group(3)},
               0,
               {1, 2, 4}},
              {"is_need 1: a group short gives nothing",
               {{"is_need", "1"}, {"wu", "1"}},
               {C().group(7), C().group(1), C().group(2), C().group(3), C().group(4)},
               0,
               {}},
              {"is_need 0: no other of a counted group: all others",
               {{"is_need", "0"}, {"wu", "1"}},
               {C().group(1), C().group(1), C().group(2), C().group(6), C().group(4)},
               3,
               {0, 1, 2, 4}},
              {"is_need 0: another of a counted group gives nothing",
               {{"is_need", "0"}, {"ru", "1"}},
               {C().group(2), C().group(1), C().group(2), C().group(3), C().group(4)},
               0,
               {}},
              {"is_need -1 never combines",
               {{"is_need", "-1"}},
               {C().group(2), C().group(1), C().group(2), C().group(3), C().group(4)},
               0,
               {}},
          });
}

TEST_F(ComboTest, Position8005) {
    // Slot 4 is left empty to show that "all others" means the filled slots only. need_pos counts
    // from 1 and slots from 0, so need_pos 3 is met by slot 2.
    const std::vector<std::optional<CardSpec>> board = {C(), C(), C(), C(), none};
    check(data->tables.skillPos, 8005,
          {
              {"own slot is need_pos - 1: all others", {{"need_pos", "3"}}, board, 2, {0, 1, 3}},
              {"another slot gives nothing", {{"need_pos", "3"}}, board, 1, {}},
          });
}

TEST_F(ComboTest, LeadMonster8006) {
    // The fourth figure is the monster's group. Only the lead monster has 4, while both others
    // have 5, so the case asking for group 5 shows that the monsters behind the lead don't count.
    setMonsters({{901, 100, 10, 4}, {902, 100, 10, 5}, {903, 100, 10, 5}});
    // Called once the monsters are set, so that the battle the skill is asked about begins with
    // them.
    core.initData();
    const std::vector<std::optional<CardSpec>> board = {C(), C(), C(), C(), C()};
    check(data->tables.skillSpcBos, 8006,
          {
              {"the lead monster's group: all others",
               {{"need_attribute", "group"}, {"attribute", "4"}},
               board,
               0,
               {1, 2, 3, 4}},
              {"another group gives nothing",
               {{"need_attribute", "group"}, {"attribute", "5"}},
               board,
               0,
               {}},
              {"another attribute gives nothing",
               {{"need_attribute", "country"}, {"attribute", "4"}},
               board,
               0,
               {}},
          });
}

// A picture is the card id without its last digit: ids 1011 and 1012 both show picture 101. In the
// first case slot 2 (attack 80) beats slot 1 (50) for card1, slot 3 is the only match for card2,
// and slot 4 stays out at 999 because no name fits it. When card1 and card2 are both 101, every
// match goes to the first name, the second stays empty and the whole combo fails.
TEST_F(ComboTest, NamedCards8008) {
    check(data->tables.skillSpcCard, 8008,
          {
              {"the highest-attack card of each named picture",
               {{"need", "2"}, {"card1", "101"}, {"card2", "202"}},
               {C().id(5551), C(50).id(1011), C(80).id(1012), C(10).id(2021), C(999).id(3031)},
               0,
               {2, 3}},
              {"a named picture missing gives nothing",
               {{"need", "2"}, {"card1", "101"}, {"card2", "202"}},
               {C().id(5551), C().id(1011), C().id(1012), C().id(3031), C().id(3032)},
               0,
               {}},
              {"a card joins only the first bucket it matches",
               {{"need", "2"}, {"card1", "101"}, {"card2", "101"}},
               {C().id(5551), C().id(1011), C().id(1012), C().id(1013), C().id(1014)},
               0,
               {}},
              {"only the first need names count",
               {{"need", "1"}, {"card1", "101"}, {"card2", "202"}},
               {C().id(5551), C().id(1011), C().id(3031), C().id(3032), C().id(3033)},
               0,
               {1}},
              {"need beyond the four names never combines",
               {{"need", "5"},
                {"card1", "101"},
                {"card2", "202"},
                {"card3", "303"},
                {"card4", "404"}},
               {C().id(5551), C().id(1011), C().id(2021), C().id(3031), C().id(4041)},
               0,
               {}},
          });
}

TEST_F(ComboTest, PlayerHp8009FollowsTheShownPercentage) {
    setDeck({CardSpec{1011, 100, 100}, CardSpec{1011, 100, 100}});  // deck HP 200
    // Only the lead monster strikes with any force, so one round of attacks costs exactly 120.
    setMonsters({{901, 100, 120}, {902, 100, 0}, {903, 100, 0}});
    core.initData();
    const std::vector<std::optional<CardSpec>> board = {C(), C(), C(), C(), C()};
    // With is_need 1 the percentage must be at least need_hp, with is_need 0 at most need_hp. At
    // full HP 100 >= 100 holds, while 100 <= 99 does not. An is_need of 3 gives nothing even with
    // need_hp 0.
    const std::vector<ComboCase> atFull = {
        {"is_need 1 at 100 percent",
         {{"is_need", "1"}, {"need_hp", "100"}},
         board,
         0,
         {1, 2, 3, 4}},
        {"is_need 0 above the bound", {{"is_need", "0"}, {"need_hp", "99"}}, board, 0, {}},
        {"is_need 3 never holds", {{"is_need", "3"}, {"need_hp", "0"}}, board, 0, {}},
    };
    check(data->tables.skillHp, 8009, atFull);

    ASSERT_EQ(core.monsterAttackStart(), 0);
    // The attack is started first and the HP bar lowered second; the cases below need the lowered
    // figure, (200 - 120) / 200.
    core.playerxuetiaoReduce();  // 80 of 200 left: 40 percent
    ASSERT_EQ(core.playerHpPercent(), 40);
    // At 40 percent, 40 <= 40 combines and 40 >= 41 does not.
    check(data->tables.skillHp, 8009,
          {
              {"is_need 0 at the bound",
               {{"is_need", "0"}, {"need_hp", "40"}},
               board,
               0,
               {1, 2, 3, 4}},
              {"is_need 1 below the bound", {{"is_need", "1"}, {"need_hp", "41"}}, board, 0, {}},
          });
}

// Both directions are asked at the same bound, and both must hold: 53 >= 53 and 53 <= 53. That is
// possible only if the percentage compared is exactly 53; one a hair above or below, as a fraction
// could be, would fail one of the two cases.
TEST_F(ComboTest, PlayerHp8009CountsTheShownPercentageInWholeNumbers) {
    setDeck({CardSpec{1011, 100, 100}});  // deck HP 100
    setMonsters({{901, 100, 47}, {902, 100, 0}, {903, 100, 0}});
    core.initData();
    ASSERT_EQ(core.monsterAttackStart(), 0);
    core.playerxuetiaoReduce();  // 53 of 100 left
    ASSERT_EQ(core.playerHpPercent(), 53);
    const std::vector<std::optional<CardSpec>> board = {C(), C(), C(), C(), C()};
    check(data->tables.skillHp, 8009,
          {
              {"is_need 1 at the bound",
               {{"is_need", "1"}, {"need_hp", "53"}},
               board,
               0,
               {1, 2, 3, 4}},
              {"is_need 0 at the bound",
               {{"is_need", "0"}, {"need_hp", "53"}},
               board,
               0,
               {1, 2, 3, 4}},
          });
}

// Only the asking card's level is compared, 10 against 10 and then 9 against 10. The level 1 card
// in slot 0 is still a partner, and the empty slot 3 is not.
TEST_F(ComboTest, Level8010) {
    check(data->tables.skillLevel, 8010,
          {
              {"own level at the bound: all others",
               {{"need_level", "10"}},
               {C().lv(1), C().lv(10), C(), none, C()},
               1,
               {0, 2, 4}},
              {"own level below gives nothing",
               {{"need_level", "10"}},
               {C().lv(1), C().lv(9), C(), C(), C()},
               1,
               {}},
          });
}

// A row that would combine at skill level 2 gives nothing to a card of level 3, for which the
// table has no row.
TEST_F(ComboTest, AMissingRowNeverCombines) {
    struct Family {
        int32_t family;
        engine::Array* table;
        Fields row;
    };
    // The rows are as loose as each family allows, so that each one combines on the board below;
    // for 8001, 8004 and 8010 a row without any fields is enough. 8007 is left out because it
    // doesn't combine even with a row.
    const std::vector<Family> families = {
        {8001, data->tables.skillCountry, {}},
        {8002, data->tables.skillSex, {{"is_need", "1"}}},
        {8003, data->tables.skillStar, {{"is_need", "1"}, {"need", "1"}}},
        {8004, data->tables.skillGroup, {}},
        {8005, data->tables.skillPos, {{"need_pos", "1"}}},
        {8006, data->tables.skillSpcBos, {{"need_attribute", "group"}, {"attribute", "0"}}},
        {8008, data->tables.skillSpcCard, {{"need", "1"}, {"card1", "101"}}},
        {8009, data->tables.skillHp, {{"is_need", "0"}, {"need_hp", "0"}}},
        {8010, data->tables.skillLevel, {}},
    };
    // One board has to suit all the rows: slot 0 meets need_pos 1, and the ids 1011 give picture
    // 101 for the named card of 8008.
    BattleCore::Board board = makeBoard({C().id(1011), C().id(1011), C().id(1011)});
    for (const Family& f : families) {
        SCOPED_TRACE(f.family);
        addSkillRow(f.table, 2, f.row);
        board[0]->skill = f.family * 100 + 2;
        // The control: the level 2 row does combine here, so the empty mask at level 3 can only
        // come from the missing row.
        EXPECT_NE(core.partnersOf(0, board), mask({}));
        board[0]->skill = f.family * 100 + 3;
        EXPECT_EQ(core.partnersOf(0, board), mask({}));
    }
}

TEST_F(ComboTest, Family8007AndUnknownFamiliesNeverCombine) {
    // 8007 gets a row of type 1, so skill 800701 can't come out empty merely for want of one.
    addSkillRow(data->tables.skillSpcGuan, 1, {});
    addSkillRow(data->tables.skillLevel, 1, {});  // 8010 with level 0: would combine
    BattleCore::Board board = makeBoard({C(), C(), C(), C(), C()});
    board[0]->skill = 801001;
    // Shows that this board and the 8010 row do combine, which gives the empty masks in the loop
    // their meaning.
    ASSERT_EQ(core.partnersOf(0, board), mask({1, 2, 3, 4}));
    // Besides 8007 at levels 1 and 0, these are the families just outside the range, 8011 and
    // 7999, then values too small to name a family, a negative one, and 80101, which is 801001 one
    // digit short and splits into family 801.
    for (int32_t skill : {800701, 800700, 801101, 799901, 1, 0, -1, 80101}) {
        SCOPED_TRACE(skill);
        board[0]->skill = skill;
        EXPECT_EQ(core.partnersOf(0, board), mask({}));
    }
}

// --- the combo table of a deal ------------------------------------------------------------------

TEST_F(ComboTest, CopiesOfOneDeckCardArePartnersButADeckOfOneNeverCombines) {
    // A level row without a bound accepts any card level, so whether a combo forms depends only on
    // the other cards on the board.
    addSkillRow(data->tables.skillLevel, 1, {});
    setMonsters({{901, 100, 10}, {902, 100, 10}, {903, 100, 10}});
    setDeck(
        {CardSpec{1011, 100, 100, 801001}, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    core.initData();
    // The deal comes first, since madeZuheByRand builds the combo table from the cards then on the
    // board.
    core.shengchengCard();
    core.madeZuheByRand();
    // A card without partners has no entry in the table, rather than a mask full of -1.
    for (const auto& combo : core.comboTable()) EXPECT_FALSE(combo);

    // Two deck slots holding the same card: every dealt copy has the other copies as partners.
    setDeck({CardSpec{1011, 100, 100, 801001}, std::nullopt, CardSpec{1011, 100, 100, 801001},
             std::nullopt, std::nullopt});
    // The deck has changed, so the battle is set up again before the next deal.
    core.initData();
    // The deal depends on the clock, and not every second puts two cards on the board, so the
    // seconds are tried in turn until one does. With fixed seconds the search runs the same way
    // each time.
    for (std::time_t second = 0; second < 50; ++second) {
        clock = second;
        core.shengchengCard();
        core.madeZuheByRand();
        std::vector<int32_t> filled;
        for (int32_t i = 0; i < 5; ++i)
            if (core.board()[static_cast<size_t>(i)]) filled.push_back(i);
        // A lone card has nobody to combine with, so such a deal says nothing about copies.
        if (filled.size() < 2) continue;
        for (int32_t slot : filled) {
            ASSERT_TRUE(core.comboTable()[static_cast<size_t>(slot)]);
            // Starts with -1 in all slots; the other filled slots are then set to 1, so the asking
            // slot and the empty ones stay at -1.
            BattleCore::Mask expected = mask({});
            for (int32_t other : filled)
                if (other != slot) expected[static_cast<size_t>(other)] = 1;
            EXPECT_EQ(*core.comboTable()[static_cast<size_t>(slot)], expected);
        }
        // One suitable deal is enough. Leaving here also means that the failure below is reached
        // only when no second gave two cards, so the test can't pass without having compared a
        // mask.
        return;
    }
    FAIL() << "no deal with two copies in 50 seconds";
}
