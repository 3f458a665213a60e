/*
 * Turns the JSON list of a layout's animations into LayoutAnimationData values and checks it on
 * the way. readLayoutAnimations walks the animations and passes the entries of "tracks" to
 * readTrack, which settles the property first because readValue needs it to know what shape a key
 * frame's value may have. The first mistake ends the walk: the inner function writes the reason
 * into `error`, the caller puts the animation's name in front, and false travels up. Unknown keys
 * are no mistake; they go to `notes` when it is given.
 */
#include "ui/LayoutAnimationData.h"

#include <algorithm>

#include "platform/JsonFile.h"

namespace engine {

namespace {

bool readProperty(const std::string& text, AnimatedProperty& out) {
    static const std::pair<const char*, AnimatedProperty> kNames[] = {
        {"position", AnimatedProperty::Position}, {"scale", AnimatedProperty::Scale},
        {"rotation", AnimatedProperty::Rotation}, {"opacity", AnimatedProperty::Opacity},
        {"visible", AnimatedProperty::Visible},
    };
    for (const auto& entry : kNames) {
        if (text == entry.first) {
            out = entry.second;
            return true;
        }
    }
    return false;
}

bool readPair(const Json::Value& value, float& a, float& b) {
    if (!value.isArray() || value.size() != 2 || !value[0].isNumeric() || !value[1].isNumeric())
        return false;
    a = value[0].asFloat();
    b = value[1].asFloat();
    return true;
}

// `b` is written just for position and scale; the other properties leave it at 0. The accepted
// JSON type depends on the property, so the number 1 is refused for visible, which wants true or
// false.
bool readValue(AnimatedProperty property, const Json::Value& value, KeyFrame& frame) {
    switch (property) {
        case AnimatedProperty::Position:
            return readPair(value, frame.a, frame.b);
        case AnimatedProperty::Scale:
            if (value.isNumeric()) {
                // One number scales both axes: 1.5 gives a = b = 1.5.
                frame.a = frame.b = value.asFloat();
                return true;
            }
            return readPair(value, frame.a, frame.b);
        case AnimatedProperty::Rotation:
        case AnimatedProperty::Opacity:
            if (!value.isNumeric()) return false;
            frame.a = value.asFloat();
            // An opacity out of range is pulled in, not refused: 300 becomes 255 and -5 becomes 0.
            if (property == AnimatedProperty::Opacity) frame.a = std::clamp(frame.a, 0.0f, 255.0f);
            return true;
        case AnimatedProperty::Visible:
            if (!value.isBool()) return false;
            frame.a = value.asBool() ? 1.0f : 0.0f;
            return true;
    }
    return false;
}

bool readTrack(const Json::Value& value, AnimationTrack& track, std::string& error,
               const std::string& where, std::vector<std::string>* notes) {
    if (!value.isObject() || !value["node"].isString()) {
        error = "a track has no \"node\"";
        return false;
    }
    track.node = value["node"].asString();
    const std::string here = where + " > track of \"" + track.node + "\"";
    if (notes) noteUnknownKeys(value, {"node", "property", "frames", "comment"}, here, *notes);
    const Json::Value& property = value["property"];
    if (!property.isString() || !readProperty(property.asString(), track.property)) {
        error = "track of \"" + track.node +
                "\" has no valid \"property\" (position, scale, rotation, opacity, visible)";
        return false;
    }
    const Json::Value& frames = value["frames"];
    // An empty list is refused too, because readLayoutAnimations calls frames.back() on a track
    // that was read.
    if (!frames.isArray() || frames.empty()) {
        error = "track of \"" + track.node + "\" has no \"frames\"";
        return false;
    }
    for (const Json::Value& item : frames) {
        KeyFrame frame;
        // isObject() comes first, since looking up a key is valid just on an object or null. A
        // missing "time" reads as null and fails isNumeric().
        if (!item.isObject() || !item["time"].isNumeric() || item["time"].asFloat() < 0 ||
            !readValue(track.property, item["value"], frame)) {
            error =
                "track of \"" + track.node + "\" has a key frame without a valid time and value";
            return false;
        }
        if (notes) noteUnknownKeys(item, {"time", "value", "comment"}, here, *notes);
        frame.time = item["time"].asFloat();
        // Equal times pass, which allows a jump: 0, 0.5, 0.5 is accepted, while 0.5, 0.3 is
        // refused.
        if (!track.frames.empty() && frame.time < track.frames.back().time) {
            error = "key frames of \"" + track.node + "\" are not in time order";
            return false;
        }
        track.frames.push_back(frame);
    }
    return true;
}

}  // namespace

bool readLayoutAnimations(const Json::Value& list, std::vector<LayoutAnimationData>& out,
                          std::string& error, std::vector<std::string>* notes) {
    // After a failure `out` still holds the animations read before the bad one, so callers must go
    // by the result.
    out.clear();
    if (list.isNull()) return true;
    if (!list.isArray()) {
        error = "\"animations\" is not a list";
        return false;
    }
    for (const Json::Value& item : list) {
        LayoutAnimationData animation;
        if (!item.isObject() || !item["name"].isString() || item["name"].asString().empty()) {
            error = "an animation has no \"name\"";
            return false;
        }
        animation.name = item["name"].asString();
        const std::string where = "animation \"" + animation.name + "\"";
        if (notes) noteUnknownKeys(item, {"name", "duration", "tracks", "comment"}, where, *notes);
        const Json::Value& tracks = item["tracks"];
        // A missing "tracks" is accepted: the loop below then runs zero times and `last` stays 0.
        if (!tracks.isNull() && !tracks.isArray()) {
            error = "animation \"" + animation.name + "\": \"tracks\" is not a list";
            return false;
        }
        float last = 0;
        for (const Json::Value& value : tracks) {
            AnimationTrack track;
            if (!readTrack(value, track, error, where, notes)) {
                error = "animation \"" + animation.name + "\": " + error;
                return false;
            }
            // The frames are in time order, so the last one has the track's latest time.
            last = std::max(last, track.frames.back().time);
            animation.tracks.push_back(std::move(track));
        }
        const Json::Value& duration = item["duration"];
        if (!duration.isNull() && (!duration.isNumeric() || duration.asFloat() < 0)) {
            error = "animation \"" + animation.name + "\": \"duration\" is not a number of seconds";
            return false;
        }
        // Without a "duration" the animation lasts until its latest key frame: tracks ending at
        // 0.4 and 1.2 give 1.2. A given duration wins even when it is shorter than that.
        animation.duration = duration.isNull() ? last : duration.asFloat();
        out.push_back(std::move(animation));
    }
    return true;
}

}  // namespace engine
