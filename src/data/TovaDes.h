#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Data.h"

namespace tova {

// The block cipher of the protected XML files: DES in electronic-codebook mode with the game's
// padding. Stateless; callers are on the main thread.
class TovaDes {
public:
    static TovaDes* sharedDesHelper();

    // Enciphers the file `plainPath` into `cipherPath` (created or truncated).
    // 1 done, -1 plainPath cannot be opened, -3 cipherPath cannot be created.
    int32_t DES_Encrypt(const std::string& plainPath, const std::string& key,
                        const std::string& cipherPath);
    // Deciphers `cipherPath` into `plainPath`.
    // 1 done, -3 cipherPath cannot be opened, -1 plainPath cannot be created.
    int32_t DES_Decrypt(const std::string& cipherPath, const std::string& key,
                        const std::string& plainPath);
    // Deciphers `length` bytes in memory; the result holds the plaintext without its padding.
    // Zero bytes give an empty result; a trailing partial block is taken as zero-filled; null
    // `data` with a non-zero length gives null.
    engine::Data DES_Decrypt_ByChar(const unsigned char* data, const std::string& key,
                                    size_t length);
    // Deciphers `blocks` whole blocks in place, for a stream deciphered piece by piece: only the
    // `last` piece has its padding taken off. Returns the length of the plaintext left in `bytes`.
    size_t DES_Decrypt_InPlace(unsigned char* bytes, size_t blocks, const std::string& key,
                               bool last);
    // In-memory encipherment with the same padding (the packer and the tests use it). Only the
    // first 8 bytes of a key count; a shorter key is zero-filled.
    engine::Data DES_Encrypt_ByChar(const unsigned char* data, const std::string& key,
                                    size_t length);
    // Overwrites the file with the 8 bytes "6627018" and a zero byte; 1 done, -1 on failure.
    int32_t clearFileContent(const std::string& path);
};

// The XXTEA block cipher (corrected block TEA) on `n` words with a 128-bit key of four words.
// The cipher needs two words; fewer are left as they are.
void xxteaEncipher(uint32_t* words, size_t n, const uint32_t key[4]);
void xxteaDecipher(uint32_t* words, size_t n, const uint32_t key[4]);

// XXTEA-protected resources: a marker, then the XXTEA ciphertext of the data and its length.
class ResourcesDecode {
public:
    static ResourcesDecode* sharedDecode();

    // Holds the key and marker of the settings in force.
    ResourcesDecode();

    // A null or empty key or marker leaves the decoder without a key: nothing is decoded then.
    void setXXTeaKey(const unsigned char* key, size_t keyLength, const unsigned char* marker,
                     size_t markerLength);
    // Marked data decodes to its plaintext (null when the length word is out of range); unmarked
    // data, or any data while no key is set, comes back unchanged.
    engine::Data decodeData(engine::Data data);
    // The inverse, for the packer and the tests: marker followed by the ciphertext. Null while no
    // key is set (there is nothing to encipher with) or when the length does not fit the word.
    engine::Data encodeData(const unsigned char* data, size_t length) const;

    bool isKeySet() const { return keySet_; }
    // Whether the bytes begin with the marker (false while no key is set).
    bool isMarked(const unsigned char* data, size_t length) const;

private:
    bool keySet_ = false;
    uint32_t key_[4] = {};  // the 16 key bytes as little-endian words, zero-filled
    std::vector<unsigned char> marker_;
};

// The protected-resource read's decoder: a path ending in "xml" is deciphered with TovaDes and
// the data store's key, anything else goes through ResourcesDecode. Installed into the engine's
// file utility at launch.
engine::Data decodeProtectedResource(const std::string& path, engine::Data bytes);
void installProtectedResourceDecoder();

}  // namespace tova
