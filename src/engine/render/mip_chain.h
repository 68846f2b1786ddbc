#pragma once

// The program's one CPU mip chain builder for RGBA8 images, and the row bands it spreads its work
// over: colour averaged in linear light, normal maps renormalised, plain data averaged as it is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/render/image.h"

namespace render {

enum class MipMode : std::uint8_t { Srgb = 0, NormalMap = 1, Linear = 2 };

// Runs `band(begin, end)` over the rows [0, rows) in disjoint bands, on worker threads beside the
// caller's when the rows hold enough texels to pay for them (one band on the caller's thread
// otherwise). Each row is written by one band alone, so the result is that of one pass.
void parallel_rows(std::uint32_t rows, std::size_t texels_per_row, const std::function<void(std::uint32_t, std::uint32_t)>& band);

// [0, 1] to a byte, halves away from zero; not-a-number gives 0. And [-1, 1] to a byte the same way.
std::uint8_t unit_byte(float c);
std::uint8_t signed_byte(float c);

// The bytes of one mip texel from the sum of its four decoded source samples.
std::array<std::uint8_t, 4> encode_mip_texel(std::array<float, 4> sum, MipMode mode);

// Appends the full mip chain (each level half the one before, at least 1 x 1, an odd last row or
// column averaged with itself) to a one-level, one-layer RGBA8 image whose data holds just that level;
// the sampler and `generate_mips` stay as they are. Any other image is left alone: false.
bool append_mip_chain(Image& image, MipMode mode);

}  // namespace render
