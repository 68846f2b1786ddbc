#pragma once

// The pad look's progress switch from the process arguments, read once.
// Bad input never fails: it gives the default or nothing.

#include <optional>
#include <string>
#include <vector>

namespace hunt_pad_look {

// The number after the first "--pad-look-progress", clamped to 0..1; nothing when the option is
// absent or last, or its value is no finite number.
std::optional<float> pad_look_progress();
std::optional<float> parse_pad_look_progress(const std::vector<std::string>& args);

}  // namespace hunt_pad_look
