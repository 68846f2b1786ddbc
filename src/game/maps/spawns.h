#pragma once

// Where the sides start on each map: start lists, the fixed spawn pair, side spawn and aim points, the
// deathmatch starts, and the floor holes of the arena.

#include <array>
#include <vector>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/world/arena.h"

namespace maps {

// The start lists of side 0 and side 1.
std::array<std::vector<glm::vec3>, 2> map_starts(MapId map);

// The fixed spawn pair A, B (matches with fixed spawns, the map check run).
std::array<glm::vec3, 2> spawn_pair(MapId map);

struct SideSpawn {
  glm::vec3 spawn;
  glm::vec3 aim;
  bool operator==(const SideSpawn&) const = default;
};
// A side's spawn point and aim point; a side other than 0 or 1 is a broken invariant.
SideSpawn side_spawn(MapId map, unsigned side);

// The deathmatch starts: 32 on breakwater and grand_courtyard, none elsewhere.
std::vector<glm::vec3> deathmatch_starts(MapId map);

// Rectangles without ground (clerestory's open middle).
std::vector<world::HoleRect> map_holes(MapId map);

}  // namespace maps
