// The text and array utilities over arbitrary texts: comma lists, replacement, the announcement's
// line breaks, the joins of int arrays and the fixed-field copy.
#include <vector>

#include "FuzzSupport.h"
#include "data/TextCopy.h"
#include "data/TextUtils.h"

using namespace tova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const char pattern = static_cast<char>(in.byte());
    const std::string from = in.text(8);
    const std::string to = in.text(8);
    const std::string text = in.rest();

    const std::vector<int32_t> values = splitStr2Int(text);
    const std::vector<std::string> pieces = splitStr(text);
    // Both cut at the same commas.
    if (values.size() != pieces.size()) std::abort();

    const std::string replaced = replacetxt(text, from, to);
    if (!from.empty() && from == to && replaced != text) std::abort();
    transformStrWithPattern(text, pattern);

    const int count = static_cast<int>(values.size());
    const std::string joined = changeIntArray2JsonStringWithFushu(values.data(), count);
    // Numbers joined by commas read back as the same numbers.
    if (count && splitStr2Int(joined) != values) std::abort();
    changeIntArray2JsonString(values.data(), count);
    isContainNum(count ? values[0] : 0, values.data(), count);
    compareIntArray(values.data(), values.data(), count);

    char field[17];
    const size_t kept = copyText(field, text.c_str());
    if (kept >= sizeof field || field[kept] != '\0') std::abort();
    return 0;
}
