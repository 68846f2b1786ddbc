// The map kit's paint textures: ten facade sets and three ground sets (colour, normal and roughness
// pictures, all tiling), three foliage cut-outs with alpha, and the rose window's glow pattern.
// Pictures are 256 x 256; heights become normals by wrapped central differences.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

// Paints each material as a function from tile position to texel, then samples that function into
// PNG files. The noise helpers feed the surface makers, which return closures holding their
// colours and seeds. write_set samples such a closure over the whole picture before it derives
// normals from neighbouring heights. Leaf cut-outs are stamped from a seeded random stream and the
// rose is worked out texel by texel, both straight into bytes. Tiling rests on whole-number
// repeats across the tile and on wrapped cells and neighbours, so keep both when changing a
// pattern.
constexpr int N = 256;

struct Rgb {
  double r, g, b;
};

// One texel of a surface: linear colour, height (0..1) and perceptual roughness.
struct Texel {
  Rgb color;
  double height;
  double rough;
};

using Surface = std::function<Texel(double u, double v)>;  // u, v in 0..1 over the tile

// Value noise that repeats every `period` cells.
double tile_noise(double x, double y, int period, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  // The second modulo brings negative cells into 0..period-1. With period 8, the right neighbour
  // of cell 7 is cell 0, which makes the tile's two borders meet.
  const auto wrap = [period](double c) { return static_cast<int>(((static_cast<long>(c) % period) + period) % period); };
  auto at = [&](double cx, double cy) {
    std::uint64_t h = static_cast<std::uint64_t>(wrap(cx)) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(wrap(cy)) * 0xC2B2AE3D27D4EB4Full ^
                      (static_cast<std::uint64_t>(seed) << 32);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  };
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = at(fx, fy), b = at(fx + 1, fy), c = at(fx, fy + 1), d = at(fx + 1, fy + 1);
  return a + (b - a) * tx + (c - a + (d - c - b + a) * tx) * ty;
}

// Doubling the period together with the frequency keeps a whole number of cells across the tile in
// each octave, so the sum still tiles. Dividing by the summed amplitudes (0.9375 for four octaves)
// keeps it in -1..1.
double tile_fbm(double u, double v, int period, int octaves, std::uint32_t seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * tile_noise(u * period, v * period, period, seed + 31u * i);
    norm += amp;
    period *= 2;
    amp *= 0.5;
  }
  return sum / norm;
}

// A hash of an integer cell in 0..1.
double cell(int x, int y, std::uint32_t seed) { return 0.5 + 0.5 * tile_noise(x + 0.0, y + 0.0, 1 << 20, seed); }

Rgb scale(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Courses of units with mortar: `rows` courses a tile, `per_row` units a course, every other course
// shifted by `shift` of a unit.
Surface masonry(int rows, int per_row, double shift, double mortar, Rgb unit, Rgb joint, double vary, std::uint32_t seed) {
  return [=](double u, double v) {
    const double y = v * rows;
    const int row = static_cast<int>(std::floor(y));
    // An even number of rows is needed for the shift to alternate across the top and bottom border
    // as well.
    const double x = u * per_row + (row % 2 ? shift : 0.0);
    const int col = static_cast<int>(std::floor(x));
    const double fx = x - col, fy = y - row;
    // Distance to the nearest side, in unit widths, with the vertical part doubled. For 16 rows of
    // 4 and mortar 0.06, upright joints take 0.015 of the tile on each side of a unit and level
    // joints 0.0075, half as much.
    const double edge = std::min({fx, 1 - fx, fy * per_row / rows * 2.0, (1 - fy) * per_row / rows * 2.0});
    // A shifted course ends in a unit that continues at the left border. With 4 units and shift
    // 0.5, u = 0.99 gives column 4, which wraps to 0 and so gets the same shade as its other half
    // at u = 0.
    const double k = cell(((col % per_row) + per_row) % per_row, row, seed);
    const double grain = tile_fbm(u, v, 16, 4, seed + 7);
    if (edge < mortar) return Texel{scale(joint, 0.9 + 0.1 * grain), 0.15 + 0.05 * grain, 0.95};
    // The face climbs from the joint to full height between one and three mortar widths from the
    // side.
    const double bevel = std::min(1.0, (edge - mortar) / (2 * mortar));
    return Texel{scale(unit, 1.0 - vary * 0.5 + vary * k + 0.08 * grain), 0.55 + 0.4 * bevel + 0.05 * grain, 0.78 + 0.15 * k};
  };
}

Surface concrete(Rgb base, std::uint32_t seed) {
  return [=](double u, double v) {
    const double grain = tile_fbm(u, v, 8, 5, seed);
    const double fx = std::fmod(u * 2, 1.0), fy = std::fmod(v * 2, 1.0);
    // Two seams each way; 0.008 of half a tile is about one texel, so a smaller value could fall
    // between texel centres and vanish.
    const bool seam = fx < 0.008 || fy < 0.008;
    const bool tie = std::hypot(std::fmod(u * 6, 1.0) - 0.5, std::fmod(v * 4, 1.0) - 0.5) < 0.05;
    const double h = seam || tie ? 0.2 : 0.6 + 0.1 * grain;
    return Texel{scale(base, (seam || tie ? 0.7 : 1.0) * (0.9 + 0.15 * grain)), h, 0.88};
  };
}

Surface stucco(Rgb base, std::uint32_t seed) {
  return [=](double u, double v) {
    const double grain = tile_fbm(u, v, 8, 6, seed);
    // The groove covers four picture rows at the start of each half tile and is both darkened and
    // lowered, so it shows in the normals too.
    const double band = std::fmod(v * 2, 1.0) < 0.03 ? 0.82 : 1.0;
    return Texel{scale(base, band * (0.92 + 0.12 * grain)), 0.5 + 0.25 * grain - (band < 1 ? 0.2 : 0.0), 0.9};
  };
}

// A shop front: a darker plinth and a trim band over the base surface.
Surface shop(Surface base, Rgb trim) {
  return [=](double u, double v) {
    Texel t = base(u, v);
    if (v > 0.86) t.color = scale(t.color, 0.55);
    if (v > 0.06 && v < 0.1) t = Texel{trim, 0.8, 0.5};
    return t;
  };
}

Surface tiles(Rgb base, std::uint32_t seed) {
  return [=](double u, double v) {
    // Truncation equals floor here because u and v are not negative, and u, v below 1 keep the
    // cells in 0..3 without wrapping.
    const int cx = static_cast<int>(u * 4), cy = static_cast<int>(v * 4);
    const double fx = u * 4 - cx, fy = v * 4 - cy;
    const double edge = std::min({fx, 1 - fx, fy, 1 - fy});
    const double k = cell(cx, cy, seed), grain = tile_fbm(u, v, 16, 3, seed + 3);
    if (edge < 0.03) return Texel{scale(base, 0.45), 0.1, 0.95};
    return Texel{scale(base, 0.85 + 0.25 * k + 0.05 * grain), 0.7 + 0.1 * std::min(1.0, edge * 10), 0.55 + 0.2 * k};
  };
}

Surface rock(Rgb base, std::uint32_t seed) {
  return [=](double u, double v) {
    const double n = tile_fbm(u, v, 4, 6, seed), m = tile_fbm(u, v, 8, 3, seed + 9);
    // Height peaks where the noise crosses zero, giving sharp crests; the larger the noise in
    // either direction, the lower and darker the rock.
    const double ridge = 1.0 - std::abs(n);
    return Texel{scale(mix(base, Rgb{0.12, 0.11, 0.1}, 0.4 * (1 - ridge)), 0.8 + 0.3 * m), ridge, 0.85 + 0.1 * m};
  };
}

Surface grass(std::uint32_t seed) {
  return [=](double u, double v) {
    // Fine noise sets blade height and brightness, while the coarse one drifts between two greens
    // over large patches.
    const double n = tile_fbm(u, v, 32, 4, seed), patch = tile_fbm(u, v, 4, 3, seed + 5);
    const Rgb green = mix(Rgb{0.06, 0.12, 0.03}, Rgb{0.16, 0.22, 0.06}, 0.5 + 0.5 * patch);
    return Texel{scale(green, 0.75 + 0.4 * (0.5 + 0.5 * n)), 0.5 + 0.5 * n, 0.95};
  };
}

// Samples at texel centres, so u and v stay strictly inside 0..1. All texels must exist before the
// second pass, because a normal reads its four neighbours.
void write_set(const std::filesystem::path& out, const std::string& name, const Surface& surface) {
  std::vector<Texel> texels(static_cast<std::size_t>(N) * N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) texels[static_cast<std::size_t>(y) * N + x] = surface((x + 0.5) / N, (y + 0.5) / N);
  Bytes color(texels.size() * 3), normal(texels.size() * 3), rough(texels.size() * 3);
  auto height = [&](int x, int y) { return texels[static_cast<std::size_t>((y + N) % N) * N + (x + N) % N].height; };
  constexpr double kRelief = 6.0;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * N + x;
      const Texel& t = texels[i];
      color[3 * i] = srgb_byte(t.color.r);
      color[3 * i + 1] = srgb_byte(t.color.g);
      color[3 * i + 2] = srgb_byte(t.color.b);
      // A height difference of 0.1 across x gives dx = 0.6 and a normal x of about -0.51, stored
      // as 62; flat ground stores 128, 128, 255. Raising kRelief steepens every slope.
      const double dx = (height(x + 1, y) - height(x - 1, y)) * kRelief, dy = (height(x, y + 1) - height(x, y - 1)) * kRelief;
      const double len = std::sqrt(dx * dx + dy * dy + 1.0);
      const double n[3] = {-dx / len, dy / len, 1.0 / len};  // picture rows run down, texture v up the wall
      for (int k = 0; k < 3; ++k) normal[3 * i + k] = static_cast<std::uint8_t>(std::lround((n[k] * 0.5 + 0.5) * 255.0));
      rough[3 * i] = 255;  // occlusion
      rough[3 * i + 1] = static_cast<std::uint8_t>(std::lround(std::clamp(t.rough, 0.0, 1.0) * 255.0));
      rough[3 * i + 2] = 0;  // not metal
    }
  }
  write_file(out / ("kit_" + name + "_color.png"), png_rgb8(N, N, color));
  write_file(out / ("kit_" + name + "_normal.png"), png_rgb8(N, N, normal));
  write_file(out / ("kit_" + name + "_rough.png"), png_rgb8(N, N, rough));
}

// A cut-out: leaf shapes scattered over the tile, each with its own shade; alpha 0 between them.
void write_cutout(const std::filesystem::path& out, const std::string& name, std::uint32_t seed,
                  const std::function<double(double, double)>& leaf, int count, double size, Rgb light, Rgb dark) {
  Bytes rgba(static_cast<std::size_t>(N) * N * 4, 0);
  Random random(seed);
  for (int k = 0; k < count; ++k) {
    // The draws happen in this order for each leaf, so adding, removing or swapping one changes
    // all the leaves that follow.
    const double cx = random.unit() * N, cy = random.unit() * N, angle = random.range(0, 6.2831853), shade = random.unit();
    const double s = size * random.range(0.7, 1.2) * N;
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int dy = static_cast<int>(-s); dy <= static_cast<int>(s); ++dy) {
      for (int dx = static_cast<int>(-s); dx <= static_cast<int>(s); ++dx) {
        // Turns the texel offset back into the leaf's own frame, scaled so that the leaf's half
        // size is 1. The leaf function is positive inside its outline.
        const double lx = (dx * ca + dy * sa) / s, ly = (-dx * sa + dy * ca) / s;
        const double cover = leaf(lx, ly);
        if (cover <= 0.0) continue;
        // Leaves crossing a border continue on the opposite side: a centre at 3 with offset -10
        // lands on 249. Later leaves overwrite earlier ones without blending.
        const int x = ((static_cast<int>(cx) + dx) % N + N) % N, y = ((static_cast<int>(cy) + dy) % N + N) % N;
        const std::size_t i = 4 * (static_cast<std::size_t>(y) * N + x);
        const Rgb c = scale(mix(dark, light, shade), 0.75 + 0.25 * (1.0 - std::abs(ly)) + 0.1 * cover);
        rgba[i] = srgb_byte(c.r);
        rgba[i + 1] = srgb_byte(c.g);
        rgba[i + 2] = srgb_byte(c.b);
        rgba[i + 3] = 255;
      }
    }
  }
  write_file(out / ("kit_" + name + ".png"), png_rgba8(N, N, rgba));
}

// The rose window: coloured glass in twelve petals and two rings, dark lead between the panes.
void write_rose(const std::filesystem::path& out) {
  Bytes rgb(static_cast<std::size_t>(N) * N * 3);
  constexpr Rgb kGlass[] = {{0.8, 0.12, 0.08}, {0.1, 0.2, 0.85}, {0.9, 0.65, 0.1}, {0.15, 0.6, 0.25}};
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double u = (x + 0.5) / N * 2 - 1, v = (y + 0.5) / N * 2 - 1;
      const double r = std::hypot(u, v), a = std::atan2(v, u) + 3.14159265;
      const double petal = std::fmod(a * 12 / 6.2831853, 1.0);
      Rgb c{0.01, 0.01, 0.012};
      // Lead follows two circles, the outer rim and a strip on both sides of each petal border;
      // the petal strips start outside the centre disc.
      const bool lead = std::abs(r - 0.3) < 0.02 || std::abs(r - 0.62) < 0.02 || (r > 0.3 && r < 0.96 && std::abs(petal - 0.5) > 0.46) ||
                        r > 0.96;
      if (!lead) {
        const int ring = r < 0.3 ? 0 : r < 0.62 ? 1 : 2;
        // Neighbouring petals, and the two rings within a petal, differ by one colour step. Twelve
        // petals are a multiple of the four colours, so the sequence also closes where the angle
        // wraps.
        const int pick = (ring + static_cast<int>(a * 12 / 6.2831853)) % 4;
        const double fade = 0.55 + 0.45 * (1.0 - std::abs(petal - 0.5) * 2.0);
        c = scale(kGlass[ring == 0 ? 2 : pick], fade);
      }
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * N + x);
      rgb[i] = srgb_byte(c.r);
      rgb[i + 1] = srgb_byte(c.g);
      rgb[i + 2] = srgb_byte(c.b);
    }
  }
  write_file(out / "kit_rose.png", png_rgb8(N, N, rgb));
}

}  // namespace

void make_kit_textures(const std::filesystem::path& out) {
  const Rgb brick{0.36, 0.12, 0.07}, brick_dark{0.22, 0.1, 0.06}, stone{0.46, 0.42, 0.36}, mortar{0.5, 0.48, 0.44};
  // The walls are kept in variables because each is written plain and again under a shop front,
  // with the same seed and so the same pattern.
  const Surface brick_wall = masonry(16, 4, 0.5, 0.06, brick, mortar, 0.5, 11);
  const Surface stone_wall = masonry(6, 3, 0.37, 0.035, stone, Rgb{0.3, 0.29, 0.27}, 0.35, 12);
  const Surface concrete_wall = concrete({0.42, 0.42, 0.4}, 13);
  const Surface brick2_wall = masonry(20, 5, 0.25, 0.05, brick_dark, Rgb{0.34, 0.32, 0.3}, 0.6, 14);
  const Surface stucco_wall = stucco({0.66, 0.58, 0.44}, 15);
  const Rgb trim{0.08, 0.09, 0.1};
  write_set(out, "facade_brick", brick_wall);
  write_set(out, "facade_stone", stone_wall);
  write_set(out, "facade_concrete", concrete_wall);
  write_set(out, "facade_shop_brick", shop(brick_wall, trim));
  write_set(out, "facade_shop_stone", shop(stone_wall, trim));
  write_set(out, "facade_shop_concrete", shop(concrete_wall, trim));
  write_set(out, "facade_brick2", brick2_wall);
  write_set(out, "facade_stucco", stucco_wall);
  write_set(out, "facade_shop_brick2", shop(brick2_wall, trim));
  write_set(out, "facade_shop_stucco", shop(stucco_wall, trim));
  write_set(out, "ground_tile", tiles({0.42, 0.38, 0.33}, 21));
  write_set(out, "ground_rock", rock({0.34, 0.32, 0.29}, 22));
  write_set(out, "ground_grass", grass(23));
  const auto broad = [](double x, double y) { return 1.0 - (x * x / 0.25 + y * y); };  // an ellipse
  const auto needle = [](double x, double y) { return std::abs(x) < 0.08 ? 1.0 - y * y : -1.0; };
  // Three lobes: the outline's radius swings between 0.4 and 1 around a centre moved to y = -0.2.
  const auto ivy = [](double x, double y) {
    const double r = std::hypot(x, y + 0.2), lobe = 0.7 + 0.3 * std::cos(3 * std::atan2(y + 0.2, x));
    return lobe - r;
  };
  write_cutout(out, "leaf_broad", 31, broad, 140, 0.07, {0.3, 0.5, 0.12}, {0.06, 0.16, 0.04});
  write_cutout(out, "leaf_conifer", 32, needle, 600, 0.06, {0.12, 0.28, 0.1}, {0.03, 0.09, 0.04});
  write_cutout(out, "ivy", 33, ivy, 220, 0.05, {0.2, 0.42, 0.1}, {0.04, 0.13, 0.03});
  write_rose(out);
}

}  // namespace assetgen
