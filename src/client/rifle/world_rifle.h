#pragma once

// The carried rifle of a soldier figure: a child of the figure's node at the figure's origin, which the
// figure code places and dresses.

#include <cstdint>

#include "engine/ecs/commands.h"

namespace rifle {

// Marks the carried world rifle of a fighter.
struct WorldRifle {
  std::uint64_t id = 0;
  bool operator==(const WorldRifle&) const = default;
};

// Spawns a WorldRifle of `id` at the parent's origin (identity transform, inherited visibility) as the
// builder's next child.
void spawn_child_at_origin(ecs::ChildBuilder& builder, std::uint64_t id);

}  // namespace rifle
