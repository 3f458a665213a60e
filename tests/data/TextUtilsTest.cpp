/*
 * Checks the comma splitting, joining, membership, comparison and replacement helpers against
 * literal expected results. The splitting and replacing tests loop over tables of input and
 * result, while the array and number tests call the helpers directly. Each test builds its own
 * data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "data/TextUtils.h"

using namespace tova;

TEST(TextUtilsTest, SplitStr2IntCutsAtEveryComma) {
    struct Case {
        const char* text;
        std::vector<int32_t> values;
    };
    // A non-empty text with n commas gives n + 1 values, so "," gives two zeros, but the empty
    // text gives none rather than a single 0.
    const Case cases[] = {
        {"", {}},
        {"7", {7}},
        {"2,a5", {2, 0}},     // a piece without leading digits reads 0
        {"1,,3", {1, 0, 3}},  // two commas in a row give a 0 between
        {"4,5,", {4, 5, 0}},  // a trailing comma gives a last 0
        {",", {0, 0}},
        {"12x,-3,0009", {12, -3, 9}},  // leading digits only
        {"1001,1002,1003", {1001, 1002, 1003}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the quoted text tells which row failed,
    // even for the empty one.
    for (const Case& c : cases) EXPECT_EQ(splitStr2Int(c.text), c.values) << '"' << c.text << '"';
}

TEST(TextUtilsTest, SplitStrKeepsThePiecesAsTexts) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // Empty pieces are kept at the start, middle and end; only the wholly empty text gives no
    // piece.
    const Case cases[] = {
        {"", {}}, {"abc", {"abc"}}, {"a,,b", {"a", "", "b"}}, {"x,", {"x", ""}}, {",y", {"", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitStr(c.text), c.pieces) << '"' << c.text << '"';
}

TEST(TextUtilsTest, IntArraysJoinWithAndWithoutTheFreeMarks) {
    const int32_t mixed[] = {12, -1, 7};
    // The skipped -1 takes its comma with it: "12,7", not "12,,7".
    EXPECT_EQ(changeIntArray2JsonString(mixed, 3), "12,7");
    EXPECT_EQ(changeIntArray2JsonStringWithFushu(mixed, 3), "12,-1,7");

    const int32_t free[] = {-1, -1};
    EXPECT_EQ(changeIntArray2JsonString(free, 2), "");
    EXPECT_EQ(changeIntArray2JsonStringWithFushu(free, 2), "-1,-1");
    EXPECT_EQ(changeIntArray2JsonStringWithFushu(mixed, 0), "");
    EXPECT_EQ(changeIntArray2JsonString(mixed, 1), "12");  // only the first `count` entries
}

TEST(TextUtilsTest, IntToStringIsDecimal) {
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-45), "-45");
    EXPECT_EQ(IntToString(2147483647), "2147483647");
}

TEST(TextUtilsTest, ArrayMembershipAndComparisonLookAtCountEntriesOnly) {
    const int32_t a[] = {3, 5, 9};
    const int32_t b[] = {3, 5, 8};
    EXPECT_TRUE(isContainNum(5, a, 3));
    // 9 sits at index 2, just past the two entries looked at.
    EXPECT_FALSE(isContainNum(9, a, 2));
    EXPECT_FALSE(isContainNum(3, a, 0));
    // The arrays differ only at index 2, so two entries match and three do not; zero entries count
    // as equal.
    EXPECT_TRUE(compareIntArray(a, b, 2));
    EXPECT_FALSE(compareIntArray(a, b, 3));
    EXPECT_TRUE(compareIntArray(a, b, 0));
}

TEST(TextUtilsTest, ReplacetxtReplacesEveryOccurrenceAndGoesOnAfterTheInsertion) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    };
    // Searching the inserted text again would never end for "aa", as each "a" brings in another.
    const Case cases[] = {
        {"%d%d", "%d", "5", "55"}, {"Level %d of %d", "%d", "3", "Level 3 of 3"},
        {"aa", "a", "aa", "aaaa"},  // the inserted text is not searched again
        {"abc", "x", "y", "abc"},  {"", "%d", "1", ""},
        {"abc", "", "y", "abc"},  // an empty pattern matches nothing
        {"%s!", "%s", "", "!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replacetxt(c.text, c.from, c.to), c.result) << '"' << c.text << '"';
}

TEST(TextUtilsTest, TransformStrWithPatternBreaksAfterEachPatternByte) {
    struct Case {
        const char* text;
        const char* result;
    };
    // Text is kept only up to the last stop, and an empty piece loses its stop too: ".x" gives
    // "\n", not ".\n".
    const Case cases[] = {
        {"ab..c", "ab.\n\n"},  // the second stop gives only a break; "c" is dropped
        {"one.two.", "one.\ntwo.\n"}, {".x", "\n"}, {"no stop", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transformStrWithPattern(c.text, '.'), c.result) << '"' << c.text << '"';
}
