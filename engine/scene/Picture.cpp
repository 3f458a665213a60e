/*
 * Fills and empties one picture slot. load() looks the name up in one of two caches, then hold()
 * takes the slot's own reference on the result, which clear() gives back.
 */
#include "scene/Picture.h"

#include "scene/SpriteFrameCache.h"
#include "scene/TextureCache.h"

namespace engine {

Picture::Picture(const Picture& other)
    : name_(other.name_), source_(other.source_), texture_(other.texture_), frame_(other.frame_) {
    hold();
}

Picture& Picture::operator=(const Picture& other) {
    if (this == &other) return *this;
    // The local copy has references of its own, so a texture or frame both slots share outlives
    // the clear() below.
    Picture copy(other);
    clear();
    name_ = copy.name_;
    source_ = copy.source_;
    texture_ = copy.texture_;
    frame_ = copy.frame_;
    hold();
    return *this;
}

Picture::~Picture() {
    clear();
}

void Picture::hold() {
    if (texture_) texture_->retain();
    if (frame_) frame_->retain();
}

void Picture::clear() {
    releaseAndNull(texture_);
    releaseAndNull(frame_);
    name_.clear();
    source_ = TextureSource::File;
}

bool Picture::load(const std::string& name, TextureSource source) {
    clear();
    // The slot is already empty here. A name that is not found stays recorded below, with
    // isLoaded() false.
    if (name.empty()) return false;
    name_ = name;
    source_ = source;
    if (source == TextureSource::Frame)
        frame_ = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    else
        texture_ = TextureCache::getInstance()->addImage(name);
    hold();
    return isLoaded();
}

Size Picture::getSize() const {
    if (frame_) return Size(frame_->getWidth(), frame_->getHeight());
    if (texture_) return Size(texture_->getPixelWidth(), texture_->getPixelHeight());
    return Size();
}

}  // namespace engine
