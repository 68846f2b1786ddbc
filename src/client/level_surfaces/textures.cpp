#include "client/level_surfaces/textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <numbers>
#include <thread>

#include "client/level_surfaces/srgb_tables.h"
#include "engine/engine/engine.h"

namespace level_surfaces {
namespace {

constexpr std::uint32_t kMask = field_size - 1;

// Bands of a picture share at most this many threads (the caller's included); below kBandTexels a
// band is not worth a thread.
constexpr std::uint32_t kMaxBands = 4;
constexpr std::size_t kBandTexels = 64 * 1024;

std::uint8_t unit_byte(float c) {  // [0, 1] to a byte, halves away from zero; not-a-number gives 0
  const float v = c * 255.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  // Adding and taking away 2^23 rounds to the nearest integer, halves to even (exact below 2^22);
  // a half rounded down goes up instead. Same bytes as std::round, without the library call.
  const float even = (v + 8388608.0f) - 8388608.0f;
  return static_cast<std::uint8_t>(v - even == 0.5f ? even + 1.0f : even);
}

std::uint8_t signed_byte(float c) { return unit_byte(c * 0.5f + 0.5f); }

render::Image rgba8(render::TextureFormat format) {
  render::Image image;
  image.size = {field_size, field_size};
  image.format = format;
  image.generate_mips = false;  // the chain is built here
  image.data.resize(static_cast<std::size_t>(field_size) * field_size * 4);
  return image;
}

}  // namespace

void parallel_rows(std::uint32_t rows, std::size_t texels_per_row, const std::function<void(std::uint32_t, std::uint32_t)>& band) {
  const std::size_t texels = static_cast<std::size_t>(rows) * texels_per_row;
  const auto cores = std::max(1u, std::thread::hardware_concurrency());
  const auto bands = static_cast<std::uint32_t>(
      std::min<std::size_t>({kMaxBands, cores, rows, std::max<std::size_t>(1, texels / kBandTexels)}));
  if (bands <= 1) {
    if (rows > 0) band(0, rows);
    return;
  }
  std::vector<std::future<void>> workers;
  const auto edge = [&](std::uint32_t i) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(rows) * i / bands); };
  for (std::uint32_t i = 1; i < bands; ++i) workers.push_back(std::async(std::launch::async, band, edge(i), edge(i + 1)));
  band(0, edge(1));
  for (std::future<void>& w : workers) w.get();  // rethrows a worker's failure here
}

float cell_hash(std::int32_t x, std::int32_t y) {
  std::uint32_t h = static_cast<std::uint32_t>(y) * 668265263u + static_cast<std::uint32_t>(x) * 374761393u;
  h ^= h >> 13;
  h *= 1274126177u;
  return static_cast<float>((h >> 16) ^ (h & 65535u)) / 65535.0f;
}

float value_noise(std::uint32_t x, std::uint32_t y) {
  constexpr std::array<std::uint32_t, 6> kCells = {256, 128, 64, 32, 16, 8};
  float sum = 0.0f, weights = 0.0f, weight = 0.55f;
  for (const std::uint32_t t : kCells) {
    const auto e = static_cast<std::int32_t>(field_size / t);
    float fx = static_cast<float>(x) / static_cast<float>(t);
    float fy = static_cast<float>(y) / static_cast<float>(t);
    const auto cx = static_cast<std::int32_t>(std::floor(fx)), cy = static_cast<std::int32_t>(std::floor(fy));
    fx -= static_cast<float>(cx);
    fy -= static_cast<float>(cy);
    auto wrap = [e](std::int32_t v) { return ((v % e) + e) % e; };
    const float c00 = cell_hash(wrap(cx), wrap(cy)), c10 = cell_hash(wrap(cx + 1), wrap(cy));
    const float c11 = cell_hash(wrap(cx + 1), wrap(cy + 1)), c01 = cell_hash(wrap(cx), wrap(cy + 1));
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    sum += weight * ((1.0f - sy) * (c00 * (1.0f - sx) + c10 * sx) + sy * (c01 * (1.0f - sx) + c11 * sx));
    weights += weight;
    weight *= 0.5f;
  }
  return sum / weights;
}

std::vector<float> pattern_field(Pattern pattern) {
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  std::vector<float> field(static_cast<std::size_t>(field_size) * field_size);
  parallel_rows(field_size, field_size, [&](std::uint32_t y0, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = 0; x < field_size; ++x) {
        const float n = value_noise(x, y);
        float v = 0.0f;
        switch (pattern) {
          case Pattern::Blocks: {
            const std::uint32_t c = x + (y & 64u);  // every other course shifted half a block
            if ((y & 63u) < 4 || (c & 127u) < 4) {
              v = 0.22f + 0.08f * n;
            } else {
              const float shade = cell_hash(static_cast<std::int32_t>(c >> 7), static_cast<std::int32_t>(y >> 6));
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
              v = 0.74f + 0.16f * n + 0.035f * std::sin(static_cast<float>(x) * kTwoPi * 48.0f / 512.0f);
            }
            break;
          default: {
            const float g8 = cell_hash(static_cast<std::int32_t>(x >> 3), static_cast<std::int32_t>(y >> 3));
            const float g4 = cell_hash(static_cast<std::int32_t>(x >> 2), static_cast<std::int32_t>(y >> 2));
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
    const std::uint8_t b = unit_byte(std::clamp(field[i], 0.0f, 1.0f) * 0.32f + 0.64f);
    image.data[4 * i + 0] = image.data[4 * i + 1] = image.data[4 * i + 2] = b;
    image.data[4 * i + 3] = 255;
  }
  build_mip_chain(image, render::Filter::Linear, MipMode::Srgb);
  return image;
}

render::Image field_normal_map(const std::vector<float>& field) {
  render::Image image = rgba8(render::TextureFormat::Rgba8Unorm);
  auto at = [&](std::uint32_t x, std::uint32_t y) { return field[static_cast<std::size_t>(y & kMask) * field_size + (x & kMask)]; };
  for (std::uint32_t y = 0; y < field_size; ++y) {
    for (std::uint32_t x = 0; x < field_size; ++x) {
      const float dx = (at(x + 1, y) - at(x - 1, y)) * -4.5f;
      const float dy = (at(x, y + 1) - at(x, y - 1)) * -4.5f;
      const float k = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
      const std::size_t i = 4 * (static_cast<std::size_t>(y) * field_size + x);
      image.data[i + 0] = signed_byte(std::clamp(dx * k, -1.0f, 1.0f));
      image.data[i + 1] = signed_byte(std::clamp(dy * k, -1.0f, 1.0f));
      image.data[i + 2] = signed_byte(std::min(k, 1.0f));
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
  static const std::array<Pictures, 3> made = [] {
    const auto make = [](Pattern pattern) {
      const std::vector<float> field = pattern_field(pattern);
      return Pictures{render::share_pixels(field_albedo(field)), render::share_pixels(field_normal_map(field))};
    };
    std::array<std::future<Pictures>, 3> jobs;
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

namespace {

template <MipMode Mode>
std::array<std::uint8_t, 4> encode_texel_as(const SrgbTables& tables, const std::array<float, 4>& s) {
  std::array<std::uint8_t, 4> out{};
  if constexpr (Mode == MipMode::Srgb) {
    for (int c = 0; c < 3; ++c) out[c] = srgb_encode(tables, std::clamp(s[c] / 4.0f, 0.0f, 1.0f));
    out[3] = unit_byte(s[3] / 4.0f);
  } else if constexpr (Mode == MipMode::NormalMap) {
    glm::vec3 n(2.0f * (s[0] / 4.0f) - 1.0f, 2.0f * (s[1] / 4.0f) - 1.0f, 2.0f * (s[2] / 4.0f) - 1.0f);
    n /= std::max(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1e-6f);
    for (int c = 0; c < 3; ++c) out[c] = signed_byte(std::clamp(n[c], -1.0f, 1.0f));
    out[3] = 255;
  } else {
    for (int c = 0; c < 4; ++c) out[c] = unit_byte(s[c] / 4.0f);
  }
  return out;
}

// One level of the chain from the level above it (w x h, at `src`), rows [y0, y1) of the new level.
template <MipMode Mode>
void halve_rows(const SrgbTables& tables, const std::uint8_t* src, std::uint32_t w, std::uint32_t h, std::uint8_t* dst,
                std::uint32_t nw, std::uint32_t y0, std::uint32_t y1) {
  const auto& rgb_decode = Mode == MipMode::Srgb ? tables.srgb_decode : tables.linear_decode;
  for (std::uint32_t y = y0; y < y1; ++y) {
    // An odd last row or column averages with itself.
    const std::uint8_t* row0 = src + 4 * static_cast<std::size_t>(std::min(2 * y, h - 1)) * w;
    const std::uint8_t* row1 = src + 4 * static_cast<std::size_t>(std::min(2 * y + 1, h - 1)) * w;
    std::uint8_t* out = dst + 4 * static_cast<std::size_t>(y) * nw;
    // A texel is a function of its four sources alone: a block that repeats the one before it (blank
    // atlas space, flat data) takes that block's texel without decoding and encoding again.
    std::array<std::uint32_t, 4> last{};
    std::array<std::uint8_t, 4> last_texel{};
    bool have_last = false;
    for (std::uint32_t x = 0; x < nw; ++x) {
      const std::size_t x0 = 4 * static_cast<std::size_t>(std::min(2 * x, w - 1));
      const std::size_t x1 = 4 * static_cast<std::size_t>(std::min(2 * x + 1, w - 1));
      const std::array<const std::uint8_t*, 4> sources = {row0 + x0, row0 + x1, row1 + x0, row1 + x1};
      std::array<std::uint32_t, 4> block;
      for (std::size_t k = 0; k < 4; ++k) std::memcpy(&block[k], sources[k], 4);
      if (!have_last || block != last) {
        std::array<float, 4> sum{};
        for (const std::uint8_t* p : sources) {
          for (int c = 0; c < 3; ++c) sum[c] += rgb_decode[p[c]];
          sum[3] += tables.linear_decode[p[3]];
        }
        last_texel = encode_texel_as<Mode>(tables, sum);
        last = block;
        have_last = true;
      }
      std::copy(last_texel.begin(), last_texel.end(), out + 4 * static_cast<std::size_t>(x));
    }
  }
}

}  // namespace

std::array<std::uint8_t, 4> encode_texel(std::array<float, 4> s, MipMode mode) {
  const SrgbTables& tables = srgb_tables();
  switch (mode) {
    case MipMode::Srgb: return encode_texel_as<MipMode::Srgb>(tables, s);
    case MipMode::NormalMap: return encode_texel_as<MipMode::NormalMap>(tables, s);
    case MipMode::Linear: return encode_texel_as<MipMode::Linear>(tables, s);
  }
  return {};
}

void build_mip_chain(render::Image& image, render::Filter filter, MipMode mode) {
  const bool rgba8 = image.format == render::TextureFormat::Rgba8Srgb || image.format == render::TextureFormat::Rgba8Unorm;
  const std::size_t base_bytes = static_cast<std::size_t>(image.size.x) * image.size.y * 4;
  if (!rgba8 || image.layers != 1 || image.mip_levels != 1 || image.data.size() != base_bytes) return;
  const SrgbTables& tables = srgb_tables();
  std::size_t chain_bytes = base_bytes;
  for (std::uint32_t w = image.size.x, h = image.size.y; w > 1 || h > 1;) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    chain_bytes += static_cast<std::size_t>(w) * h * 4;
  }
  image.data.reserve(chain_bytes);  // one allocation: no level copies the ones before it
  std::size_t src_offset = 0;
  std::uint32_t w = image.size.x, h = image.size.y;
  while (w > 1 || h > 1) {
    const std::uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    const std::size_t dst_offset = image.data.size();
    image.data.resize(dst_offset + static_cast<std::size_t>(nw) * nh * 4);
    const std::uint8_t* src = image.data.data() + src_offset;
    std::uint8_t* dst = image.data.data() + dst_offset;
    parallel_rows(nh, nw, [&](std::uint32_t y0, std::uint32_t y1) {
      switch (mode) {
        case MipMode::Srgb: halve_rows<MipMode::Srgb>(tables, src, w, h, dst, nw, y0, y1); break;
        case MipMode::NormalMap: halve_rows<MipMode::NormalMap>(tables, src, w, h, dst, nw, y0, y1); break;
        case MipMode::Linear: halve_rows<MipMode::Linear>(tables, src, w, h, dst, nw, y0, y1); break;
      }
    });
    src_offset = dst_offset;
    w = nw;
    h = nh;
    ++image.mip_levels;
  }
  image.generate_mips = false;
  image.sampler.address_u = image.sampler.address_v = image.sampler.address_w = render::AddressMode::Repeat;
  image.sampler.mag = image.sampler.min = image.sampler.mip = filter;
  image.sampler.anisotropy = 8.0f;
}

void mip_texture(render::Image& image, render::Filter filter) {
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
  return engine::add_scene_asset(materials, m);
}

}  // namespace level_surfaces
