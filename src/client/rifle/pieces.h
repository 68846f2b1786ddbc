#pragma once

// How the view model's pieces are spawned: a mesh piece holds its mesh and material, draws on the
// weapon layer only (its own copy of the layer set), casts and receives no shadows and is never culled
// (it hangs under the moving gun camera); a grouping node holds only its marker, a transform and a
// visibility that inherits from its parent.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/view/records.h"
#include "engine/ecs/commands.h"
#include "engine/engine/engine.h"

namespace rifle {

// The view-model layer set: layer 1 only, which the gun camera draws.
inline constexpr engine::RenderLayers VIEW_LAYERS{WEAPON_LAYER};

// Rotations of a quarter turn about x and about z, and of a half turn about y.
inline const glm::quat ROT_X_90{0.70710677f, 0.70710677f, 0.0f, 0.0f};  // (w, x, y, z)
inline const glm::quat ROT_Z_90{0.70710677f, 0.0f, 0.0f, 0.70710677f};
inline const glm::quat ROT_Y_180{0.0f, 0.0f, 1.0f, 0.0f};
inline const glm::quat NO_TURN{1.0f, 0.0f, 0.0f, 0.0f};

inline math::Transform placed(glm::vec3 at, glm::quat rotation = NO_TURN, glm::vec3 scale = glm::vec3(1.0f)) {
  return math::Transform{at, rotation, scale};
}

// The drawn mesh of a piece: weapon layer, no shadows, never culled, holding its assets.
engine::Mesh3d piece_mesh(const render::StrongHandle<render::Mesh>& mesh,
                          const render::StrongHandle<render::StandardMaterial>& material, engine::RenderLayers layers);

// Spawns a mesh piece as the parent's next child.
ecs::EntityCommands spawn_mesh_piece(ecs::ChildBuilder& parent, const render::StrongHandle<render::Mesh>& mesh,
                                     const render::StrongHandle<render::StandardMaterial>& material,
                                     engine::RenderLayers layers, const math::Transform& at);

// Spawns a grouping node with `marker` as the parent's next child.
template <class Marker>
ecs::EntityCommands spawn_group(ecs::ChildBuilder& parent, Marker marker, const math::Transform& at = math::Transform{}) {
  return parent.spawn(std::move(marker), at, ecs::GlobalTransform{math::to_matrix(at)}, engine::Visibility::Inherited);
}

}  // namespace rifle
