#pragma once

// First-person walking: friction and acceleration on the ground, air control, jumps and gravity, then the
// move resolved against the arena (floors, ceilings, ramp sides and tops, box edges, walls, terrain).

#include "game/simulation/simulation.h"

namespace world {
struct Arena;
}

namespace simulation {

// The body is a vertical cylinder of this radius standing on its feet point.
inline constexpr float BODY_RADIUS = 0.38f;
inline constexpr float BODY_HEIGHT_STANDING = 1.8f;
inline constexpr float BODY_HEIGHT_CROUCHED = 1.24f;

// Moves one fighter on foot for one step of dt seconds.
void walk_physics(Fighter& fighter, const FighterInput& input, const world::Arena& arena, float dt);

}  // namespace simulation
