/*
 * Stores numbers, flags and text as bytes in one fixed array and reads them back, with writes and
 * reads sharing a single position. Multi-byte integers pass through writeBigEndian and
 * readBigEndian, which check no bounds themselves, so their callers must do so first. Writing
 * leaves the limit alone: flip belongs between filling and reading, and clear or compact goes back
 * to filling. getLine can leave the position one past the capacity, which is why the cursor
 * methods clamp it.
 */
#include "net/ByteBuffer.h"

#include <cstdio>
#include <cstring>

namespace tova {

// A zero or negative capacity gives an empty array, and the trailing () zeroes the bytes. limit_
// is set from capacity_, so capacity_ must stay declared before limit_ in the class.
ByteBuffer::ByteBuffer(int capacity)
    : buffer_(new char[capacity > 0 ? capacity : 0]()),
      capacity_(capacity > 0 ? capacity : 0),
      limit_(capacity_) {}

// The position stays 0 and the limit is len, so the copy can be read at once, without flip.
ByteBuffer::ByteBuffer(const char* bytes, int offset, int len) : ByteBuffer(len) {
    // A positive capacity_ proves that len is positive too, so it converts cleanly to memcpy's
    // unsigned size. With null bytes or a negative offset the buffer keeps its zeros.
    if (bytes && offset >= 0 && capacity_ > 0) std::memcpy(buffer_.get(), bytes + offset, len);
}

// Bounds are computed in 64 bits so that a huge length can never wrap into an accepted one.
bool ByteBuffer::canWrite(int64_t len) const {
    // Ending exactly at the capacity is allowed: with capacity 10 and position 8, a len of 2
    // passes and 3 does not.
    return position_ >= 0 && len >= 0 && int64_t{position_} + len <= capacity_;
}

bool ByteBuffer::canRead(int64_t len) const {
    return position_ >= 0 && len >= 0 && int64_t{position_} + len <= limit_ && limit_ <= capacity_;
}

// Fills from the last byte backwards, taking the low byte first: 0x0102 in size 2 puts 02 at
// position + 1, then 01 at position.
void ByteBuffer::writeBigEndian(uint64_t v, int size) {
    for (int i = size - 1; i >= 0; --i) {
        buffer_[position_ + i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    position_ += size;
}

uint64_t ByteBuffer::readBigEndian(int size) {
    uint64_t v = 0;
    // The cast to unsigned char stops a byte of 0x80 or more from sign-extending over the higher
    // bits where char is signed. Bytes 01 FF give 1, then 0x1FF, which is 511.
    for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<unsigned char>(buffer_[position_ + i]);
    position_ += size;
    return v;
}

// --- writes ------------------------------------------------------------------------------------

void ByteBuffer::put(const char* bytes, int offset, int len) {
    // canWrite also refuses a negative len, which the cast below would turn into a huge size.
    if (!bytes || offset < 0 || !canWrite(len)) {
        printf(
            "error -ByteBuffer::put(const char* bytes,int offset,int len)---position=%d,len=%d,"
            "capacity=%d\n",
            position_, len, capacity_);
        return;
    }
    std::memcpy(buffer_.get() + position_, bytes + offset, static_cast<size_t>(len));
    position_ += len;
}

void ByteBuffer::putByte(char c) {
    if (!canWrite(1)) {
        printf("error ByteBuffer::putByte----position=%d,len=%d,capacity=%d\n", position_, 1,
               capacity_);
        return;
    }
    buffer_[position_++] = c;
}

void ByteBuffer::put(int c) {
    if (!canWrite(1)) {
        printf("error ByteBuffer::put---position=%d,len=%d,capacity=%d\n", position_, 1, capacity_);
        return;
    }
    // Keeps the low 8 bits only: 300 is stored as 44.
    buffer_[position_++] = static_cast<char>(c);
}

void ByteBuffer::putBoolean(bool b) {
    if (!canWrite(1)) {
        printf("error putBoolean position+len> limit------------position=%d,len=%d,capacity=%d\n",
               position_, 1, capacity_);
        return;
    }
    buffer_[position_++] = b ? 1 : 0;
}

void ByteBuffer::putShort(int16_t v) {
    if (!canWrite(2)) {
        printf("error -ByteBuffer::putShort---position=%d,len=%d,capacity=%d\n", position_, 2,
               capacity_);
        return;
    }
    // Negative values travel as two's complement: -2 goes out as FF FE, and the cast in getShort
    // restores it.
    writeBigEndian(static_cast<uint16_t>(v), 2);
}

void ByteBuffer::putInt(int32_t v) {
    if (!canWrite(4)) {
        printf("error ByteBuffer::putInt--position=%d,len=%d,capacity=%d\n", position_, 4,
               capacity_);
        return;
    }
    writeBigEndian(static_cast<uint32_t>(v), 4);
}

void ByteBuffer::putFloat(float f) {
    if (!canWrite(4)) {
        printf("error -ByteBuffer::putFloat---position=%d,len=%d,capacity=%d\n", position_, 4,
               capacity_);
        return;
    }
    uint32_t bits = 0;
    // Copies the bit pattern instead of converting the value; getFloat does the reverse. With IEEE
    // 754 floats, 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &f, sizeof bits);
    writeBigEndian(bits, 4);
}

void ByteBuffer::putLong(int64_t v) {
    if (!canWrite(8)) {
        printf("error ByteBuffer::putLong-position=%d,len=%d,capacity=%d\n", position_, 8,
               capacity_);
        return;
    }
    writeBigEndian(static_cast<uint64_t>(v), 8);
}

void ByteBuffer::putUTF(const char* text) {
    // The length word is the byte length taken as a signed 16-bit number; a text of 32768 bytes
    // or more therefore writes a length that readers take as "empty", and only the word goes out.
    const int16_t n = static_cast<int16_t>(text ? std::strlen(text) : 0);
    const int body = n > 0 ? n : 0;
    // Length and body are checked together, so a refused text leaves no lone length word behind.
    // "hello" needs 7 bytes; null needs 2 and is written as length 0.
    if (!canWrite(int64_t{body} + 2)) {
        printf("error ByteBuffer::putUTF----position=%d,len=%d,capacity=%d\n", position_, n + 2,
               capacity_);
        return;
    }
    writeBigEndian(static_cast<uint16_t>(n), 2);
    if (body > 0) {
        std::memcpy(buffer_.get() + position_, text, static_cast<size_t>(body));
        position_ += body;
    }
}

void ByteBuffer::putUTF(const std::string& text) {
    putUTF(text.c_str());
}

void ByteBuffer::setIntAt(int32_t v, int index) {
    // The index counts from the start of the array and is bound by the capacity, not the limit, so
    // a length field can be filled in after its body is written.
    if (index < 0 || int64_t{index} + 4 > capacity_) {
        printf("error ByteBuffer::setIntAt--index=%d,len=%d,capacity=%d\n", index, 4, capacity_);
        return;
    }
    // writeBigEndian works at the position and advances it, so the position is lent to it and then
    // put back.
    const int saved = position_;
    position_ = index;
    writeBigEndian(static_cast<uint32_t>(v), 4);
    position_ = saved;
}

// --- reads -------------------------------------------------------------------------------------

char ByteBuffer::get() {
    if (!canRead(1)) {
        printf("error ByteBuffer::get() position+1> limit------------position=%d,limit=%d\n",
               position_, limit_);
        return 0;
    }
    return buffer_[position_++];
}

char ByteBuffer::getByte() {
    if (!canRead(1)) {
        printf("error ByteBuffer::getByte() position+1> limit------------position=%d,limit=%d\n",
               position_, limit_);
        return 0;
    }
    return buffer_[position_++];
}

bool ByteBuffer::getBoolean() {
    if (!canRead(1)) {
        printf("error ByteBuffer::getBoolean() position+1> limit------------position=%d,limit=%d\n",
               position_, limit_);
        return false;
    }
    return buffer_[position_++] != 0;
}

int16_t ByteBuffer::getShort() {
    if (!canRead(2)) {
        printf("error ByteBuffer::getShort() position+2> limit------------position=%d,limit=%d\n",
               position_, limit_);
        return 0;
    }
    return static_cast<int16_t>(readBigEndian(2));
}

int32_t ByteBuffer::getInt() {
    if (!canRead(4)) {
        printf("error ByteBuffer::getInt() position+4> limit------------position=%d,limit=%d\n",
               position_, limit_);
        return 0;
    }
    return static_cast<int32_t>(readBigEndian(4));
}

float ByteBuffer::getFloat() {
    if (!canRead(4)) {
        printf("error ByteBuffer::getFloat() position+4> limit------------position=%d,limit=%d\n",
               position_, limit_);
        return 0.0f;
    }
    const uint32_t bits = static_cast<uint32_t>(readBigEndian(4));
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int64_t ByteBuffer::getLong() {
    if (!canRead(8)) {
        printf("error ByteBuffer::getLong() position+8> limit------------position=%d,limit=%d\n",
               position_, limit_);
        return 0;
    }
    return static_cast<int64_t>(readBigEndian(8));
}

void ByteBuffer::get(char* bytes, int offset, int len) {
    // These arguments give no usable range to fill, so the call returns before the zero-fill and
    // without a diagnostic.
    if (!bytes || offset < 0 || len < 0) return;
    if (!canRead(len)) {
        printf(
            "error ByteBuffer::get(char* bytes,int offset,int len) position+len> "
            "limit------------position=%d,len=%d,limit=%d\n",
            position_, len, limit_);
        std::memset(bytes + offset, 0, static_cast<size_t>(len));
        return;
    }
    std::memcpy(bytes + offset, buffer_.get() + position_, static_cast<size_t>(len));
    position_ += len;
}

void ByteBuffer::getUTF(std::string& out) {
    out.clear();
    if (!canRead(2)) return;
    const int start = position_;
    const int16_t n = static_cast<int16_t>(readBigEndian(2));
    // A zero or negative length is a complete, empty text: its two bytes stay consumed.
    if (n <= 0) return;
    if (!canRead(n)) {
        // Goes back to the length word, so a later call reads the same text from its beginning.
        position_ = start;
        return;
    }
    out.assign(buffer_.get() + position_, static_cast<size_t>(n));
    position_ += n;
}

std::string ByteBuffer::getUTF() {
    std::string text;
    getUTF(text);
    return text;
}

// Keeps the stored byte order, unlike getInt, and prints nothing on refusal. dst must have room
// for 4 bytes.
void ByteBuffer::getAsBytes(unsigned char* dst) {
    if (!canRead(4)) {
        std::memset(dst, 0, 4);
        return;
    }
    std::memcpy(dst, buffer_.get() + position_, 4);
    position_ += 4;
}

int32_t ByteBuffer::getLength(int index) const {
    const int64_t at = int64_t{position_} + index;
    // With position 4 and limit 12, index 4 reads bytes 8 to 11 and index 5 returns 0. A stored
    // zero also gives 0, so the result alone does not show a refusal.
    if (position_ < 0 || index < 0 || at + 4 > limit_ || limit_ > capacity_) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(buffer_[at + i]);
    return static_cast<int32_t>(v);
}

std::string ByteBuffer::getLine() {
    if (position_ < 0 || position_ >= capacity_) return {};
    const char* start = buffer_.get() + position_;
    const void* newline = std::memchr(start, '\n', static_cast<size_t>(capacity_ - position_));
    if (!newline) {
        std::string rest(start, static_cast<size_t>(capacity_ - position_));
        // One past the capacity marks the unended last line as taken; canRead and canWrite then
        // refuse even a len of 0. For "ab\ncd" in capacity 5, the calls return "ab" (position 3),
        // "cd" (position 6), then empty text.
        position_ = capacity_ + 1;
        return rest;
    }
    const size_t n = static_cast<size_t>(static_cast<const char*>(newline) - start);
    position_ += static_cast<int>(n) + 1;
    return std::string(start, n);
}

// --- cursor ------------------------------------------------------------------------------------

void ByteBuffer::setPosition(int p) {
    if (p > limit_)
        printf("error ByteBuffer::setPosition p> limit------------p=%d,limit=%d\n", p, limit_);
    // p equal to the capacity is accepted, as that is where a completely filled buffer stands.
    if (p < 0 || p > capacity_) return;
    position_ = p;
}

// The bytes are not erased, and with the limit at the capacity the old ones remain readable.
void ByteBuffer::clear() {
    position_ = 0;
    limit_ = capacity_;
}

void ByteBuffer::flip() {
    // After 3 bytes written, the limit becomes 3. A second flip before any read would set it to 0
    // and hide them.
    limit_ = position_ < 0 ? 0 : (position_ > capacity_ ? capacity_ : position_);
    position_ = 0;
}

void ByteBuffer::compact() {
    const int kept = (position_ >= 0 && position_ < limit_) ? limit_ - position_ : 0;
    // The two ranges can overlap, as when 6 bytes move down by 2, so this needs memmove, not
    // memcpy. At position 0 the bytes are already in place.
    if (position_ > 0 && kept > 0)
        std::memmove(buffer_.get(), buffer_.get() + position_, static_cast<size_t>(kept));
    // The next write lands right after the kept bytes.
    position_ = kept;
    limit_ = capacity_;
}

std::vector<char> ByteBuffer::toByteArray() const {
    // Counts up to the position, not the limit, so take the copy before flip; straight after it
    // the result is empty.
    const int n = position_ < 0 ? 0 : (position_ > capacity_ ? capacity_ : position_);
    return std::vector<char>(buffer_.get(), buffer_.get() + n);
}

}  // namespace tova
