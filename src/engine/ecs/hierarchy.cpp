#include "engine/ecs/hierarchy.h"

#include <vector>

#include "engine/ecs/query.h"

namespace ecs {

namespace {

// Propagation only writes GlobalTransform values in place (no entity, component or list is added or
// removed), so it walks the children lists and the roots directly, without copies: a steady scene
// propagates without allocating.
void propagate_down(World& world, Entity entity, const glm::mat4& parent) {
  const math::Transform* local = world.get<math::Transform>(entity);
  if (!local) return;
  const glm::mat4 matrix = parent * math::to_matrix(*local);
  if (Mut<GlobalTransform> global = world.get_mut<GlobalTransform>(entity)) global.set_if_neq(GlobalTransform{matrix});
  if (const Children* children = world.get<Children>(entity))
    for (const Entity child : children->list) propagate_down(world, child, matrix);
}

}  // namespace

void propagate_transforms(World& world) {
  world.query<Entity, With<math::Transform>, Without<Parent>>().each(
      [&](Entity root) { propagate_down(world, root, glm::mat4(1.0f)); });
}

}  // namespace ecs
