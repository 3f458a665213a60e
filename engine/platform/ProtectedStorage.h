#pragma once

#include <map>
#include <string>

namespace engine {

// The platform's protected storage for secrets (the remembered password). Each value is sealed
// with AES-256-GCM under a random key of this install, kept in its own file (owner-only access)
// in the writable path; the value file holds only ciphertext, bound to its key name. A value that
// does not open (another install's key, a changed file) reads as missing. Main thread.
class ProtectedStorage {
public:
    static ProtectedStorage* getInstance();

    // The stored value, or the empty text when there is none or it does not open.
    std::string getString(const char* key);
    // Stores the value and writes the file at once; false when it could not be written.
    bool setString(const char* key, const std::string& value);

    // The folder holding the two files; by default the writable path at first use. Setting it
    // drops what is in memory.
    void setDirectory(const std::string& directory);
    const std::string& getDirectory();

private:
    void ensureLoaded();
    bool loadOrCreateKey();
    bool save();

    bool loaded_ = false;
    std::string directory_;
    std::string key_;                            // 32 bytes when usable
    std::map<std::string, std::string> sealed_;  // name -> nonce, ciphertext and tag (hex)
};

}  // namespace engine
