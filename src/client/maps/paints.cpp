/*
 * Fills one table that pairs paint names with material handles for a single map and look. The
 * caller's surface handles go in first, then materials made here from flat colours and from the
 * pictures that kit_textures() returns, each registered through engine::Assets. `classic` and the
 * map choose tints, glow and which material a lit facade gets. Strong handles are taken in one
 * pass at the end, so a paint has to be in the table before that pass to be held by it.
 */
#include "client/maps/paints.h"

#include <array>

#include "client/maps/kit.h"
#include "client/maps/kit_textures.h"

namespace maps::kit {
namespace {

using level_surfaces::MaterialHandle;

// The index of a tint is the number in its facade paint's name. The lit choice in paints has one
// entry for each tint too, so a fourth tint needs a fourth entry there.
constexpr std::array<glm::vec3, 3> kFacadeTints = {glm::vec3(1.0f, 1.0f, 1.0f), glm::vec3(1.0f, 0.95f, 0.88f),
                                                    glm::vec3(0.84f, 0.87f, 0.92f)};

render::Color srgb(glm::vec3 c) { return render::srgb(c.r, c.g, c.b); }

// A plain lit paint: colour (sRGB), emissive (linear), roughness, metallic.
MaterialHandle plain(engine::Assets& assets, glm::vec3 color, glm::vec3 emissive, float roughness, float metallic = 0.0f) {
  render::StandardMaterial m;
  m.base_color = srgb(color);
  m.emissive = render::Color{emissive.r, emissive.g, emissive.b, 1.0f};
  m.perceptual_roughness = roughness;
  m.metallic = metallic;
  return engine::add_scene_asset(assets.materials, m);
}

struct SetImages {
  render::Handle<render::Image> color, normal, rough;
};

// The order inside a set is fixed: colour, normal, roughness. A set in another order would still
// load but shade wrongly.
SetImages add_set(engine::Assets& assets, const TextureSet& set) {
  return {engine::add_scene_asset(assets.images, set.images[0]), engine::add_scene_asset(assets.images, set.images[1]), engine::add_scene_asset(assets.images, set.images[2])};
}

// A normal-mapped paint over a set's three pictures.
MaterialHandle mapped(engine::Assets& assets, const SetImages& images, glm::vec3 tint, float uv_scale) {
  render::StandardMaterial m;
  m.base_color = srgb(tint);
  m.perceptual_roughness = 1.0f;
  m.base_color_texture = images.color;
  m.normal_map_texture = images.normal;
  m.metallic_roughness_texture = images.rough;
  // Scales u and v alike with no shift: 0.5 makes the picture cover twice the uv span, 2.0 half of
  // it.
  m.uv_transform = glm::mat3(uv_scale, 0, 0, 0, uv_scale, 0, 0, 0, 1);
  return engine::add_scene_asset(assets.materials, m);
}

}  // namespace

// Compares the numeric ids, so it relies on the order of MapId: a map added between NightShuttle
// and Gallery counts as having a model.
bool has_model(MapId map) {
  const auto id = static_cast<std::uint8_t>(map);
  return id >= static_cast<std::uint8_t>(MapId::NightShuttle) && id <= static_cast<std::uint8_t>(MapId::Gallery);
}

KitPaint paints(engine::Assets& assets, const KitMaterials& kit, MaterialHandle grime, bool classic, MapId map) {
  const bool gallery_look = map == MapId::Gallery && !classic;
  const bool lit_well = map == MapId::LightWell && !classic;
  const MaterialHandle foliage = plain(assets, classic ? glm::vec3(0.16f, 0.26f, 0.11f) : gallery_look ? glm::vec3(0.1f, 0.18f, 0.1f)
                                                                                                     : glm::vec3(0.05f, 0.09f, 0.07f),
                                       glm::vec3(0.0f), 0.92f);
  const MaterialHandle window = classic ? plain(assets, {0.42f, 0.38f, 0.32f}, {0.06f, 0.045f, 0.025f}, 0.3f)
                                        : plain(assets, {0.95f, 0.74f, 0.42f}, {2.6f, 1.7f, 0.75f}, 0.3f);
  // These stay default handles on other maps and in the classic look; they are read only where
  // lit_well is true.
  MaterialHandle warm, cool;
  if (lit_well) {
    warm = plain(assets, {0.86f, 0.79f, 0.66f}, {1.55f, 1.2f, 0.78f}, 0.3f);
    cool = plain(assets, {0.67f, 0.73f, 0.82f}, {0.78f, 0.98f, 1.45f}, 0.3f);
  }
  const MaterialHandle glass =
      plain(assets, classic ? glm::vec3(0.2f, 0.26f, 0.3f) : glm::vec3(0.03f, 0.05f, 0.08f), glm::vec3(0.0f), 0.12f, 0.6f);

  KitPaint table;
  auto& p = table.paints;
  // Runs parallel to the names below: entry i of one belongs to entry i of the other, so add or
  // move entries in both. The loop counts by names.
  const MaterialHandle surfaces[] = {kit.masonry, kit.steel, kit.accent, kit.dark, kit.deck, kit.ground,
                                     kit.line,    kit.lamp,  kit.water,  kit.oil,  kit.rust, kit.salt};
  const char* const names[] = {"masonry", "steel", "accent", "dark", "deck", "ground", "line", "lamp", "water", "oil", "rust", "salt"};
  for (std::size_t i = 0; i < std::size(names); ++i) p.emplace(names[i], surfaces[i]);
  p.emplace("foliage", foliage);
  p.emplace("window", window);
  p.emplace("glass", glass);
  p.emplace("grime", grime);

  const KitTextures& textures = kit_textures();
  // A set's pictures are added once and shared by its three tinted materials. A set called x gives
  // facade_x_0 to facade_x_2, each with a _lit twin.
  for (const TextureSet& set : textures.facades) {
    const SetImages images = add_set(assets, set);
    for (std::size_t t = 0; t < kFacadeTints.size(); ++t) {
      const std::string key = "facade_" + std::string(set.name) + "_" + std::to_string(t);
      const MaterialHandle facade = mapped(assets, images, kFacadeTints[t], 1.0f);
      p.emplace(key, facade);
      // In the light well's modern look, tints 0, 1 and 2 light up as window, warm and cool. Other
      // modern maps use the window paint for all three, and the classic look reuses the unlit
      // facade, so the _lit name still resolves.
      const MaterialHandle lit = lit_well ? std::array{window, warm, cool}[t] : classic ? facade : window;
      p.emplace(key + "_lit", lit);
    }
  }
  {
    render::StandardMaterial rose;
    rose.base_color = render::srgb(0.05f, 0.05f, 0.06f);
    const float glow = classic ? 1.8f : 2.4f;
    // Equal channels change only the brightness; the hues come from the emissive picture.
    rose.emissive = render::Color{glow, glow, glow, 1.0f};
    rose.emissive_texture = engine::add_scene_asset(assets.images, textures.rose);
    rose.perceptual_roughness = 0.25f;
    rose.double_sided = true;
    rose.cull = render::Cull::None;
    p.emplace("rose", engine::add_scene_asset(assets.materials, rose));
  }
  for (const CutOut& leaf : textures.foliage) {
    render::StandardMaterial m;
    m.base_color = classic ? render::kWhite : gallery_look ? render::srgb(0.78f, 0.88f, 0.62f) : render::srgb(0.45f, 0.5f, 0.5f);
    m.base_color_texture = engine::add_scene_asset(assets.images, leaf.image);
    m.perceptual_roughness = 0.85f;
    // Masking keeps or drops each texel at the cutoff instead of blending, so leaves need no
    // back-to-front sorting.
    m.alpha_mode = render::AlphaMode::Mask;
    m.alpha_cutoff = 0.5f;
    m.double_sided = true;
    m.cull = render::Cull::None;
    p.emplace(std::string(leaf.name), engine::add_scene_asset(assets.materials, m));
  }
  for (std::size_t g = 0; g < textures.grounds.size(); ++g) {
    const TextureSet& set = textures.grounds[g];
    // Both tests must hold: grass in another slot of the list, or another set in the third slot,
    // stays untinted.
    const glm::vec3 tint = g == 2 && set.name == "grass" ? glm::vec3(0.78f, 1.0f, 0.72f) : glm::vec3(1.0f);
    // The uv scale falls as the tiling grows: 4 gives 0.5 and 1 gives 2. The tiling must not be
    // zero. As emplace keeps the first entry for a name, a set that shares a name with an earlier
    // paint would not replace it.
    p.emplace(std::string(set.name), mapped(assets, add_set(assets, set), tint, 2.0f / set.tiling));
  }
  for (const auto& [name, paint] : p) table.held.push_back(assets.materials.strong(paint));
  return table;
}

}  // namespace maps::kit
