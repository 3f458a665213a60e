#pragma once

#include <functional>

#include "actions/Action.h"
#include "scene/Geometry.h"

namespace engine {

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

// Removes the node from its parent (with clean-up by default, which also stops this action).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;
    void update(float t) override;

private:
    bool cleanup_ = true;
};

// Puts the node at a position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    Place* clone() const override;
    void update(float t) override;

private:
    Vec2 position_;
};

// Calls a function. The node is kept alive for the length of the call, so the function may
// remove it.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function);
    CallFunc* clone() const override;
    void update(float t) override;

private:
    std::function<void()> function_;
};

// Calls a function with the node the action runs on.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> function);
    CallFuncN* clone() const override;
    void update(float t) override;

private:
    std::function<void(Node*)> function_;
};

// Calls a function with an object the action holds: retained from its creation until the action
// is destroyed, so the object lives until the call runs (and for every run of a repeated
// sequence) even when nothing else keeps it, such as an answer's engine string handed to a
// delayed call.
class CallFuncO : public ActionInstant {
public:
    static CallFuncO* create(std::function<void(Ref*)> function, Ref* object);
    ~CallFuncO() override;
    CallFuncO* clone() const override;
    void update(float t) override;
    Ref* getObject() const { return object_; }

private:
    std::function<void(Ref*)> function_;
    Ref* object_ = nullptr;
};

}  // namespace engine
