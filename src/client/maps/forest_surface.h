#pragma once

#include <cstdint>

namespace maps::forest_look {

// On a forest mesh that should show a photographed scan (with its standard material): which scan,
// and for the terrain, projected from above only. The forest look's dressing reads it.
enum class ForestSurface : std::uint8_t { Bark = 0, Rock = 1, Floor = 2, Terrain = 3 };

}  // namespace maps::forest_look
