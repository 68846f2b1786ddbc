/*
 * Blends a decal into an atlas texture in place. paint_walk finds the texels and their amounts
 * from the projection maps and the mask, and each painter passes it a function that changes the
 * bytes of one texel. Where spots overlap, the later one blends over the earlier result, so
 * repeating a paint call on the same map deepens it.
 */
#include "base/decals/painters.h"

#include <algorithm>
#include <cmath>

namespace decals {
namespace {

constexpr float FULL = 65535.0f;
constexpr std::size_t CELL_TEXELS = std::size_t{CELL_PIXELS} * CELL_PIXELS;

std::uint8_t byte_of(float value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f)); }

// Calls `blend(first byte index, amount)` for every texel the spots paint with a positive amount.
template <typename Blend>
bool paint_walk(std::span<std::uint8_t> rgba, std::uint32_t side, const DecalMaps& maps, const DecalMask& mask, Blend blend) {
  if (side != maps.atlas || rgba.size() != std::size_t{side} * side * 4) return false;
  for (const ProjectedSpot& spot : maps.spots) {
    for (std::size_t k = 0; k < spot.cells.size(); ++k) {
      const auto [x, y] = spot.cells[k];
      // The cells of a spot are stacked in one strip, 1024 texels of four values each, so cell 2
      // starts at value 8192.
      const std::uint16_t* texels = &spot.pixels[k * CELL_TEXELS * 4];
      for (std::size_t n = 0; n < CELL_TEXELS; ++n) {
        const std::uint16_t* t = texels + n * 4;
        // The first two channels are the position in the decal and the third is the weight; a zero
        // fourth channel also skips the texel.
        if (t[2] == 0 || t[3] == 0) continue;
        const float a = t[2] / FULL * sample_coverage(mask, t[0] / FULL, t[1] / FULL) * PAINT_STRENGTH;
        if (!(a > 0.0f)) continue;
        const std::size_t column = x * CELL_PIXELS + n % CELL_PIXELS, row = y * CELL_PIXELS + n / CELL_PIXELS;
        if (column >= side || row >= side) continue;  // a cell past the atlas edge paints nothing
        blend((row * side + column) * 4, a);
      }
    }
  }
  return true;
}

}  // namespace

bool paint_colour_map(std::span<std::uint8_t> rgba, std::uint32_t side, const DecalMaps& maps, const DecalMask& mask,
                      std::uint32_t colour) {
  const float paint[3] = {float(colour & 0xFF), float(colour >> 8 & 0xFF), float(colour >> 16 & 0xFF)};
  return paint_walk(rgba, side, maps, mask, [&](std::size_t i, float a) {
    const float darken = 1.0f - PAINT_DARKEN * a;
    for (std::size_t c = 0; c < 3; ++c) {
      const float base = rgba[i + c] * darken;
      // With 200 underneath, paint 100 and a = 0.94, the base darkens to 153 and the result is
      // 103.
      rgba[i + c] = byte_of((paint[c] - base) * a + base);
    }
  });
}

bool paint_surface_map(std::span<std::uint8_t> rgba, std::uint32_t side, const DecalMaps& maps, const DecalMask& mask) {
  return paint_walk(rgba, side, maps, mask, [&](std::size_t i, float a) {
    const float roughness = rgba[i + 1], metallic = rgba[i + 2];
    rgba[i + 1] = byte_of((PAINT_ROUGHNESS - roughness) * a + roughness);
    rgba[i + 2] = byte_of(metallic * (1.0f - a));
  });
}

}  // namespace decals
