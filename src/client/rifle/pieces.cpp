/*
 * Builds the drawn mesh of one view-model piece and spawns it as a child entity.
 */
#include "client/rifle/pieces.h"

#include "client/view_gpu/warmup.h"

namespace rifle {

engine::Mesh3d piece_mesh(const render::StrongHandle<render::Mesh>& mesh,
                          const render::StrongHandle<render::StandardMaterial>& material, engine::RenderLayers layers) {
  engine::Mesh3d drawn = view_gpu::view_mesh(mesh, material);
  drawn.item.layers = layers.mask;
  // The component keeps strong handles, so the mesh and material stay alive as long as the piece
  // does.
  drawn.held_mesh = mesh;
  drawn.held_material = material;
  return drawn;
}

ecs::EntityCommands spawn_mesh_piece(ecs::ChildBuilder& parent, const render::StrongHandle<render::Mesh>& mesh,
                                     const render::StrongHandle<render::StandardMaterial>& material,
                                     engine::RenderLayers layers, const math::Transform& at) {
  // The global transform starts as the local one alone; the parent's transform is not yet in it.
  return parent.spawn(piece_mesh(mesh, material, layers), layers, at, ecs::GlobalTransform{math::to_matrix(at)},
                      engine::Visibility::Inherited);
}

}  // namespace rifle
