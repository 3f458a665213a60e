#include "data/TextCopy.h"

#include <cstring>

namespace tova {

size_t utf8PrefixLength(const char* text, size_t maxBytes) {
    if (!text) return 0;
    size_t length = strnlen(text, maxBytes + 1);
    if (length <= maxBytes) return length;
    length = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the lead byte of the cut character, then
    // drop that character unless it fits whole.
    size_t lead = length;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    return lead;
}

size_t copyText(char* field, size_t size, const char* source) {
    if (!field || size == 0) return 0;
    const size_t n = utf8PrefixLength(source, size - 1);
    if (n) std::memcpy(field, source, n);
    field[n] = '\0';
    return n;
}

}  // namespace tova
