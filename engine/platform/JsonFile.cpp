#include "platform/JsonFile.h"

#include <memory>

#include "platform/FileUtils.h"

namespace engine {

bool parseJsonText(const std::string& text, Json::Value& document, std::string& error) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool ok = false;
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

}  // namespace engine
