#pragma once

#include "actions/Action.h"

namespace engine {

// Runs an interval action with its progress reshaped. Every ease maps 0 to 0 and 1 to 1, so the
// eased action still ends exactly where it would without the ease.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    bool initWithAction(ActionInterval* action);
    ActionInterval* getInnerAction() const { return inner_; }

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    virtual float ease(float t) const = 0;
    // A copy of the inner action, for clone(); null when it has none.
    ActionInterval* cloneInner() const;

    ActionInterval* inner_ = nullptr;  // retained
};

// An ease with a rate (the power of the curve).
class EaseRateAction : public ActionEase {
public:
    float getRate() const { return rate_; }

protected:
    float rate_ = 2;
};

// t^rate.
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;

protected:
    float ease(float t) const override;
};

// t^(1/rate).
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;

protected:
    float ease(float t) const override;
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;

protected:
    float ease(float t) const override;
};

class EaseExponentialIn : public ActionEase {
public:
    static EaseExponentialIn* create(ActionInterval* action);
    EaseExponentialIn* clone() const override;

protected:
    float ease(float t) const override;
};

class EaseExponentialOut : public ActionEase {
public:
    static EaseExponentialOut* create(ActionInterval* action);
    EaseExponentialOut* clone() const override;

protected:
    float ease(float t) const override;
};

// Pulls back a little before going.
class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);
    EaseBackIn* clone() const override;

protected:
    float ease(float t) const override;
};

// Overshoots a little, then settles.
class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);
    EaseBackOut* clone() const override;

protected:
    float ease(float t) const override;
};

class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* action);
    EaseBackInOut* clone() const override;

protected:
    float ease(float t) const override;
};

class EaseBounceInOut : public ActionEase {
public:
    static EaseBounceInOut* create(ActionInterval* action);
    EaseBounceInOut* clone() const override;

protected:
    float ease(float t) const override;
};

}  // namespace engine
