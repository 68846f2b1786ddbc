#pragma once

// The map check's frame count from the environment, read once.
// Bad input never fails: it gives the default or nothing.

#include <cstdint>

namespace map_check {

// The map check's frame count from MAP_CHECK_FRAMES: at least 72, and 72 when unset or not an
// unsigned 32-bit decimal number.
inline constexpr std::uint32_t MIN_FRAMES = 72;
std::uint32_t frames();
std::uint32_t parse_frames(const char* value);

}  // namespace map_check
