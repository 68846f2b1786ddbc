#pragma once

// The first-person view model, built once at client start-up under the gun camera: the rifle root
// (RifleModel) with the procedural rifle, the two hands with their procedural gloves, two sets of arm
// pieces (trigger arm first), the arms and gloves holders and the bolt node. Per-frame systems then move,
// show, hide and re-dress the pieces by their markers (see parts.h); nothing here runs again.

#include "base/math/transform.h"
#include "client/rifle/materials.h"
#include "client/rifle/mesh_cache.h"
#include "engine/ecs/commands.h"
#include "engine/engine/engine.h"

namespace rifle {

// The rifle root's pose in the gun camera's space before any motion: (0.169, -0.247, -0.606), turned by
// Ry(0.085) Rx(0.002) Rz(-0.04) (the muzzle a little toward the view's centre, rolled a little).
math::Transform rest_transform();

inline constexpr const char* MISSING_GUN_CAMERA = "ecs: the view model's gun camera entity does not exist";

// Builds the pictures and materials (with their night variants) and a mesh cache, and hangs the view
// model under the gun camera; returns the rifle root. A gun camera that is gone when the spawns apply
// ends the program.
ecs::Entity spawn_view_model(ecs::Commands& commands, engine::Assets& assets, ecs::Entity gun_camera);

// Spawns the rifle root under the gun camera and its tree; returns the root.
ecs::Entity model_children(ecs::Commands& commands, ecs::Entity gun_camera, ViewMeshCache& cache,
                           const ViewMaterials& materials);

// Spawns every child of the rifle root, in order.
void build_rifle_tree(ecs::ChildBuilder& root, ViewMeshCache& cache, const ViewMaterials& materials);

}  // namespace rifle
