// The rooftop billboards' picture: a neon sign of 1774 x 887 RGB on a dark glass board, the word
// VANTOR in large cyan tubes over a magenta rule and SECTOR 7 in amber, inside a magenta frame. Each
// tube is a bright core with a soft glow around it, drawn from the distance to its strokes.
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kWidth = 1774, kHeight = 887;

struct Point {
  double x, y;  // glyph units: x 0..4 to the right, y 0..6 up from the baseline
};
using Stroke = std::vector<Point>;

// The letters the sign spells, as polylines in a cell of 4 x 6 units.
std::vector<Stroke> glyph(char c) {
  switch (c) {
    case 'V': return {{{0, 6}, {2, 0}, {4, 6}}};
    case 'A': return {{{0, 0}, {2, 6}, {4, 0}}, {{0.8, 2.4}, {3.2, 2.4}}};
    case 'N': return {{{0, 0}, {0, 6}, {4, 0}, {4, 6}}};
    case 'T': return {{{0, 6}, {4, 6}}, {{2, 6}, {2, 0}}};
    case 'O': return {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}};
    case 'R': return {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}, {{2, 3}, {4, 0}}};
    case 'S': return {{{4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 4}, {1, 3}, {3, 3}, {4, 2}, {4, 1}, {3, 0}, {1, 0}, {0, 1}}};
    case 'E': return {{{4, 6}, {0, 6}, {0, 0}, {4, 0}}, {{0, 3}, {3, 3}}};
    case 'C': return {{{4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}, {3, 0}, {4, 1}}};
    case '7': return {{{0, 6}, {4, 6}, {1.5, 0}}};
    default: return {};
  }
}

struct Segment {
  double ax, ay, bx, by;  // pixels, y down
};

// One glowing tube colour over a set of segments.
struct Tube {
  std::vector<Segment> segments;
  double half_width;  // pixels of the bright core
  double glow;        // pixels over which the glow falls to 1/e
  std::array<double, 3> core, halo;  // linear colours
};

// A word of glyph cells `unit` pixels per glyph unit, `gap` units apart, centred on the picture, its
// cap line at `top` pixels.
void add_word(Tube& tube, std::string_view word, double unit, double gap, double top) {
  const double advance = (4.0 + gap) * unit;
  const double width = advance * static_cast<double>(word.size()) - gap * unit;
  double left = (kWidth - width) / 2.0;
  for (const char c : word) {
    for (const Stroke& s : glyph(c)) {
      for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        tube.segments.push_back({left + s[i].x * unit, top + (6.0 - s[i].y) * unit, left + s[i + 1].x * unit,
                                 top + (6.0 - s[i + 1].y) * unit});
      }
    }
    left += advance;
  }
}

// A closed frame with cut corners, `inset` pixels inside the picture's edge.
void add_frame(Tube& tube, double inset, double cut) {
  const double l = inset, r = kWidth - inset, t = inset, b = kHeight - inset;
  const Point corners[] = {{l + cut, t}, {r - cut, t}, {r, t + cut}, {r, b - cut}, {r - cut, b}, {l + cut, b}, {l, b - cut}, {l, t + cut}};
  for (std::size_t i = 0; i < 8; ++i) {
    const Point a = corners[i], c = corners[(i + 1) % 8];
    tube.segments.push_back({a.x, a.y, c.x, c.y});
  }
}

double segment_distance(const Segment& s, double x, double y) {
  const double dx = s.bx - s.ax, dy = s.by - s.ay;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0.0 ? std::clamp(((x - s.ax) * dx + (y - s.ay) * dy) / length2, 0.0, 1.0) : 0.0;
  const double ex = x - (s.ax + t * dx), ey = y - (s.ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Adds the tube's light onto `light`: the distance to the nearest stroke, searched only near each stroke.
void draw_tube(const Tube& tube, std::vector<double>& light) {
  std::vector<double> nearest(static_cast<std::size_t>(kWidth) * kHeight, 1e9);
  const double reach = tube.half_width + 6.0 * tube.glow;
  for (const Segment& s : tube.segments) {
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(s.ax, s.bx) - reach)));
    const int x1 = std::min(kWidth - 1, static_cast<int>(std::ceil(std::max(s.ax, s.bx) + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(s.ay, s.by) - reach)));
    const int y1 = std::min(kHeight - 1, static_cast<int>(std::ceil(std::max(s.ay, s.by) + reach)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        double& n = nearest[static_cast<std::size_t>(y) * kWidth + x];
        n = std::min(n, segment_distance(s, x + 0.5, y + 0.5));
      }
    }
  }
  for (std::size_t p = 0; p < nearest.size(); ++p) {
    const double d = nearest[p];
    if (d >= reach) continue;
    const double core = 1.0 - smoothstep(tube.half_width - 1.5, tube.half_width + 1.5, d);
    const double halo = std::exp(-std::max(0.0, d - tube.half_width) / tube.glow);
    for (int k = 0; k < 3; ++k) light[3 * p + k] += core * tube.core[k] + (1.0 - core) * 0.55 * halo * tube.halo[k];
  }
}

}  // namespace

void make_city_signs(const std::filesystem::path& out) {
  std::vector<double> light(static_cast<std::size_t>(kWidth) * kHeight * 3);
  // The board: dark violet glass, lighter towards its middle, with faint scan lines and mottling.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double u = (x + 0.5) / kWidth - 0.5, v = (y + 0.5) / kHeight - 0.5;
      const double centre = std::exp(-(u * u * 3.0 + v * v * 5.0));
      const double scan = (y % 6 < 2) ? 0.82 : 1.0;
      const double mottle = 0.85 + 0.15 * fbm(x / 90.0, y / 90.0, 4, 0x51A7u);
      const double base[3] = {0.006 + 0.014 * centre, 0.003 + 0.006 * centre, 0.014 + 0.03 * centre};
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * kWidth + x);
      for (int k = 0; k < 3; ++k) light[i + k] = base[k] * scan * mottle;
    }
  }
  Tube title{{}, 11.0, 20.0, {0.75, 1.0, 1.0}, {0.02, 0.55, 1.0}};
  add_word(title, "VANTOR", 48.0, 1.35, 112.0);
  Tube rule{{}, 5.0, 14.0, {1.0, 0.75, 1.0}, {0.9, 0.05, 0.6}};
  rule.segments.push_back({230.0, 468.0, kWidth - 230.0, 468.0});
  add_frame(rule, 34.0, 48.0);
  Tube subtitle{{}, 7.5, 14.0, {1.0, 0.9, 0.65}, {1.0, 0.38, 0.04}};
  add_word(subtitle, "SECTOR 7", 28.0, 1.4, 530.0);
  for (const Tube* t : {&title, &rule, &subtitle}) draw_tube(*t, light);
  Bytes rgb(light.size());
  for (std::size_t i = 0; i < light.size(); ++i) rgb[i] = srgb_byte(light[i]);
  write_file(out / "sector_sign.png", png_rgb8(kWidth, kHeight, rgb));
}

}  // namespace assetgen
