/*
 * Reads JSON files through FileUtils and parses them with jsoncpp, reporting failures as a
 * one-line error text. readJsonFile resolves the name, loads the bytes and passes them to
 * parseJsonText, which can also be used on text from elsewhere. noteUnknownKeys is a separate
 * check that callers run on a parsed object to collect notes about keys they do not know.
 */
#include "platform/JsonFile.h"

#include <algorithm>
#include <memory>

#include "platform/FileUtils.h"

namespace engine {

bool parseJsonText(const std::string& text, Json::Value& document, std::string& error) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    builder["allowTrailingCommas"] = true;
    // Otherwise the second of two equal keys wins without a word.
    builder["rejectDupKeys"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool ok = false;
    // jsoncpp throws instead of returning false in some cases, such as nesting beyond its stack
    // limit.
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &document, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
        ok = false;
    }
    if (!ok) {
        // jsoncpp reports over several lines; the caller logs one line, so fold them.
        std::string folded;
        bool blank = true;
        for (char c : errors) {
            const bool space = c == '\n' || c == ' ' || c == '\t' || c == '*';
            if (space) {
                if (!blank) folded += ' ';
                blank = true;
            } else {
                folded += c;
                blank = false;
            }
        }
        while (!folded.empty() && folded.back() == ' ') folded.pop_back();
        error = folded.empty() ? "not valid JSON" : "not valid JSON: " + folded;
        // Discards what was parsed before the error, so callers never see half a document.
        document = Json::Value();
    }
    return ok;
}

bool readJsonFile(const std::string& name, Json::Value& document, std::string& error) {
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(name);
    if (full.empty()) {
        error = "file not found";
        return false;
    }
    Data bytes = files->getFileDataFromEncrpy(full);
    if (bytes.isNull()) {
        error = "file could not be read";
        return false;
    }
    return parseJsonText(bytes.toString(), document, error);
}

namespace {

// Edits (insert, delete, replace, swap of neighbours) between two short keys.
size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of `a` and the first j of `b`.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours count as one edit, so "naem" is 1 away from "name", not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

void noteUnknownKeys(const Json::Value& object, const std::vector<std::string>& known,
                     const std::string& where, std::vector<std::string>& notes) {
    if (!object.isObject()) return;
    for (const std::string& key : object.getMemberNames()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        std::string line = where + ": unknown key \"" + key + "\" is ignored";
        // Keys are short; two edits catch a typo or the other spelling ("color" for "colour").
        const std::string* nearest = nullptr;
        // One above the limit, as the comparison is strict: distances 0 to 2 qualify. On a tie the
        // earlier entry in `known` stays.
        size_t best = 3;
        for (const std::string& candidate : known) {
            const size_t distance = editDistance(key, candidate);
            if (distance < best) {
                best = distance;
                nearest = &candidate;
            }
        }
        if (nearest) line += " (did you mean \"" + *nearest + "\"?)";
        notes.push_back(line);
    }
}

}  // namespace engine
