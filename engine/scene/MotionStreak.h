#pragma once

#include <string>

#include "scene/Node.h"

namespace engine {

// A fading trail behind a moving node. The stand-in keeps its settings.
class MotionStreak : public Node {
public:
    static MotionStreak* create(float fadeTime, float minSegment, float strokeWidth,
                                const Color3B& color, const std::string& textureFile);

    float getFadeTime() const { return fadeTime_; }
    float getMinSegment() const { return minSegment_; }
    float getStrokeWidth() const { return strokeWidth_; }
    const std::string& getTextureFile() const { return textureFile_; }

private:
    float fadeTime_ = 0;
    float minSegment_ = 0;
    float strokeWidth_ = 0;
    std::string textureFile_;
};

}  // namespace engine
