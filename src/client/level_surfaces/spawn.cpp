#include "client/level_surfaces/spawn.h"

#include "base/math/transform.h"
#include "game/world/world_entity.h"

namespace level_surfaces {

ecs::Entity spawn_box_surfaces(SurfaceBatches& batches, ecs::Commands& commands, const Piece& piece) {
  add_piece(batches, piece);
  const math::Transform at{piece.position, piece.rotation, glm::vec3(1.0f)};
  return commands.spawn(world::WorldEntity{}, at, ecs::GlobalTransform{math::to_matrix(at)}).id();
}

}  // namespace level_surfaces
