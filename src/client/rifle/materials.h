#pragma once

// The nineteen physically based materials of the view model, their night variants for the night city,
// and the textured material maker the soldier kit shares.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/ecs/commands.h"
#include "engine/engine/engine.h"
#include "engine/render/assets.h"
#include "engine/render/material.h"

namespace rifle {

enum class ViewMaterial : std::uint8_t {
  OlivePolymer,
  OliveCoat,
  DarkFitting,
  TanPad,
  GripRubber,
  ReceiverSteel,
  MagazineSteel,
  BarrelSteel,
  ScopeBlack,
  LensGlass,
  LensCoating,
  BrightMetal,
  DisplayGlow,
  OliveFabric,
  DarkFabric,
  TanLeather,
  BrownStrap,
  ArmFabric,
  MagazineBody,
};
inline constexpr std::size_t VIEW_MATERIAL_COUNT = 19;

enum class SurfacePicture : std::uint8_t { None, Grid, Dash };

struct MaterialRow {
  ViewMaterial name;
  glm::vec3 base;  // sRGB
  float roughness, metallic;
  SurfacePicture picture;
  std::optional<glm::vec3> emissive;  // linear
  bool blended = false;
};
// In the order the materials are added.
extern const std::array<MaterialRow, VIEW_MATERIAL_COUNT> MATERIAL_TABLE;

struct NightRow {
  ViewMaterial name;
  glm::vec3 base;  // sRGB
  float metallic, roughness;
  glm::vec3 emissive;  // linear
};
inline constexpr std::size_t NIGHT_VARIANT_COUNT = 12;
// In the order the variants are registered.
extern const std::array<NightRow, NIGHT_VARIANT_COUNT> NIGHT_TABLE;

// The view model's materials, by `ViewMaterial`.
struct ViewMaterials {
  std::array<render::StrongHandle<render::StandardMaterial>, VIEW_MATERIAL_COUNT> handles;
  const render::StrongHandle<render::StandardMaterial>& operator[](ViewMaterial m) const {
    return handles[static_cast<std::size_t>(m)];
  }
};

// A material of the row over the given pictures (the renderer's defaults elsewhere).
render::StandardMaterial view_material(const MaterialRow& row, render::Handle<render::Image> grid,
                                       render::Handle<render::Image> dash);

// Bakes the grid and dash surfaces, adds the nineteen materials in table order and registers the twelve
// night variants in night-table order.
ViewMaterials add_view_materials(ecs::Commands& commands, engine::Assets& assets);

// A standard material at the renderer's defaults but for the base colour, its texture, the perceptual
// roughness and the metallic value; added to the store.
render::StrongHandle<render::StandardMaterial> textured_material(render::Handle<render::Image> texture,
                                                                 render::Store<render::StandardMaterial>& materials,
                                                                 render::Color base, float roughness, float metallic);

}  // namespace rifle
