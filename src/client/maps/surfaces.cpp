#include "client/maps/surfaces.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <string>

#include "base/fatal/fatal.h"
#include "client/level_surfaces/textures.h"
#include "client/maps/concept.h"
#include "engine/engine/engine.h"
#include "engine/render/image_decode.h"
#include "game/maps/surfaces.h"

namespace maps::surfaces {
namespace {

using level_surfaces::MipMode;

// Set index into assets::surfaces::sets() and the extra surface, for maps 1..12; grand_courtyard wears
// well_court's set and valley sunken_observatory's.
struct Choice {
  std::size_t set;
  std::uint8_t extra;
};
constexpr std::array<Choice, 12> kChoices = {{
    {0, 3}, {1, 1}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {7, 1}, {1, 1},
}};

constexpr float kExtraGrey = 0.42f;
constexpr float kFlowU = 0.011f, kFlowV = 0.006f;

// The pictures of the sets the last few builds wore, most recent first, kept across scene builds;
// their bytes are shared with the image assets of every build that wears the set, never copied. A set
// is about 67 MB: three of them let a map change come back to a recent set (a rotation's neighbours,
// the maps that wear another map's set) without decoding it again.
constexpr std::size_t kKeptSets = 3;

struct KeptSet {
  std::uint8_t key = 0;
  std::vector<DecodedSurface> surfaces;
};

struct DecodedCache {
  std::mutex lock;
  std::vector<KeptSet> sets;  // most recently worn first, at most kKeptSets
};

DecodedCache& decoded_cache() {
  static DecodedCache cache;
  return cache;
}

// The set's pictures decoded, their bytes moved into shared buffers for the cache.
std::vector<DecodedSurface> decode_shared(const assets::surfaces::SetFiles& files) {
  std::vector<DecodedSurface> out = decode_texture_pairs(files);
  for (DecodedSurface& s : out) {
    s.color = render::share_pixels(std::move(s.color));
    s.normal = render::share_pixels(std::move(s.normal));
    s.data = render::share_pixels(std::move(s.data));
  }
  return out;
}

// The decoded pictures of a set (decoded now unless kept), the set now the most recently worn. The
// lock is held while decoding, so a build's prefetch and its materials never decode a set twice.
std::vector<DecodedSurface> kept_set(const SetChoice& choice) {
  DecodedCache& cache = decoded_cache();
  const std::lock_guard hold(cache.lock);
  auto kept = std::find_if(cache.sets.begin(), cache.sets.end(), [&](const KeptSet& k) { return k.key == choice.key; });
  if (kept == cache.sets.end()) {
    if (cache.sets.size() >= kKeptSets) cache.sets.pop_back();
    cache.sets.push_back({choice.key, decode_shared(assets::surfaces::sets()[choice.set])});
    kept = std::prev(cache.sets.end());
  }
  std::rotate(cache.sets.begin(), kept, std::next(kept));
  return cache.sets.front().surfaces;
}

glm::mat3 uv_scale(glm::vec2 scale) {
  glm::mat3 m(1.0f);
  m[0][0] = scale.x;
  m[1][1] = scale.y;
  return m;
}

}  // namespace

const render::Image& water_image() {
  static const render::Image image = render::share_pixels(surface_image("water", assets::surfaces::water(), false, false));
  return image;
}

void decode_set(MapId map) {
  if (const std::optional<SetChoice> choice = set_choice(map)) kept_set(*choice);
}

std::optional<SetChoice> set_choice(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  if (i < 1 || i > kChoices.size()) return std::nullopt;
  // Keyed by the set, not the map: grand_courtyard and valley reuse the pictures of the map whose set
  // they wear.
  return SetChoice{kChoices[i - 1].set, kChoices[i - 1].extra, static_cast<std::uint8_t>(kChoices[i - 1].set + 1)};
}

void decode_failed(std::string_view name, std::string_view error) {
  fatal::end("surface texture " + std::string(name) + " must decode", error);
}

render::Image surface_image(std::string_view name, assets::Bytes png, bool srgb, bool plain) {
  render::DecodedImage decoded = render::decode_image(png, srgb ? render::ImageEncoding::Srgb : render::ImageEncoding::Linear, true);
  if (!decoded.image) decode_failed(name, decoded.error);
  render::Image image = std::move(*decoded.image);
  render::Sampler sampler;
  sampler.mag = sampler.min = sampler.mip = render::Filter::Nearest;
  image.sampler = sampler;
  const bool linear = image.format == render::TextureFormat::Rgba8Unorm;
  const bool colour = image.format == render::TextureFormat::Rgba8Srgb;
  if (plain) {
    if (linear) level_surfaces::build_mip_chain(image, render::Filter::Linear, MipMode::Linear);
  } else if (linear) {
    level_surfaces::build_mip_chain(image, render::Filter::Linear, MipMode::NormalMap);
  } else if (colour) {
    level_surfaces::build_mip_chain(image, render::Filter::Linear, MipMode::Srgb);
  }
  return image;
}

std::vector<DecodedSurface> decode_texture_pairs(const assets::surfaces::SetFiles& files) {
  std::vector<std::future<render::Image>> jobs;
  for (const assets::surfaces::SurfaceFiles& s : files.surfaces) {
    jobs.push_back(std::async(std::launch::async, surface_image, s.name, s.color, true, false));
    jobs.push_back(std::async(std::launch::async, surface_image, s.name, s.normal, false, false));
    jobs.push_back(std::async(std::launch::async, surface_image, s.name, s.data, false, true));
  }
  std::vector<DecodedSurface> out;
  for (std::size_t i = 0; i + 2 < jobs.size(); i += 3) out.push_back({jobs[i].get(), jobs[i + 1].get(), jobs[i + 2].get()});
  return out;
}

SurfaceTextures surface_entry(const assets::surfaces::SurfaceFiles& surface, DecodedSurface&& decoded,
                              render::Store<render::Image>& images) {
  const SizePair size = concept_number(surface.name);
  SurfaceTextures t;
  t.size = {size.u, size.v};
  t.color = engine::add_scene_asset(images, std::move(decoded.color));
  t.normal = engine::add_scene_asset(images, std::move(decoded.normal));
  t.data = engine::add_scene_asset(images, std::move(decoded.data));
  return t;
}

MaterialHandle surface_material(render::Store<render::StandardMaterial>& materials, const SurfaceTextures& surface, float grey) {
  render::StandardMaterial m;
  m.base_color = render::srgb(grey, grey, grey, 1.0f);
  m.base_color_texture = surface.color;
  m.normal_map_texture = surface.normal;
  m.metallic_roughness_texture = surface.data;
  m.perceptual_roughness = 1.0f;
  m.metallic = 1.0f;
  m.uv_transform = uv_scale({2.0f / surface.size.x, 2.0f / surface.size.y});
  return engine::add_scene_asset(materials, m);
}

std::optional<SurfaceMaterials> surface_materials(render::Store<render::Image>& images,
                                                  render::Store<render::StandardMaterial>& materials, MapId map, bool deferred) {
  const std::optional<SetChoice> choice = set_choice(map);
  if (!choice) return std::nullopt;
  const assets::surfaces::SetFiles files = assets::surfaces::sets()[choice->set];
  std::vector<DecodedSurface> decoded = kept_set(*choice);
  std::array<SurfaceTextures, 4> textures;
  for (std::size_t i = 0; i < textures.size(); ++i) textures[i] = surface_entry(files.surfaces[i], std::move(decoded.at(i)), images);
  SurfaceMaterials set;
  set.floor = surface_material(materials, textures[0], 1.0f);
  set.wall = surface_material(materials, textures[1], 1.0f);
  set.deck = surface_material(materials, textures[2], 1.0f);
  set.steel = surface_material(materials, textures[3], 1.0f);
  set.extra = surface_material(materials, textures[choice->extra], kExtraGrey);
  if (const std::optional<MaterialHandle> painted = concepts::material_for(materials, images, map, deferred)) {
    set.floor = set.wall = set.deck = *painted;
  }
  return set;
}

std::optional<MaterialHandle> water_material(render::Store<render::Image>& images, render::Store<render::StandardMaterial>& materials,
                                             MapId map, bool deferred) {
  if (!set_choice(map)) return std::nullopt;
  render::StandardMaterial m;
  m.base_color = deferred ? render::srgb(0.015f, 0.035f, 0.05f, 1.0f) : render::srgb(0.07f, 0.21f, 0.24f, 1.0f);
  m.normal_map_texture = engine::add_scene_asset(images, water_image());
  const bool lock = map == MapId::TheLock;
  m.perceptual_roughness = lock ? 0.38f : 0.2f;
  m.metallic = lock ? 0.12f : 0.3f;
  m.reflectance = lock ? 0.34f : 0.45f;
  const float scale = lock ? 0.25f : 0.1666667f;
  m.uv_transform = uv_scale({scale, scale});
  return engine::add_scene_asset(materials, m);
}

glm::vec2 water_offset(float seconds) {
  const float u = kFlowU * seconds, v = kFlowV * seconds;
  return {u - std::floor(u), v - std::floor(v)};
}

void flow_water(ecs::Res<ecs::Time> time, ecs::OptRes<WaterFlow> flow, ecs::ResMut<engine::Assets> assets) {
  if (!flow) return;
  if (!assets.get().materials.get(flow->material)) return;
  const glm::vec2 offset = water_offset(time->elapsed_secs());
  render::StandardMaterial* water = assets->materials.edit(flow->material);
  if (water->uv_transform[2][0] == offset.x && water->uv_transform[2][1] == offset.y) return;
  water->uv_transform[2][0] = offset.x;
  water->uv_transform[2][1] = offset.y;
}

}  // namespace maps::surfaces
