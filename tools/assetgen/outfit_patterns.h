#pragma once

// The outfit textures' pictures as functions, for other groups that paint in an outfit's look.

#include <array>
#include <optional>
#include <string_view>

namespace assetgen {

// The linear colour of the outfit texture `name` at (u, v), repeating across 1; none for an unknown name.
std::optional<std::array<double, 3>> outfit_pattern_colour(std::string_view name, double u, double v);

}  // namespace assetgen
