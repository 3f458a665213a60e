#pragma once

#include <string>

#include "scene/Node.h"
#include "scene/Picture.h"

namespace engine {

// A picture, centred on its position. The stand-in draws nothing: it holds the texture or frame
// it shows (so the caches see it as used) and takes the picture's size. A picture that cannot be
// found shows nothing and reports nothing, as on a device; the sprite still exists, with an empty
// size unless one is set.
class Sprite : public Node {
public:
    // From a picture file (through the texture cache on a device).
    static Sprite* create(const std::string& fileName);
    // From a frame of the sprite-frame cache.
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    // With no picture.
    static Sprite* create();

    bool initWithFile(const std::string& fileName);
    bool initWithSpriteFrameName(const std::string& frameName);
    bool init() override;

    void setTexture(const std::string& fileName);
    void setSpriteFrame(const std::string& frameName);
    // The file or frame name shown now (empty when none).
    const std::string& getPictureName() const { return picture_.getName(); }
    bool isFromSpriteFrame() const { return picture_.getSource() == TextureSource::Frame; }
    // Whether the picture was found.
    bool hasPicture() const { return picture_.isLoaded(); }
    const Picture& getPicture() const { return picture_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

private:
    void show(const std::string& name, TextureSource source);

    Picture picture_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace engine
