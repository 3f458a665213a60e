#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tova {

// What an operator may change without a rebuild. Defaults first; then the settings file (the path
// in TOVA_SETTINGS, or "tova.conf" in the resource folder), lines of "key = value" with "#"
// comments (at the start of a line or after a blank); then the environment variables, which win.
// An empty des_key, xxtea_key or xxtea_marker is refused with a log line.
//
//   key            variable            default
//   resource_dir   TOVA_RESOURCE_DIR   the build's packed resources
//   writable_path  TOVA_WRITABLE_PATH  the build's "writable/" folder
//   account_url    TOVA_ACCOUNT_URL    http://127.0.0.1:18080
//   des_key        TOVA_DES_KEY        the key the content was packed with
//   xxtea_key      TOVA_XXTEA_KEY      the key the content was packed with
//   xxtea_marker   TOVA_XXTEA_MARKER   ismibadquz
//   texture_key    TOVA_TEXTURE_KEY    four 32-bit parts (hex, comma-separated) of the key of
//                                      encrypted compressed textures
//   connect_timeout          TOVA_CONNECT_TIMEOUT          10   seconds to open the game-server
//                                                               connection (then -1010)
//   answer_timeout           TOVA_ANSWER_TIMEOUT           20   seconds a request covered by the
//                                                               wait layer waits for an answer
//   account_connect_timeout  TOVA_ACCOUNT_CONNECT_TIMEOUT  10   seconds to reach the account
//                                                               service (then 7)
//   account_timeout          TOVA_ACCOUNT_TIMEOUT          30   seconds for a whole account-service
//                                                               transfer (then 7)
// Time-outs are positive decimal numbers of seconds; a peer that never answers never freezes the
// game.
struct Settings {
    std::string resourceDir;
    std::string writablePath;
    std::string accountUrl;
    std::string desKey;
    std::string xxteaKey;
    std::string xxteaMarker;
    std::array<uint32_t, 4> textureKey{};
    int connectTimeoutMs = 10000;
    int answerTimeoutMs = 20000;
    int accountConnectTimeoutMs = 10000;
    int accountTimeoutMs = 30000;

    // The settings in force, read on first use.
    static const Settings& get();
    // Reads them again (tests change the environment between cases).
    static const Settings& reload();
    // Defaults, then the file at `path` (if readable), then the environment.
    static Settings read(const std::string& path = {});

    // Points the engine's file utility at the resource folder and the writable path. (The
    // loading screen later puts the update folder, writable path + "resources", in front.)
    void applyToEngine() const;
};

}  // namespace tova
