#include "data/Settings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/FileUtils.h"
#include "platform/Log.h"

#ifndef TOVA_BUILD_RESOURCE_DIR
#define TOVA_BUILD_RESOURCE_DIR "resources/"
#endif
#ifndef TOVA_BUILD_WRITABLE_DIR
#define TOVA_BUILD_WRITABLE_DIR "writable/"
#endif

namespace tova {

namespace {

std::string trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone ends here, so the search from the back below always finds a character.
    if (begin == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string withSlash(std::string path) {
    // An empty path stays empty; adding a slash would turn it into the root of the file system.
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// "a,b,c,d" of hexadecimal numbers (with or without 0x); false unless all four read.
bool parseTextureKey(const std::string& text, std::array<uint32_t, 4>& key) {
    std::array<uint32_t, 4> parts{};
    size_t at = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t comma = text.find(',', at);
        const std::string piece =
            trim(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        // Read in 64 bits on every CPU: where unsigned long has 32 (32-bit ARM) an out-of-range
        // or negative part would come back as 0xffffffff and pass the range check.
        char* end = nullptr;
        const unsigned long long value = std::strtoull(piece.c_str(), &end, 16);
        if (piece.empty() || *end != '\0' || value > 0xFFFFFFFFull) return false;
        parts[i] = static_cast<uint32_t>(value);
        if ((comma == std::string::npos) != (i == parts.size() - 1)) return false;
        at = comma + 1;
    }
    key = parts;
    return true;
}

void textureKeyFrom(const std::string& text, std::array<uint32_t, 4>& key, const char* where) {
    if (!parseTextureKey(text, key))
        engine::log("settings: %s: texture_key needs four hexadecimal parts, ignored", where);
}

// A "#" at the start of a line or after a blank starts a comment; one inside a value (a key
// such as "Pz3#Vd8Y") is part of it.
std::string withoutComment(const std::string& line) {
    // "a = x#1 # note" is cut at the second "#" only, as the first follows "x"; the blank left at
    // the end is for trim to remove.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// The ciphers' keys and the marker: an empty one would leave the protected files unreadable
// without a word, so it is refused and the value before it kept.
void keyFrom(const std::string& value, std::string& key, const char* name, const char* where,
             int lineNo) {
    if (value.empty())
        engine::log("settings: %s:%d: %s must not be empty, ignored", where, lineNo, name);
    else
        key = value;
}

// Seconds, decimals allowed, at most a day; anything else keeps the value before it.
void timeoutFrom(const std::string& text, int& milliseconds, const char* name, const char* where) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // Written as !(seconds > 0) so that NaN, for which every comparison is false, is refused as
    // well. The upper limit also keeps the milliseconds, at most 86400000, within an int.
    if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > 86400) {
        engine::log("settings: %s: %s needs a positive number of seconds, ignored", where, name);
        return;
    }
    // Rounds to the nearest millisecond but never down to 0: 2.5 gives 2500, and 0.0001 gives 0.6,
    // cut to 0 and raised to 1.
    milliseconds = std::max(1, static_cast<int>(seconds * 1000 + 0.5));
}

// The time-outs by their key and variable.
struct Timeout {
    const char* key;
    const char* variable;
    // A member pointer, so one table serves any Settings object; read applies it as
    // s.*milliseconds.
    int Settings::*milliseconds;
};
// A row here is enough for a time-out to be read from both the file and the environment.
constexpr Timeout kTimeouts[] = {
    {"connect_timeout", "TOVA_CONNECT_TIMEOUT", &Settings::connectTimeoutMs},
    {"answer_timeout", "TOVA_ANSWER_TIMEOUT", &Settings::answerTimeoutMs},
    {"account_connect_timeout", "TOVA_ACCOUNT_CONNECT_TIMEOUT", &Settings::accountConnectTimeoutMs},
    {"account_timeout", "TOVA_ACCOUNT_TIMEOUT", &Settings::accountTimeoutMs},
};

const Timeout* timeoutNamed(const std::string& key) {
    for (const Timeout& t : kTimeouts)
        if (key == t.key) return &t;
    // Null lets read go on to its report of an unknown key.
    return nullptr;
}

void fromEnv(std::string& value, const char* name) {
    // A variable set to nothing counts as unset, so it cannot blank a value.
    if (const char* v = std::getenv(name); v && *v) value = v;
}

std::unique_ptr<Settings>& current() {
    static std::unique_ptr<Settings> settings;
    return settings;
}

}  // namespace

Settings Settings::read(const std::string& path) {
    Settings s;
    s.resourceDir = TOVA_BUILD_RESOURCE_DIR;
    s.writablePath = TOVA_BUILD_WRITABLE_DIR;
    s.accountUrl = "http://127.0.0.1:18080";
    s.desKey = "Pz3nVd8Y";
    s.xxteaKey = "Gd7Rn2XqLw5TcJ8e";
    s.xxteaMarker = "ismibadquz";
    s.textureKey = {0x5A1C03E7u, 0x9B44D21Fu, 0x0E6F8A35u, 0xC7D2194Bu};
    // Needed before the file is opened, because the default location of the file lies in this
    // folder.
    fromEnv(s.resourceDir, "TOVA_RESOURCE_DIR");

    std::string file = path;
    // The argument comes first, then the variable, then tova.conf in the resource folder.
    if (file.empty()) fromEnv(file, "TOVA_SETTINGS");
    if (file.empty()) file = withSlash(s.resourceDir) + "tova.conf";
    std::ifstream in(file);
    std::string line;
    int lineNo = 0;
    // A file that cannot be opened gives no lines and no message; defaults and environment still
    // apply.
    while (in && std::getline(in, line)) {
        ++lineNo;
        const std::string text = trim(withoutComment(line));
        if (text.empty()) continue;
        // Split at the first "=", so a value may contain more of them.
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            engine::log("settings: %s:%d: no '=' in line, ignored", file.c_str(), lineNo);
            continue;
        }
        const std::string key = trim(text.substr(0, eq));
        const std::string value = trim(text.substr(eq + 1));
        if (key == "resource_dir")
            s.resourceDir = value;
        else if (key == "writable_path")
            s.writablePath = value;
        else if (key == "account_url")
            s.accountUrl = value;
        else if (key == "des_key")
            keyFrom(value, s.desKey, "des_key", file.c_str(), lineNo);
        else if (key == "xxtea_key")
            keyFrom(value, s.xxteaKey, "xxtea_key", file.c_str(), lineNo);
        else if (key == "xxtea_marker")
            keyFrom(value, s.xxteaMarker, "xxtea_marker", file.c_str(), lineNo);
        else if (key == "texture_key")
            textureKeyFrom(value, s.textureKey, file.c_str());
        else if (const Timeout* timeout = timeoutNamed(key))
            timeoutFrom(value, s.*(timeout->milliseconds), timeout->key, file.c_str());
        else
            engine::log("settings: %s:%d: unknown key '%s', ignored", file.c_str(), lineNo,
                        key.c_str());
    }

    // Applied a second time, since a resource_dir line in the file may have replaced it and the
    // environment has the last word.
    fromEnv(s.resourceDir, "TOVA_RESOURCE_DIR");
    fromEnv(s.writablePath, "TOVA_WRITABLE_PATH");
    fromEnv(s.accountUrl, "TOVA_ACCOUNT_URL");
    fromEnv(s.desKey, "TOVA_DES_KEY");
    fromEnv(s.xxteaKey, "TOVA_XXTEA_KEY");
    fromEnv(s.xxteaMarker, "TOVA_XXTEA_MARKER");
    if (const char* v = std::getenv("TOVA_TEXTURE_KEY"); v && *v)
        textureKeyFrom(v, s.textureKey, "TOVA_TEXTURE_KEY");
    for (const Timeout& timeout : kTimeouts)
        if (const char* v = std::getenv(timeout.variable); v && *v)
            timeoutFrom(v, s.*(timeout.milliseconds), timeout.key, timeout.variable);
    // Done after all layers, so the trailing slash is there whichever source the path came from.
    s.resourceDir = withSlash(s.resourceDir);
    s.writablePath = withSlash(s.writablePath);
    while (!s.accountUrl.empty() && s.accountUrl.back() == '/') s.accountUrl.pop_back();
    return s;
}

const Settings& Settings::get() {
    if (!current()) current() = std::make_unique<Settings>(read());
    return *current();
}

// Destroys the object that get handed out before, so references kept from it must not be used
// after this call.
const Settings& Settings::reload() {
    current() = std::make_unique<Settings>(read());
    return *current();
}

void Settings::applyToEngine() const {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setWritablePath(writablePath);
    // The device's own files (its player files, the temporary file) come before the package's.
    if (files->getWritablePath().empty())
        files->setSearchPaths({resourceDir});
    else
        files->setSearchPaths({files->getWritablePath(), resourceDir});
}

}  // namespace tova
