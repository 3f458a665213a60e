/*
 * Turns text into numbers and builds the String and Integer objects. String::create copies the
 * text behind the object, placeInBlock points at text already in a block, and the public
 * constructor allocates a separate copy, the one kind the destructor has to free. createWithFormat
 * formats into a std::string and hands that to create.
 */
#include "base/Value.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// `to` needs room for length + 1 bytes. `text` may be null when length is 0, because memcpy is
// then skipped.
char* copyText(char* to, const char* text, size_t length) {
    if (length) std::memcpy(to, text, length);
    to[length] = 0;
    return to;
}

}  // namespace

int parseLeadingInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return 0;
    // Where long is wider than int, "3000000000" arrives here whole and is cut to 2147483647.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float parseLeadingFloat(const char* text) {
    if (!text) return 0.0f;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    return end == text ? 0.0f : value;
}

String::String(const char* text, size_t length)
    : owned_(true), text_(copyText(new char[length + 1], text, length)), length_(length) {}

String::~String() {
    if (owned_) delete[] text_;
}

String* String::create(const std::string& text) {
    return create(text.data(), text.size());
}

// The text goes right behind the object, in the same allocation.
String* String::create(const char* text, size_t length) {
    void* memory = ObjectBlock::allocate(sizeof(String) + length + 1);
    char* copy = copyText(static_cast<char*>(memory) + sizeof(String), text, length);
    auto* s = new (memory) String(Borrowed{}, copy, length);
    s->autorelease();
    return s;
}

String* String::placeInBlock(ObjectBlock& block, const char* text, size_t length) {
    return new (block.place(sizeof(String))) String(CountedByMaker{}, text, length);
}

std::string formatString(const char* format, va_list args) {
    va_list copy;
    // The measuring call uses up its va_list, so it gets a copy and `args` stays fresh for the
    // real print.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return {};
    // For "%d" with 42, needed is 2 and the buffer 3 bytes: vsnprintf adds a zero byte that the
    // string leaves out.
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

String* String::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatString(format, args);
    va_end(args);
    return create(text);
}

Integer* Integer::create(int value) {
    auto* i = new Integer(value);
    i->autorelease();
    return i;
}

}  // namespace engine
