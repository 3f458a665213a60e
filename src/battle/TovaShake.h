#pragma once

#include "actions/Action.h"
#include "scene/Geometry.h"

namespace tova {

// lo + r x (hi - lo) in single precision, r being the next lrand48() number times 2^-31. Draws
// from the process-wide sequence that the battle's deal seeds; never seeds it.
float randomBetween(float lo, float hi);

// Jolts its node about the place where it stood when the action started, and puts it back there
// when it ends or is stopped. The jolts grow from nothing to full strength over the duration.
// Every frame draws two numbers (x first, then y), even for an axis of strength 0.
class TovaShake : public engine::ActionInterval {
public:
    // Vertical only.
    static TovaShake* create(float duration, float strength);
    // Null when the duration is refused.
    static TovaShake* createWithStrength(float duration, float strengthX, float strengthY);
    bool initWithDuration(float duration, float strengthX, float strengthY);

    ~TovaShake() override;
    void update(float t) override;
    void startWithTarget(engine::Node* target) override;
    void stop() override;

protected:
    TovaShake() = default;
    // Places the node at startPosition plus a fresh offset of up to `factor` x the strengths.
    void jolt(float factor);

    engine::Vec2 startPosition;
    float strengthX = 0.0f;
    float strengthY = 0.0f;
};

// A shake whose jolts start at full strength and die away to nothing at its end.
class FallOffShake : public TovaShake {
public:
    // The same strength on both axes.
    static FallOffShake* create(float duration, float strength);
    static FallOffShake* createWithStrength(float duration, float strengthX, float strengthY);

    ~FallOffShake() override;
    void update(float t) override;

protected:
    FallOffShake() = default;
};

}  // namespace tova
