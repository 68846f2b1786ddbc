/*
 * Turns a painted picture into three matching textures and wraps them in a material for the maps
 * listed in one small table. Control runs from a map's table row to one of two cached texture
 * sets. The first request for a set decodes its picture, reads brightness as height, and derives
 * the normal and roughness maps before any mip chain is built. Later requests share that set,
 * which lives until the program ends.
 */
#include "client/maps/concept.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

#include "base/fatal/fatal.h"
#include "client/level_surfaces/textures.h"
#include "engine/engine/engine.h"
#include "engine/render/image_decode.h"

namespace maps::surfaces::concepts {
namespace {

using level_surfaces::MipMode;

// Steepness of the normals. With neighbours 0.5 apart in height, rising to the right, nx is -0.8,
// which normalises to about -0.62 and is stored as red 48.
constexpr float kSlope = 1.6f;

struct Look {
  MapId map;
  bool set_b;
  float grey;  // sRGB
};
// A map without a row here has no concept look: set_for gives null and material_for gives nothing.
constexpr Look kLooks[] = {{MapId::SunkenObservatory, false, 0.72f}, {MapId::Breakwater, true, 0.9f}, {MapId::Valley, false, 0.84f}};

// Halves round away from zero, so a flat normal's 127.5 becomes 128 and its texel is (128, 128,
// 255).
std::uint8_t round_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// The format is Unorm because these texels are numbers, not sRGB colours. Only the first level is
// allocated; derive fills it and then builds the smaller ones itself.
render::Image rgba8_like(const render::Image& color) {
  render::Image image;
  image.size = color.size;
  image.format = render::TextureFormat::Rgba8Unorm;
  image.generate_mips = false;
  image.data.resize(static_cast<std::size_t>(color.size.x) * color.size.y * 4);
  return image;
}

TextureSet shared(TextureSet set) {
  // Decoded once a run; each build's image assets refer to these bytes.
  for (render::Image* image : {&set.color, &set.normal, &set.roughness}) *image = render::share_pixels(std::move(*image));
  return set;
}

// The local static is initialised once, even if several threads ask first, and only when a map
// needs this picture.
const TextureSet& set_a() {
  static const TextureSet set = shared(decode(assets::concept_a(), 0));
  return set;
}
const TextureSet& set_b() {
  static const TextureSet set = shared(decode(assets::concept_b(), 1));
  return set;
}

}  // namespace

RoughnessRule roughness_rule(std::uint8_t kind) { return kind == 0 ? RoughnessRule{0.87f, 0.1f} : RoughnessRule{0.66f, 0.25f}; }

TextureSet derive(render::Image color, std::uint8_t kind) {
  const std::uint32_t w = color.size.x, h = color.size.y;
  // Exactly one level of four bytes a pixel is accepted, since the loops below index by that
  // layout.
  if (color.data.size() != static_cast<std::size_t>(w) * h * 4) fatal::end("concept surface: expected an RGBA surface");
  std::vector<float> height(static_cast<std::size_t>(w) * h);
  level_surfaces::parallel_rows(h, w, [&](std::uint32_t y0, std::uint32_t y1) {
    for (std::size_t i = static_cast<std::size_t>(y0) * w; i < static_cast<std::size_t>(y1) * w; ++i) {
      const std::uint8_t* p = &color.data[4 * i];
      // The weights add up to 1, so white gives 1.0. They are applied to the stored bytes, without
      // converting them to linear light.
      height[i] = (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f;
    }
  });
  const RoughnessRule rule = roughness_rule(kind);
  // The picture is moved away here; from now on it is read as set.color, and the sizes were taken
  // beforehand.
  TextureSet set{std::move(color), {}, {}};
  set.normal = rgba8_like(set.color);
  set.roughness = rgba8_like(set.color);
  auto at = [&](std::uint32_t x, std::uint32_t y) { return height[static_cast<std::size_t>(y) * w + x]; };
  // A second pass, because each texel reads heights from the rows above and below, which may
  // belong to another worker's range.
  level_surfaces::parallel_rows(h, w, [&](std::uint32_t y0, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y) {
      // Adding h before subtracting keeps the unsigned value from wrapping below zero: with h = 4,
      // row 0 has row 3 above it.
      const std::uint32_t up = (y + h - 1) % h, down = (y + 1) % h;
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t left = (x + w - 1) % w, right = (x + 1) % w;
        // The normal leans away from rising height: brighter to the right turns it left, brighter
        // below turns it towards the picture's top.
        const float nx = -kSlope * (at(right, y) - at(left, y));
        const float ny = kSlope * (at(x, down) - at(x, up));
        const float m = 1.0f / std::sqrt(nx * nx + ny * ny + 1.0f);
        const std::size_t i = 4 * (static_cast<std::size_t>(y) * w + x);
        set.normal.data[i + 0] = round_byte((nx * m * 0.5f + 0.5f) * 255.0f);
        set.normal.data[i + 1] = round_byte((ny * m * 0.5f + 0.5f) * 255.0f);
        set.normal.data[i + 2] = round_byte((m * 0.5f + 0.5f) * 255.0f);
        set.normal.data[i + 3] = 255;
        const float g = std::clamp((at(x, y) * rule.scale + rule.offset) * 255.0f, 0.0f, 255.0f);
        set.roughness.data[i + 0] = 255;
        // Truncated, not rounded: under kind 0, black gives 221 (221.85) and white 247 (247.35).
        set.roughness.data[i + 1] = static_cast<std::uint8_t>(g);
        set.roughness.data[i + 2] = 0;
        set.roughness.data[i + 3] = 255;
      }
    }
  });
  // The three chains are independent: side by side.
  std::future<void> normal = std::async(std::launch::async, [&set] {
    level_surfaces::build_mip_chain(set.normal, render::Filter::Linear, MipMode::NormalMap);
  });
  std::future<void> roughness = std::async(std::launch::async, [&set] {
    level_surfaces::build_mip_chain(set.roughness, render::Filter::Linear, MipMode::Linear);
  });
  if (set.color.format == render::TextureFormat::Rgba8Srgb) {
    level_surfaces::build_mip_chain(set.color, render::Filter::Linear, MipMode::Srgb);
  } else if (set.color.format == render::TextureFormat::Rgba8Unorm) {
    level_surfaces::build_mip_chain(set.color, render::Filter::Linear, MipMode::NormalMap);
  }
  // Both tasks hold a reference to set, so they must finish before it is returned. get also passes
  // on an exception thrown in a task.
  normal.get();
  roughness.get();
  return set;
}

TextureSet decode(assets::Bytes png, std::uint8_t kind) {
  render::DecodedImage decoded = render::decode_image(png, render::ImageEncoding::Srgb, true);
  if (!decoded.image) fatal::end("concept surface must decode", decoded.error);
  return derive(std::move(*decoded.image), kind);
}

const TextureSet* set_for(MapId map) {
  const auto look = std::find_if(std::begin(kLooks), std::end(kLooks), [map](const Look& l) { return l.map == map; });
  if (look == std::end(kLooks)) return nullptr;
  return look->set_b ? &set_b() : &set_a();
}

std::optional<level_surfaces::MaterialHandle> material_for(render::Store<render::StandardMaterial>& materials,
                                                           render::Store<render::Image>& images, MapId map, bool /*deferred*/) {
  const auto look = std::find_if(std::begin(kLooks), std::end(kLooks), [map](const Look& l) { return l.map == map; });
  if (look == std::end(kLooks)) return std::nullopt;
  // Never null here: set_for searches the same table that the lookup above has just matched.
  const TextureSet& set = *set_for(map);
  render::StandardMaterial m;
  m.base_color = render::srgb(look->grey, look->grey, look->grey, 1.0f);
  m.base_color_texture = engine::add_scene_asset(images, set.color);
  m.normal_map_texture = engine::add_scene_asset(images, set.normal);
  m.metallic_roughness_texture = engine::add_scene_asset(images, set.roughness);
  m.perceptual_roughness = 1.0f;
  m.metallic = 0.0f;
  m.reflectance = 0.5f;
  m.uv_transform = glm::mat3(1.0f);
  // Halved coordinates: UVs from 0 to 2 cover the picture once.
  m.uv_transform[0][0] = m.uv_transform[1][1] = 0.5f;
  return engine::add_scene_asset(materials, m);
}

}  // namespace maps::surfaces::concepts
