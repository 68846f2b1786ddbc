// The two painted concept surfaces (1254 x 1254 RGB, tiling): A, irregular warm flagstones; B, a
// sea-worn stone pavement of rounded setts. The game derives their normal and roughness maps from
// the pictures' brightness, so joints are painted dark and worn tops light.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kSize = 1254;

double hash01(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                    (static_cast<std::uint64_t>(seed) << 32);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Distances to the nearest and second-nearest jittered points of a wrapping `cells` x `cells` grid,
// and the nearest point's cell id.
struct Cells {
  double d1, d2;
  std::int64_t id;
};

Cells voronoi(double u, double v, int cells, double jitter, std::uint32_t seed) {
  const double x = u * cells, y = v * cells;
  const auto cx = static_cast<std::int64_t>(std::floor(x)), cy = static_cast<std::int64_t>(std::floor(y));
  Cells out{1e9, 1e9, 0};
  for (std::int64_t j = cy - 2; j <= cy + 2; ++j) {
    for (std::int64_t i = cx - 2; i <= cx + 2; ++i) {
      const std::int64_t wi = ((i % cells) + cells) % cells, wj = ((j % cells) + cells) % cells;
      const double px = static_cast<double>(i) + 0.5 + jitter * (hash01(wi, wj, seed) - 0.5);
      const double py = static_cast<double>(j) + 0.5 + jitter * (hash01(wi, wj, seed + 1) - 0.5);
      const double d = std::hypot(x - px, y - py);
      if (d < out.d1) {
        out.d2 = out.d1;
        out.d1 = d;
        out.id = wj * cells + wi;
      } else if (d < out.d2) {
        out.d2 = d;
      }
    }
  }
  return out;
}

double tiled_value(double u, double v, int cells, std::uint32_t seed) {
  const double x = u * cells, y = v * cells;
  const double fx = std::floor(x), fy = std::floor(y);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3.0 - 2.0 * tx);
  ty = ty * ty * (3.0 - 2.0 * ty);
  auto at = [&](std::int64_t i, std::int64_t j) { return hash01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  const double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

struct Painting {
  const char* file;
  int cells;
  double jitter, joint;             // stone count per side, point jitter, joint width (cell units)
  double stone[3], warm[3], mortar[3];  // linear colours: stone, its warm variant, joints
  std::uint32_t seed;
};

constexpr Painting kPaintings[] = {
    {"concept_a.png", 6, 0.9, 0.05, {0.34, 0.29, 0.22}, {0.46, 0.34, 0.22}, {0.08, 0.07, 0.06}, 501},
    {"concept_b.png", 11, 0.7, 0.07, {0.30, 0.31, 0.30}, {0.36, 0.34, 0.30}, {0.06, 0.07, 0.07}, 502},
};

void paint(const std::filesystem::path& out, const Painting& p) {
  Bytes rgb(static_cast<std::size_t>(kSize) * kSize * 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
      const Cells c = voronoi(u, v, p.cells, p.jitter, p.seed);
      const double edge = c.d2 - c.d1;  // zero on a joint
      const double face = std::clamp((edge - p.joint) / (2.5 * p.joint), 0.0, 1.0);
      const double dome = std::clamp(1.0 - 0.6 * c.d1, 0.0, 1.0);  // worn, lighter middles
      const double warmth = hash01(c.id, 3, p.seed);
      const double wash = tiled_value(u, v, 5, p.seed + 9) * 0.6 + tiled_value(u, v, 19, p.seed + 10) * 0.4;
      for (int k = 0; k < 3; ++k) {
        const double stone = (p.stone[k] + (p.warm[k] - p.stone[k]) * warmth) * (0.8 + 0.3 * dome) * (0.85 + 0.3 * wash);
        const double colour = p.mortar[k] + (stone - p.mortar[k]) * face;
        rgb[3 * (static_cast<std::size_t>(y) * kSize + x) + k] = srgb_byte(colour);
      }
    }
  }
  write_file(out / p.file, png_rgb8(kSize, kSize, rgb));
}

}  // namespace

void make_concept(const std::filesystem::path& out) {
  for (const Painting& p : kPaintings) paint(out, p);
}

}  // namespace assetgen
