// The arsenal's four equipment icons (rocket, EMP, smoke, net): white shapes on transparency, 64 x 64,
// each pixel's coverage taken from 4 x 4 samples of a shape test.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "common.h"
#include "groups.h"

namespace assetgen {

namespace {

// Each icon starts as a yes-or-no test over a square running from -1 to 1, and the sampler calls
// that test 16 times per pixel and turns the hit count into alpha. The tests keep no state, so the
// icons can be drawn in any order.
constexpr int SIDE = 64;

using Shape = std::function<bool(double, double)>;  // x, y in -1..1, y down

double seg_dist(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The three cross products share a sign when the point is inside. Accepting either sign allows
// both windings, which the rocket's mirrored fins need; points on an edge count as inside.
bool in_triangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
  auto side = [&](double x0, double y0, double x1, double y1) { return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0); };
  const double d0 = side(ax, ay, bx, by), d1 = side(bx, by, cx, cy), d2 = side(cx, cy, ax, ay);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

bool rocket(double x, double y) {
  // A body along the diagonal from the lower left to the upper right, fins and a nose.
  const double u = (x - y) * 0.70710678, v = (x + y) * 0.70710678;  // u along the body
  // With y down, u grows toward the upper right: (0.5, -0.5) gives u = 0.707, v = 0, which misses
  // the body but lands in the nose.
  if (std::fabs(v) < 0.17 && u > -0.55 && u < 0.45) return true;
  if (in_triangle(u, v, 0.45, -0.17, 0.45, 0.17, 0.78, 0.0)) return true;
  if (in_triangle(u, v, -0.55, 0.17, -0.3, 0.17, -0.7, 0.42)) return true;
  if (in_triangle(u, v, -0.55, -0.17, -0.3, -0.17, -0.7, -0.42)) return true;
  return std::hypot(u + 0.75, v) < 0.1;
}

bool emp(double x, double y) {
  const double r = std::hypot(x, y);
  if (r > 0.78 && r < 0.9) return true;
  // The two triangles are point reflections of each other through the centre and overlap for y in
  // -0.08..0.08, joining into one bolt.
  return in_triangle(x, y, 0.12, -0.62, -0.32, 0.08, 0.02, 0.08) ||
         in_triangle(x, y, -0.02, -0.08, 0.32, -0.08, -0.12, 0.62);
}

bool smoke(double x, double y) {
  const std::array<std::array<double, 3>, 5> puffs = {
      {{-0.38, 0.18, 0.3}, {0.0, 0.02, 0.38}, {0.36, 0.2, 0.3}, {-0.1, 0.34, 0.3}, {0.2, -0.3, 0.22}}};
  for (const auto& p : puffs) {
    // The lowest puff reaches y = 0.64, so the cut at 0.5 gives the cloud a flat base.
    if (std::hypot(x - p[0], y - p[1]) < p[2]) return y < 0.5;
  }
  return false;
}

bool net(double x, double y) {
  const double r = std::hypot(x, y);
  if (r > 0.82 && r < 0.92) return true;
  if (r >= 0.82) return false;
  const double a = (x + y) * 0.70710678, b = (x - y) * 0.70710678;
  const double cell = 0.32;
  // Measures the distance to the nearest multiple of cell: 0.35 lies 0.03 from 0.32, so it is on a
  // line.
  auto near_line = [&](double v) { return std::fabs(v / cell - std::round(v / cell)) * cell < 0.045; };
  return near_line(a) || near_line(b) || seg_dist(x, y, 0, 0, 0, 0) < 0.09;
}

Bytes icon(const Shape& shape) {
  std::vector<std::uint8_t> rgba(SIDE * SIDE * 4, 0);
  for (int py = 0; py < SIDE; ++py) {
    for (int px = 0; px < SIDE; ++px) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double x = ((px + (sx + 0.5) / 4.0) / SIDE) * 2.0 - 1.0;
          const double y = ((py + (sy + 0.5) / 4.0) / SIDE) * 2.0 - 1.0;
          hits += shape(x, y) ? 1 : 0;
        }
      }
      std::uint8_t* p = &rgba[static_cast<std::size_t>(py * SIDE + px) * 4];
      // Colour stays white even at zero alpha, so filtering brings no dark fringe; 8 hits of 16
      // give alpha 127.
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<std::uint8_t>(hits * 255 / 16);
    }
  }
  return png_rgba8(SIDE, SIDE, rgba);
}

}  // namespace

void make_icons(const std::filesystem::path& out) {
  write_file(out / "icon_rocket.png", icon(rocket));
  write_file(out / "icon_emp.png", icon(emp));
  write_file(out / "icon_smoke.png", icon(smoke));
  write_file(out / "icon_net.png", icon(net));
}

}  // namespace assetgen
