#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/Ref.h"

namespace engine {

// Creates engine objects by class name, so layout files can place classes the game defines. The
// engine's own widget classes are registered from the start; the game registers its own
// ("TovaCardBtn", ...) with a function that returns a new autoreleased instance.
class ObjectFactory {
public:
    using Creator = std::function<Ref*()>;

    static ObjectFactory* getInstance();

    // A later registration of the same name replaces the earlier one.
    void registerType(const std::string& className, Creator creator);
    bool isRegistered(const std::string& className) const;
    // A new autoreleased instance, or null when the name is unknown or the creator fails.
    Ref* createObject(const std::string& className) const;
    void removeType(const std::string& className);

private:
    ObjectFactory();
    std::map<std::string, Creator> creators_;
};

}  // namespace engine
