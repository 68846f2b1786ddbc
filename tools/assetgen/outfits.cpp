// The outfit textures: eight named pairs of a colour picture (outfit_<name>.png) and, for all but the
// visor, a normal map (outfit_<name>_normal.png), every one 8-bit RGB and seamless when repeated. The
// plates ("armor") and cloths ("undersuit", "webbing") are light neutral greys that the outfit's tint
// colours; the camouflages ("jungle", "snow", "woodland", "multicam") carry their own colours. Each
// picture is a colour and a height per texel; the normal map is the height's slope.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "common.h"
#include "groups.h"
#include "outfit_patterns.h"

namespace assetgen {
namespace {

using Rgb = std::array<double, 3>;
constexpr double PI = std::numbers::pi;

// What one texel shows: its linear colour and its height (0 .. 1).
struct Texel {
  Rgb colour;
  double height = 0.5;
};

enum class Kind { Armor, Undersuit, Jungle, Snow, Woodland, Webbing, Multicam, Visor };
struct TextureRow {
  const char* name;
  int width, height;
  bool normal_map;
  double slope;  // how steep the height reads in the normal map
  Kind kind;
};
constexpr std::array<TextureRow, 8> TEXTURES = {{
    {"armor", 962, 962, true, 3.0, Kind::Armor},
    {"undersuit", 1024, 1024, true, 1.5, Kind::Undersuit},
    {"jungle", 1024, 1024, true, 1.5, Kind::Jungle},
    {"snow", 512, 513, true, 1.2, Kind::Snow},
    {"woodland", 512, 512, true, 1.2, Kind::Woodland},
    {"webbing", 1024, 1024, true, 3.0, Kind::Webbing},
    {"multicam", 1024, 1024, true, 1.5, Kind::Multicam},
    {"visor", 1024, 1024, false, 0.0, Kind::Visor},
}};

// A hash of a lattice point in [0, 1).
double hash01(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                    (static_cast<std::uint64_t>(seed) << 29);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 32;
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Smooth value noise in [0, 1) over the unit square, `period` cells across, repeating at its edges.
double tile_noise(double u, double v, int period, std::uint32_t seed) {
  const double x = u * period, y = v * period;
  const double fx = std::floor(x), fy = std::floor(y);
  const auto wrap = [period](std::int64_t i) { return ((i % period) + period) % period; };
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3.0 - 2.0 * tx);
  ty = ty * ty * (3.0 - 2.0 * ty);
  const double a = hash01(wrap(ix), wrap(iy), seed), b = hash01(wrap(ix + 1), wrap(iy), seed);
  const double c = hash01(wrap(ix), wrap(iy + 1), seed), d = hash01(wrap(ix + 1), wrap(iy + 1), seed);
  return a + (b - a) * tx + (c - a + (a - b + d - c) * tx) * ty;
}

// A fractal sum of tile_noise in [0, 1), each octave twice as fine; it repeats like its first octave.
double tile_fbm(double u, double v, int period, int octaves, std::uint32_t seed) {
  double sum = 0.0, amplitude = 0.5, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * tile_noise(u, v, period << i, seed + static_cast<std::uint32_t>(i) * 131u);
    norm += amplitude;
    amplitude *= 0.5;
  }
  return sum / norm;
}

Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}
Rgb scaled(const Rgb& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// The distance (in texture units) to the nearest of the seam lines at `lines`, repeating across 1.
double seam_distance(double t, std::span<const double> lines) {
  double d = 1.0;
  for (double line : lines) {
    const double x = std::abs(t - line);
    d = std::min(d, std::min(x, 1.0 - x));
  }
  return d;
}

// Painted plates: light grey panels parted by recessed seams, with worn edges and fine speckle.
Texel armor(double u, double v) {
  constexpr std::array<double, 3> COLUMNS = {0.0, 0.37, 0.71};
  constexpr std::array<double, 3> ROWS = {0.0, 0.29, 0.64};
  const double seam = std::min(seam_distance(u, COLUMNS), seam_distance(v, ROWS));
  const double groove = smoothstep(0.004, 0.012, seam);            // 0 in the seam, 1 on the plate
  const double bevel = smoothstep(0.012, 0.03, seam);               // the plate's rounded rim
  const double wear = smoothstep(0.72, 0.8, tile_fbm(u, v, 16, 4, 11)) * (1.0 - bevel * 0.7);
  const double speckle = tile_fbm(u, v, 64, 2, 12);
  const double shade = 0.58 + 0.06 * (speckle - 0.5) + 0.14 * wear;
  const Rgb plate = {shade, shade * 0.99, shade * 0.97};
  return {scaled(plate, 0.5 + 0.5 * groove), 0.55 * groove + 0.35 * bevel + 0.1 * speckle};
}

// A fine twill: diagonal ribs over a square weave, faintly mottled.
Texel undersuit(double u, double v) {
  constexpr double THREADS = 96.0;
  const double warp = 0.5 + 0.5 * std::sin(2 * PI * THREADS * u), weft = 0.5 + 0.5 * std::sin(2 * PI * THREADS * v);
  const double rib = 0.5 + 0.5 * std::sin(2 * PI * 48.0 * (u + v));
  const double mottle = tile_fbm(u, v, 8, 3, 21);
  const double h = 0.35 * warp * weft + 0.35 * rib + 0.3 * mottle;
  const double shade = 0.62 + 0.08 * (mottle - 0.5) + 0.05 * (rib - 0.5);
  return {{shade, shade, shade * 1.01}, h};
}

// A woven cloth's height, shared by the camouflages.
double cloth_weave(double u, double v) {
  constexpr double THREADS = 128.0;
  return 0.5 + 0.25 * std::sin(2 * PI * THREADS * u) * std::sin(2 * PI * THREADS * v);
}

// Camouflage: the first colour whose threshold the layered noise passes.
struct Blot {
  double threshold;
  Rgb colour;
};
Rgb blots(double u, double v, int period, std::uint32_t seed, std::span<const Blot> layers, const Rgb& ground) {
  Rgb c = ground;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const double n = tile_fbm(u, v, period, 4, seed + static_cast<std::uint32_t>(i) * 17u);
    const double t = smoothstep(layers[i].threshold - 0.015, layers[i].threshold + 0.015, n);
    c = mix(c, layers[i].colour, t);
  }
  return c;
}

Texel jungle(double u, double v) {
  static constexpr std::array<Blot, 3> LAYERS = {{
      {0.52, {0.11, 0.16, 0.05}},
      {0.56, {0.03, 0.06, 0.02}},
      {0.6, {0.13, 0.08, 0.035}},
  }};
  // Leafy: the noise is stretched along v so the blots run like fronds.
  const Rgb c = blots(u, v, 6, 31, LAYERS, {0.21, 0.24, 0.1});
  return {c, cloth_weave(u, v)};
}

Texel snow(double u, double v) {
  static constexpr std::array<Blot, 2> LAYERS = {{
      {0.6, {0.38, 0.4, 0.44}},
      {0.66, {0.16, 0.17, 0.19}},
  }};
  Rgb c = blots(u, v, 5, 41, LAYERS, {0.8, 0.82, 0.86});
  if (tile_noise(u, v, 160, 43) > 0.93) c = scaled(c, 0.6);  // fine specks
  return {c, cloth_weave(u, v)};
}

Texel woodland(double u, double v) {
  static constexpr std::array<Blot, 3> LAYERS = {{
      {0.5, {0.07, 0.12, 0.04}},
      {0.57, {0.13, 0.075, 0.035}},
      {0.63, {0.018, 0.018, 0.016}},
  }};
  return {blots(u, v, 4, 51, LAYERS, {0.3, 0.27, 0.15}), cloth_weave(u, v)};
}

Texel multicam(double u, double v) {
  static constexpr std::array<Blot, 4> LAYERS = {{
      {0.5, {0.26, 0.2, 0.12}},
      {0.55, {0.14, 0.15, 0.08}},
      {0.6, {0.09, 0.065, 0.04}},
      {0.66, {0.45, 0.4, 0.3}},
  }};
  return {blots(u, v, 7, 61, LAYERS, {0.34, 0.3, 0.2}), cloth_weave(u, v)};
}

// Webbing: horizontal straps with box stitches and the gaps between them.
Texel webbing(double u, double v) {
  constexpr double ROWS = 8.0;
  const double row = v * ROWS - std::floor(v * ROWS);                // 0 .. 1 across one strap and its gap
  const double strap = smoothstep(0.06, 0.12, row) * (1.0 - smoothstep(0.82, 0.88, row));
  const double column = u * 6.0 - std::floor(u * 6.0);
  const double stitch = (std::abs(column - 0.5) < 0.012 && strap > 0.5) ? 1.0 : 0.0;
  const double weave = 0.5 + 0.5 * std::sin(2 * PI * 160.0 * u) * std::sin(2 * PI * 24.0 * row);
  const double shade = 0.3 + 0.34 * strap + 0.04 * weave - 0.12 * stitch + 0.04 * (tile_fbm(u, v, 8, 3, 71) - 0.5);
  return {{shade, shade, shade}, 0.2 + 0.6 * strap + 0.1 * weave - 0.15 * stitch};
}

// The visor glass: dark below, a bright sky band above the middle, a soft horizon.
Texel visor(double u, double v) {
  const double sky = smoothstep(0.35, 0.6, 1.0 - v);
  const double band = std::exp(-std::pow((v - 0.38) / 0.05, 2.0)) * (0.75 + 0.25 * std::cos(2 * PI * u));
  const double shade = 0.25 + 0.45 * sky + 0.6 * band;
  return {{shade * 0.8, shade * 0.95, shade}, 0.5};
}

Texel texel(Kind kind, double u, double v) {
  switch (kind) {
    case Kind::Armor: return armor(u, v);
    case Kind::Undersuit: return undersuit(u, v);
    case Kind::Jungle: return jungle(u, v);
    case Kind::Snow: return snow(u, v);
    case Kind::Woodland: return woodland(u, v);
    case Kind::Webbing: return webbing(u, v);
    case Kind::Multicam: return multicam(u, v);
    case Kind::Visor: return visor(u, v);
  }
  return {};
}

std::uint8_t unit_byte(double x) { return static_cast<std::uint8_t>(std::lround(std::clamp(0.5 + 0.5 * x, 0.0, 1.0) * 255.0)); }

// Both pictures of one row: the colour, then (when the row has one) the normal map.
void make_texture(const std::filesystem::path& out, const TextureRow& row) {
  const int w = row.width, h = row.height;
  std::vector<double> heights(std::size_t(w) * h);
  std::vector<std::uint8_t> colour(heights.size() * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const Texel t = texel(row.kind, (x + 0.5) / w, (y + 0.5) / h);
      heights[i] = t.height;
      for (int k = 0; k < 3; ++k) colour[i * 3 + k] = srgb_byte(t.colour[k]);
    }
  write_file(out / (std::string("outfit_") + row.name + ".png"), png_rgb8(w, h, colour));
  if (!row.normal_map) return;
  std::vector<std::uint8_t> normal(heights.size() * 3);
  const auto at = [&](int x, int y) { return heights[std::size_t((y + h) % h) * w + (x + w) % w]; };  // repeating
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (at(x + 1, y) - at(x - 1, y)) * 0.5 * row.slope, dy = (at(x, y + 1) - at(x, y - 1)) * 0.5 * row.slope;
      const double len = std::sqrt(dx * dx + dy * dy + 1.0);
      const std::size_t i = (std::size_t(y) * w + x) * 3;
      normal[i] = unit_byte(-dx / len);
      normal[i + 1] = unit_byte(dy / len);  // +y of the map points up the picture (rows grow downwards)
      normal[i + 2] = unit_byte(1.0 / len);
    }
  write_file(out / (std::string("outfit_") + row.name + "_normal.png"), png_rgb8(w, h, normal));
}

}  // namespace

std::optional<std::array<double, 3>> outfit_pattern_colour(std::string_view name, double u, double v) {
  for (const TextureRow& row : TEXTURES)
    if (row.name == name) return texel(row.kind, u - std::floor(u), v - std::floor(v)).colour;
  return std::nullopt;
}

void make_outfits(const std::filesystem::path& out) {
  run_each(TEXTURES.size(), [&](std::size_t i) { make_texture(out, TEXTURES[i]); });
}

}  // namespace assetgen
