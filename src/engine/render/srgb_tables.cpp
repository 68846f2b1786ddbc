#include "engine/render/srgb_tables.h"

#include <bit>
#include <cmath>

#include "base/authored/once.h"

namespace render {
namespace {

float clamp01(float x) { return !(x > 0.0f) ? 0.0f : (x > 1.0f ? 1.0f : x); }  // not-a-number gives 0

// The smallest float in [0, 1) whose code is above `code`, by bisection over the bit patterns.
float threshold(int code) {
  std::uint32_t lo = 0, hi = std::bit_cast<std::uint32_t>(1.0f);
  for (;;) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (srgb_encode_direct(std::bit_cast<float>(mid)) > code) {
      if (lo >= mid) break;
      hi = mid;
    } else {
      lo = mid + 1;
      if (lo >= hi) break;
    }
  }
  return std::bit_cast<float>(lo);
}

SrgbTables build_tables() {
  SrgbTables t;
  for (int i = 0; i < 256; ++i) {
    const float c = static_cast<float>(i) / 255.0f;
    t.srgb_decode[i] = c > 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f;
    t.linear_decode[i] = c;
  }
  for (int i = 0; i < 255; ++i) t.encode_thresholds[i] = threshold(i);
  for (std::uint32_t b = 0; b < srgb_buckets; ++b) t.bucket_codes[b] = srgb_encode_direct(std::bit_cast<float>(b << srgb_bucket_shift));
  return t;
}

constinit authored::Lazy<SrgbTables> SRGB_TABLES(build_tables);

}  // namespace

const SrgbTables& srgb_tables() { return SRGB_TABLES.get(); }

std::uint8_t srgb_encode_direct(float linear) {
  const float x = clamp01(linear);
  const float s = x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 0.41666666f) - 0.055f;
  const float code = std::round(s * 255.0f);  // halves away from zero
  return static_cast<std::uint8_t>(code < 0.0f ? 0.0f : (code > 255.0f ? 255.0f : code));
}

std::uint8_t srgb_encode(const SrgbTables& tables, float linear) {
  const float x = clamp01(linear);
  // Codes rise with the value, so the count of thresholds <= x starts at the bucket's own code.
  std::uint32_t code = tables.bucket_codes[std::bit_cast<std::uint32_t>(x) >> srgb_bucket_shift];
  while (code < 255 && tables.encode_thresholds[code] <= x) ++code;
  return static_cast<std::uint8_t>(code);
}

}  // namespace render
