/*
 * Turns a decal's PNG into a square byte mask, reads coverage from the mask at fractional
 * positions, and builds the thumbnail from such readings. decode_mask yields either a complete
 * square mask or none. sample_coverage still checks the mask it is given, since a DecalMask can
 * also be default-made or filled by hand.
 */
#include "base/decals/images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <stb_image.h>

namespace decals {

namespace {

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

// The four sample points within a thumbnail pixel, in this order.
constexpr std::array<std::array<float, 2>, 4> THUMB_SAMPLES = {{{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}};

}  // namespace

// Size and bit depth are read from the header first, so an unsuitable picture is refused before
// its pixels are decoded. stb takes the length as an int, hence the upper bound.
std::optional<DecalMask> decode_mask(std::span<const std::uint8_t> png) {
  if (png.empty() || png.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const auto* data = png.data();
  const int size = static_cast<int>(png.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels) || stbi_is_16_bit_from_memory(data, size)) return std::nullopt;
  if (width <= 0 || width != height) return std::nullopt;
  const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, size, &width, &height, &channels, 4));
  if (!pixels || width != height) return std::nullopt;
  DecalMask mask;
  mask.side = static_cast<std::uint32_t>(width);
  mask.coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Four channels were requested, so a grey picture arrives with equal red, green and blue; the
  // first byte of each group serves as the coverage.
  for (std::size_t i = 0; i < mask.coverage.size(); ++i) mask.coverage[i] = pixels.get()[4 * i];
  return mask;
}

std::optional<DecalMask> decal_mask(DecalId id) { return decode_mask(picture(id)); }

float sample_coverage(const DecalMask& mask, float u, float v) {
  if (mask.side == 0 || mask.coverage.size() != static_cast<std::size_t>(mask.side) * mask.side) return 0.0f;
  const float last = static_cast<float>(mask.side - 1);
  // Pixel centres lie at half positions: with side 512, u = 0.5 gives x = 255.5, an equal mix of
  // columns 255 and 256.
  float x = u * static_cast<float>(mask.side) - 0.5f, y = v * static_cast<float>(mask.side) - 0.5f;
  x = std::min(std::max(x, 0.0f), last);  // NaN stays NaN through max/min: caught below
  y = std::min(std::max(y, 0.0f), last);
  // Has to come before the casts below, because converting NaN to an integer is undefined.
  if (!(x >= 0.0f) || !(y >= 0.0f)) return 0.0f;
  const auto x0 = static_cast<std::uint32_t>(std::floor(x)), y0 = static_cast<std::uint32_t>(std::floor(y));
  const std::uint32_t x1 = std::min(x0 + 1, mask.side - 1), y1 = std::min(y0 + 1, mask.side - 1);
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto c = [&](std::uint32_t i, std::uint32_t j) { return static_cast<float>(mask.coverage[static_cast<std::size_t>(j) * mask.side + i]) / 255.0f; };
  return (1.0f - fy) * ((1.0f - fx) * c(x0, y0) + fx * c(x1, y0)) + fy * ((1.0f - fx) * c(x0, y1) + fx * c(x1, y1));
}

std::vector<std::uint8_t> thumbnail_pixels(const DecalMask& mask, std::uint32_t colour) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(THUMB_SIDE) * THUMB_SIDE * 4);
  const float side = static_cast<float>(THUMB_SIDE);
  for (std::uint32_t r = 0; r < THUMB_SIDE; ++r) {
    for (std::uint32_t c = 0; c < THUMB_SIDE; ++c) {
      float sum = 0.0f;
      for (const auto& [ox, oy] : THUMB_SAMPLES)
        sum += sample_coverage(mask, (static_cast<float>(c) + ox) / side, (static_cast<float>(r) + oy) / side);
      const std::size_t at = (static_cast<std::size_t>(r) * THUMB_SIDE + c) * 4;
      rgba[at] = static_cast<std::uint8_t>(colour & 0xFF);
      rgba[at + 1] = static_cast<std::uint8_t>(colour >> 8 & 0xFF);
      rgba[at + 2] = static_cast<std::uint8_t>(colour >> 16 & 0xFF);
      // Two full samples and two empty ones sum to 2, which gives 127.5 and rounds to alpha 128.
      rgba[at + 3] = static_cast<std::uint8_t>(std::clamp(std::lround(sum * 0.25f * 255.0f), 0L, 255L));
    }
  }
  return rgba;
}

}  // namespace decals
