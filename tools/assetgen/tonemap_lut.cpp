// The tonemapping volume of the renderer's look-up-table operator: 48 x 48 x 48 texels, indexed by
// x / (x + 1) of each channel of the HDR colour, holding the display's linear colour. The curve works
// on luminance, so a colour keeps its hue and saturation; light beyond the display's white is pulled
// towards grey of the same luminance, and the brightest highlights end in white.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kSide = 48;
constexpr double kWhite = 6.0;  // scene luminance that reaches the display's white

double luminance(const double c[3]) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

void tonemap(const double in[3], double out[3]) {
  const double l = luminance(in);
  if (l <= 0.0) {
    out[0] = out[1] = out[2] = 0.0;
    return;
  }
  const double mapped = std::min(1.0, l * (1.0 + l / (kWhite * kWhite)) / (1.0 + l));
  for (int k = 0; k < 3; ++k) out[k] = in[k] * mapped / l;
  // Out of the display's range: towards grey of the same luminance until the largest channel fits.
  const double top = std::max({out[0], out[1], out[2]});
  if (top > 1.0) {
    const double t = (top - 1.0) / (top - mapped);
    for (int k = 0; k < 3; ++k) out[k] += (mapped - out[k]) * t;
  }
  // The brightest highlights bleach to white.
  const double w = std::pow(std::clamp((mapped - 0.6) / 0.4, 0.0, 1.0), 2.0);
  for (int k = 0; k < 3; ++k) out[k] = std::clamp(out[k] + (mapped - out[k]) * w, 0.0, 1.0);
}

}  // namespace

void make_tonemap_lut(const std::filesystem::path& out) {
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(kSide) * kSide * kSide * 4);
  for (int b = 0; b < kSide; ++b) {
    for (int g = 0; g < kSide; ++g) {
      for (int r = 0; r < kSide; ++r) {
        double in[3];
        const int index[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) {
          const double u = static_cast<double>(index[k]) / (kSide - 1);
          in[k] = u >= 1.0 ? 1e4 : u / (1.0 - u);
        }
        double c[3];
        tonemap(in, c);
        put_u32(bytes, rgb9e5(c));
      }
    }
  }
  write_file(out / "tonemap_lut.bin", bytes);
}

}  // namespace assetgen
