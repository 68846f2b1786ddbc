/*
 * Paints grey surface textures from value noise and fits images with mip chains and samplers.
 * pattern_field computes one value per pixel, and field_albedo and field_normal_map read that same
 * field, so dark joints in the colour line up with the slopes in the normals. The finished
 * pictures stay in a function-local static for the whole run. noise_field adds a pattern's two
 * pictures to a store, and generated_material builds a material on the resulting pair.
 */
#include "client/level_surfaces/textures.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>

#include "engine/engine/engine.h"

namespace level_surfaces {
namespace {

// Works as a wrap only while field_size is a power of two.
constexpr std::uint32_t kMask = field_size - 1;

render::Image rgba8(render::TextureFormat format) {
  render::Image image;
  image.size = {field_size, field_size};
  image.format = format;
  image.generate_mips = false;  // the chain is built here
  image.data.resize(static_cast<std::size_t>(field_size) * field_size * 4);
  return image;
}

}  // namespace

float cell_hash(std::int32_t x, std::int32_t y) {
  // Unsigned arithmetic wraps on overflow, where signed multiplication would be undefined;
  // negative cells are therefore fine too.
  std::uint32_t h = static_cast<std::uint32_t>(y) * 668265263u + static_cast<std::uint32_t>(x) * 374761393u;
  h ^= h >> 13;
  h *= 1274126177u;
  // Folding the upper half onto the lower leaves 0 to 65535, so the quotient covers 0 to 1 with
  // both ends included.
  return static_cast<float>((h >> 16) ^ (h & 65535u)) / 65535.0f;
}

float value_noise(std::uint32_t x, std::uint32_t y) {
  constexpr std::array<std::uint32_t, 6> kCells = {256, 128, 64, 32, 16, 8};
  float sum = 0.0f, weights = 0.0f, weight = 0.55f;
  for (const std::uint32_t t : kCells) {
    // Cells per side, used to wrap the lattice. With 256-pixel cells there are 2: pixel 511 lies
    // in cell 1, whose right neighbour 2 wraps to 0, so the noise continues across the tile's
    // edge. Each cell size must divide field_size for this.
    const auto e = static_cast<std::int32_t>(field_size / t);
    float fx = static_cast<float>(x) / static_cast<float>(t);
    float fy = static_cast<float>(y) / static_cast<float>(t);
    const auto cx = static_cast<std::int32_t>(std::floor(fx)), cy = static_cast<std::int32_t>(std::floor(fy));
    fx -= static_cast<float>(cx);
    fy -= static_cast<float>(cy);
    auto wrap = [e](std::int32_t v) { return ((v % e) + e) % e; };
    const float c00 = cell_hash(wrap(cx), wrap(cy)), c10 = cell_hash(wrap(cx + 1), wrap(cy));
    const float c11 = cell_hash(wrap(cx + 1), wrap(cy + 1)), c01 = cell_hash(wrap(cx), wrap(cy + 1));
    // The smoothstep weights have zero slope at both ends, which avoids creases along cell
    // borders.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    sum += weight * ((1.0f - sy) * (c00 * (1.0f - sx) + c10 * sx) + sy * (c01 * (1.0f - sx) + c11 * sx));
    weights += weight;
    weight *= 0.5f;
  }
  // Dividing by the summed weights keeps the result between 0 and 1 however many octaves there
  // are.
  return sum / weights;
}

std::vector<float> pattern_field(Pattern pattern) {
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  std::vector<float> field(static_cast<std::size_t>(field_size) * field_size);
  // Each pixel depends on its own x and y alone and each band writes its own rows, so the workers
  // share the vector without a lock.
  parallel_rows(field_size, field_size, [&](std::uint32_t y0, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = 0; x < field_size; ++x) {
        const float n = value_noise(x, y);
        float v = 0.0f;
        switch (pattern) {
          case Pattern::Blocks: {
            const std::uint32_t c = x + (y & 64u);  // every other course shifted half a block
            // Blocks are 128 by 64 pixels with joints 4 wide. In row 70 the shift is 64, so the
            // upright joint starts at x = 64 (c = 128) instead of x = 0.
            if ((y & 63u) < 4 || (c & 127u) < 4) {
              v = 0.22f + 0.08f * n;
            } else {
              const float shade = cell_hash(static_cast<std::int32_t>(c >> 7), static_cast<std::int32_t>(y >> 6));
              // Each factor is 1 in the middle of the block and 0.3 at its edge, so the product
              // falls to 0.09 in the corners and the face looks slightly domed.
              const float pillow = std::max(0.0f, 1.0f - 1.4f * std::abs(static_cast<float>(c & 127u) / 128.0f - 0.5f)) *
                                   std::max(0.0f, 1.0f - 1.4f * std::abs(static_cast<float>(y & 63u) / 64.0f - 0.5f));
              v = 0.62f + 0.22f * shade + 0.12f * n + 0.08f * pillow;
            }
            break;
          }
          case Pattern::Panels:
            if ((y & 127u) < 3 || (x & 127u) < 3) {
              v = 0.18f + 0.06f * n;
            } else {
              // 48 whole waves fit in 512 pixels, one every 10.7, so the ribs meet at the tile's
              // edge.
              v = 0.74f + 0.16f * n + 0.035f * std::sin(static_cast<float>(x) * kTwoPi * 48.0f / 512.0f);
            }
            break;
          default: {
            const float g8 = cell_hash(static_cast<std::int32_t>(x >> 3), static_cast<std::int32_t>(y >> 3));
            const float g4 = cell_hash(static_cast<std::int32_t>(x >> 2), static_cast<std::int32_t>(y >> 2));
            // The 4-pixel grain is centred on zero and shifts the value both ways, while the
            // 8-pixel grain only lightens; the sum stays between 0.36 and 0.98.
            v = 0.4f + 0.38f * n + 0.16f * g8 + 0.08f * (g4 - 0.5f);
            break;
          }
        }
        field[static_cast<std::size_t>(y) * field_size + x] = v;
      }
    }
  });
  return field;
}

render::Image field_albedo(const std::vector<float>& field) {
  render::Image image = rgba8(render::TextureFormat::Rgba8Srgb);
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The clamp matters for Blocks, whose terms can add up to 1.04. The rest is squeezed into 0.64
    // to 0.96: a joint of 0.22 becomes 0.71.
    const std::uint8_t b = render::unit_byte(std::clamp(field[i], 0.0f, 1.0f) * 0.32f + 0.64f);
    image.data[4 * i + 0] = image.data[4 * i + 1] = image.data[4 * i + 2] = b;
    image.data[4 * i + 3] = 255;
  }
  build_mip_chain(image, render::Filter::Linear, MipMode::Srgb);
  return image;
}

render::Image field_normal_map(const std::vector<float>& field) {
  render::Image image = rgba8(render::TextureFormat::Rgba8Unorm);
  // The mask wraps neighbours around the tile: at x = 0, x - 1 underflows to the largest unsigned
  // value and the mask turns it into 511.
  auto at = [&](std::uint32_t x, std::uint32_t y) { return field[static_cast<std::size_t>(y & kMask) * field_size + (x & kMask)]; };
  for (std::uint32_t y = 0; y < field_size; ++y) {
    for (std::uint32_t x = 0; x < field_size; ++x) {
      // The negative factor leans the normal away from rising values. A difference of 0.2 gives dx
      // = -0.9 and k = 0.74, hence the normal (-0.67, 0, 0.74).
      const float dx = (at(x + 1, y) - at(x - 1, y)) * -4.5f;
      const float dy = (at(x, y + 1) - at(x, y - 1)) * -4.5f;
      const float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
      const std::size_t i = 4 * (static_cast<std::size_t>(y) * field_size + x);
      image.data[i + 0] = render::signed_byte(std::clamp(dx * k, -1.0f, 1.0f));
      image.data[i + 1] = render::signed_byte(std::clamp(dy * k, -1.0f, 1.0f));
      image.data[i + 2] = render::signed_byte(std::min(k, 1.0f));
      image.data[i + 3] = 255;
    }
  }
  build_mip_chain(image, render::Filter::Linear, MipMode::NormalMap);
  return image;
}

namespace {

struct NoisePictures {
  render::Image albedo, normal_map;
};

// The pictures depend on the pattern alone: made once a run (on first use, by whichever thread asks
// first, the three patterns side by side); each build's store refers to their shared bytes.
const std::array<NoisePictures, 3>& noise_pictures() {
  using Pictures = NoisePictures;
  // C++ runs this initialiser once and makes other threads wait for it, so no lock is needed here.
  static const std::array<Pictures, 3> made = [] {
    const auto make = [](Pattern pattern) {
      const std::vector<float> field = pattern_field(pattern);
      return Pictures{render::share_pixels(field_albedo(field)), render::share_pixels(field_normal_map(field))};
    };
    std::array<std::future<Pictures>, 3> jobs;
    // The array position is the pattern's enum value, which noise_field relies on to pick its
    // pictures.
    for (std::size_t p = 0; p < jobs.size(); ++p) jobs[p] = std::async(std::launch::async, make, static_cast<Pattern>(p));
    std::array<Pictures, 3> all;
    for (std::size_t p = 0; p < all.size(); ++p) all[p] = jobs[p].get();
    return all;
  }();
  return made;
}

}  // namespace

void make_noise_fields() { noise_pictures(); }

TexturePair noise_field(render::Store<render::Image>& images, Pattern pattern) {
  const std::array<NoisePictures, 3>& made = noise_pictures();
  const NoisePictures& pictures = made[static_cast<std::size_t>(pattern) % made.size()];
  TexturePair pair;
  pair.albedo = engine::add_scene_asset(images, pictures.albedo);
  pair.normal_map = engine::add_scene_asset(images, pictures.normal_map);
  return pair;
}

std::array<std::uint8_t, 4> encode_texel(std::array<float, 4> s, MipMode mode) { return render::encode_mip_texel(s, mode); }

void build_mip_chain(render::Image& image, render::Filter filter, MipMode mode) {
  // The sampler changes only when a chain was appended; a refused image keeps its own.
  if (render::append_mip_chain(image, mode)) set_chain_sampler(image, filter);
}

void set_chain_sampler(render::Image& image, render::Filter filter) {
  image.generate_mips = false;
  image.sampler.address_u = image.sampler.address_v = image.sampler.address_w = render::AddressMode::Repeat;
  image.sampler.mag = image.sampler.min = image.sampler.mip = filter;
  image.sampler.anisotropy = 8.0f;
}

void mip_texture(render::Image& image, render::Filter filter) {
  // Plain data in this format belongs in mip_linear_texture, because the mode used here
  // renormalises texels as directions.
  if (image.format == render::TextureFormat::Rgba8Unorm) build_mip_chain(image, filter, MipMode::NormalMap);
  if (image.format == render::TextureFormat::Rgba8Srgb) build_mip_chain(image, filter, MipMode::Srgb);
}

void mip_linear_texture(render::Image& image, render::Filter filter) {
  if (image.format == render::TextureFormat::Rgba8Unorm) build_mip_chain(image, filter, MipMode::Linear);
}

render::Handle<render::StandardMaterial> generated_material(render::Store<render::StandardMaterial>& materials,
                                                            const TexturePair& pair, glm::vec3 base_color,
                                                            float roughness, float metallic) {
  render::StandardMaterial m;
  m.base_color = render::srgb(base_color.r, base_color.g, base_color.b, 1.0f);
  m.base_color_texture = pair.albedo;
  m.normal_map_texture = pair.normal_map;
  m.perceptual_roughness = roughness;
  m.metallic = metallic;
  // Batches are keyed by handle, so boxes merge only if they share the one returned here.
  return engine::add_scene_asset(materials, m);
}

}  // namespace level_surfaces
