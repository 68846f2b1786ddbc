#include "engine/ecs/hierarchy.h"

#include <vector>

#include "engine/ecs/query.h"

namespace ecs {

namespace {

void propagate_down(World& world, Entity entity, const glm::mat4& parent) {
  const math::Transform* local = world.get<math::Transform>(entity);
  if (!local) return;
  const glm::mat4 matrix = parent * math::to_matrix(*local);
  if (Mut<GlobalTransform> global = world.get_mut<GlobalTransform>(entity)) global.set_if_neq(GlobalTransform{matrix});
  if (const Children* children = world.get<Children>(entity)) {
    const std::vector<Entity> list = children->list;
    for (Entity child : list) propagate_down(world, child, matrix);
  }
}

}  // namespace

void propagate_transforms(World& world) {
  std::vector<Entity> roots = world.query<Entity, With<math::Transform>, Without<Parent>>().entities();
  for (Entity root : roots) propagate_down(world, root, glm::mat4(1.0f));
}

}  // namespace ecs
