#pragma once

#include <cstdarg>
#include <string>

#include "base/Ref.h"

namespace engine {

// Reads a decimal integer the way the engine's string objects do: optional blanks and sign, then
// the leading digits; 0 when there are none. Out-of-range values saturate instead of overflowing.
int parseLeadingInt(const char* text);
// printf into a std::string.
std::string formatString(const char* format, va_list args);
float parseLeadingFloat(const char* text);

// The engine's string object.
class String : public Ref {
public:
    static String* create(const std::string& text);
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* getCString() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    size_t length() const { return text_.size(); }
    int intValue() const { return parseLeadingInt(text_.c_str()); }
    float floatValue() const { return parseLeadingFloat(text_.c_str()); }
    bool isEqual(const String* other) const { return other && other->text_ == text_; }

    explicit String(std::string text = {}) : text_(std::move(text)) {}
    String(const char* text, size_t length) : text_(text, length) {}

    // Table rows place their strings in the row's block (see ObjectBlock).
    static void* operator new(size_t size) { return ObjectBlock::allocate(size); }
    static void* operator new(size_t, void* at) { return at; }
    static void operator delete(void* object) { ObjectBlock::free(object); }

private:
    std::string text_;
};

// The engine's integer object.
class Integer : public Ref {
public:
    static Integer* create(int value);
    int getValue() const { return value_; }
    explicit Integer(int value = 0) : value_(value) {}

private:
    int value_;
};

}  // namespace engine
