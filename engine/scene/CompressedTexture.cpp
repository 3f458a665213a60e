/*
 * Checks a container's header, opens its optional seal on a copy and inflates the pixels into an
 * RGBA buffer whose size the header fixes beforehand. Decoding and sealing both start with the
 * header reader, so later steps can rely on sides in range and a payload length that matches the
 * data. One XOR routine serves for sealing and opening. Failures return false with the reason in
 * `error`.
 */
#include "scene/CompressedTexture.h"

#include <zlib.h>

#include <cstring>

#include "platform/TextureKey.h"

namespace engine {

namespace {

const unsigned char kSignature[4] = {'T', 'V', 'T', 'X'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kSealed = 0x01;
constexpr uint8_t kPremultiplied = 0x02;

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters: 00 02
// 00 00 reads as 512.
uint32_t readLittle32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The seal: the payload XORed with a xorshift128 stream started from the key. Its job is that of
// the texture key on a device (pictures cannot be lifted out of the package as they stand), not
// secrecy against someone holding the key.
void applySeal(unsigned char* data, size_t size, const uint32_t key[4]) {
    uint32_t s[4] = {key[0] ^ 0x9E3779B9u, key[1] ^ 0x243F6A88u, key[2] ^ 0xB7E15162u,
                     key[3] ^ 0x6A09E667u};
    if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;  // xorshift never leaves the all-zero state
    auto next = [&s] {
        uint32_t t = s[3];
        t ^= t << 11;
        t ^= t >> 8;
        s[3] = s[2];
        s[2] = s[1];
        s[1] = s[0];
        t ^= s[0] ^ (s[0] >> 19);
        s[0] = t;
        return t;
    };
    // The first 16 words are dropped to let the key bits mix through the state. Sealing and
    // opening must drop the same number, or the streams no longer line up.
    for (int i = 0; i < 16; ++i) next();
    // Each word covers four bytes, lowest byte first. A 6-byte payload takes two words and uses
    // only the low half of the second.
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t word = next();
        for (size_t b = 0; b < 4 && i + b < size; ++b)
            data[i + b] ^= static_cast<unsigned char>(word >> (8 * b));
    }
}

}  // namespace

bool isCompressedTexture(const unsigned char* bytes, size_t size) {
    return bytes && size >= sizeof kSignature && std::memcmp(bytes, kSignature, 4) == 0;
}

bool readCompressedTextureHeader(const unsigned char* bytes, size_t size,
                                 CompressedTextureInfo& info, std::string& error) {
    if (!isCompressedTexture(bytes, size)) {
        error = "not a compressed texture (no TVTX signature)";
        return false;
    }
    // The signature test vouches for four bytes only; the fixed offsets read below, up to byte 19,
    // need this check first.
    if (size < kCompressedTextureHeaderSize) {
        error = "the header is cut short";
        return false;
    }
    if (bytes[4] != kVersion) {
        error = "unknown container version " + std::to_string(bytes[4]);
        return false;
    }
    info.sealed = (bytes[5] & kSealed) != 0;
    info.premultiplied = (bytes[5] & kPremultiplied) != 0;
    info.width = readLittle32(bytes + 8);
    info.height = readLittle32(bytes + 12);
    info.payloadSize = readLittle32(bytes + 16);
    // With both sides at most 8192 the pixels take at most 268,435,456 bytes, which fits the
    // 32-bit count handed to zlib later.
    if (info.width == 0 || info.height == 0 || info.width > kCompressedTextureMaxSide ||
        info.height > kCompressedTextureMaxSide) {
        error = "size " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                " is out of range";
        return false;
    }
    // Must match exactly: a 120-byte container has to announce 100. The subtraction cannot wrap,
    // since shorter data was refused above.
    if (info.payloadSize != size - kCompressedTextureHeaderSize) {
        error = "the payload is " + std::to_string(size - kCompressedTextureHeaderSize) +
                " bytes, the header says " + std::to_string(info.payloadSize);
        return false;
    }
    return true;
}

bool decodeCompressedTexture(const unsigned char* bytes, size_t size, const uint32_t key[4],
                             std::vector<uint8_t>& rgba, CompressedTextureInfo& info,
                             std::string& error) {
    if (!readCompressedTextureHeader(bytes, size, info, error)) return false;
    // The input is const and the seal is undone in place, hence the copy.
    std::vector<unsigned char> payload(bytes + kCompressedTextureHeaderSize, bytes + size);
    if (info.sealed) applySeal(payload.data(), payload.size(), key);
    const size_t expected = size_t(info.width) * size_t(info.height) * 4;
    rgba.assign(expected, 0);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        error = "zlib does not start";
        return false;
    }
    stream.next_in = payload.data();
    stream.avail_in = static_cast<uInt>(payload.size());
    stream.next_out = rgba.data();
    stream.avail_out = static_cast<uInt>(expected);
    // All input and the whole output buffer are supplied at once, so one call must finish the
    // stream; anything but Z_STREAM_END is a failure.
    const int result = inflate(&stream, Z_FINISH);
    const size_t produced = expected - stream.avail_out;
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    // A stream may end properly and still be refused, for too few pixels or for bytes left after
    // it. One that needs more room or more input gives Z_BUF_ERROR and is reported as a size
    // mismatch.
    if (result != Z_STREAM_END || produced != expected || trailing) {
        rgba.clear();
        error = result == Z_STREAM_END || result == Z_BUF_ERROR
                    ? "the pixels are not " + std::to_string(info.width) + " x " +
                          std::to_string(info.height)
                    : std::string("the stream does not inflate") +
                          (info.sealed ? " (wrong texture key?)" : "");
        return false;
    }
    return true;
}

bool decodeCompressedTexture(const unsigned char* bytes, size_t size, std::vector<uint8_t>& rgba,
                             CompressedTextureInfo& info, std::string& error) {
    // The parts are fetched on each call, so a changed part takes effect from the next decode.
    uint32_t key[4];
    for (int i = 0; i < 4; ++i) key[i] = getCompressedTextureKeyPart(i);
    return decodeCompressedTexture(bytes, size, key, rgba, info, error);
}

bool sealCompressedTexture(std::vector<unsigned char>& bytes, const uint32_t key[4],
                           std::string& error) {
    CompressedTextureInfo info;
    if (!readCompressedTextureHeader(bytes.data(), bytes.size(), info, error)) return false;
    // A second pass with the same key would cancel the first and leave plain bytes under a sealed
    // flag.
    if (info.sealed) {
        error = "already sealed";
        return false;
    }
    // XOR keeps the length, so the flag is the only header byte that changes.
    bytes[5] |= kSealed;
    applySeal(bytes.data() + kCompressedTextureHeaderSize,
              bytes.size() - kCompressedTextureHeaderSize, key);
    return true;
}

}  // namespace engine
