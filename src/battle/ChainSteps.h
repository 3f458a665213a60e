#pragma once

#include <functional>
#include <utility>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"

namespace tova {

// The two steps every battle sequence is built from: a call and a wait.
inline engine::CallFunc* call(std::function<void()> function) {
    return engine::CallFunc::create(std::move(function));
}

inline engine::DelayTime* wait(float seconds) {
    return engine::DelayTime::create(seconds);
}

}  // namespace tova
