#include "data/DesBitslice.h"

#include <cstring>

// clang warns that passing 256-bit vectors without AVX changes the calling convention; the helpers
// that take them are always inlined within this file, so no call with that convention exists.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#endif

namespace tova {

namespace {

#define TOVA_DES_INLINE inline __attribute__((always_inline))

#include "data/DesSboxes.inc"

// Two and four 64-bit lanes; the compiler maps them onto the vector unit of the target.
typedef uint64_t Lanes2 __attribute__((vector_size(16)));
typedef uint64_t Lanes4 __attribute__((vector_size(32)));

// The standard's initial permutation and E expansion (1-based bit numbers, bit 1 first); P comes
// in as its inverse, the position each S-box output bit goes to.
constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

struct Inverse64 {
    uint8_t at[64];
};
struct Inverse32 {
    uint8_t at[32];
};

constexpr Inverse64 inverseIp() {
    Inverse64 inv{};
    for (int j = 0; j < 64; ++j) inv.at[kIp[j] - 1] = static_cast<uint8_t>(j);
    return inv;
}
constexpr Inverse32 inverseP() {
    Inverse32 inv{};
    for (int j = 0; j < 32; ++j) inv.at[kP[j] - 1] = static_cast<uint8_t>(j);
    return inv;
}

// kIpInv.at[i]: where bit i+1 of the input lands after IP (0-based); IP⁻¹ reads it from there.
constexpr Inverse64 kIpInv = inverseIp();
// kPInv.at[q]: the bit of the round function's output that S-box output bit q+1 becomes.
constexpr Inverse32 kPInv = inverseP();

// The blocks are loaded as they lie in memory, as little-endian words, one word per lane; after
// the transposition word 63 - b holds bit b of every word. DES numbers the bits of a block from
// the most significant bit of its first byte: bit i (0-based) is bit 7 - i % 8 of byte i / 8.
constexpr int slice(int i) {
    return 63 - (8 * (i / 8) + 7 - i % 8);
}

// Transposes 64 words by 64 bits in every lane: afterwards bit 63 - c of word k is what bit
// 63 - k of word c was. The transposition is its own inverse.
template <class V>
TOVA_DES_INLINE void transpose(V* a) {
    uint64_t m = 0x00000000ffffffffull;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const V t = (a[k] ^ (a[k | j] >> j)) & m;
            a[k] ^= t;
            a[k | j] ^= t << j;
        }
    }
}

// One round: `left` ^= f(`right`, round key).
template <class V>
TOVA_DES_INLINE void round(V* left, const V* right, const uint64_t* k) {
#define TOVA_SBOX_INPUT(s, m) (right[kE[6 * (s) + (m)] - 1] ^ k[6 * (s) + (m)])
#define TOVA_SBOX(n)                                                                            \
    sbox##n<V>(TOVA_SBOX_INPUT(n - 1, 0), TOVA_SBOX_INPUT(n - 1, 1), TOVA_SBOX_INPUT(n - 1, 2), \
               TOVA_SBOX_INPUT(n - 1, 3), TOVA_SBOX_INPUT(n - 1, 4), TOVA_SBOX_INPUT(n - 1, 5), \
               left[kPInv.at[4 * (n - 1)]], left[kPInv.at[4 * (n - 1) + 1]],                    \
               left[kPInv.at[4 * (n - 1) + 2]], left[kPInv.at[4 * (n - 1) + 3]])
    TOVA_SBOX(1);
    TOVA_SBOX(2);
    TOVA_SBOX(3);
    TOVA_SBOX(4);
    TOVA_SBOX(5);
    TOVA_SBOX(6);
    TOVA_SBOX(7);
    TOVA_SBOX(8);
#undef TOVA_SBOX
#undef TOVA_SBOX_INPUT
}

// One batch of 64 blocks per lane of V; `in` may equal `out`.
template <class V>
TOVA_DES_INLINE void cryptBatch(const BitsliceKeys& keys, const unsigned char* in,
                                unsigned char* out) {
    V x[64];
    std::memcpy(x, in, sizeof x);
    transpose(x);
    V l[32], r[32];
    for (int j = 0; j < 32; ++j) {
        l[j] = x[slice(kIp[j] - 1)];
        r[j] = x[slice(kIp[32 + j] - 1)];
    }
    for (int i = 0; i < 16; i += 2) {
        round(l, r, keys.bit[i]);
        round(r, l, keys.bit[i + 1]);
    }
    // No swap after the last round: the preoutput is R16 L16, and IP⁻¹ takes bit i from where
    // IP put it.
    for (int i = 0; i < 64; ++i) {
        const int at = kIpInv.at[i];
        x[slice(i)] = at < 32 ? r[at] : l[at - 32];
    }
    transpose(x);
    std::memcpy(out, x, sizeof x);
}

template <class V>
TOVA_DES_INLINE size_t cryptBatches(const BitsliceKeys& keys, const unsigned char* in,
                                    unsigned char* out, size_t blocks) {
    constexpr size_t batch = 64 * sizeof(V) / sizeof(uint64_t);
    size_t done = 0;
    for (; done + batch <= blocks; done += batch)
        cryptBatch<V>(keys, in + 8 * done, out + 8 * done);
    return done;
}

#if defined(__x86_64__) || defined(__i386__)
#define TOVA_DES_HAVE_WIDE 1
__attribute__((target("avx2"))) size_t cryptBatchesAvx2(const BitsliceKeys& keys,
                                                        const unsigned char* in, unsigned char* out,
                                                        size_t blocks) {
    return cryptBatches<Lanes4>(keys, in, out, blocks);
}
#endif

}  // namespace

static_assert(64 * sizeof(Lanes2) / sizeof(uint64_t) == kBitsliceBatch, "portable batch");
static_assert(64 * sizeof(Lanes4) / sizeof(uint64_t) == kBitsliceWideBatch, "wide batch");

size_t bitsliceCrypt(const BitsliceKeys& keys, const unsigned char* in, unsigned char* out,
                     size_t blocks) {
    return cryptBatches<Lanes2>(keys, in, out, blocks);
}

bool bitsliceWideAvailable() {
#ifdef TOVA_DES_HAVE_WIDE
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

size_t bitsliceCryptWide(const BitsliceKeys& keys, const unsigned char* in, unsigned char* out,
                         size_t blocks) {
#ifdef TOVA_DES_HAVE_WIDE
    if (bitsliceWideAvailable()) return cryptBatchesAvx2(keys, in, out, blocks);
#endif
    (void)keys;
    (void)in;
    (void)out;
    (void)blocks;
    return 0;
}

}  // namespace tova
