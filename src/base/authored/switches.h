#pragma once

// Switches read once from the process arguments or the environment. Bad input never fails: it gives
// the default or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "--show-stats" is one of the process arguments (the program name included).
bool show_stats();
bool has_show_stats(const std::vector<std::string>& args);

namespace hunt_pad_look {

// The number after the first "--pad-look-progress", clamped to 0..1; nothing when the option is
// absent or last, or its value is no finite number.
std::optional<float> pad_look_progress();
std::optional<float> parse_pad_look_progress(const std::vector<std::string>& args);

}  // namespace hunt_pad_look

namespace map_check {

// The map check's frame count from MAP_CHECK_FRAMES: at least 72, and 72 when unset or not an
// unsigned 32-bit decimal number.
inline constexpr std::uint32_t MIN_FRAMES = 72;
std::uint32_t frames();
std::uint32_t parse_frames(const char* value);

}  // namespace map_check

namespace authored {

// The process arguments, the program name first.
std::vector<std::string> process_arguments();

}  // namespace authored
