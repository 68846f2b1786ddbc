#pragma once

// The procedural soldier figure's entity tree. Every figure is flat: the root carries `Actor`, `ActorPose`
// and the pose builder's `Motion`; every numbered part is a direct child with its `ActorPart`, a kit mesh,
// a kit material and its size at rest, placed from the pose each frame by `actors::animate`. Body parts
// carry their outfit `Role` and the outfit's gear children; the rifle parts carry neither.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/actors/motion.h"
#include "client/actors/actor.h"
#include "client/actors/crowd.h"
#include "client/actors/outfit.h"
#include "client/effects/effects.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace actors {

// Resource: the figure's thirty-four meshes (four shared: unit cube, capsule, sphere and cylinder, then
// the thirty part meshes) and sixteen materials, shared by every figure; the kit holds its materials
// (slots 12 and 13 draw the baked rifle surface, the rifle's body and stock slot 12).
inline constexpr std::size_t SHARED_MESHES = 4;
inline constexpr std::size_t PART_MESHES = 30;
inline constexpr std::size_t KIT_MATERIALS = 16;
struct SoldierKit {
  std::vector<render::Handle<render::Mesh>> meshes;
  std::vector<render::StrongHandle<render::StandardMaterial>> materials;
};
enum SharedMesh : std::uint8_t { UnitCube = 0, UnitCapsule = 1, UnitSphere = 2, UnitCylinder = 3 };


namespace model {

// The outfit role of a body part (kinds 0 .. 33 and the digits); none for the rifle's parts.
std::optional<std::uint8_t> part_role(std::uint8_t kind, std::uint8_t sub);
// The kit mesh slot (0 .. 33) and material slot a part is drawn with.
std::size_t part_mesh_slot(std::uint8_t kind, std::uint8_t sub);
std::uint8_t part_material(std::uint8_t kind, std::uint8_t sub);

// The root's name: "Soldier figure " and the actor index.
std::string figure_name(std::uint64_t actor);

// The figure's part list in spawn order: torso, head, left arm with its digits, left leg, right arm, right
// leg, then (after the holders) the rifle and its sling.
std::vector<PartId> body_parts();
std::vector<PartId> rifle_parts();

// Queues one figure for `actor` with the kit's meshes and materials and the outfits' gear; the root.
ecs::Entity spawn_soldier(ecs::Commands& commands, std::uint64_t actor, const SoldierKit& kit,
                          const outfit::OutfitAssets& outfits);

}  // namespace model

// A material of the kit: the colour, roughness and metalness given, the rest the renderer's defaults.
render::Handle<render::StandardMaterial> kit_material(render::Store<render::StandardMaterial>& materials,
                                                      render::Color base, float roughness, float metallic);

// Start-up: the kit's materials (most registered with the equipment palette), meshes and outfit assets,
// the duel fighters' figures (actors 0 and 1), and the two resources.
void build_soldier_kit(ecs::Commands& commands, engine::Assets& assets);

// Every frame: a figure for each occupied crowd slot (up to 32) that has none; never despawned here.
void spawn_crowd(ecs::Commands commands, ecs::OptRes<Crowd> crowd, ecs::OptRes<SoldierKit> kit,
                 ecs::OptRes<outfit::OutfitAssets> outfits, ecs::Query<const Actor> actors);

// A blood pool under a fallen fighter's head, for the fighter of this actor index.
struct PoolOf {
  std::uint64_t actor = 0;
};
inline constexpr float POOL_LIFT = 0.004f;   // above the floor
inline constexpr float POOL_TURN = 1.13f;    // radians between one pool's outline and the next
inline constexpr float POOL_PROBE_STEP = 0.4f;
// Where a pool lies for a head at `focus` over `floor` (the n-th pool); none over no floor or a non-finite focus.
std::optional<math::Transform> pool_place(glm::vec3 focus, float floor, std::uint64_t n);

// The visible children of a new pool: a main and a side pool, the effects' disc laid flat in the pool
// material, each an effects::Pool that effects::animate grows from nothing to its final radius.
void bleed_children(ecs::ChildBuilder& children, const effects::EffectAssets& assets);

// Every frame: pools whose fighter has no fall any more go; a fall that lands after a head hit lays one
// (nothing is laid without the effect assets).
void bleed(ecs::Commands commands, ecs::Res<world::Arena> arena, ecs::OptRes<effects::EffectAssets> effect_assets,
           ecs::Query<const Actor, const ActorPose> actors, ecs::Query<ecs::Entity, const PoolOf> laid,
           ecs::Local<std::uint64_t> counter);

}  // namespace actors
