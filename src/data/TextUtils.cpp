/*
 * Converts between comma-separated text and lists of integers, compares integer arrays, and
 * replaces or breaks up text. The functions share no state and hand back new values. Those that
 * take an array rely on the caller for `count` readable entries; a null array or a count of zero
 * or less is settled without reading.
 */
#include "data/TextUtils.h"

#include "base/Value.h"

namespace tova {

std::vector<std::string> splitStr(const std::string& text) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

std::vector<int32_t> splitStr2Int(const std::string& text) {
    std::vector<int32_t> values;
    if (text.empty()) return values;
    // Each piece is read in place: the conversion stops at the comma that ends it.
    const char* piece = text.c_str();
    for (;;) {
        // The value is stored before the search for a comma, so the piece after a trailing comma
        // counts too: "5," gives 5 and then 0, read at the terminating NUL.
        values.push_back(engine::parseLeadingInt(piece));
        const char* comma = std::char_traits<char>::find(
            piece, text.size() - static_cast<size_t>(piece - text.c_str()), ',');
        if (!comma) return values;
        piece = comma + 1;
    }
}

namespace {

std::string joinInts(const int32_t* values, int count, bool skipNone) {
    std::string text;
    if (!values) return text;
    // The index cannot tell whether a comma is due once entries are skipped: {-1, 12, 7} must give
    // "12,7" with no comma in front.
    bool first = true;
    for (int i = 0; i < count; ++i) {
        if (skipNone && values[i] == -1) continue;
        if (!first) text += ',';
        text += std::to_string(values[i]);
        first = false;
    }
    return text;
}

}  // namespace

std::string changeIntArray2JsonString(const int32_t* values, int count) {
    return joinInts(values, count, true);
}

std::string changeIntArray2JsonStringWithFushu(const int32_t* values, int count) {
    return joinInts(values, count, false);
}

std::string IntToString(int32_t value) {
    return std::to_string(value);
}

bool isContainNum(int32_t value, const int32_t* values, int count) {
    if (!values) return false;
    for (int i = 0; i < count; ++i)
        if (values[i] == value) return true;
    return false;
}

bool compareIntArray(const int32_t* first, const int32_t* second, int count) {
    if (count <= 0) return true;
    // With entries to compare, two null arrays are equal and a single null one differs.
    if (!first || !second) return first == second;
    for (int i = 0; i < count; ++i)
        if (first[i] != second[i]) return false;
    return true;
}

std::string replacetxt(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    size_t at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        // Going on behind the inserted text keeps the loop finite when `to` contains `from`: "a"
        // to "aa" turns "ba" into "baa" and stops.
        at = text.find(from, at + to.size());
    }
    return text;
}

std::string transformStrWithPattern(const std::string& text, char pattern) {
    std::string result;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != pattern) continue;
        // The extra 1 takes in the pattern byte: with ';', "ab;;cd" gives "ab;" and two line
        // breaks, and "cd" is dropped.
        if (i > start) result.append(text, start, i - start + 1);
        result += '\n';
        start = i + 1;
    }
    return result;
}

}  // namespace tova
