/*
 * Turns the embedded panel textures into the three panel materials. The load function takes the
 * table of maps, has each one decoded on its own thread, adds the finished images to the store and
 * then wires them into materials by their position in the table. That position is the only link
 * between a texture and its use, so the table, the decoded images and the handles all keep one
 * order. Any failure to decode or to start a thread ends the program.
 */
#include "client/midnight/panels.h"

#include <array>
#include <string>
#include <system_error>
#include <thread>

#include "base/assets/panels.h"
#include "base/fatal/fatal.h"
#include "engine/engine/engine.h"
#include "engine/render/ktx2.h"

namespace midnight::panels {

namespace {

constexpr std::size_t kMapCount = 8;
// These values index the handles in load, so they must follow the order of the table in
// panel_maps. Reordering one without the other puts textures in the wrong material inputs without
// any error.
enum Slot : std::size_t { WallAlbedo, WallNormal, WallOrm, WallDepth, WallEmissive, DeckAlbedo, DeckNormal, DeckOrm };

constexpr float kAnisotropy = 16.0f;
// Emission of the wall's light strips: the emissive map's colour times four.
constexpr render::Color kWallEmission{4.0f, 4.0f, 4.0f, 1.0f};
constexpr float kWallDepthScale = 0.029925f;
constexpr std::uint32_t kWallReliefSteps = 4;
constexpr float kWallLayers = 24.0f;
constexpr float kDeckDepthScale = 0.1f;
constexpr float kDeckLayers = 16.0f;
// The wall and the third material show their maps at twice their size.
constexpr float kHalfScale = 0.5f;

glm::mat3 uv_scale(float s) {
  glm::mat3 m(s);
  // The constructor puts s on the whole diagonal; the last element goes back to 1 so that only u
  // and v are scaled. With 0.5, u = 2 reads the texture at 1, so one repeat covers two units.
  m[2][2] = 1.0f;
  return m;
}

// Roughness and metallic 1 so that the occlusion-roughness-metallic map's values pass through.
render::StandardMaterial panel_material(render::Handle<render::Image> albedo, render::Handle<render::Image> normal,
                                        render::Handle<render::Image> orm) {
  render::StandardMaterial m;
  m.base_color_texture = albedo;
  m.normal_map_texture = normal;
  m.metallic_roughness_texture = orm;
  m.occlusion_texture = orm;
  m.perceptual_roughness = 1.0f;
  m.metallic = 1.0f;
  m.reflectance = 0.5f;
  return m;
}

}  // namespace

std::span<const PanelMap> panel_maps() {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  // Only albedo and emissive hold colours and are marked sRGB; the others hold plain data, which
  // an sRGB decode would distort.
  static const std::array<PanelMap, kMapCount> maps = {{
      {"wall-albedo", assets::panels::panel_wall_albedo(), true},
      {"wall-normal", assets::panels::panel_wall_normal(), false},
      {"wall-orm", assets::panels::panel_wall_orm(), false},
      {"wall-depth", assets::panels::panel_wall_depth(), false},
      {"wall-emissive", assets::panels::panel_wall_emissive(), true},
      {"deck-albedo", assets::panels::panel_deck_albedo(), true},
      {"deck-normal", assets::panels::panel_deck_normal(), false},
      {"deck-orm", assets::panels::panel_deck_orm(), false},
  }};
  return maps;
}

render::Sampler panel_sampler() {
  render::Sampler s;
  s.address_u = s.address_v = s.address_w = render::AddressMode::Repeat;
  s.mag = s.min = s.mip = render::Filter::Linear;
  s.anisotropy = kAnisotropy;
  return s;
}

render::Image decode_panel_map(const PanelMap& map) {
  render::DecodedImage decoded =
      render::decode_ktx2(map.bytes, map.srgb ? render::ImageEncoding::Srgb : render::ImageEncoding::Linear);
  // This call does not return, so the image below is read only when there is one.
  if (!decoded.image) panel_decode_failed(map, decoded.error);
  render::Image image = std::move(*decoded.image);
  image.sampler = panel_sampler();
  image.render_only = true;
  return image;
}

void panel_decode_failed(const PanelMap& map, std::string_view error) {
  fatal::end("panel map " + std::string(map.name) + " must decode", error);
}

PanelMaterials load(render::Store<render::StandardMaterial>& materials, render::Store<render::Image>& images) {
  // Only decoding runs on the workers. They are all joined when this returns, so the stores are
  // changed by the calling thread alone.
  std::vector<render::Image> decoded = scoped_panel_decode(panel_maps());
  std::vector<render::Handle<render::Image>> maps;
  for (render::Image& image : decoded) maps.push_back(engine::add_scene_asset(images, std::move(image)));
  // Guards the indexing by Slot below, which has no bounds check of its own.
  if (maps.size() != kMapCount) fatal::end("eight panel maps");

  render::StandardMaterial block = panel_material(maps[WallAlbedo], maps[WallNormal], maps[WallOrm]);
  block.emissive_texture = maps[WallEmissive];
  block.emissive = kWallEmission;
  block.depth_map = maps[WallDepth];
  block.parallax_depth_scale = kWallDepthScale;
  block.parallax_mapping_method = render::ParallaxMethod::Relief;
  block.max_relief_mapping_search_steps = kWallReliefSteps;
  block.max_parallax_layer_count = kWallLayers;
  block.uv_transform = uv_scale(kHalfScale);

  render::StandardMaterial deck = panel_material(maps[DeckAlbedo], maps[DeckNormal], maps[DeckOrm]);
  deck.parallax_depth_scale = kDeckDepthScale;
  deck.parallax_mapping_method = render::ParallaxMethod::Occlusion;
  deck.max_parallax_layer_count = kDeckLayers;
  // Copied before the deck is scaled or moved from: the third material shares the deck's textures,
  // and its half scale does not reach the floor.
  render::StandardMaterial third = deck;
  third.uv_transform = uv_scale(kHalfScale);

  PanelMaterials out;
  out.block = engine::add_scene_asset(materials, std::move(block));
  out.third = engine::add_scene_asset(materials, std::move(third));
  out.floor = engine::add_scene_asset(materials, std::move(deck));
  return out;
}

}  // namespace midnight::panels

namespace midnight {

std::vector<render::Image> scoped_panel_decode(std::span<const panels::PanelMap> maps) {
  // Sized up front so that each worker has a finished element to assign to and the vector never
  // reallocates while they run.
  std::vector<render::Image> images(maps.size());
  std::vector<std::thread> workers;
  workers.reserve(maps.size());
  // Each worker writes only its own image; a map that does not decode ends the process from its worker.
  for (std::size_t i = 0; i < maps.size(); ++i) {
    try {
      // The index is captured by value because the loop goes on changing it; the two references
      // stay valid because every worker is joined before this function returns.
      workers.emplace_back([&images, &maps, i] { images[i] = panels::decode_panel_map(maps[i]); });
    } catch (const std::system_error&) {
      fatal::end("failed to spawn thread");
    }
  }
  for (std::thread& worker : workers) worker.join();
  return images;
}

}  // namespace midnight
