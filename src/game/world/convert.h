#pragma once

// Float-to-integer conversions that saturate instead of invoking undefined behaviour: NaN gives 0,
// out-of-range values give the nearest representable bound.

#include <cmath>
#include <cstdint>
#include <limits>

namespace world {

inline std::uint32_t saturating_u32(float value) {
  if (!(value > 0.0f)) return 0;  // negative or NaN
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

inline std::int32_t saturating_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// floor(value) as an index clamped to 0..last (negative and NaN give 0).
inline std::uint32_t floor_index(float value, std::uint32_t last) {
  const std::uint32_t i = saturating_u32(std::floor(value));
  return i > last ? last : i;
}

}  // namespace world
