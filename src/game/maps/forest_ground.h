#pragma once

// Standing points on the forest's free ground: a wished (x, z) moved onto the terrain, clear of the
// obstacle boxes, and the fixed wish lists of lantern_wilds.

#include <vector>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/world/arena.h"

namespace maps {

// The forest's height field (shared with the decoded grid, never copied) and a fresh copy of its
// obstacle boxes.
struct ForestTerrain {
  world::HeightField heights;
  std::vector<world::ColliderBox> obstacles;
};

ForestTerrain forest_terrain();

}  // namespace maps

namespace maps::forest {

// The forest ground's height under (x, z): the value of the forest height field's own query
// (`world::HeightField::height_at`: clamped to the map's border, each 1 m cell split along its
// (+x, 0)-(0, +z) diagonal, not-a-number reading as the border at -200), so the terrain, the arena and
// the forest's placement code agree.
float terrain_height(float x, float z);

}  // namespace maps::forest

namespace maps {

// The point on the terrain nearest the wish on a golden-angle spiral that no obstacle covers: an
// obstacle counts when its top is more than 0.035 above the ground there and its bottom less than
// 1.8 above it, and a candidate must stay more than 0.8 from each counted box.
glm::vec3 find_clear_ground(const world::HeightField& heights, const std::vector<world::ColliderBox>& obstacles,
                            float x, float z);

// On lantern_wilds the eight ring sites / six den sites on clear ground; empty on any other map.
std::vector<glm::vec3> forest_spawn_sites(MapId map);
std::vector<glm::vec3> forest_den_sites(MapId map);

// Clear ground for (-10, 58), and its partner 2 m nearer the map centre.
glm::vec3 forest_start_point();
glm::vec3 forest_start_pair();

}  // namespace maps
