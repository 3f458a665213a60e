#pragma once

#include <algorithm>
#include <cstdint>

namespace tova {

// A wide figure held within the int32 range: counts and balances that come from outside (server
// answers) stop at the range's end instead of overflowing.
inline int32_t saturateInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace tova
