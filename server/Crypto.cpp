/*
 * Hashes and checks passwords, makes random hex strings and computes hex SHA-256 digests.
 * hashPassword draws a fresh salt, runs derive and packs the round count, salt and hash into one
 * text; verifyPassword takes such a text apart and runs derive again with the values found in it.
 * toHex and fromHex carry the bytes into that text and back. The one piece of shared state is the
 * atomic round count, which only new hashes read, so changing it never affects a check.
 */
#include "Crypto.h"

// The password hash keeps two SHA-256 states and copies them as plain structs each round. The
// digest interface that replaces these calls has no copy without an allocation, which made the
// hash more than twice as slow, and it is the bulk of every login's time.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace devserver {

namespace {
constexpr size_t kHashBytes = 32;
std::atomic<int> gRounds{kDefaultHashRounds};

// Writes the high four bits of each byte first, so 0xA5 becomes "a5".
std::string toHex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

// Accepts lower-case digits only, the form toHex writes. On a bad digit `out` is left partly
// filled, so callers must not use it after false; an empty text gives true and no bytes.
bool fromHex(const std::string& hex, std::vector<unsigned char>& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t k = 0; k < 2; ++k) {
            char c = hex[i + k];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out.push_back(static_cast<unsigned char>(v));
    }
    return true;
}

// PBKDF2-HMAC-SHA256 with a 32-byte result (one block): the same bytes as the standard
// function, with the keyed inner and outer states computed once and no allocation per round.
bool derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out) {
    // The first round is computed outside the loop below, so a count under 1 has no meaning here.
    if (iterations < 1) return false;
    unsigned char key[SHA256_CBLOCK] = {};
    // HMAC's key rule: a password longer than the 64-byte block is replaced by its digest, a
    // shorter one is padded with the zeros `key` starts with.
    if (password.size() > sizeof key) {
        SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    } else {
        std::memcpy(key, password.data(), password.size());
    }
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner, outer, c;
    // Each state has absorbed exactly one block of padded key. Copying it resumes from there, so a
    // later round costs two block computations in place of four.
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = key[i] ^ 0x36;
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad, sizeof pad);
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad, sizeof pad);

    static_assert(kHashBytes == SHA256_DIGEST_LENGTH, "one block of output");
    // The number of the output block, 1 in big-endian form, follows the salt in the first round
    // only.
    const unsigned char blockIndex[4] = {0, 0, 0, 1};
    unsigned char u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
    c = inner;
    SHA256_Update(&c, salt.data(), salt.size());
    SHA256_Update(&c, blockIndex, sizeof blockIndex);
    SHA256_Final(t, &c);
    c = outer;
    SHA256_Update(&c, t, sizeof t);
    SHA256_Final(u, &c);
    std::memcpy(out, u, sizeof u);
    // Starts at 1 because the first round is already in `out`. Each round hashes the previous `u`,
    // and `out` gathers the XOR of them all.
    for (int round = 1; round < iterations; ++round) {
        c = inner;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(t, &c);
        c = outer;
        SHA256_Update(&c, t, sizeof t);
        SHA256_Final(u, &c);
        for (size_t i = 0; i < sizeof u; ++i) out[i] ^= u[i];
    }
    // A plain memset of variables about to go out of scope may be optimised away; this call is
    // not.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
    return true;
}
}  // namespace

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(bytes)) != 1) {
        // Without a working generator no key handed out could be trusted.
        throw std::runtime_error("the random generator failed");
    }
    return toHex(buf.data(), bytes);
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return toHex(digest, sizeof digest);
}

// Takes effect from the next hashPassword call. A value below 1 makes that call throw, since
// derive refuses it.
void setHashRounds(int rounds) {
    gRounds = rounds;
}

std::string hashPassword(const std::string& password) {
    std::vector<unsigned char> salt;
    fromHex(randomHex(16), salt);
    unsigned char hash[kHashBytes];
    // Read once, so the count written into the text is the one derive used even if setHashRounds
    // runs meanwhile.
    const int rounds = gRounds.load();
    if (!derive(password, salt, rounds, hash)) throw std::runtime_error("PBKDF2 failed");
    return "pbkdf2-sha256$" + std::to_string(rounds) + "$" + toHex(salt.data(), salt.size()) + "$" +
           toHex(hash, sizeof hash);
}

bool verifyPassword(const std::string& password, const std::string& stored) {
    const std::string prefix = "pbkdf2-sha256$";
    if (stored.compare(0, prefix.size(), prefix) != 0) return false;
    size_t a = stored.find('$', prefix.size());
    if (a == std::string::npos) return false;
    size_t b = stored.find('$', a + 1);
    if (b == std::string::npos) return false;
    int iterations = std::atoi(stored.substr(prefix.size(), a - prefix.size()).c_str());
    std::vector<unsigned char> salt, expected;
    // atoi gives 0 for a field that does not start with a number, which is refused here. The
    // length check guarantees the comparison below has 32 bytes to read.
    if (iterations <= 0 || !fromHex(stored.substr(a + 1, b - a - 1), salt) ||
        !fromHex(stored.substr(b + 1), expected) || expected.size() != kHashBytes) {
        return false;
    }
    unsigned char hash[kHashBytes];
    if (!derive(password, salt, iterations, hash)) return false;
    // Takes the same time wherever the first differing byte lies.
    return CRYPTO_memcmp(hash, expected.data(), kHashBytes) == 0;
}

}  // namespace devserver
