#pragma once

#include <map>
#include <string>

namespace engine {

// The engine's key-value store of user settings, kept in "UserDefault.xml" in the writable path.
// Values are held as text; a missing key or an unreadable file reads back as 0, false, 0.0 or the
// empty text (or the given default). Writes stay in memory until flush().
class UserDefault {
public:
    static UserDefault* getInstance();

    bool getBoolForKey(const char* key, bool defaultValue = false);
    int getIntegerForKey(const char* key, int defaultValue = 0);
    float getFloatForKey(const char* key, float defaultValue = 0.0f);
    std::string getStringForKey(const char* key, const std::string& defaultValue = {});

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setStringForKey(const char* key, const std::string& value);

    // Writes the store to its file (through a temporary file, so a crash never leaves half a file).
    bool flush();

    // The file in use; by default "UserDefault.xml" in the writable path at first use. Setting it
    // drops what is in memory and reads the new file.
    void setFilePath(const std::string& path);
    const std::string& getFilePath();

private:
    void ensureLoaded();
    const std::string* find(const char* key);

    bool loaded_ = false;
    std::string path_;
    std::map<std::string, std::string> values_;
};

}  // namespace engine
