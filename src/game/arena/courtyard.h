#pragma once

// The courtyard's collision world, written out box by box: walls, the bridge with its piers and arches,
// corner pillars and four thin-cover blocks. The inset variant (servers' match worlds) has slimmer
// pillars and arch rings lying inside those of the full variant.

#include <vector>

#include "game/world/arena.h"

namespace arena {

world::Arena courtyard_arena(bool inset);

// Appends one arch ring's segment boxes, springing at y = 1.1 around centre x.
void arch_colliders(std::vector<world::ColliderBox>& boxes, float centre_x, bool inset);

}  // namespace arena
