#pragma once

// A decal picture as a coverage mask that can be sampled, the one sampling rule every decal drawing
// uses, and the pixels of a decal's small square thumbnail.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/decals/catalogue.h"

namespace decals {

struct DecalMask {
  std::uint32_t side = 0;               // width and height in pixels
  std::vector<std::uint8_t> coverage;   // side x side, row by row from the picture's first row
};

// The mask of a PNG picture's bytes: none when it does not decode or is not square.
std::optional<DecalMask> decode_mask(std::span<const std::uint8_t> png);
// The decal's picture as a mask.
std::optional<DecalMask> decal_mask(DecalId id);

// Bilinear coverage (0..1) at (u, v) in mask space (u across the columns, v down the rows, both 0..1),
// clamped to the edge pixels' centres.
float sample_coverage(const DecalMask& mask, float u, float v);

inline constexpr std::uint32_t THUMB_SIDE = 96;
// A thumbnail's sRGB RGBA pixels, rows from the top: every pixel in the decal's colour, its alpha the
// mean coverage of four samples within the pixel.
std::vector<std::uint8_t> thumbnail_pixels(const DecalMask& mask, std::uint32_t colour);

}  // namespace decals
