#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

namespace devserver {

// One line on standard output per event, never interleaved between threads; the lines are
// written out together, within a fifth of a second.
void logLine(const std::string& line);
// Writes out what the log holds and stops its thread; later lines are written at once. Runs at
// exit by itself; the server calls it before it ends.
void flushLog();
// `text` cut to 80 bytes with every byte outside printable ASCII shown as '?': outside input
// never forges or breaks a log line.
std::string printable(const std::string& text);

// Seconds since the epoch, shifted by the --time-offset option (lets a developer try action-point
// regeneration and the next sign-in day without waiting) and, while a PlayerClock lives on the
// calling thread, by that player's own clock.
int64_t now();
void setTimeOffset(int64_t seconds);

// The clock of one player, for the request its thread serves: while it lives, now() on this thread
// is that player's time (the tester's `admin clock` moves it on), so the player's sign-in days,
// action points and daily gifts follow it while everyone else keeps the server's time.
class PlayerClock {
public:
    explicit PlayerClock(int64_t offsetSeconds);
    ~PlayerClock();
    PlayerClock(const PlayerClock&) = delete;
    PlayerClock& operator=(const PlayerClock&) = delete;

private:
    int64_t previous_;
};
// The day number (UTC) of a time given by now().
int64_t dayOf(int64_t t);

// A uniform integer in [lo, hi] from a per-thread generator.
int64_t randomBetween(int64_t lo, int64_t hi);

// Comma lists of decimal numbers: "3,-1,7". Returns false on anything else (blanks, junk, empty
// entries). An empty text gives an empty list.
bool parseIntList(const std::string& text, std::vector<int64_t>& out);
std::string joinInts(const std::vector<int64_t>& values);

// JSON at the network boundary: parse without throwing, write compactly (UTF-8 kept as is).
bool parseJsonObject(const std::string& text, Json::Value& out);
std::string writeJson(const Json::Value& value);

// Typed reads of request members; false when the member is missing or of another type.
bool jsonInt(const Json::Value& obj, const char* key, int64_t& out);
bool jsonText(const Json::Value& obj, const char* key, std::string& out);

}  // namespace devserver
