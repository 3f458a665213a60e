#pragma once

#include <string>

namespace devserver {

// Passwords are kept as "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>": the rounds travel with
// each hash, so changing them leaves the hashes already stored valid.
constexpr int kDefaultHashRounds = 100000;
// The rounds of new hashes (a server option; tests and local play may take fewer).
void setHashRounds(int rounds);
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& password, const std::string& stored);

// Hex of `bytes` random bytes from the system's generator (login keys, order ids, salts).
std::string randomHex(size_t bytes);
// Hex SHA-256: login keys and channel tokens are stored only as their digests.
std::string sha256Hex(const std::string& text);

}  // namespace devserver
