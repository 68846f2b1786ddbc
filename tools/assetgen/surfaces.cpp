// The layout maps' surface images: for each of the ten surface sets a floor, wall, deck and steel
// surface, each a colour picture (RGB), a normal map (RGB) and a data picture (RGBA: green roughness,
// blue metallic), plus the shared water normal map. Every picture tiles: its patterns repeat a whole
// number of times across the image. The detail is kept soft on purpose: the pictures are seen from
// far away at grazing angles, and smooth pictures stay small inside the executable.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr double kPi = std::numbers::pi;

enum class Kind { Floor, Wall, Deck, Steel };

struct Look {
  double color[3];  // sRGB base colour
  double roughness, metallic;
};

struct Set {
  const char* slug;
  // Metres one repeat covers (the size document's entries), in kind order floor, wall, deck, steel.
  double size[4][2];
  Look look[4];
  std::uint32_t seed;
};

// Sizes follow assets/maps/surfaces/surfaces.json; colours give each set its own stone and paint.
constexpr Set kSets[] = {
    {"switchyard", {{6.0, 4.0}, {3.6, 3.6}, {3.0, 3.0}, {2.0, 2.0}},
     {{{0.47, 0.44, 0.40}, 0.93, 0.0}, {{0.63, 0.55, 0.47}, 0.88, 0.0}, {{0.44, 0.36, 0.28}, 0.78, 0.0}, {{0.52, 0.50, 0.47}, 0.55, 0.75}}, 11},
    {"sunken_observatory", {{2.0, 2.0}, {3.2, 3.2}, {4.0, 4.0}, {2.0, 2.0}},
     {{{0.55, 0.53, 0.48}, 0.9, 0.0}, {{0.62, 0.60, 0.54}, 0.86, 0.0}, {{0.45, 0.43, 0.39}, 0.8, 0.0}, {{0.50, 0.54, 0.55}, 0.5, 0.7}}, 22},
    {"breakwater", {{5.0, 5.0}, {3.2, 3.2}, {2.2, 2.2}, {2.0, 2.0}},
     {{{0.52, 0.51, 0.48}, 0.92, 0.0}, {{0.58, 0.57, 0.53}, 0.9, 0.0}, {{0.42, 0.37, 0.31}, 0.8, 0.0}, {{0.46, 0.50, 0.52}, 0.55, 0.7}}, 33},
    {"night_shuttle", {{6.0, 6.0}, {3.6, 3.6}, {1.5, 1.5}, {2.0, 2.0}},
     {{{0.43, 0.42, 0.40}, 0.9, 0.0}, {{0.60, 0.56, 0.50}, 0.86, 0.0}, {{0.40, 0.40, 0.40}, 0.62, 0.3}, {{0.55, 0.56, 0.58}, 0.45, 0.8}}, 44},
    {"cable_span", {{2.1, 2.363}, {3.0, 3.0}, {2.0, 2.0}, {2.0, 2.0}},
     {{{0.50, 0.49, 0.47}, 0.9, 0.0}, {{0.60, 0.60, 0.58}, 0.86, 0.0}, {{0.46, 0.40, 0.33}, 0.78, 0.0}, {{0.56, 0.58, 0.60}, 0.45, 0.8}}, 55},
    {"clerestory", {{1.6, 1.6}, {3.0, 3.0}, {6.0, 6.024}, {2.0, 2.0}},
     {{{0.62, 0.61, 0.58}, 0.7, 0.0}, {{0.72, 0.71, 0.68}, 0.82, 0.0}, {{0.40, 0.41, 0.42}, 0.85, 0.0}, {{0.60, 0.62, 0.64}, 0.4, 0.85}}, 66},
    {"the_lock", {{2.0, 2.0}, {3.0, 3.0}, {1.75, 1.984}, {2.0, 2.0}},
     {{{0.46, 0.46, 0.43}, 0.92, 0.0}, {{0.52, 0.53, 0.50}, 0.9, 0.0}, {{0.41, 0.38, 0.34}, 0.8, 0.0}, {{0.44, 0.48, 0.47}, 0.55, 0.7}}, 77},
    {"well_court", {{3.0, 3.0}, {3.0, 3.0}, {1.6, 1.6}, {1.5, 1.5}},
     {{{0.60, 0.52, 0.42}, 0.9, 0.0}, {{0.68, 0.58, 0.46}, 0.88, 0.0}, {{0.47, 0.37, 0.28}, 0.76, 0.0}, {{0.50, 0.47, 0.44}, 0.5, 0.75}}, 88},
    {"light_well", {{4.0, 4.0}, {3.0, 3.0}, {4.5, 4.5}, {1.5, 1.5}},
     {{{0.70, 0.66, 0.57}, 0.88, 0.0}, {{0.76, 0.72, 0.62}, 0.86, 0.0}, {{0.55, 0.50, 0.42}, 0.8, 0.0}, {{0.60, 0.58, 0.54}, 0.45, 0.8}}, 99},
    {"gallery", {{2.4, 2.4}, {3.6, 3.6}, {1.6, 1.6}, {1.5, 1.5}},
     {{{0.56, 0.50, 0.45}, 0.8, 0.0}, {{0.66, 0.60, 0.52}, 0.86, 0.0}, {{0.42, 0.31, 0.23}, 0.7, 0.0}, {{0.52, 0.50, 0.48}, 0.45, 0.8}}, 110},
};

constexpr const char* kKindNames[] = {"floor", "wall", "deck", "steel"};

// Pixel sizes: most pictures are 1024 square; two are cut to their surface's proportions.
std::array<int, 2> picture_size(const Set& set, int kind) {
  const std::string name = std::string(set.slug) + "-" + kKindNames[kind];
  if (name == "switchyard-floor") return {1023, 684};
  if (name == "light_well-deck") return {771, 771};
  return {1024, 1024};
}

double cell_value(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                    (static_cast<std::uint64_t>(seed) << 32);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
}

// Value noise on [0, 1)^2 with `px` x `py` lattice cells, wrapping at the edges: it tiles.
double tiled_noise(double u, double v, int px, int py, std::uint32_t seed) {
  const double x = u * px, y = v * py;
  const double fx = std::floor(x), fy = std::floor(y);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3.0 - 2.0 * tx);
  ty = ty * ty * (3.0 - 2.0 * ty);
  auto at = [&](std::int64_t i, std::int64_t j) { return cell_value(((i % px) + px) % px, ((j % py) + py) % py, seed); };
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  const double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Octaves from `cells` lattice cells per repeat up, halving the weight each time; in [0, 1].
double tiled_fbm(double u, double v, int cells_x, int cells_y, int octaves, std::uint32_t seed) {
  double sum = 0.0, weight = 0.5, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * tiled_noise(u, v, cells_x, cells_y, seed + 31u * static_cast<std::uint32_t>(i));
    norm += weight;
    weight *= 0.5;
    cells_x *= 2;
    cells_y *= 2;
  }
  return sum / norm;
}

// The whole number of pattern units of about `unit` metres that fit one repeat of `metres`.
int units(double metres, double unit) { return std::max(1, static_cast<int>(std::lround(metres / unit))); }

// Distance (in units of the cell) to the nearest cell edge of a grid cell coordinate.
double edge_distance(double f) { return std::min(f - std::floor(f), std::ceil(f) - f); }

struct Texel {
  double height;    // 0 in joints, about 1 on faces
  double tint;      // multiplies the base colour
  double rough;     // added to the base roughness
};

// One sample of a kind's pattern at (u, v) of one repeat of `metres`.
Texel pattern(Kind kind, double u, double v, const double metres[2], std::uint32_t seed) {
  const double mx = metres[0], my = metres[1];
  const double grime = tiled_fbm(u, v, units(mx, 1.5), units(my, 1.5), 3, seed + 5);
  switch (kind) {
    case Kind::Floor: {
      // Paving slabs of about 1 m with narrow joints and slab-to-slab tint.
      const int nx = units(mx, 1.0), ny = units(my, 1.0);
      const double gx = u * nx, gy = v * ny;
      const double joint_m = std::min(edge_distance(gx) * mx / nx, edge_distance(gy) * my / ny);
      const double face = std::clamp((joint_m - 0.008) / 0.02, 0.0, 1.0);
      const double slab = cell_value(static_cast<std::int64_t>(gx), static_cast<std::int64_t>(gy), seed);
      const double grain = tiled_fbm(u, v, units(mx, 0.25), units(my, 0.25), 3, seed + 1);
      return {face * (0.8 + 0.2 * grain), (0.58 + 0.42 * face) * (0.9 + 0.12 * slab) * (0.88 + 0.24 * grime), 0.05 * (1.0 - face)};
    }
    case Kind::Wall: {
      // Running-bond blocks 0.9 x 0.45 m, every other course shifted half a block.
      const int rows = units(my, 0.45), cols = units(mx, 0.9);
      const double gy = v * rows;
      const int row = static_cast<int>(gy);
      const double gx = u * cols + (row % 2 == 1 ? 0.5 : 0.0);
      const double joint_m = std::min(edge_distance(gx) * mx / cols, edge_distance(gy) * my / rows);
      const double face = std::clamp((joint_m - 0.01) / 0.025, 0.0, 1.0);
      const double block = cell_value(static_cast<std::int64_t>(std::floor(gx)) % cols, row, seed);
      const double grain = tiled_fbm(u, v, units(mx, 0.3), units(my, 0.3), 3, seed + 2);
      return {face * (0.75 + 0.25 * grain), (0.7 + 0.3 * face) * (0.88 + 0.16 * block) * (0.86 + 0.26 * grime), 0.0};
    }
    case Kind::Deck: {
      // Boards about 0.3 m wide running along v, with staggered butt joints and a soft grain.
      const int boards = units(mx, 0.3);
      const double gx = u * boards;
      const int board = static_cast<int>(gx);
      const double along = v + cell_value(board, 7, seed);
      const double butt = edge_distance(along * units(my, 2.0)) * my / units(my, 2.0);
      const double joint_m = std::min(edge_distance(gx) * mx / boards, butt);
      const double face = std::clamp((joint_m - 0.006) / 0.012, 0.0, 1.0);
      const double grain = tiled_fbm(u, v, boards * 2, units(my, 0.5), 2, seed + 3);
      const double shade = cell_value(board, static_cast<std::int64_t>(std::floor(along * units(my, 2.0))), seed + 4);
      return {face * (0.85 + 0.15 * grain), (0.55 + 0.45 * face) * (0.84 + 0.22 * shade) * (0.9 + 0.2 * grain) * (0.9 + 0.2 * grime),
              0.08 * grain};
    }
    case Kind::Steel: {
      // Plates of about 1 m with welded seams and a row of rivets along each edge.
      const int nx = units(mx, 1.0), ny = units(my, 1.0);
      const double gx = u * nx, gy = v * ny;
      const double ex = edge_distance(gx) * mx / nx, ey = edge_distance(gy) * my / ny;
      const double seam = std::clamp((std::min(ex, ey) - 0.004) / 0.01, 0.0, 1.0);
      double rivet = 0.0;
      const double pitch = 0.125;
      for (const double e : {ex, ey}) {
        const double other = e == ex ? gy * my / ny : gx * mx / nx;
        const double along = other / pitch - std::floor(other / pitch) - 0.5;
        const double r = std::hypot(e - 0.045, along * pitch);
        rivet = std::max(rivet, std::clamp(1.0 - r / 0.012, 0.0, 1.0));
      }
      const double plate = cell_value(static_cast<std::int64_t>(gx), static_cast<std::int64_t>(gy), seed);
      const double brush = tiled_fbm(u, v, units(mx, 0.5), units(my, 0.06), 2, seed + 6);
      return {0.6 * seam + 0.4 * rivet, (0.7 + 0.3 * seam) * (0.9 + 0.12 * plate) * (0.92 + 0.08 * brush) * (0.9 + 0.2 * grime),
              0.12 * (grime - 0.5) + 0.05 * (brush - 0.5)};
    }
  }
  return {};
}

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

std::uint8_t unit_byte(double c) { return static_cast<std::uint8_t>(std::clamp(std::lround(c * 255.0), 0L, 255L)); }

// Tangent-space normal map bytes from a tiling height grid (heights in metres).
Bytes normal_map(const std::vector<double>& height, int w, int h, double metres_x, double metres_y) {
  Bytes rgb(static_cast<std::size_t>(w) * h * 3);
  const double step_x = metres_x / w, step_y = metres_y / h;
  auto at = [&](int x, int y) { return height[static_cast<std::size_t>((y + h) % h) * w + (x + w) % w]; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (at(x + 1, y) - at(x - 1, y)) / (2.0 * step_x);
      // Image rows run down the picture while v runs up the wall: the green channel follows v.
      const double dy = (at(x, y - 1) - at(x, y + 1)) / (2.0 * step_y);
      const double k = 1.0 / std::sqrt(dx * dx + dy * dy + 1.0);
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * w + x);
      rgb[i + 0] = unit_byte(-dx * k * 0.5 + 0.5);
      rgb[i + 1] = unit_byte(-dy * k * 0.5 + 0.5);
      rgb[i + 2] = unit_byte(k * 0.5 + 0.5);
    }
  }
  return rgb;
}

void make_surface(const std::filesystem::path& out, const Set& set, int kind) {
  const auto [w, h] = picture_size(set, kind);
  const Look& look = set.look[kind];
  const double* metres = set.size[kind];
  const std::uint32_t seed = set.seed * 16u + static_cast<std::uint32_t>(kind);
  Bytes color(static_cast<std::size_t>(w) * h * 3), data(static_cast<std::size_t>(w) * h * 4);
  std::vector<double> height(static_cast<std::size_t>(w) * h);
  constexpr double kRelief[] = {0.006, 0.008, 0.004, 0.003};  // metres from joint to face
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      const Texel t = pattern(static_cast<Kind>(kind), u, v, metres, seed);
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      height[i] = t.height * kRelief[kind];
      for (int c = 0; c < 3; ++c) color[3 * i + c] = srgb_byte(srgb_to_linear(look.color[c]) * t.tint);
      data[4 * i + 0] = 255;
      data[4 * i + 1] = unit_byte(std::clamp(look.roughness + t.rough, 0.05, 1.0));
      data[4 * i + 2] = unit_byte(look.metallic);
      data[4 * i + 3] = 255;
    }
  }
  const std::string stem = std::string("surface_") + set.slug + "-" + kKindNames[kind];
  write_file(out / (stem + ".png"), png_rgb8(w, h, color));
  write_file(out / (stem + "_normal.png"), png_rgb8(w, h, normal_map(height, w, h, metres[0], metres[1])));
  write_file(out / (stem + "_data.png"), png_rgba8(w, h, data));
}

// Crossing swells: a few sine trains with whole wave counts per repeat, so the map tiles.
void make_water(const std::filesystem::path& out) {
  constexpr int kSize = 1024;
  struct Wave {
    int kx, ky;
    double amplitude, phase;
  };
  constexpr Wave kWaves[] = {{3, 1, 0.006, 0.3}, {-2, 4, 0.005, 1.7}, {5, -3, 0.003, 2.9}, {1, 7, 0.0025, 0.8}, {-8, 5, 0.0015, 4.1}, {11, 6, 0.001, 5.3}};
  std::vector<double> height(static_cast<std::size_t>(kSize) * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double u = static_cast<double>(x) / kSize, v = static_cast<double>(y) / kSize;
      double s = 0.0;
      for (const Wave& wave : kWaves) s += wave.amplitude * std::sin(2.0 * kPi * (wave.kx * u + wave.ky * v) + wave.phase);
      s += 0.002 * tiled_fbm(u, v, 16, 16, 2, 4242);
      height[static_cast<std::size_t>(y) * kSize + x] = s;
    }
  }
  write_file(out / "water.png", png_rgb8(kSize, kSize, normal_map(height, kSize, kSize, 1.0, 1.0)));
}

}  // namespace

void make_surfaces(const std::filesystem::path& out) {
  // Four workers share the forty surfaces; the build runs other steps beside this one.
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int k = 0; k < 4; ++k) {
    workers.emplace_back([&out, &next] {
      for (int i = next++; i < 40; i = next++) make_surface(out, kSets[i / 4], i % 4);
    });
  }
  make_water(out);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace assetgen
