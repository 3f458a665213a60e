#pragma once

// Small text and array utilities shared by the screens, the dispatcher and the data store.

#include <cstdint>
#include <string>
#include <vector>

namespace tova {

// Cuts at every ","; each piece (also the one after a trailing comma) becomes one entry read from
// its leading decimal digits, 0 when it has none. The empty text gives an empty list.
std::vector<int32_t> splitStr2Int(const std::string& text);
// The same cutting, keeping the pieces as texts.
std::vector<std::string> splitStr(const std::string& text);

// The entries that are not -1, joined by "," ("12,7"); empty when there are none.
std::string changeIntArray2JsonString(const int32_t* values, int count);
// All entries, -1 included, joined by ",".
std::string changeIntArray2JsonStringWithFushu(const int32_t* values, int count);

std::string IntToString(int32_t value);
// True when one of the first `count` entries equals `value`.
bool isContainNum(int32_t value, const int32_t* values, int count);
// True when the first `count` entries of both arrays are equal pairwise.
bool compareIntArray(const int32_t* first, const int32_t* second, int count);

// Replaces every occurrence of `from`, left to right, going on after each inserted text. An empty
// `from` matches nothing (the text comes back unchanged).
std::string replacetxt(std::string text, const std::string& from, const std::string& to);

// The announcement's line breaks: every piece up to and including a `pattern` byte is kept and
// followed by "\n" (a pattern byte right after the previous one gives only the "\n"); the bytes
// after the last pattern byte are dropped.
std::string transformStrWithPattern(const std::string& text, char pattern);

}  // namespace tova
