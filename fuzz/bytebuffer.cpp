// ByteBuffer operations chosen and fed by the input, over one small buffer: every write, read and
// cursor move with arbitrary lengths, offsets and positions.
#include "net/ByteBuffer.h"

#include <vector>

#include "FuzzSupport.h"

using namespace tova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // Reading the byte as signed gives capacities from -128 to 127, so the buffer stays small
    // enough for short inputs to fill it.
    const int capacity = static_cast<int8_t>(in.byte());  // negative sizes included
    ByteBuffer buffer(capacity);
    // Case 19 writes at an offset of at most 39 with a length of at most 199, so no more than 238
    // of these bytes are asked for. Raising either limit means checking this size again.
    char scratch[300];
    while (in.left() > 0) {
        // The low five bits pick the operation and the top bit picks how n is read. The two do not
        // disturb each other because 0x80 is a multiple of 32: 0x85 is still case 5, but with a
        // full 32-bit n.
        const uint8_t op = in.byte();
        // Lengths and offsets: mostly small, sometimes anything.
        const int n = (op & 0x80) ? in.i32() : static_cast<int8_t>(in.byte());
        switch (op % 32) {
            case 0: {
                const std::string bytes = in.text();
                // A negative n, or one beyond the text, becomes the text's own length, so put() is
                // never told to read past the source string.
                buffer.put(bytes.data(), 0,
                           n < 0 || n > static_cast<int>(bytes.size())
                               ? static_cast<int>(bytes.size())
                               : n);
                break;
            }
            case 1:
                buffer.putByte(static_cast<char>(n));
                break;
            case 2:
                buffer.put(n);
                break;
            case 3:
                buffer.putBoolean(n & 1);
                break;
            case 4:
                buffer.putShort(static_cast<int16_t>(n));
                break;
            case 5:
                buffer.putInt(n);
                break;
            case 6:
                buffer.putFloat(static_cast<float>(n));
                break;
            case 7:
                // Widened before the multiplication, so even the extremes of n stay near 2^51 and
                // cannot overflow.
                buffer.putLong(int64_t{n} * 1048576);
                break;
            case 8:
                buffer.putUTF(in.text());
                break;
            case 9:
                buffer.setIntAt(n, static_cast<int8_t>(in.byte()));
                break;
            case 10:
                // The cast to unsigned comes before the remainder to keep the count from going
                // negative: n = -1 becomes 255, which gives 7 elements of -1.
                buffer.putArray(std::vector<int32_t>(static_cast<uint8_t>(n) % 8, n));
                break;
            case 11:
                buffer.putArray(std::vector<std::string>(static_cast<uint8_t>(n) % 4, "ab"));
                break;
            case 12:
                buffer.get();
                break;
            case 13:
                buffer.getByte();
                break;
            case 14:
                buffer.getBoolean();
                break;
            case 15:
                buffer.getShort();
                break;
            case 16:
                buffer.getInt();
                break;
            case 17:
                buffer.getFloat();
                break;
            case 18:
                buffer.getLong();
                break;
            case 19: {
                const int offset = static_cast<uint8_t>(in.byte()) % 40;
                // Positive lengths are cut to fit scratch (450 becomes 50), while zero and
                // negative ones go through unchanged to exercise those paths.
                const int len = n > 0 ? n % 200 : n;
                buffer.get(scratch, offset, len);
                break;
            }
            case 20:
                buffer.getUTF();
                break;
            case 21: {
                unsigned char four[4];
                buffer.getAsBytes(four);
                break;
            }
            case 22:
                buffer.getLength(n);
                break;
            case 23: {
                std::vector<int32_t> values;
                buffer.getArray(values);
                break;
            }
            case 24: {
                std::vector<std::string> texts;
                buffer.getArray(texts);
                break;
            }
            case 25: {
                std::vector<int16_t> values;
                buffer.getArray(values, static_cast<uint8_t>(n) % 16);
                break;
            }
            case 26:
                buffer.getLine();
                break;
            case 27:
                buffer.setPosition(n);
                break;
            case 28:
                buffer.clear();
                break;
            case 29:
                buffer.flip();
                break;
            case 30:
                buffer.compact();
                break;
            default: {
                // Reached only by 31, the one remainder without a case of its own.
                buffer.rewind();
                buffer.toByteArray();
                break;
            }
        }
        // Checked after each operation, so a broken limit is caught at the step that caused it. It
        // also requires the constructor to turn a negative size into a capacity of at least zero,
        // since no limit could satisfy both halves otherwise.
        if (buffer.getLimit() < 0 || buffer.getLimit() > buffer.getCapacity()) std::abort();
    }
    return 0;
}
