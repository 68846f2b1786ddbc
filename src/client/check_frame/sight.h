#pragma once

#include <glm/vec3.hpp>

#include "game/world/arena.h"

namespace check_frame {

// A staged point is in the clear from `eye` when it is within TOUCHING of it, or when a ray toward it
// that stops TOUCHING short hits nothing of the arena (pass-through boxes count: a crown hides).
inline constexpr float TOUCHING = 0.05f;
bool in_clear(const world::Arena& arena, glm::vec3 eye, glm::vec3 point);

}  // namespace check_frame
