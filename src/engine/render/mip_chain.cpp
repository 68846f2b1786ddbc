#include "engine/render/mip_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/srgb_tables.h"

namespace render {
namespace {

// Bands of a picture share at most this many threads (the caller's included); below kBandTexels a
// band is not worth a thread.
constexpr std::uint32_t kMaxBands = 4;
constexpr std::size_t kBandTexels = 64 * 1024;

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

std::uint8_t unit_byte(float c) {
  const float v = c * 255.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  // Adding and taking away 2^23 rounds to the nearest integer, halves to even (exact below 2^22);
  // a half rounded down goes up instead. Same bytes as std::round, without the library call.
  const float even = (v + 8388608.0f) - 8388608.0f;
  return static_cast<std::uint8_t>(v - even == 0.5f ? even + 1.0f : even);
}

std::uint8_t signed_byte(float c) { return unit_byte(c * 0.5f + 0.5f); }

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

std::array<std::uint8_t, 4> encode_mip_texel(std::array<float, 4> s, MipMode mode) {
  const SrgbTables& tables = srgb_tables();
  switch (mode) {
    case MipMode::Srgb: return encode_texel_as<MipMode::Srgb>(tables, s);
    case MipMode::NormalMap: return encode_texel_as<MipMode::NormalMap>(tables, s);
    case MipMode::Linear: return encode_texel_as<MipMode::Linear>(tables, s);
  }
  return {};
}

bool append_mip_chain(Image& image, MipMode mode) {
  const bool rgba8 = image.format == TextureFormat::Rgba8Srgb || image.format == TextureFormat::Rgba8Unorm;
  const std::size_t base_bytes = static_cast<std::size_t>(image.size.x) * image.size.y * 4;
  if (!rgba8 || image.layers != 1 || image.mip_levels != 1 || image.data.size() != base_bytes) return false;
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
  return true;
}

}  // namespace render
