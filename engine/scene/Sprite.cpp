/*
 * Builds sprites in two steps, allocation and then an init function, and sends both file and frame
 * pictures through show(); the init functions succeed whenever init() does, whatever the picture
 * load gives.
 */
#include "scene/Sprite.h"

namespace engine {

Sprite* Sprite::create(const std::string& fileName) {
    auto* sprite = new Sprite();
    return autoreleasedOrNull(sprite, sprite->initWithFile(fileName));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto* sprite = new Sprite();
    return autoreleasedOrNull(sprite, sprite->initWithSpriteFrameName(frameName));
}

Sprite* Sprite::create() {
    return createAutoreleased<Sprite>();
}

bool Sprite::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return Node::init();
}

bool Sprite::initWithFile(const std::string& fileName) {
    if (!init()) return false;
    setTexture(fileName);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& frameName) {
    if (!init()) return false;
    setSpriteFrame(frameName);
    return true;
}

void Sprite::show(const std::string& name, TextureSource source) {
    // When load() returns false the content size stays as it was, so a size set earlier outlasts a
    // switch to a missing picture.
    if (picture_.load(name, source)) setContentSize(picture_.getSize());
}

void Sprite::setTexture(const std::string& fileName) {
    show(fileName, TextureSource::File);
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    show(frameName, TextureSource::Frame);
}

}  // namespace engine
