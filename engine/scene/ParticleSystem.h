#pragma once

#include <string>

#include "scene/Node.h"

namespace engine {

// A particle effect described by a file. The stand-in plays nothing; it keeps the file name.
class ParticleSystem : public Node {
public:
    static ParticleSystem* create(const std::string& fileName);
    bool initWithFile(const std::string& fileName);

    const std::string& getFileName() const { return fileName_; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }

private:
    std::string fileName_;
    bool autoRemoveOnFinish_ = false;
};

}  // namespace engine
