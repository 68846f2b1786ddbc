#pragma once

// Minimum and maximum that ignore a NaN operand (as fmin and fmax do), inlined for the hot query loops.

namespace world {

inline float min_ignoring_nan(float a, float b) { return (b < a || a != a) ? b : a; }
inline float max_ignoring_nan(float a, float b) { return (b > a || a != a) ? b : a; }

}  // namespace world
