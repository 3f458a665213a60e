#pragma once

#include "scene/Node.h"

namespace engine {

// The root of what the director shows: a node the size of the window, positioned by its
// lower-left corner.
class Scene : public Node {
public:
    Scene();
    static Scene* create();
    bool init() override;
};

// A full-window node that screens derive from. The flags say which input it wants; the input
// dispatch reads them (the back key goes to the topmost running layer with the keypad on).
class Layer : public Node {
public:
    Layer();
    static Layer* create();
    bool init() override;

    virtual void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }
    virtual void setKeypadEnabled(bool enabled) { keypadEnabled_ = enabled; }
    bool isKeypadEnabled() const { return keypadEnabled_; }
    virtual void setAccelerometerEnabled(bool enabled) { accelerometerEnabled_ = enabled; }
    bool isAccelerometerEnabled() const { return accelerometerEnabled_; }

    // The platform's back key, while the keypad is enabled.
    virtual void keyBackClicked();

private:
    bool touchEnabled_ = false;
    bool keypadEnabled_ = false;
    bool accelerometerEnabled_ = false;
};

}  // namespace engine
