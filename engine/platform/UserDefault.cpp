/*
 * Holds settings as text in a map that is filled from an XML file on first access and written back
 * by flush. The typed getters go through find and convert the text, and the typed setters turn
 * their value into text for setStringForKey. Changes that were not flushed are lost when the path
 * is changed.
 */
#include "platform/UserDefault.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>

#include "base/Value.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"

namespace engine {

namespace {

// The XML reader turns every carriage return of an attribute into a line feed, so a value holding
// one would come back changed. The printer never writes one itself: each one in the output belongs
// to a key or a value and goes out as a character reference, which reads back as it was.
class ExactPrinter : public tinyxml2::XMLPrinter {
protected:
    // Writes the stretches between carriage returns unchanged and a reference in place of each
    // one: "a\rb" goes out as "a", "&#13;", "b". The calls name the base class so that they do not
    // come back into this override.
    void Write(const char* data, size_t size) override {
        size_t start = 0;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\r') continue;
            XMLPrinter::Write(data + start, i - start);
            XMLPrinter::Write("&#13;", 5);
            start = i + 1;
        }
        XMLPrinter::Write(data + start, size - start);
    }
    void Putc(char ch) override {
        if (ch == '\r')
            XMLPrinter::Write("&#13;", 5);
        else
            XMLPrinter::Putc(ch);
    }
};

}  // namespace

UserDefault* UserDefault::getInstance() {
    static UserDefault* store = new UserDefault();
    return store;
}

void UserDefault::setFilePath(const std::string& path) {
    path_ = path;
    values_.clear();
    loaded_ = false;
}

const std::string& UserDefault::getFilePath() {
    if (path_.empty()) path_ = FileUtils::getInstance()->getWritablePath() + "UserDefault.xml";
    return path_;
}

void UserDefault::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    tinyxml2::XMLDocument doc;
    // A failed load leaves the map empty, and getters then return their defaults.
    if (doc.LoadFile(getFilePath().c_str()) != tinyxml2::XML_SUCCESS) return;  // first launch
    const tinyxml2::XMLElement* root = doc.RootElement();
    for (const auto* e = root ? root->FirstChildElement("entry") : nullptr; e;
         e = e->NextSiblingElement("entry")) {
        const char* key = e->Attribute("key");
        const char* value = e->Attribute("value");
        // An entry lacking either attribute is skipped, and a repeated key keeps its last value.
        if (key && value) values_[key] = value;
    }
}

// The pointer leads into the map, so it is good only until the entry is removed or the map
// cleared; null means the key is absent.
const std::string* UserDefault::find(const char* key) {
    ensureLoaded();
    auto it = values_.find(key ? key : "");
    return it == values_.end() ? nullptr : &it->second;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    const std::string* v = find(key);
    // Only the exact text "true" counts as true; a stored "1" reads as false, not as the default.
    return v ? *v == "true" : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    const std::string* v = find(key);
    return v ? parseLeadingInt(v->c_str()) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    const std::string* v = find(key);
    return v ? parseLeadingFloat(v->c_str()) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    const std::string* v = find(key);
    return v ? *v : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    setStringForKey(key, value ? "true" : "false");
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    setStringForKey(key, std::to_string(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    char text[32];
    // Nine significant digits are enough to get the same float back: 0.1f is stored as
    // "0.100000001".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    setStringForKey(key, text);
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!key) return;
    ensureLoaded();
    values_[key] = value;
}

bool UserDefault::flush() {
    // Loading first keeps a flush made before any other access from replacing the saved settings
    // with an empty store.
    ensureLoaded();
    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration());
    tinyxml2::XMLElement* root = doc.NewElement("userDefaultRoot");
    doc.InsertEndChild(root);
    for (const auto& [key, value] : values_) {
        tinyxml2::XMLElement* e = doc.NewElement("entry");
        e->SetAttribute("key", key.c_str());
        e->SetAttribute("value", value.c_str());
        root->InsertEndChild(e);
    }
    const std::string& path = getFilePath();
    const size_t slash = path.rfind('/');
    // For "a/b/UserDefault.xml" this creates "a/b"; a bare file name or a file directly under the
    // root has no folder to create.
    if (slash != std::string::npos && slash > 0)
        FileUtils::getInstance()->createDirectory(path.substr(0, slash));
    const std::string temp = path + ".tmp";
    ExactPrinter printer;
    doc.Print(&printer);
    // CStrSize counts the closing null character, which must not reach the file. The rename runs
    // only after a complete write, so a failure leaves the old settings in place.
    if (!FileUtils::getInstance()->writeFile(temp, printer.CStr(), printer.CStrSize() - 1) ||
        std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        log("UserDefault: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
