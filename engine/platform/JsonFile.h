#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace engine {

// Reads a JSON document the engine keeps in a content file (layouts, sprite sheets, armatures).
// The file is looked up through FileUtils' search paths and read through the protected read, so a
// shipped (enciphered) copy reads the same as a plain one. Returns false with a one-line reason in
// `error` when the file is missing, unreadable or not valid JSON; never throws.
bool readJsonFile(const std::string& name, Json::Value& document, std::string& error);

// Parses JSON text; false with a one-line reason when it is malformed. Never throws. Comments
// (// and /* */) and trailing commas are accepted; a key given twice in one object is an error.
bool parseJsonText(const std::string& text, Json::Value& document, std::string& error);

// Adds one line to `notes` for every key of `object` that is not in `known`, naming `where` and
// the nearest known key when it looks like a misspelling:
//   root > "Btn_login": unknown key "postion" is ignored (did you mean "position"?)
void noteUnknownKeys(const Json::Value& object, const std::vector<std::string>& known,
                     const std::string& where, std::vector<std::string>& notes);

}  // namespace engine
