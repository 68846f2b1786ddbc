#pragma once

// The collision world of lantern_wilds, built once on first use from the forest's height grid and
// obstacles: one collider per obstacle, the starts and side spawn points on clear ground, the
// terrain height field and the box grid built at once.

#include "game/world/arena.h"

namespace maps::forest {

world::Arena build_forest_arena();
const world::Arena& arena();

}  // namespace maps::forest
