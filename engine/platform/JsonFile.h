#pragma once

#include <json/json.h>

#include <string>

namespace engine {

// Reads a JSON document the engine keeps in a content file (layouts, sprite sheets, armatures).
// The file is looked up through FileUtils' search paths and read through the protected read, so a
// shipped (enciphered) copy reads the same as a plain one. Returns false with a one-line reason in
// `error` when the file is missing, unreadable or not valid JSON; never throws.
bool readJsonFile(const std::string& name, Json::Value& document, std::string& error);

// Parses JSON text; false with a one-line reason when it is malformed. Never throws.
bool parseJsonText(const std::string& text, Json::Value& document, std::string& error);

}  // namespace engine
