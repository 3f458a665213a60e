#pragma once

// Tolerant readers for answer bodies. The server is outside input: a key may be missing or carry
// the wrong JSON type, and none of that may throw or crash. Missing or unusable values read as 0,
// the empty text or a null value, as the JSON library's defaults would.

#include <json/json.h>

#include <string>
#include <vector>

namespace tova::json {

// Parses a body; false unless it is a JSON object.
bool parseObject(const std::string& body, Json::Value& out);

// `value[key]` when value is an object holding key, else a null value.
const Json::Value& member(const Json::Value& value, const char* key);
int32_t intOf(const Json::Value& value);
int32_t intAt(const Json::Value& value, const char* key);
std::string textOf(const Json::Value& value);
std::string textAt(const Json::Value& value, const char* key);

// A keyed list: an object with members "0", "1", ... read for i below the member count (a missing
// name gives a null value). Anything but an object gives no entries.
std::vector<Json::Value> keyedList(const Json::Value& value);
// An array read by index; anything but an array gives no entries.
std::vector<Json::Value> arrayList(const Json::Value& value);

// Whether an entry of an answer describes a record: an object holding `idKey` with a value. Any
// other entry would add a blank record (id 0, seq 0); it is skipped with a log line naming `what`.
bool isRecord(const Json::Value& entry, const char* idKey, const char* what);
// keyedList and arrayList less the entries that are no records.
std::vector<Json::Value> keyedRecords(const Json::Value& value, const char* idKey,
                                      const char* what);
std::vector<Json::Value> arrayRecords(const Json::Value& value, const char* idKey,
                                      const char* what);

}  // namespace tova::json
