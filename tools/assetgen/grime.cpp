// The grime stain atlas "decals.png": 3 x 3 cells of 1024 pixels, dark stains on white (the game turns
// darkness into coverage). Cells 3 and 8 are streaks running down from the top of the cell; the others
// are ground blotches of oil, rust and damp in different shapes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kCell = 1024;
constexpr int kAtlas = 3 * kCell;

struct Stain {
  double color[3];  // linear colour at full coverage
  double strength;  // peak coverage
  double spread;    // radius as a share of the half cell
  double lumps;     // how ragged the edge is
  bool streak;
};

constexpr Stain kStains[9] = {
    {{0.03, 0.025, 0.02}, 0.85, 0.8, 0.35, false},  // 0 oil pool
    {{0.10, 0.08, 0.06}, 0.7, 0.85, 0.5, false},    // 1 dust and damp
    {{0.20, 0.07, 0.02}, 0.75, 0.75, 0.45, false},  // 2 rust bloom
    {{0.12, 0.07, 0.04}, 0.8, 0.0, 0.0, true},      // 3 rust streaks
    {{0.05, 0.05, 0.05}, 0.8, 0.6, 0.6, false},     // 4 soot spatter
    {{0.08, 0.07, 0.05}, 0.65, 0.9, 0.3, false},    // 5 wide damp patch
    {{0.06, 0.05, 0.04}, 0.75, 0.7, 0.7, false},    // 6 ragged grease
    {{0.16, 0.10, 0.05}, 0.7, 0.8, 0.4, false},     // 7 mud
    {{0.04, 0.04, 0.04}, 0.8, 0.0, 0.0, true},      // 8 soot streaks
};

// Coverage of a cell at (u, v) in [0, 1]^2 (v down the picture).
double coverage(const Stain& s, int k, double u, double v) {
  const std::uint32_t seed = 900u + static_cast<std::uint32_t>(k);
  const double edge = smoothstep(0.0, 0.06, u) * smoothstep(0.0, 0.06, 1.0 - u) * smoothstep(0.0, 0.06, v) * smoothstep(0.0, 0.06, 1.0 - v);
  if (s.streak) {
    // Runs of different lengths from the top, each fading towards its end.
    const double run = 0.5 + 0.5 * fbm(u * 18.0, 0.3, 3, seed);
    const double length = 0.35 + 0.6 * (0.5 + 0.5 * fbm(u * 7.0, 1.7, 2, seed + 1));
    const double fade = std::clamp(1.0 - v / length, 0.0, 1.0);
    const double body = smoothstep(0.35, 0.75, run) * std::pow(fade, 0.7);
    const double grain = 0.8 + 0.2 * fbm(u * 40.0, v * 6.0, 2, seed + 2);
    return s.strength * body * grain * edge;
  }
  const double dx = u - 0.5, dy = v - 0.5;
  const double angle = std::atan2(dy, dx);
  const double r = std::hypot(dx, dy) / (0.5 * s.spread);
  const double ragged = 1.0 + s.lumps * fbm(std::cos(angle) * 1.2 + 10.0, std::sin(angle) * 1.2 + 10.0, 2, seed);
  const double body = 1.0 - smoothstep(0.55 * ragged, 1.0 * ragged, r);
  const double mottle = 0.7 + 0.3 * fbm(u * 12.0, v * 12.0, 3, seed + 3);
  return s.strength * body * mottle * edge;
}

}  // namespace

void make_grime(const std::filesystem::path& out) {
  Bytes rgb(static_cast<std::size_t>(kAtlas) * kAtlas * 3, 255);
  for (int k = 0; k < 9; ++k) {
    const Stain& s = kStains[k];
    const int row = k / 3, col = k % 3;
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        const double a = coverage(s, k, (x + 0.5) / kCell, (y + 0.5) / kCell);
        if (a <= 0.0) continue;
        const std::size_t i = 3 * (static_cast<std::size_t>(row * kCell + y) * kAtlas + col * kCell + x);
        for (int c = 0; c < 3; ++c) rgb[i + c] = srgb_byte(s.color[c] * a + (1.0 - a));
      }
    }
  }
  write_file(out / "decals.png", png_rgb8(kAtlas, kAtlas, rgb));
}

}  // namespace assetgen
