// The night backdrop of the FUTURE look: an equirectangular night sky (deep blue towards the zenith,
// a hazy glow at the horizon, a faint band of dust and stars) and an equirectangular moon map (grey
// maria and bright highlands pitted with craters), both 1774 x 887 RGB.
#include <cmath>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kWidth = 1774, kHeight = 887;
constexpr double kPi = 3.14159265358979323846;

void make_night_sky(const std::filesystem::path& out) {
  Bytes rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  Random random(0x5EA7u);
  std::vector<double> light(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    const double elevation = kPi / 2 - kPi * (y + 0.5) / kHeight;  // top row the zenith
    const double up = std::max(0.0, std::sin(elevation));
    for (int x = 0; x < kWidth; ++x) {
      const double u = static_cast<double>(x) / kWidth;
      const double zenith[3] = {0.0025, 0.006, 0.022}, horizon[3] = {0.018, 0.032, 0.07};
      const double t = std::pow(up, 0.45);
      double c[3];
      for (int k = 0; k < 3; ++k) c[k] = horizon[k] + (zenith[k] - horizon[k]) * t;
      // A tilted band of faint dust across the sky.
      const double band = std::exp(-std::pow((elevation - 0.55 * std::sin(2 * kPi * u)) / 0.22, 2.0));
      const double dust = 0.5 + 0.5 * fbm(u * 18.0, elevation * 5.0, 5, 0xD057u);
      for (int k = 0; k < 3; ++k) c[k] += band * dust * 0.02 * (k == 2 ? 1.3 : 1.0);
      if (elevation < 0.0) {
        for (double& v : c) v *= 0.35;  // below the horizon: the city's dark ground haze
      }
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * kWidth + x);
      for (int k = 0; k < 3; ++k) light[i + k] = c[k];
    }
  }
  // Stars: single bright texels with a soft neighbour, more of them inside the band.
  for (int n = 0; n < 9000; ++n) {
    const int x = random.below(kWidth), y = random.below(kHeight / 2 + 40);
    const double b = std::pow(random.unit(), 6.0) * 0.9 + 0.05;
    const double tint = random.range(-0.15, 0.15);
    const double c[3] = {b * (1.0 + tint), b, b * (1.0 - tint) * 1.1};
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = (x + dx + kWidth) % kWidth, yy = std::clamp(y + dy, 0, kHeight - 1);
        const double w = (dx == 0 && dy == 0) ? 1.0 : (dx == 0 || dy == 0 ? 0.12 : 0.04);
        const std::size_t i = 3 * (static_cast<std::size_t>(yy) * kWidth + xx);
        for (int k = 0; k < 3; ++k) light[i + k] += c[k] * w;
      }
    }
  }
  for (std::size_t i = 0; i < light.size(); ++i) rgb[i] = srgb_byte(light[i]);
  write_file(out / "night_sky.png", png_rgb8(kWidth, kHeight, rgb));
}

void make_lunar_surface(const std::filesystem::path& out) {
  struct Crater {
    double lon, lat, radius;
  };
  Random random(0x300Bu);
  std::vector<Crater> craters;
  for (int n = 0; n < 160; ++n) {
    craters.push_back({random.range(0, 2 * kPi), std::asin(random.range(-1, 1)), 0.012 + std::pow(random.unit(), 4.0) * 0.12});
  }
  Bytes rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    const double lat = kPi / 2 - kPi * (y + 0.5) / kHeight;
    for (int x = 0; x < kWidth; ++x) {
      const double lon = 2 * kPi * (x + 0.5) / kWidth;
      const struct { double x, y, z; } p{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
      // Maria: large dark smooth patches; the noise is read on two projections of the sphere and
      // blended by the normal so that no projection's seams or streaks show.
      const double wx = p.x * p.x, wy = p.y * p.y, wz = p.z * p.z;
      const auto sphere_noise = [&](double scale, int octaves, std::uint32_t seed) {
        return (fbm(p.y * scale + 11.0, p.z * scale, octaves, seed) * wx + fbm(p.x * scale, p.z * scale + 7.0, octaves, seed + 1) * wy +
                fbm(p.x * scale + 3.0, p.y * scale, octaves, seed + 2) * wz) /
               (wx + wy + wz);
      };
      const double m = sphere_noise(1.8, 4, 0x3A1Au);
      double albedo = 0.36 + 0.1 * sphere_noise(12.0, 5, 0x61Eu);
      albedo *= 1.0 - 0.4 * smoothstep(0.02, 0.3, m);
      for (const Crater& c : craters) {
        const double d = std::acos(std::clamp(std::sin(lat) * std::sin(c.lat) + std::cos(lat) * std::cos(c.lat) * std::cos(lon - c.lon), -1.0, 1.0));
        if (d > c.radius * 1.8) continue;
        const double r = d / c.radius;
        albedo *= 1.0 - 0.1 * (1.0 - smoothstep(0.5, 0.95, r)) + 0.1 * std::exp(-std::pow((r - 1.0) / 0.14, 2.0)) +
                  0.04 * std::exp(-std::pow((r - 1.3) / 0.3, 2.0));
      }
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * kWidth + x);
      rgb[i] = srgb_byte(albedo * 1.02);
      rgb[i + 1] = srgb_byte(albedo);
      rgb[i + 2] = srgb_byte(albedo * 0.96);
    }
  }
  write_file(out / "lunar_surface.png", png_rgb8(kWidth, kHeight, rgb));
}

}  // namespace

void make_night_backdrop(const std::filesystem::path& out) {
  make_night_sky(out);
  make_lunar_surface(out);
}

}  // namespace assetgen
