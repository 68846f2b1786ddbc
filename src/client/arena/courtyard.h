#pragma once

// The courtyard's entry in the map scene: the picture is the night city's, the collision world the
// courtyard's own hand-written boxes; neither knows of the other.

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"

namespace arena {

// Spawns the night city (midnight::build) and returns the full courtyard arena. The player's theme does
// not reach it: the courtyard is always drawn at night.
world::Arena build_courtyard(ecs::Commands& commands, engine::Assets& assets);

}  // namespace arena
