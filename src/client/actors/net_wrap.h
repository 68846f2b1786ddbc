#pragma once

// The net that drapes a figure caught by it: where its cords hang from the net's lower edge.

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

namespace actors::net_wrap {

inline constexpr std::size_t NET_ROWS = 8;
inline constexpr std::size_t NET_COLUMNS = 16;
inline constexpr float CORD_DROP = 0.11f;  // metres below the edge point

// Eight rows of sixteen points, row-major; the last row is the net's lower edge.
using Lattice = std::array<glm::vec3, NET_ROWS * NET_COLUMNS>;

// The four cords' hanging points: point k of the last row, CORD_DROP lower, for each of `points` (each
// below NET_COLUMNS; the caller passes 0, 4, 8 and 12). A number past the row ends the program.
std::array<glm::vec3, 4> anchor_points(const std::array<std::uint64_t, 4>& points, const Lattice& net);

}  // namespace actors::net_wrap
