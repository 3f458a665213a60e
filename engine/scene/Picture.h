#pragma once

#include <string>

#include "scene/Geometry.h"

namespace engine {

class SpriteFrame;
class Texture;

// Where a widget's picture comes from: a file (through the texture cache and the protected read)
// or a sprite frame of the sprite-frame cache.
enum class TextureSource { File, Frame };

// One picture slot of a widget (a button has three). It keeps what was asked for and holds the
// texture or frame it found; a name that finds nothing leaves the slot empty and shows nothing.
class Picture {
public:
    Picture() = default;
    Picture(const Picture& other);
    Picture& operator=(const Picture& other);
    ~Picture();

    // An empty name clears the slot. True when a picture was found.
    bool load(const std::string& name, TextureSource source);
    void clear();

    const std::string& getName() const { return name_; }
    TextureSource getSource() const { return source_; }
    bool isLoaded() const { return texture_ || frame_; }
    Texture* getTexture() const { return texture_; }
    SpriteFrame* getFrame() const { return frame_; }
    // The picture's natural size (frame rectangle or texture pixels); zero when empty.
    Size getSize() const;

private:
    void hold();

    std::string name_;
    TextureSource source_ = TextureSource::File;
    Texture* texture_ = nullptr;    // retained
    SpriteFrame* frame_ = nullptr;  // retained
};

}  // namespace engine
