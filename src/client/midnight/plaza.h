#pragma once

// The night plaza: the base slab, the floor's lane markings and edge lines, the four glass walls with
// their kerbs, posts and grid, the bridge across the middle with its arches and ramps, the two wall
// cupolas and the four cover blocks.

#include "client/midnight/city.h"

namespace midnight {

// On the two small cupolas that crown the long walls.
struct WallCupola {};

// Whether the floor grid point (x, z) gets a lane cross: none under the ramps, the towers and the cover.
bool has_floor_cross(float x, float z);

// Right after the floor: slab, markings, edge lines, walls, bridge and ramps. `arch` and `ramps` are
// the bridge's meshes.
void build_plaza(City& city, render::Handle<render::Mesh> arch, const std::array<render::Handle<render::Mesh>, 2>& ramps);

// After the towers: the two wall cupolas and the four cover blocks.
void build_cupolas_and_cover(City& city);

// The two ramps, (x0, y0) rising or falling to (x1, y1), across z -3.2 .. 3.2.
struct RampLine {
  float x0, y0, x1, y1;
};
inline constexpr std::array<RampLine, 2> kRamps = {{{-15.0f, 0.0f, -7.0f, 3.8f}, {7.0f, 3.8f, 15.0f, 0.0f}}};
inline constexpr float kRampHalfWidth = 3.2f;

}  // namespace midnight
