#pragma once

// Bitsliced DES-ECB for long runs of blocks: many blocks go through the cipher at once, one bit
// of each block per bit of a machine word, with the S-boxes as boolean circuits. The result is
// the same as the table-driven cipher of TovaDes, block for block.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tova {

// The sixteen round keys in the order they are applied, one mask per subkey bit: all ones where
// the bit is set, zero otherwise.
struct BitsliceKeys {
    uint64_t bit[16][48];
};

// From the game's key (only its first 8 bytes count; a shorter key is zero-filled), for
// encipherment or decipherment.
BitsliceKeys makeBitsliceKeys(const std::string& key, bool decrypt);

// Blocks per batch of the portable path (two 64-bit lanes) and of the AVX2 path (four).
constexpr size_t kBitsliceBatch = 128;
constexpr size_t kBitsliceWideBatch = 256;

// Runs the whole batches among `blocks` 8-byte blocks through the cipher (`in` may equal `out`)
// and returns how many blocks were done: a multiple of the batch, the rest is the caller's.
size_t bitsliceCrypt(const BitsliceKeys& keys, const unsigned char* in, unsigned char* out,
                     size_t blocks);
// The same with the AVX2 path; does nothing (returns 0) where the processor lacks AVX2.
size_t bitsliceCryptWide(const BitsliceKeys& keys, const unsigned char* in, unsigned char* out,
                         size_t blocks);
bool bitsliceWideAvailable();

}  // namespace tova
