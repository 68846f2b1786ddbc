#pragma once

// The colour conversion tables of the CPU mip chains: 8-bit sRGB and linear codes to linear values,
// and the encode thresholds that turn a linear value back into its 8-bit sRGB code. Built once.

#include <array>
#include <cstdint>

namespace render {

// Floats in [0, 1] fall into buckets by their top sixteen bits (sign, exponent, seven mantissa bits).
inline constexpr std::uint32_t srgb_bucket_shift = 16;
inline constexpr std::uint32_t srgb_buckets = (0x3f800000u >> srgb_bucket_shift) + 1;

struct SrgbTables {
  std::array<float, 256> srgb_decode{};    // linear value of sRGB code i
  std::array<float, 256> linear_decode{};  // i / 255
  std::array<float, 255> encode_thresholds{};  // smallest linear value whose sRGB code is above i
  std::array<std::uint8_t, srgb_buckets> bucket_codes{};  // the code of each bucket's smallest float
};

const SrgbTables& srgb_tables();

// The 8-bit sRGB code of a linear value, by the direct formula (rounding halves away from zero).
std::uint8_t srgb_encode_direct(float linear);

// The same code by counting the thresholds at or below the clamped value: from the code of the value's
// bucket, up over the few thresholds inside the bucket.
std::uint8_t srgb_encode(const SrgbTables& tables, float linear);

}  // namespace render
