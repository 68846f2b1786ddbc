#include "engine/ecs/hierarchy.h"

#include <optional>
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

bool changed_after(const ComponentPool* pool, Entity e, SystemTicks ticks) {
  if (!pool) return false;
  const std::uint32_t row = pool->row_of(e);
  return row != ComponentPool::no_row && is_newer(pool->changed[row], ticks.last_run, ticks.this_run);
}

// The placement above `entity` as the full walk would hand it down: the product of its ancestors' local
// transforms from the root. None when an ancestor has no local transform (the walk never reaches it).
std::optional<glm::mat4> placement_above(World& world, Entity entity) {
  const Parent* parent = world.get<Parent>(entity);
  if (!parent) return glm::mat4(1.0f);
  const math::Transform* local = world.get<math::Transform>(parent->entity);
  if (!local) return std::nullopt;
  const std::optional<glm::mat4> above = placement_above(world, parent->entity);
  if (!above) return std::nullopt;
  return *above * math::to_matrix(*local);
}

}  // namespace

void propagate_changed_transforms(World& world, SystemTicks ticks, std::vector<Entity>& scratch) {
  ComponentPool* locals = world.pool(type_index<math::Transform>());
  if (!locals) return;
  const ComponentPool* globals = world.pool(type_index<GlobalTransform>());
  const auto dirty = [&](Entity e) { return changed_after(locals, e, ticks) || changed_after(globals, e, ticks); };
  scratch.clear();
  for (std::size_t row = 0; row < locals->size(); ++row) {
    const Entity e = locals->dense[row];
    if (is_newer(locals->changed[row], ticks.last_run, ticks.this_run) || changed_after(globals, e, ticks))
      scratch.push_back(e);
  }
  for (const Entity e : scratch) {
    // An entity below another dirty one is recomputed with that one's subtree.
    bool covered = false;
    for (const Parent* p = world.get<Parent>(e); p && !covered; p = world.get<Parent>(p->entity))
      covered = world.has<math::Transform>(p->entity) && dirty(p->entity);
    if (covered) continue;
    if (const std::optional<glm::mat4> above = placement_above(world, e)) propagate_down(world, e, *above);
  }
}

void propagate_transforms_system(World& world, SystemTicks ticks, Local<std::vector<Entity>> scratch) {
  propagate_changed_transforms(world, ticks, *scratch);
}

void propagate_transforms(World& world) {
  world.query<Entity, With<math::Transform>, Without<Parent>>().each(
      [&](Entity root) { propagate_down(world, root, glm::mat4(1.0f)); });
}

}  // namespace ecs
