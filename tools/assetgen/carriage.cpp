// The night shuttle's carriage pictures: the long side (1280 x 720) and the end (1024 x 1024), a dark
// body with a warm stripe, lit windows, doors, panel seams and grime towards the sill.
#include <algorithm>
#include <cmath>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

constexpr Rgb kBody{0.045, 0.055, 0.07};
constexpr Rgb kRoofEdge{0.16, 0.17, 0.18};
constexpr Rgb kStripe{0.62, 0.24, 0.05};
constexpr Rgb kTrim{0.75, 0.55, 0.2};
constexpr Rgb kLit{0.95, 0.62, 0.3};
constexpr Rgb kGlass{0.02, 0.03, 0.05};
constexpr Rgb kSeam{0.02, 0.022, 0.028};

// Distance outside a rounded rectangle (negative inside), all in pixels.
double rounded_box(double x, double y, double x0, double y0, double x1, double y1, double r) {
  const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
  const double qx = std::abs(x - cx) - (0.5 * (x1 - x0) - r), qy = std::abs(y - cy) - (0.5 * (y1 - y0) - r);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// Grime and wear: darker towards the bottom and in soft blotches.
Rgb weather(Rgb c, double u, double v, std::uint32_t seed) {
  const double blotch = 0.5 + 0.5 * fbm(u * 12.0, v * 7.0, 4, seed);
  const double low = smoothstep(0.7, 1.0, v);
  const double k = 1.0 - 0.25 * blotch * (0.4 + low) - 0.15 * low;
  return {c.r * k, c.g * k, c.b * k};
}

void write(const std::filesystem::path& path, int w, int h, auto shade) {
  Bytes rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = shade(x + 0.5, y + 0.5);
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * w + x);
      rgb[i] = srgb_byte(c.r);
      rgb[i + 1] = srgb_byte(c.g);
      rgb[i + 2] = srgb_byte(c.b);
    }
  }
  write_file(path, png_rgb8(w, h, rgb));
}

Rgb side(double x, double y) {
  constexpr double W = 1280, H = 720;
  const double u = x / W, v = y / H;
  Rgb c = v < 0.08 ? mix(kRoofEdge, kBody, v / 0.08) : kBody;
  if (v > 0.6 && v < 0.66) c = kStripe;
  if (v > 0.69 && v < 0.7) c = kTrim;
  if (v > 0.9) c = mix(kBody, kSeam, 0.6);
  // Panel seams every eighth of the length.
  if (std::abs(std::fmod(u * 8.0, 1.0) - 0.5) > 0.4985) c = kSeam;
  // Two doors, each with a tall window; the windows between them lit from inside.
  bool door = false;
  for (const double d : {0.22, 0.72}) {
    const double e = rounded_box(x, y, (d - 0.055) * W, 0.16 * H, (d + 0.055) * W, 0.9 * H, 6);
    if (e < 0.0) {
      door = true;
      c = e > -3.0 ? kSeam : mix(kBody, kRoofEdge, 0.25);
      const double pane = rounded_box(x, y, (d - 0.035) * W, 0.22 * H, (d + 0.035) * W, 0.5 * H, 10);
      if (pane < 0.0) c = mix(kLit, kGlass, 0.35 + 0.3 * v);
    }
  }
  if (!door) {
    for (int k = 0; k < 9; ++k) {
      const double cx = (0.06 + 0.11 * k) * W;
      if (std::abs(cx / W - 0.22) < 0.08 || std::abs(cx / W - 0.72) < 0.08) continue;
      const double e = rounded_box(x, y, cx - 0.04 * W, 0.22 * H, cx + 0.04 * W, 0.5 * H, 14);
      if (e < 0.0) c = e > -4.0 ? kTrim : mix(kLit, kGlass, 0.25 + 0.5 * (v - 0.22) / 0.28);
    }
  }
  return weather(c, u, v, 0xCA51u);
}

Rgb end(double x, double y) {
  constexpr double S = 1024;
  const double u = x / S, v = y / S;
  Rgb c = v < 0.08 ? mix(kRoofEdge, kBody, v / 0.08) : kBody;
  if (v > 0.6 && v < 0.66) c = kStripe;
  if (v > 0.9) c = mix(kBody, kSeam, 0.6);
  const double screen = rounded_box(x, y, 0.12 * S, 0.14 * S, 0.88 * S, 0.5 * S, 40);
  if (screen < 0.0) {
    c = screen > -8.0 ? kTrim : mix(Rgb{0.1, 0.13, 0.18}, kGlass, v / 0.5);
    if (std::abs(u - 0.5) < 0.006) c = kSeam;  // the screen's centre post
  }
  for (const double lx : {0.2, 0.8}) {
    const double r = std::hypot(u - lx, v - 0.76) * S;
    if (r < 44.0) c = r > 38.0 ? kTrim : mix(Rgb{3.0, 2.4, 1.6}, kLit, r / 38.0);
  }
  const double hatch = rounded_box(x, y, 0.38 * S, 0.7 * S, 0.62 * S, 0.9 * S, 8);
  if (hatch < 0.0 && hatch > -3.0) c = kSeam;
  return weather(c, u, v, 0xE4D2u);
}

}  // namespace

void make_carriage(const std::filesystem::path& out) {
  write(out / "carriage_side.png", 1280, 720, side);
  write(out / "carriage_end.png", 1024, 1024, end);
}

}  // namespace assetgen
