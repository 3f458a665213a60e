#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "base/Ref.h"

namespace engine {

// Reads a decimal integer the way the engine's string objects do: optional blanks and sign, then
// the leading digits; 0 when there are none. Out-of-range values saturate instead of overflowing.
int parseLeadingInt(const char* text);
// printf into a std::string.
std::string formatString(const char* format, va_list args);
float parseLeadingFloat(const char* text);

// The engine's string object. Its text is immutable. String::create keeps the text in the same
// allocation as the object, and a table row's strings keep theirs in the row's block (see
// Dictionary::createRow); a string made with new or on the stack holds a copy of its own.
class String final : public Ref {
public:
    static String* create(const std::string& text);
    static String* create(const char* text, size_t length);
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* getCString() const { return text_; }
    std::string_view str() const { return {text_, length_}; }
    size_t length() const { return length_; }
    int intValue() const { return parseLeadingInt(text_); }
    float floatValue() const { return parseLeadingFloat(text_); }
    bool isEqual(const String* other) const { return other && other->str() == str(); }

    explicit String(const std::string& text = {}) : String(text.data(), text.size()) {}
    String(const char* text, size_t length);
    ~String() override;

    static void* operator new(size_t size) { return ObjectBlock::allocate(size); }
    static void* operator new(size_t, void* at) { return at; }
    static void operator delete(void* object) { ObjectBlock::free(object); }

private:
    friend class Dictionary;

    struct Borrowed {};
    String(Borrowed, const char* text, size_t length) : text_(text), length_(length) {}
    String(CountedByMaker counted, const char* text, size_t length)
        : Ref(counted), text_(text), length_(length) {}
    // For a table row (Dictionary::createRow): a string placed in `block` whose text (`length`
    // bytes and a zero byte) lies at `text`, in memory that lives as long as the block. Its
    // maker counts it among the live objects. Its destructor has nothing to do but that count.
    static String* placeInBlock(ObjectBlock& block, const char* text, size_t length);

    bool owned_ = false;  // text_ is a copy of its own (a string made with new or on the stack)
    const char* text_;
    size_t length_;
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
