/*
 * Spawns the holder with only its slot set: no scene, and no model asked for yet.
 */
#include "client/rifle/world_rifle.h"

#include "base/math/transform.h"
#include "engine/engine/engine.h"

namespace rifle {

void spawn_child_at_origin(ecs::ChildBuilder& builder, std::uint64_t slot) {
  builder.spawn(WorldRifle{slot}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited);
}

}  // namespace rifle
