// The two painted sky bands of the layout maps' classic look: panoramas whose bottom row is the horizon
// and whose top row is 0.62 rad up, a warm late-afternoon sky and a cool clear one, with soft clouds.
#include <cmath>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

struct Band {
  const char* file;
  int width, height;
  std::uint32_t seed;
  double zenith[3], horizon[3], ground[3], cloud[3];  // linear colours
  double cover;                                       // share of the sky under cloud
};

constexpr Band kBands[] = {
    {"sky_band_a.png", 1280, 720, 0xA51u, {0.16, 0.28, 0.52}, {0.92, 0.72, 0.50}, {0.34, 0.30, 0.26}, {1.0, 0.86, 0.72}, 0.42},
    {"sky_band_b.png", 1408, 704, 0xB52u, {0.12, 0.30, 0.66}, {0.66, 0.76, 0.86}, {0.30, 0.33, 0.34}, {0.96, 0.97, 1.0}, 0.30},
};

void make_band(const std::filesystem::path& out, const Band& band) {
  Bytes rgb(static_cast<std::size_t>(band.width) * band.height * 3);
  for (int y = 0; y < band.height; ++y) {
    const double up = 1.0 - static_cast<double>(y) / (band.height - 1);  // 0 at the horizon, 1 at the top
    for (int x = 0; x < band.width; ++x) {
      const double u = static_cast<double>(x) / band.width;
      double c[3];
      const double sky = std::pow(up, 0.55);
      for (int k = 0; k < 3; ++k) c[k] = band.horizon[k] + (band.zenith[k] - band.horizon[k]) * sky;
      // Clouds thin out towards the horizon and are stretched sideways like distant cloud banks.
      const double n = fbm(u * 9.0, up * 3.2, 5, band.seed);
      const double cloud = smoothstep(1.0 - 2.0 * band.cover, 1.0 - band.cover, 0.5 + 0.5 * n) * smoothstep(0.02, 0.25, up);
      for (int k = 0; k < 3; ++k) c[k] += (band.cloud[k] - c[k]) * 0.8 * cloud;
      // A low line of far hills along the bottom, hazed into the horizon.
      const double hill = 0.05 + 0.035 * (0.5 + 0.5 * fbm(u * 14.0, 0.5, 3, band.seed + 7));
      if (up < hill) {
        const double haze = 0.55 + 0.45 * up / hill;
        for (int k = 0; k < 3; ++k) c[k] = band.ground[k] + (band.horizon[k] - band.ground[k]) * haze * 0.6;
      }
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * band.width + x);
      for (int k = 0; k < 3; ++k) rgb[i + k] = srgb_byte(c[k]);
    }
  }
  write_file(out / band.file, png_rgb8(band.width, band.height, rgb));
}

}  // namespace

void make_sky_bands(const std::filesystem::path& out) {
  for (const Band& band : kBands) make_band(out, band);
}

}  // namespace assetgen
