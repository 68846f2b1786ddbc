#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/world/arena.h"

namespace maps {

// Where the night shuttle's car stands at a tick: at rest, or sweeping z -56..56 at 4 m/s and back.
glm::vec3 shuttle_car_centre(std::uint64_t ticks, bool running);

// On night_shuttle moves the car (the arena's first pass-through box) to its place for the tick and drops
// the arena's box grid when the box changed. Other maps are left unchanged.
void move_shuttle_car(world::Arena& arena, MapId map, std::uint64_t ticks, bool running);

}  // namespace maps
