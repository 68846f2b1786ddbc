#pragma once

// The carried rifle of a soldier figure: a child of the figure's node at the figure's origin, which the
// figure code places and dresses with the presented rifle's model.

#include <cstdint>
#include <optional>

#include "engine/ecs/commands.h"

namespace rifle {

// The holder of a fighter's carried world rifle: the actor slot, the spawned model scene and the rifle
// whose model it is (255: none asked for yet).
inline constexpr std::uint8_t NO_WORLD_MODEL = 255;
struct WorldRifle {
  std::uint64_t slot = 0;
  std::optional<ecs::Entity> scene;
  std::uint8_t rifle = NO_WORLD_MODEL;
  bool broken = false;  // the model's scene could not be loaded: the figure's own rifle pieces stand in
  bool operator==(const WorldRifle&) const = default;
};

// Spawns a WorldRifle of `slot` at the parent's origin (identity transform, inherited visibility) as the
// builder's next child.
void spawn_child_at_origin(ecs::ChildBuilder& builder, std::uint64_t slot);

}  // namespace rifle
