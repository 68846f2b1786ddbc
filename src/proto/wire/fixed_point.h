#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace wire {

// Scales of the fixed-point wire fields: a quantity travels as round(value × scale).
inline constexpr int HUNDREDTHS = 100;
inline constexpr int THOUSANDTHS = 1000;
inline constexpr int TEN_THOUSANDTHS = 10000;

// Rounds to the nearest whole number, halves away from zero, like std::round but without a library call:
// below 2^23 a float truncates exactly through a 32-bit integer, and from there on every float is whole.
inline float round_half_away(float x) {
  if (!(std::fabs(x) < 8388608.0f)) return x;
  const float whole = static_cast<float>(static_cast<std::int32_t>(x));
  const float fraction = x - whole;  // exact
  if (fraction >= 0.5f) return whole + 1.0f;
  if (fraction <= -0.5f) return whole - 1.0f;
  return whole;
}

// The fixed-point integer of a simulation quantity: value × scale in 32-bit float arithmetic, rounded
// to the nearest integer with halves away from zero, then saturated to [lo, hi] (the integer type's
// whole range unless a field names a narrower clamp). NaN gives 0. This is the one conversion every
// sender uses, so both ends of a connection compute from the same rounded values; a plain cast of an
// out-of-range float would be undefined behaviour.
template <class Int>
Int to_fixed(float value, int scale, long long lo = std::numeric_limits<Int>::min(),
             long long hi = std::numeric_limits<Int>::max()) {
  static_assert(std::is_integral_v<Int> && sizeof(Int) <= 4, "fixed-point fields are at most 32 bits wide");
  const float scaled = value * static_cast<float>(scale);
  if (std::isnan(scaled)) return static_cast<Int>(lo > 0 ? lo : (hi < 0 ? hi : 0));
  const float rounded = round_half_away(scaled);
  // Both bounds are exact or round upward as floats, and every float below them converts exactly.
  if (rounded <= static_cast<float>(lo)) return static_cast<Int>(lo);
  if (rounded >= static_cast<float>(hi)) return static_cast<Int>(hi);
  return static_cast<Int>(static_cast<long long>(rounded));
}

// The simulation quantity of a fixed-point integer: the integer divided by the scale, in 32-bit floats.
inline float from_fixed(long long fixed, int scale) {
  return static_cast<float>(fixed) / static_cast<float>(scale);
}

// A quantity as the receiving end sees it: rounded through the wire form of a 32-bit signed field.
inline float quantize(float value, int scale) { return from_fixed(to_fixed<std::int32_t>(value, scale), scale); }

}  // namespace wire
