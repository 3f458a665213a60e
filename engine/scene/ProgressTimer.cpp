/*
 * Holds a sprite and the percentage of it to show, taking its content size from the sprite when
 * one is set.
 */
#include "scene/ProgressTimer.h"

#include <algorithm>
#include <cmath>

namespace engine {

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new ProgressTimer();
    return autoreleasedOrNull(timer, timer->initWithSprite(sprite));
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setSprite(sprite);
    return true;
}

ProgressTimer::~ProgressTimer() {
    releaseAndNull(sprite_);
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == sprite_) return;
    // Retain the new sprite before letting go of the old, whose release might drop the last
    // reference to the new one.
    if (sprite) sprite->retain();
    releaseAndNull(sprite_);
    sprite_ = sprite;
    setContentSize(sprite_ ? sprite_->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percentage) {
    if (std::isnan(percentage)) return;
    percentage_ = std::clamp(percentage, 0.0f, 100.0f);
}

}  // namespace engine
