/*
 * Records each box both as geometry in a batch and as an entity without a mesh, then moves the
 * filled batches into drawn entities, so boxes added later wait for the next spawn_surfaces call.
 */
#include "client/level_surfaces/spawn.h"

#include "base/math/transform.h"
#include "engine/engine/engine.h"
#include "game/world/world_entity.h"

namespace level_surfaces {

ecs::Entity spawn_box_surfaces(SurfaceBatches& batches, ecs::Commands& commands, const Piece& piece) {
  add_piece(batches, piece);
  const math::Transform at{piece.position, piece.rotation, piece.size};
  return commands.spawn(world::WorldEntity{}, at, ecs::GlobalTransform{math::to_matrix(at)}).id();
}

void spawn_surfaces(SurfaceBatches& batches, ecs::Commands& commands, engine::Assets& assets) {
  for (SurfaceBatch& batch : batches.batches) {
    if (!batch.mesh) continue;
    engine::Mesh3d drawn =
        engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, std::move(*batch.mesh)), batch.material);
    drawn.item.casts_shadows = batch.casts_shadows;
    // Identity, because add_piece already put the vertices in world space.
    const math::Transform at{};
    commands.spawn(world::WorldEntity{}, drawn, at, ecs::GlobalTransform{math::to_matrix(at)});
    // A moved-from optional still holds a value; only the reset marks the batch as empty.
    batch.mesh.reset();
  }
}

}  // namespace level_surfaces
