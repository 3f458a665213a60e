#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/LayoutAnimationData.h"
#include "ui/ObjectFactory.h"

namespace engine {

class Widget;

// Builds widget trees from layout files (our JSON format, documented in
// content/README-layouts.md) under the names the game asks for ("tovaui/denglu.csb"). Reading a
// layout also loads its sprite sheets and registers its animations with the layout animation
// manager. Parsed files are kept until purge(), so a screen opened again does not re-read them.
// A key that nothing reads (a misspelt "postion") is logged once per load, with the widget's path,
// and ignored.
class LayoutReader {
public:
    static LayoutReader* getInstance();

    // The layout's root widget (autoreleased), or null after one log line naming the file and the
    // reason when the file is missing or malformed (bad JSON, an unknown class, a property of the
    // wrong type).
    Widget* widgetFromFile(const std::string& file);

    // Registers a class the layout files may name; the creator returns a new autoreleased widget
    // (the game's createInstance).
    void registerClass(const std::string& className, ObjectFactory::Creator creator) {
        ObjectFactory::getInstance()->registerType(className, std::move(creator));
    }

    // Forgets the parsed files (cheap; the next read parses again). Without a purge each file is
    // parsed once, its parsed form kept for the next widgets built from it until the search paths
    // change (the name may then find another file).
    void purge() { documents_.clear(); }
    size_t getCachedFileCount() const { return documents_.size(); }

private:
    struct Document {
        Json::Value root;
        std::vector<std::string> sheets;
        std::vector<LayoutAnimationData> animations;
        mutable bool keysChecked = false;
    };

    std::shared_ptr<const Document> load(const std::string& file, std::string& error);

    std::map<std::string, std::shared_ptr<const Document>> documents_;
    unsigned searchPathChanges_ = 0;  // as FileUtils counted them when documents_ was filled
};

}  // namespace engine
