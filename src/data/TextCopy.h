#pragma once

#include <cstddef>
#include <string>

namespace tova {

// Copies `source` into a fixed text field of `size` bytes: at most size - 1 bytes, never cutting
// a UTF-8 character in two, always NUL-terminated. Returns the number of bytes kept.
size_t copyText(char* field, size_t size, const char* source);

template <size_t N>
size_t copyText(char (&field)[N], const char* source) {
    return copyText(field, N, source);
}
template <size_t N>
size_t copyText(char (&field)[N], const std::string& source) {
    return copyText(field, N, source.c_str());
}

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a character boundary.
size_t utf8PrefixLength(const char* text, size_t maxBytes);

}  // namespace tova
