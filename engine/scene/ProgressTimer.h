#pragma once

#include "scene/Sprite.h"

namespace engine {

// Shows part of a sprite by a percentage (0 to 100). Radial: a sweep from twelve o'clock,
// clockwise, or anticlockwise with reverse direction on. Bar: from the midpoint along the bar's
// change rate.
class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    static ProgressTimer* create(Sprite* sprite);
    bool initWithSprite(Sprite* sprite);
    ~ProgressTimer() override;

    Sprite* getSprite() const { return sprite_; }
    void setSprite(Sprite* sprite);
    Type getType() const { return type_; }
    void setType(Type type) { type_ = type; }
    bool isReverseDirection() const { return reverse_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    float getPercentage() const { return percentage_; }
    // Held within 0..100; a value that is not a number leaves it as it is.
    void setPercentage(float percentage);
    const Vec2& getMidpoint() const { return midpoint_; }
    void setMidpoint(const Vec2& midpoint) { midpoint_ = midpoint; }
    const Vec2& getBarChangeRate() const { return barChangeRate_; }
    void setBarChangeRate(const Vec2& rate) { barChangeRate_ = rate; }

private:
    Sprite* sprite_ = nullptr;  // retained, drawn as part of this node
    Type type_ = Type::Radial;
    bool reverse_ = false;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
};

}  // namespace engine
