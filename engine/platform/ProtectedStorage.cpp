/*
 * Keeps named values encrypted, both in memory and in a text file of hex pairs, and decrypts one
 * each time it is read. Each access first goes through ensureLoaded, which reads or creates the
 * key and then reads the value file. Storing seals the value, puts it in the map and rewrites the
 * whole file. An empty key_ means that no key is usable: reads then give the empty text and stores
 * fail.
 */
#include "platform/ProtectedStorage.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/FileUtils.h"
#include "platform/Log.h"

namespace engine {

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
const char* const kKeyFile = "ProtectedStorage.key";
const char* const kValueFile = "ProtectedStorage.dat";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes; 0xaf gives "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Accepts an even number of the lower-case digits toHex writes: "7f" gives 7 * 16 + 15 = 127. On
// failure `out` may hold the bytes decoded so far, so it counts only after true.
bool fromHex(const std::string& text, std::string& out) {
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                       : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        out += static_cast<char>(value);
    }
    return true;
}

// Writes the whole file with owner-only access, through a temporary file.
bool writePrivateFile(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // One write may take fewer bytes than asked, so the loop goes on from `done`.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The mode given to open applies only when it creates the file; a temporary file left from an
    // earlier run would keep its old permissions without this.
    fchmod(fd, 0600);
    // The rename comes last and replaces the target in one step, so a failed write leaves the
    // previous file as it was.
    if (close(fd) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// nonce | ciphertext | tag, with the key name as associated data.
bool seal(const std::string& key, const std::string& name, const std::string& plain,
          std::string& out) {
    unsigned char nonce[kNonceSize];
    // GCM must not see the same nonce twice under one key, so each call draws a new one, even for
    // an unchanged value.
    if (RAND_bytes(nonce, sizeof nonce) != 1) return false;
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string cipher(plain.size(), '\0');
    unsigned char tag[kTagSize];
    int len = 0;
    int total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // The update with a null output feeds in the name as associated data, which has to come before
    // the text. The name is authenticated but not stored in the result, so openSealed needs the
    // same name to succeed.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(name.data()),
                          static_cast<int>(name.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return false;
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total,
                            &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        return false;
    // openSealed relies on this layout: 5 bytes of text become 12 + 5 + 16 = 33 bytes, or 66 hex
    // digits in the file.
    out.assign(reinterpret_cast<const char*>(nonce), kNonceSize);
    out += cipher;
    out.append(reinterpret_cast<const char*>(tag), kTagSize);
    return true;
}

bool openSealed(const std::string& key, const std::string& name, const std::string& sealed,
                std::string& plain) {
    // Without this check the subtraction below would wrap around for short input; 33 sealed bytes
    // leave 33 - 12 - 16 = 5 of text.
    if (sealed.size() < kNonceSize + kTagSize) return false;
    const size_t size = sealed.size() - kNonceSize - kTagSize;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    plain.assign(size, '\0');
    std::string tag = sealed.substr(kNonceSize + size);
    int len = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // The tag has to be set before the final step, which compares it. Until that step succeeds
    // `plain` holds unverified bytes, so the caller must drop it on false.
    return ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, bytes) == 1 &&
           EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                             reinterpret_cast<const unsigned char*>(name.data()),
                             static_cast<int>(name.size())) == 1 &&
           EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                             bytes + kNonceSize, static_cast<int>(size)) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                               &len) == 1;
}

}  // namespace

ProtectedStorage* ProtectedStorage::getInstance() {
    static ProtectedStorage* storage = new ProtectedStorage();
    return storage;
}

void ProtectedStorage::setDirectory(const std::string& directory) {
    directory_ = directory;
    if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
    // The key and the values belong to the old folder; clearing them together makes the next
    // access load both from the new one.
    loaded_ = false;
    key_.clear();
    sealed_.clear();
}

const std::string& ProtectedStorage::getDirectory() {
    if (directory_.empty()) setDirectory(FileUtils::getInstance()->getWritablePath());
    return directory_;
}

bool ProtectedStorage::loadOrCreateKey() {
    // The path is taken before key_ is filled, since getDirectory may call setDirectory on first
    // use, and that clears key_.
    const std::string path = getDirectory() + kKeyFile;
    std::string hex;
    // A key file that does not decode to 32 bytes is a failure and is not replaced: values sealed
    // under the old key could not be opened with a new one.
    if (FileUtils::readWholeFile(path, hex)) return fromHex(hex, key_) && key_.size() == kKeySize;
    unsigned char fresh[kKeySize];
    if (RAND_bytes(fresh, sizeof fresh) != 1) return false;
    key_.assign(reinterpret_cast<const char*>(fresh), kKeySize);
    FileUtils::getInstance()->createDirectory(getDirectory());
    // A new key counts only once it is on disk; otherwise values sealed with it would be
    // unreadable after a restart.
    return writePrivateFile(path, toHex(key_));
}

void ProtectedStorage::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    if (!loadOrCreateKey()) {
        key_.clear();
        log("ProtectedStorage: no usable key in %s", getDirectory().c_str());
        return;
    }
    std::string text;
    if (!FileUtils::readWholeFile(getDirectory() + kValueFile, text)) return;
    std::istringstream lines(text);
    std::string name;
    std::string value;
    // Hex holds no spaces, so splitting at white space separates name and value whatever
    // characters the name has. A pair whose name is not valid hex is skipped.
    while (lines >> name >> value) {
        std::string decoded;
        if (fromHex(name, decoded)) sealed_[decoded] = value;
    }
}

std::string ProtectedStorage::getString(const char* key) {
    ensureLoaded();
    const std::string name = key ? key : "";
    auto it = sealed_.find(name);
    std::string sealed;
    std::string plain;
    // The name goes into the check as well, so a sealed value moved under another name in the file
    // does not open.
    if (key_.empty() || it == sealed_.end() || !fromHex(it->second, sealed) ||
        !openSealed(key_, name, sealed, plain))
        return {};
    return plain;
}

bool ProtectedStorage::setString(const char* key, const std::string& value) {
    ensureLoaded();
    std::string sealed;
    if (key_.empty() || !seal(key_, key ? key : "", value, sealed)) return false;
    sealed_[key ? key : ""] = toHex(sealed);
    return save();
}

bool ProtectedStorage::save() {
    std::string text;
    // The name is written as hex and the value already is hex, so "ab" starts its line with
    // "6162".
    for (const auto& [name, value] : sealed_) text += toHex(name) + " " + value + "\n";
    return writePrivateFile(getDirectory() + kValueFile, text);
}

}  // namespace engine
