#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tova {

// A big-endian cursor over one owned, fixed-size byte array, in the manner of a network byte
// buffer. Writes are bounded by the capacity, reads by the limit. Nothing grows the array or
// throws: an operation whose bound is not met prints one diagnostic line to standard output,
// leaves the position where it was and, for reads, returns 0. Not locked: each buffer belongs to
// one thread.
class ByteBuffer {
public:
    explicit ByteBuffer(int capacity);
    // Copies the `len` bytes that start `offset` bytes into `bytes`; limit = capacity = len.
    ByteBuffer(const char* bytes, int offset, int len);
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // --- writes -------------------------------------------------------------------------------
    void put(const char* bytes, int offset, int len);
    void putByte(char c);
    void put(int c);  // one byte
    void putBoolean(bool b);
    void putShort(int16_t v);
    void putInt(int32_t v);
    void putFloat(float f);
    void putLong(int64_t v);
    // Two-byte length (the byte length as a signed 16-bit number), then the bytes.
    void putUTF(const char* text);
    void putUTF(const std::string& text);
    void setIntAt(int32_t v, int index);  // the position does not move

    // A four-byte count, then each element with the write of its type.
    template <class T>
    void putArray(const std::vector<T>& values);

    // --- reads --------------------------------------------------------------------------------
    char get();
    char getByte();
    bool getBoolean();
    int16_t getShort();
    int32_t getInt();
    float getFloat();
    int64_t getLong();
    // Stores `len` bytes at bytes + offset; a refused read zero-fills those bytes.
    void get(char* bytes, int offset, int len);
    void get(char* bytes, int len) { get(bytes, 0, len); }
    // A getShort length, then that many bytes. A missing length or missing bytes give the empty
    // text and leave the position where it was.
    void getUTF(std::string& out);
    std::string getUTF();
    // Four raw bytes; when they are not there `dst` is zero-filled and the position stays.
    void getAsBytes(unsigned char* dst);
    // The big-endian int at position + index; the position does not move. 0 when out of bounds.
    int32_t getLength(int index) const;

    // A getInt count, then that many elements; or `count` elements without a count.
    template <class T>
    void getArray(std::vector<T>& out);
    template <class T>
    void getArray(std::vector<T>& out, int count);

    // The bytes up to the next newline (scanning to the capacity); the position moves past it.
    std::string getLine();

    // --- cursor -------------------------------------------------------------------------------
    int remaining() const { return limit_ - position_; }
    int getPosition() const { return position_; }
    int getLimit() const { return limit_; }
    int getCapacity() const { return capacity_; }
    char* getBuffer() { return buffer_.get(); }
    const char* getBuffer() const { return buffer_.get(); }
    // Sets the position even beyond the limit (with a diagnostic); a position outside the array
    // is refused.
    void setPosition(int p);
    void clear();
    void flip();
    void rewind() { position_ = 0; }
    // Moves the unread bytes [position, limit) to the start; position = bytes kept,
    // limit = capacity.
    void compact();
    // A copy of the first `position` bytes.
    std::vector<char> toByteArray() const;

private:
    bool canWrite(int64_t len) const;
    bool canRead(int64_t len) const;
    void writeBigEndian(uint64_t v, int size);
    uint64_t readBigEndian(int size);
    template <class T>
    void putElement(const T& value);
    template <class T>
    T getElement();

    std::unique_ptr<char[]> buffer_;
    int position_ = 0;
    int capacity_ = 0;
    int limit_ = 0;
};

template <class T>
void ByteBuffer::putElement(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        putBoolean(value);
    } else if constexpr (std::is_same_v<T, char>) {
        putByte(value);
    } else if constexpr (std::is_same_v<T, int16_t>) {
        putShort(value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        putInt(value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        putLong(value);
    } else {
        static_assert(std::is_same_v<T, std::string>, "no array form for this element type");
        putUTF(value);
    }
}

template <class T>
T ByteBuffer::getElement() {
    if constexpr (std::is_same_v<T, bool>) {
        return getBoolean();
    } else if constexpr (std::is_same_v<T, char>) {
        return getByte();
    } else if constexpr (std::is_same_v<T, int16_t>) {
        return getShort();
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return getInt();
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return getLong();
    } else {
        static_assert(std::is_same_v<T, std::string>, "no array form for this element type");
        return getUTF();
    }
}

template <class T>
void ByteBuffer::putArray(const std::vector<T>& values) {
    putInt(static_cast<int32_t>(values.size()));
    for (const T& value : values) putElement<T>(value);
}

template <class T>
void ByteBuffer::getArray(std::vector<T>& out, int count) {
    for (int i = 0; i < count; ++i) out.push_back(getElement<T>());
}

template <class T>
void ByteBuffer::getArray(std::vector<T>& out) {
    const int32_t count = getInt();
    // A count can never exceed what is left to read; a forged one must not make us loop.
    if (count > 0 && count <= remaining()) getArray(out, count);
}

}  // namespace tova
