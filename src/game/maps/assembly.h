#pragma once

// The collision world of any map, without its scene: used by the simulation, the servers and rooms, the
// bots and the check runs.

#include "base/maps/catalogue.h"
#include "game/world/arena.h"

namespace maps {

// Courtyard: its full-variant collider list; lantern_wilds: a copy of the forest arena; every other map:
// the arena of its layout. Never fails.
world::Arena build_arena(MapId map);

// The forest's process-wide arena, built once on first use by any thread.
const world::Arena& forest_arena();

}  // namespace maps
