#include "data/TovaDes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/DesBitslice.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "platform/FileUtils.h"

namespace tova {

namespace {

// --- DES (FIPS 46-3) ---------------------------------------------------------------------------
// Bit 1 of a block or key is the most significant bit of its first byte, as in the standard; the
// tables below are the standard's, so the cipher is plain DES in electronic-codebook mode.

constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// S1 to S8, each as four rows of sixteen columns.
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

constexpr uint32_t rotl(uint32_t v, unsigned n) {
    return (v << n) | (v >> (32 - n));
}
constexpr uint32_t rotr(uint32_t v, unsigned n) {
    return (v >> n) | (v << (32 - n));
}

// The halves are kept rotated left by one bit during the rounds, so that every 6-bit group of
// the E expansion is a plain byte-aligned field of either the half or the half rotated by four.
// Each table entry is one S-box's output already passed through P, in that rotated form.
struct SpTables {
    uint32_t box[8][64];
};

constexpr SpTables makeSpTables() {
    SpTables sp{};
    for (int b = 0; b < 8; ++b) {
        for (int v = 0; v < 64; ++v) {
            const int row = ((v >> 4) & 2) | (v & 1);
            const int col = (v >> 1) & 15;
            const uint32_t in = uint32_t{kS[b][row * 16 + col]} << (28 - 4 * b);
            uint32_t out = 0;
            for (int j = 0; j < 32; ++j)
                if ((in >> (32 - kP[j])) & 1u) out |= 1u << (31 - j);
            sp.box[b][v] = rotl(out, 1);
        }
    }
    return sp;
}

constexpr SpTables kSp = makeSpTables();

// Subkeys of the sixteen rounds in the order they are applied, two words each: the groups 1, 3,
// 5, 7 and the groups 2, 4, 6, 8 of the 48-bit subkey, one group per byte.
struct Subkeys {
    uint32_t k[32];
};

// Only the first 8 bytes of the key count; a shorter key is zero-filled.
Subkeys makeSubkeys(const std::string& key, bool decrypt) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), std::min<size_t>(key.size(), 8));
    uint64_t k64 = 0;
    for (unsigned char b : bytes) k64 = (k64 << 8) | b;

    uint32_t c = 0, d = 0;
    for (int i = 0; i < 28; ++i) c = (c << 1) | ((k64 >> (64 - kPc1[i])) & 1u);
    for (int i = 28; i < 56; ++i) d = (d << 1) | ((k64 >> (64 - kPc1[i])) & 1u);

    Subkeys out{};
    for (int round = 0; round < 16; ++round) {
        const unsigned s = kShifts[round];
        c = ((c << s) | (c >> (28 - s))) & 0x0fffffffu;
        d = ((d << s) | (d >> (28 - s))) & 0x0fffffffu;
        const uint64_t cd = (uint64_t{c} << 28) | d;
        uint64_t sub = 0;
        for (int j = 0; j < 48; ++j) sub = (sub << 1) | ((cd >> (56 - kPc2[j])) & 1u);
        uint32_t g[8];
        for (int i = 0; i < 8; ++i) g[i] = static_cast<uint32_t>(sub >> (42 - 6 * i)) & 63u;
        const int slot = decrypt ? 15 - round : round;
        out.k[2 * slot] = (g[0] << 24) | (g[2] << 16) | (g[4] << 8) | g[6];
        out.k[2 * slot + 1] = (g[1] << 24) | (g[3] << 16) | (g[5] << 8) | g[7];
    }
    return out;
}

// The same subkeys one bit per mask, for the bitsliced cipher: bit j of a round key is bit
// 5 - j % 6 of its group j / 6, and the groups lie in the two words as makeSubkeys packs them.
BitsliceKeys bitsliceKeys(const Subkeys& keys) {
    BitsliceKeys sliced{};
    for (int round = 0; round < 16; ++round) {
        for (int j = 0; j < 48; ++j) {
            const int group = j / 6;
            const uint32_t word = keys.k[2 * round + (group & 1)];
            const uint32_t bits = (word >> (24 - 8 * (group >> 1))) & 63u;
            sliced.bit[round][j] = ((bits >> (5 - j % 6)) & 1u) ? ~uint64_t{0} : 0;
        }
    }
    return sliced;
}

inline uint32_t load32be(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void store32be(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// IP as a sequence of bit-group swaps between the halves, ending in the rotated form.
inline void initialPermutation(uint32_t& l, uint32_t& r) {
    uint32_t w = ((l >> 4) ^ r) & 0x0f0f0f0fu;
    r ^= w;
    l ^= w << 4;
    w = ((l >> 16) ^ r) & 0x0000ffffu;
    r ^= w;
    l ^= w << 16;
    w = ((r >> 2) ^ l) & 0x33333333u;
    l ^= w;
    r ^= w << 2;
    w = ((r >> 8) ^ l) & 0x00ff00ffu;
    l ^= w;
    r ^= w << 8;
    r = rotl(r, 1);
    w = (l ^ r) & 0xaaaaaaaau;
    l ^= w;
    r ^= w;
    l = rotl(l, 1);
}

// IP⁻¹ of the preoutput (l holding L16, r holding R16): the swaps of IP undone in reverse
// order; the first output word ends up in r.
inline void finalPermutation(uint32_t& l, uint32_t& r) {
    r = rotr(r, 1);
    uint32_t w = (l ^ r) & 0xaaaaaaaau;
    l ^= w;
    r ^= w;
    l = rotr(l, 1);
    w = ((l >> 8) ^ r) & 0x00ff00ffu;
    r ^= w;
    l ^= w << 8;
    w = ((l >> 2) ^ r) & 0x33333333u;
    r ^= w;
    l ^= w << 2;
    w = ((r >> 16) ^ l) & 0x0000ffffu;
    l ^= w;
    r ^= w << 16;
    w = ((r >> 4) ^ l) & 0x0f0f0f0fu;
    l ^= w;
    r ^= w << 4;
}

inline uint32_t feistel(uint32_t r, const uint32_t* k) {
    const uint32_t a = rotr(r, 4) ^ k[0];
    const uint32_t b = r ^ k[1];
    return kSp.box[0][(a >> 24) & 63] ^ kSp.box[2][(a >> 16) & 63] ^ kSp.box[4][(a >> 8) & 63] ^
           kSp.box[6][a & 63] ^ kSp.box[1][(b >> 24) & 63] ^ kSp.box[3][(b >> 16) & 63] ^
           kSp.box[5][(b >> 8) & 63] ^ kSp.box[7][b & 63];
}

// Runs `N` consecutive blocks through the cipher side by side: their round chains are
// independent, so the processor overlaps the table look-ups of one with those of the others.
template <size_t N>
inline void cryptLanes(const uint32_t* k, const unsigned char* in, unsigned char* out) {
    uint32_t l[N], r[N];
    for (size_t j = 0; j < N; ++j) {
        l[j] = load32be(in + 8 * j);
        r[j] = load32be(in + 8 * j + 4);
        initialPermutation(l[j], r[j]);
    }
    for (int round = 0; round < 32; round += 4) {
        for (size_t j = 0; j < N; ++j) l[j] ^= feistel(r[j], k + round);
        for (size_t j = 0; j < N; ++j) r[j] ^= feistel(l[j], k + round + 2);
    }
    // No swap after the last round: the preoutput is R16 L16.
    for (size_t j = 0; j < N; ++j) {
        finalPermutation(l[j], r[j]);
        store32be(out + 8 * j, r[j]);
        store32be(out + 8 * j + 4, l[j]);
    }
}

// Enciphers or deciphers (by the order of the subkeys) whole blocks; `in` may equal `out`. Long
// runs go through the bitsliced cipher, the rest (and short inputs) through the tables.
void cryptBlocks(const Subkeys& keys, const unsigned char* in, unsigned char* out, size_t blocks) {
    size_t i = 0;
    if (blocks >= kBitsliceBatch) {
        const BitsliceKeys sliced = bitsliceKeys(keys);
        i = bitsliceCryptWide(sliced, in, out, blocks);
        i += bitsliceCrypt(sliced, in + 8 * i, out + 8 * i, blocks - i);
    }
    constexpr size_t kLanes = 4;  // more lanes run out of registers and spill
    for (; i + kLanes <= blocks; i += kLanes) cryptLanes<kLanes>(keys.k, in + 8 * i, out + 8 * i);
    for (; i < blocks; ++i) cryptLanes<1>(keys.k, in + 8 * i, out + 8 * i);
}

// Reads the whole of an open file; false on a read error. A regular file comes in one read.
bool readAll(std::FILE* file, std::vector<unsigned char>& bytes) {
    struct stat info;
    size_t size = 65536;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0)
        size = static_cast<size_t>(info.st_size) + 1;  // the extra byte finds the end at once
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(std::max(size, 2 * used));
        const size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file);
        used += got;
        if (got == 0) break;
    }
    bytes.resize(used);
    return !std::ferror(file);
}

// Writes `size` bytes as the whole content of the file, which is created when missing. An
// existing file is overwritten in place and cut to the new size rather than truncated first:
// file systems flush a file that is truncated to nothing and written again when it is closed,
// which made every pass through the temporary file wait for the disk.
bool overwriteFile(const std::string& path, const unsigned char* bytes, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    const bool written = done == size && ftruncate(fd, static_cast<off_t>(size)) == 0;
    return close(fd) == 0 && written;
}

// Deciphers whole blocks in place and returns the length of the plaintext without its padding.
size_t decipherInPlace(const std::string& key, unsigned char* bytes, size_t blocks) {
    if (!blocks) return 0;
    cryptBlocks(makeSubkeys(key, true), bytes, bytes, blocks);
    const unsigned char* last = bytes + (blocks - 1) * 8;
    const unsigned p = last[7];
    if (p >= 1 && p <= 7 &&
        std::all_of(last + 8 - p, last + 7, [](unsigned char b) { return b == 0; }))
        return blocks * 8 - p;
    return blocks * 8;
}

// --- XXTEA ---------------------------------------------------------------------------------------

constexpr uint32_t kDelta = 0x9e3779b9u;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const uint32_t* k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Little-endian words of `length` bytes, the trailing partial word zero-filled.
std::vector<uint32_t> toWords(const unsigned char* bytes, size_t length, size_t words) {
    std::vector<uint32_t> v(words, 0);
    for (size_t i = 0; i < length; ++i) v[i / 4] |= uint32_t{bytes[i]} << (8 * (i % 4));
    return v;
}

void fromWords(const std::vector<uint32_t>& v, unsigned char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(v[i / 4] >> (8 * (i % 4)));
}

}  // namespace

void xxteaEncipher(uint32_t* v, size_t n, const uint32_t k[4]) {
    if (n < 2) return;
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, n - 1, e, k);
    } while (--rounds);
}

void xxteaDecipher(uint32_t* v, size_t n, const uint32_t k[4]) {
    if (n < 2) return;
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z;
    do {
        const uint32_t e = (sum >> 2) & 3;
        for (size_t p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, 0, e, k);
        sum -= kDelta;
    } while (--rounds);
}

BitsliceKeys makeBitsliceKeys(const std::string& key, bool decrypt) {
    return bitsliceKeys(makeSubkeys(key, decrypt));
}

// --- TovaDes -------------------------------------------------------------------------------------

TovaDes* TovaDes::sharedDesHelper() {
    static TovaDes* helper = new TovaDes();
    return helper;
}

engine::Data TovaDes::DES_Encrypt_ByChar(const unsigned char* data, const std::string& key,
                                         size_t length) {
    if (!data && length) return {};
    const size_t full = length / 8;
    const size_t rest = length % 8;
    engine::Data out = engine::Data::withSize(full * 8 + (rest ? 8 : 0));
    const Subkeys keys = makeSubkeys(key, false);
    cryptBlocks(keys, data, out.getBytes(), full);
    if (rest) {
        // The last piece: its bytes, zeros up to byte 6, and the count of added bytes in byte 7.
        unsigned char last[8] = {};
        std::memcpy(last, data + full * 8, rest);
        last[7] = static_cast<unsigned char>(8 - rest);
        cryptBlocks(keys, last, out.getBytes() + full * 8, 1);
    }
    return out;
}

// The format only holds whole blocks. Zero bytes give an empty (not null) plaintext; a trailing
// partial block is deciphered as if zero-filled, so damaged data yields noise at the end rather
// than a read past the buffer.
engine::Data TovaDes::DES_Decrypt_ByChar(const unsigned char* data, const std::string& key,
                                         size_t length) {
    if (!data && length) return {};
    engine::Data out = engine::Data::withSize((length + 7) / 8 * 8);
    if (length) std::memcpy(out.getBytes(), data, length);
    out.truncate(decipherInPlace(key, out.getBytes(), out.getSize() / 8));
    return out;
}

size_t TovaDes::DES_Decrypt_InPlace(unsigned char* bytes, size_t blocks, const std::string& key,
                                    bool last) {
    if (last) return decipherInPlace(key, bytes, blocks);
    cryptBlocks(makeSubkeys(key, true), bytes, bytes, blocks);
    return blocks * 8;
}

int32_t TovaDes::DES_Encrypt(const std::string& plainPath, const std::string& key,
                             const std::string& cipherPath) {
    std::FILE* in = std::fopen(plainPath.c_str(), "rb");
    if (!in) return -1;
    std::vector<unsigned char> plain;
    const bool read = readAll(in, plain);
    std::fclose(in);
    if (!read) return -1;
    const engine::Data cipher = DES_Encrypt_ByChar(plain.data(), key, plain.size());
    return overwriteFile(cipherPath, cipher.getBytes(), cipher.getSize()) ? 1 : -3;
}

int32_t TovaDes::DES_Decrypt(const std::string& cipherPath, const std::string& key,
                             const std::string& plainPath) {
    std::FILE* in = std::fopen(cipherPath.c_str(), "rb");
    if (!in) return -3;
    std::vector<unsigned char> bytes;
    const bool read = readAll(in, bytes);
    std::fclose(in);
    if (!read) return -3;
    // A trailing partial block is deciphered as if zero-filled, as in memory.
    bytes.resize((bytes.size() + 7) / 8 * 8);
    const size_t plain = decipherInPlace(key, bytes.data(), bytes.size() / 8);
    return overwriteFile(plainPath, bytes.data(), plain) ? 1 : -1;
}

int32_t TovaDes::clearFileContent(const std::string& path) {
    static const unsigned char kCleared[8] = {'6', '6', '2', '7', '0', '1', '8', 0};
    return overwriteFile(path, kCleared, sizeof kCleared) ? 1 : -1;
}

// --- ResourcesDecode -----------------------------------------------------------------------------

ResourcesDecode* ResourcesDecode::sharedDecode() {
    static ResourcesDecode* decode = new ResourcesDecode();
    return decode;
}

ResourcesDecode::ResourcesDecode() {
    const Settings& settings = Settings::get();
    setXXTeaKey(reinterpret_cast<const unsigned char*>(settings.xxteaKey.data()),
                settings.xxteaKey.size(),
                reinterpret_cast<const unsigned char*>(settings.xxteaMarker.data()),
                settings.xxteaMarker.size());
}

// The key is 128 bits: a longer key counts with its first 16 bytes only.
void ResourcesDecode::setXXTeaKey(const unsigned char* key, size_t keyLength,
                                  const unsigned char* marker, size_t markerLength) {
    keySet_ = false;
    std::fill(std::begin(key_), std::end(key_), 0u);
    marker_.clear();
    if (!key || !keyLength || !marker || !markerLength) return;
    const std::vector<uint32_t> words = toWords(key, std::min<size_t>(keyLength, 16), 4);
    std::copy(words.begin(), words.end(), key_);
    marker_.assign(marker, marker + markerLength);
    keySet_ = true;
}

bool ResourcesDecode::isMarked(const unsigned char* data, size_t length) const {
    return keySet_ && data && length >= marker_.size() &&
           std::memcmp(data, marker_.data(), marker_.size()) == 0;
}

engine::Data ResourcesDecode::decodeData(engine::Data data) {
    if (!isMarked(data.getBytes(), data.getSize())) return data;
    const size_t cipherLength = data.getSize() - marker_.size();
    const size_t words = (cipherLength + 3) / 4;
    if (words == 0) return {};  // not even the length word
    std::vector<uint32_t> v = toWords(data.getBytes() + marker_.size(), cipherLength, words);
    xxteaDecipher(v.data(), words, key_);
    const uint64_t m = uint64_t{words} * 4;
    const uint64_t n = v[words - 1];
    if (n + 7 < m || n + 4 > m) return {};
    engine::Data plain = engine::Data::withSize(static_cast<size_t>(n));
    fromWords(v, plain.getBytes(), plain.getSize());
    return plain;
}

engine::Data ResourcesDecode::encodeData(const unsigned char* data, size_t length) const {
    if (!keySet_ || (!data && length) || length > std::numeric_limits<uint32_t>::max()) return {};
    const size_t words = (length + 3) / 4 + 1;
    std::vector<uint32_t> v = toWords(data, length, words);
    v[words - 1] = static_cast<uint32_t>(length);
    xxteaEncipher(v.data(), words, key_);
    engine::Data out = engine::Data::withSize(marker_.size() + words * 4);
    std::memcpy(out.getBytes(), marker_.data(), marker_.size());
    fromWords(v, out.getBytes() + marker_.size(), words * 4);
    return out;
}

// --- the protected-resource read ----------------------------------------------------------------

engine::Data decodeProtectedResource(const std::string& path, engine::Data bytes) {
    if (bytes.isNull()) return bytes;
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "xml") == 0)
        return TovaDes::sharedDesHelper()->DES_Decrypt_ByChar(
            bytes.getBytes(), TovaData::getCData()->desKey, bytes.getSize());
    return ResourcesDecode::sharedDecode()->decodeData(std::move(bytes));
}

void installProtectedResourceDecoder() {
    engine::FileUtils::getInstance()->setProtectedDecoder(decodeProtectedResource);
}

}  // namespace tova
