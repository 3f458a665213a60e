/*
 * Turns an answer body into a JSON object and reads numbers, texts and lists of records out of it,
 * giving a default for a value of the wrong type. parseObject makes the value the other functions
 * work on; intAt and textAt look a key up through member and convert what it returns. keyedRecords
 * and arrayRecords copy a list out and pass it through the isRecord filter.
 */
#include "net/JsonRead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "base/Value.h"
#include "data/Saturate.h"
#include "platform/Log.h"

namespace tova::json {

// The body is parsed into a local value and swapped in at the end, so `out` keeps its old content
// whenever false is returned.
bool parseObject(const std::string& body, Json::Value& out) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value parsed;
    try {
        if (!reader->parse(body.data(), body.data() + body.size(), &parsed, &errors)) return false;
    } catch (const std::exception&) {
        return false;  // e.g. nesting deeper than the reader allows
    }
    if (!parsed.isObject()) return false;
    out.swap(parsed);
    return true;
}

// Returns a reference into `value`, or to one shared null, so `value` must outlive the result.
const Json::Value& member(const Json::Value& value, const char* key) {
    static const Json::Value null;
    if (!value.isObject()) return null;
    const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : null;
}

int32_t intOf(const Json::Value& value) {
    if (value.isInt()) return value.asInt();
    if (value.isInt64() || value.isUInt64()) {
        // Unsigned values are tested first because asInt64 throws above the signed 64-bit range;
        // 3000000000 leaves here as INT_MAX.
        if (value.isUInt64() && value.asUInt64() > static_cast<Json::UInt64>(INT_MAX))
            return INT_MAX;
        return saturateInt32(value.asInt64());
    }
    if (value.isDouble()) {
        const double d = value.asDouble();
        // NaN fails both range comparisons below and would reach a cast with undefined behaviour.
        // Fractions are cut toward zero: -2.7 gives -2.
        if (std::isnan(d)) return 0;
        return d >= INT_MAX ? INT_MAX : d <= INT_MIN ? INT_MIN : static_cast<int32_t>(d);
    }
    if (value.isBool()) return value.asBool() ? 1 : 0;
    if (value.isString()) return engine::parseLeadingInt(value.asCString());
    return 0;
}

int32_t intAt(const Json::Value& value, const char* key) {
    return intOf(member(value, key));
}

std::string textOf(const Json::Value& value) {
    if (value.isString()) return value.asString();
    // Arrays and objects must not reach asString, which throws for them.
    if (value.isNumeric() || value.isBool()) return value.asString();
    return {};
}

std::string textAt(const Json::Value& value, const char* key) {
    return textOf(member(value, key));
}

std::vector<Json::Value> keyedList(const Json::Value& value) {
    std::vector<Json::Value> entries;
    if (!value.isObject()) return entries;
    const Json::ArrayIndex n = value.size();
    entries.reserve(n);
    // With members "0" and "2" the count is 2, so "0" and "1" are read: the first value, then a
    // null.
    for (Json::ArrayIndex i = 0; i < n; ++i)
        entries.push_back(member(value, std::to_string(i).c_str()));
    return entries;
}

std::vector<Json::Value> arrayList(const Json::Value& value) {
    std::vector<Json::Value> entries;
    if (!value.isArray()) return entries;
    entries.reserve(value.size());
    for (const Json::Value& entry : value) entries.push_back(entry);
    return entries;
}

bool isRecord(const Json::Value& entry, const char* idKey, const char* what) {
    if (!entry.isObject()) {
        engine::log("dispatcher: a %s entry that is not an object skipped", what);
        return false;
    }
    // A key that is absent and one set to null both end here; an id of 0 passes.
    if (member(entry, idKey).isNull()) {
        engine::log("dispatcher: a %s entry without \"%s\" skipped", what, idKey);
        return false;
    }
    return true;
}

namespace {

std::vector<Json::Value> recordsOf(std::vector<Json::Value> entries, const char* idKey,
                                   const char* what) {
    // remove_if keeps the remaining records in their original order.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Json::Value& e) { return !isRecord(e, idKey, what); }),
                  entries.end());
    return entries;
}

}  // namespace

std::vector<Json::Value> keyedRecords(const Json::Value& value, const char* idKey,
                                      const char* what) {
    return recordsOf(keyedList(value), idKey, what);
}

std::vector<Json::Value> arrayRecords(const Json::Value& value, const char* idKey,
                                      const char* what) {
    return recordsOf(arrayList(value), idKey, what);
}

}  // namespace tova::json
