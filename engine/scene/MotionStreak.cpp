/*
 * Builds a trail node that stores its fade time, segment length, stroke width, colour and texture
 * name, passing the result of init() on with the finished object.
 */
#include "scene/MotionStreak.h"

namespace engine {

MotionStreak* MotionStreak::create(float fadeTime, float minSegment, float strokeWidth,
                                   const Color3B& color, const std::string& textureFile) {
    auto* streak = new MotionStreak();
    const bool ok = streak->init();
    streak->fadeTime_ = fadeTime;
    streak->minSegment_ = minSegment;
    streak->strokeWidth_ = strokeWidth;
    streak->setColor(color);
    streak->textureFile_ = textureFile;
    return autoreleasedOrNull(streak, ok);
}

}  // namespace engine
