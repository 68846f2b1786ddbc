#pragma once

// The procedural hands and arm pieces: two gloved hands with jointed finger segments, and per arm an
// upper arm, a forearm sleeve, a wrist cuff with its wrist device, an elbow cap and a shoulder cap. They
// stand in for the outfit's arms and gloves scenes until those are shown. Each builder fills the grouping
// node it is given, in that node's space (the arm segments run along y; the rifle motion scales the upper
// arm and sleeve nodes across x and z, so their seams carry the inverse scale).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "client/rifle/materials.h"
#include "client/rifle/mesh_cache.h"
#include "engine/ecs/commands.h"
#include "engine/engine/engine.h"

namespace rifle {

// The materials of the arms and gloves, by slot.
enum class KitSlot : std::uint8_t { OliveFabric, DarkFabric, TanLeather, BrownStrap, GripRubber, BrightMetal, DisplayGlow, ArmFabric };
inline constexpr std::size_t KIT_SLOT_COUNT = 8;
inline constexpr std::array<ViewMaterial, KIT_SLOT_COUNT> KIT_MATERIALS = {
    ViewMaterial::OliveFabric, ViewMaterial::DarkFabric, ViewMaterial::TanLeather,  ViewMaterial::BrownStrap,
    ViewMaterial::GripRubber,  ViewMaterial::BrightMetal, ViewMaterial::DisplayGlow, ViewMaterial::ArmFabric};

// What the arm and glove builders share: the eight materials, the mesh cache and the layer set.
struct ViewArmKit {
  std::array<render::StrongHandle<render::StandardMaterial>, KIT_SLOT_COUNT> materials;
  ViewMeshCache* cache = nullptr;
  engine::RenderLayers layers;
  const render::StrongHandle<render::StandardMaterial>& operator[](KitSlot slot) const {
    return materials[static_cast<std::size_t>(slot)];
  }
};
ViewArmKit arm_kit(const ViewMaterials& materials, ViewMeshCache& cache, engine::RenderLayers layers);

// The outfit wear kind of a piece in `material`, by the material's identity: the glove fabrics 0, the
// leather 1, the arm fabric 2, any other material none.
std::optional<std::uint8_t> arm_wear_kind(const ViewArmKit& kit, render::Handle<render::StandardMaterial> material);
inline constexpr std::uint8_t NO_WEAR = 255;

// Spawns one mesh piece of the given mesh (cached) under the parent, with ArmWear of `kind` unless it is
// NO_WEAR.
ecs::EntityCommands spawn_part(ecs::ChildBuilder& parent, ViewMeshCache& cache,
                               const render::StrongHandle<render::StandardMaterial>& material, engine::RenderLayers layers,
                               render::Mesh mesh, const math::Transform& at, std::uint8_t kind);

// The builders, each filling its grouping node; the cuff's mirror sign is +1 on the trigger arm, -1 on
// the off arm.
void build_trigger_glove(const ViewArmKit& kit, ecs::ChildBuilder& glove);
void build_off_glove(const ViewArmKit& kit, ecs::ChildBuilder& glove);
void build_upper_arm(const ViewArmKit& kit, ecs::ChildBuilder& node);
void build_sleeve(const ViewArmKit& kit, ecs::ChildBuilder& node);
void build_cuff(const ViewArmKit& kit, ecs::ChildBuilder& node, float mirror);
void build_elbow(const ViewArmKit& kit, ecs::ChildBuilder& node);
void build_shoulder(const ViewArmKit& kit, ecs::ChildBuilder& node);

}  // namespace rifle
