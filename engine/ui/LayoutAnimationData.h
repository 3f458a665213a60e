#pragma once

#include <json/json.h>

#include <string>
#include <vector>

namespace engine {

// The animatable properties of a layout animation track.
enum class AnimatedProperty { Position, Scale, Rotation, Opacity, Visible };

struct KeyFrame {
    float time = 0;
    float a = 0;  // x, scale x, degrees, opacity, or 1/0 for visible
    float b = 0;  // y, scale y
};

struct AnimationTrack {
    std::string node;  // "name", "a/b" or "." (see content/README-layouts.md)
    AnimatedProperty property = AnimatedProperty::Position;
    std::vector<KeyFrame> frames;  // sorted by time, never empty
};

struct LayoutAnimationData {
    std::string name;
    float duration = 0;
    std::vector<AnimationTrack> tracks;
};

// Reads the "animations" list of a layout document. Returns false with a one-line reason when the
// list or one of its animations is malformed (the whole layout is then rejected, so a designer
// sees the mistake at once instead of an animation that silently does nothing). Keys nothing reads
// are noted in `notes` when it is given.
bool readLayoutAnimations(const Json::Value& list, std::vector<LayoutAnimationData>& out,
                          std::string& error, std::vector<std::string>* notes = nullptr);

}  // namespace engine
