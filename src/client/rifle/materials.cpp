/*
 * Holds the view model's day and night looks as two constant tables and turns them into renderer
 * materials. add_view_materials bakes the two pictures, builds a material from each day row
 * through view_material, and stores its strong handle under the row's name. It then passes the
 * night rows on together with those handles, so the day materials have to exist first.
 * textured_material stands apart from the tables and builds a single material from its arguments.
 */
#include "client/rifle/materials.h"

#include "client/midnight/environment.h"
#include "client/rifle/surfaces.h"

namespace rifle {

namespace {

using enum ViewMaterial;
using enum SurfacePicture;
constexpr glm::vec3 NO_GLOW{0.0f};

}  // namespace

// Numbers after the colour are roughness, then metallic. Handles are stored by row name, so each
// ViewMaterial needs exactly one row: a name left out would keep an empty handle, and a repeated
// one would replace the earlier handle. Too many rows fail to compile, but too few do not; the
// remainder would be zeroed rows, which name OlivePolymer.
const std::array<MaterialRow, VIEW_MATERIAL_COUNT> MATERIAL_TABLE = {{
    {OlivePolymer, {0.24f, 0.34f, 0.14f}, 0.62f, 0.05f, Grid, std::nullopt},
    {OliveCoat, {0.22f, 0.30f, 0.16f}, 0.40f, 0.18f, Grid, std::nullopt},
    {DarkFitting, {0.08f, 0.10f, 0.09f}, 0.58f, 0.12f, None, std::nullopt},
    {TanPad, {0.18f, 0.16f, 0.14f}, 0.78f, 0.08f, None, std::nullopt},
    {GripRubber, {0.035f, 0.045f, 0.04f}, 0.90f, 0.02f, None, std::nullopt},
    {ReceiverSteel, {0.055f, 0.065f, 0.072f}, 0.28f, 0.80f, None, std::nullopt},
    {MagazineSteel, {0.12f, 0.14f, 0.14f}, 0.24f, 0.78f, None, std::nullopt},
    {BarrelSteel, {0.045f, 0.05f, 0.052f}, 0.24f, 0.90f, None, std::nullopt},
    {ScopeBlack, {0.018f, 0.022f, 0.025f}, 0.23f, 0.82f, None, std::nullopt},
    {LensGlass, {0.008f, 0.018f, 0.021f}, 0.16f, 0.40f, None, glm::vec3(0.001f, 0.003f, 0.004f)},
    {LensCoating, {0.09f, 0.23f, 0.25f}, 0.50f, 0.00f, None, std::nullopt, true},
    {BrightMetal, {0.28f, 0.30f, 0.28f}, 0.22f, 0.92f, None, std::nullopt},
    {DisplayGlow, {0.03f, 0.28f, 0.30f}, 0.26f, 0.45f, None, glm::vec3(0.01f, 0.11f, 0.12f)},
    {OliveFabric, {0.08f, 0.10f, 0.06f}, 0.82f, 0.04f, Dash, std::nullopt},
    {DarkFabric, {0.05f, 0.07f, 0.04f}, 0.70f, 0.08f, None, std::nullopt},
    {TanLeather, {0.36f, 0.32f, 0.16f}, 0.42f, 0.20f, Grid, std::nullopt},
    {BrownStrap, {0.24f, 0.20f, 0.10f}, 0.88f, 0.02f, None, std::nullopt},
    {ArmFabric, {0.07f, 0.09f, 0.06f}, 0.90f, 0.02f, Dash, std::nullopt},
    {MagazineBody, {0.035f, 0.048f, 0.05f}, 0.38f, 0.78f, None, std::nullopt},
}};

// Here metallic comes before roughness, the reverse of the day table, so numbers can't be copied
// across as they stand. LensCoating shows it: 0.50, 0.00 by day and 0.00, 0.50 by night mean the
// same surface.
const std::array<NightRow, NIGHT_VARIANT_COUNT> NIGHT_TABLE = {{
    {OlivePolymer, {0.73f, 0.83f, 0.84f}, 0.45f, 0.30f, NO_GLOW},
    {MagazineSteel, {0.28f, 0.36f, 0.43f}, 0.80f, 0.27f, NO_GLOW},
    {DisplayGlow, {0.02f, 0.48f, 0.68f}, 0.45f, 0.26f, {0.01f, 0.30f, 0.48f}},
    {LensGlass, {0.006f, 0.02f, 0.031f}, 0.40f, 0.14f, {0.001f, 0.006f, 0.009f}},
    {LensCoating, {0.09f, 0.24f, 0.34f}, 0.00f, 0.50f, NO_GLOW},
    {OliveFabric, {0.16f, 0.15f, 0.13f}, 0.04f, 0.82f, NO_GLOW},
    {DarkFabric, {0.09f, 0.09f, 0.08f}, 0.06f, 0.74f, NO_GLOW},
    {TanLeather, {0.24f, 0.22f, 0.18f}, 0.08f, 0.68f, NO_GLOW},
    {BrownStrap, {0.12f, 0.13f, 0.12f}, 0.03f, 0.86f, NO_GLOW},
    {ArmFabric, {0.13f, 0.16f, 0.14f}, 0.02f, 0.88f, NO_GLOW},
    {OliveCoat, {0.52f, 0.64f, 0.70f}, 0.42f, 0.28f, NO_GLOW},
    {DarkFitting, {0.10f, 0.16f, 0.20f}, 0.22f, 0.50f, NO_GLOW},
}};

render::StandardMaterial view_material(const MaterialRow& row, render::Handle<render::Image> grid,
                                       render::Handle<render::Image> dash) {
  render::StandardMaterial m;
  m.base_color = render::srgb(row.base.r, row.base.g, row.base.b);
  m.perceptual_roughness = row.roughness;
  m.metallic = row.metallic;
  m.reflectance = 0.5f;
  // A row whose picture is None leaves the texture at the material's default, and a row without a
  // glow does the same for the emissive colour.
  if (row.picture == Grid) m.base_color_texture = grid;
  if (row.picture == Dash) m.base_color_texture = dash;
  // The glow is given in linear values while the base colour is sRGB, hence the two different
  // colour makers.
  if (row.emissive) m.emissive = render::linear(row.emissive->r, row.emissive->g, row.emissive->b);
  if (row.blended) m.alpha_mode = render::AlphaMode::Blend;
  return m;
}

ViewMaterials add_view_materials(ecs::Commands& commands, engine::Assets& assets) {
  // The materials keep their pictures alive (a live material holds the images it draws with).
  const render::StrongHandle<render::Image> grid = bake_surface_texture(assets.images);
  const render::StrongHandle<render::Image> dash = bake_dash_surface(assets.images);
  ViewMaterials out;
  for (std::size_t i = 0; i < MATERIAL_TABLE.size(); ++i) {
    const MaterialRow& row = MATERIAL_TABLE[i];
    // Stored by name rather than by loop index, so the table's order can change without mixing up
    // the handles.
    out.handles[static_cast<std::size_t>(row.name)] = assets.materials.add_strong(view_material(row, grid, dash));
  }
  // Needs the filled handles from the loop above, since each variant is tied to its day material's
  // handle.
  for (const NightRow& night : NIGHT_TABLE)
    midnight::equipment_material(commands, assets.materials, out[night.name], night.base, night.metallic,
                                 night.roughness, night.emissive);
  return out;
}

render::StrongHandle<render::StandardMaterial> textured_material(render::Handle<render::Image> texture,
                                                                 render::Store<render::StandardMaterial>& materials,
                                                                 render::Color base, float roughness, float metallic) {
  // Reflectance stays at the material's default here, whereas view_material sets it to 0.5.
  render::StandardMaterial m;
  m.base_color = base;
  m.base_color_texture = texture;
  m.perceptual_roughness = roughness;
  m.metallic = metallic;
  return materials.add_strong(m);
}

}  // namespace rifle
