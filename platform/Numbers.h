#pragma once
// Number conversions the program relies on wherever a double becomes an integer.
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

// Toward zero, as the platform's double-to-integer conversion does. A value an int64
// cannot hold saturates instead of being undefined; NaN reads as 0.
inline int64_t TruncateToInt64(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kMax = 9223372036854775807.0;  // rounds to 2^63
    if (value >= kMax) return std::numeric_limits<int64_t>::max();
    if (value <= -kMax) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// value narrowed to an int that lies within [-limit, limit]: a value beyond saturates
// at the nearer end instead of wrapping (4294967396 would otherwise become 100).
inline int SaturateToInt(int64_t value, int limit = std::numeric_limits<int>::max()) {
    if (value > limit) return limit;
    if (value < -static_cast<int64_t>(limit)) return -limit;
    return static_cast<int>(value);
}
inline int SaturateToInt(double value, int limit = std::numeric_limits<int>::max()) {
    return SaturateToInt(TruncateToInt64(value), limit);
}

}  // namespace platform
