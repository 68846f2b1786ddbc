// The forest's close-up detail scans: bark, rock and forest floor, each a tiling 2048 x 2048 pair of an
// albedo picture (8-bit sRGB RGB) and a normal-and-roughness picture (red and green: tangent-space
// normal x and y stored as value * 0.5 + 0.5, green up; blue: roughness). Every scan is made from a
// periodic height field, so both pictures repeat seamlessly and the normals agree with the relief.
#include <array>
#include <cmath>
#include <functional>
#include <thread>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int SIZE = 2048;
constexpr double PI = 3.14159265358979323846;

// A lattice point's value in -1..1; the lattice wraps every `period` cells.
double lattice_hash(int i, int j, int period, std::uint32_t seed) {
  const auto u = static_cast<std::uint32_t>(((i % period) + period) % period);
  const auto v = static_cast<std::uint32_t>(((j % period) + period) % period);
  std::uint32_t h = u * 374761393u + v * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<double>(h & 0xFFFFFF) / 8388607.5 - 1.0;
}

// Value noise on a lattice of `period` cells that wraps around the tile (x, y in 0..1).
double periodic_noise(double x, double y, int period, std::uint32_t seed) {
  const double fx = x * period, fy = y * period;
  const double ffx = std::floor(fx), ffy = std::floor(fy);
  const int ix = static_cast<int>(ffx), iy = static_cast<int>(ffy);
  double tx = fx - ffx, ty = fy - ffy;
  tx = tx * tx * (3.0 - 2.0 * tx);
  ty = ty * ty * (3.0 - 2.0 * ty);
  const auto at = [&](int i, int j) { return lattice_hash(i, j, period, seed); };
  const double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum of periodic noise in -1..1; each octave doubles the lattice, so the sum still wraps.
double periodic_fbm(double x, double y, int period, int octaves, std::uint32_t seed) {
  double sum = 0.0, amplitude = 0.5, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * periodic_noise(x, y, period << i, seed + static_cast<std::uint32_t>(i) * 131u);
    norm += amplitude;
    amplitude *= 0.5;
  }
  return sum / norm;
}

// The nearest and second-nearest distances to a periodic scatter of points (one per cell of a
// `period` grid, placed at random in its cell), in cell units; `id` gets the nearest point's hash.
struct Cells {
  double f1 = 9.0, f2 = 9.0, id = 0.0;
};
Cells periodic_cells(double x, double y, int period, std::uint32_t seed) {
  const double fx = x * period, fy = y * period;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  Cells c;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const int cx = ix + i, cy = iy + j;
      const double ox = 0.5 + 0.5 * lattice_hash(cx, cy, period, seed);
      const double oy = 0.5 + 0.5 * lattice_hash(cx, cy, period, seed + 7);
      const double d = std::hypot(cx + ox - fx, cy + oy - fy);
      if (d < c.f1) {
        c.f2 = c.f1;
        c.f1 = d;
        c.id = lattice_hash(cx, cy, period, seed + 13);
      } else if (d < c.f2) {
        c.f2 = d;
      }
    }
  }
  return c;
}

struct Texel {
  double height;     // metres of relief, any scale: only its slope matters
  double rgb[3];     // linear albedo
  double roughness;  // 0..1
};

using Recipe = std::function<Texel(double x, double y)>;

// Vertical furrows of ironwood bark: plates split by deep cracks, grey-brown with pale lichen.
Texel bark(double x, double y) {
  const double warp = 0.06 * periodic_fbm(x, y, 4, 4, 11);
  const double ridge = std::abs(std::sin(PI * 14.0 * (x + warp + 0.015 * periodic_fbm(x, y, 24, 3, 15))));
  const double plates = 0.5 + 0.5 * periodic_fbm(x, y, 12, 4, 12);
  const double crack = std::pow(1.0 - ridge, 3.0);
  const double grain = periodic_fbm(x, y, 64, 3, 13);
  const double height = 0.6 * (1.0 - crack) * plates + 0.08 * grain;
  const double lichen = 0.6 * std::clamp((periodic_fbm(x, y, 8, 4, 14) - 0.35) * 3.0, 0.0, 1.0);
  const double shade = 0.55 + 0.45 * (1.0 - crack) * (0.7 + 0.3 * plates) + 0.1 * grain;
  Texel t;
  t.height = height;
  const double base[3] = {0.16, 0.115, 0.08}, pale[3] = {0.30, 0.31, 0.24};
  for (int k = 0; k < 3; ++k) t.rgb[k] = (base[k] + (pale[k] - base[k]) * lichen * (1.0 - crack)) * shade;
  t.roughness = std::clamp(0.78 + 0.18 * crack - 0.08 * lichen, 0.0, 1.0);
  return t;
}

// Basalt: a lumpy face broken by a web of cracks, dark grey with ochre stains and moss in hollows.
Texel rock(double x, double y) {
  const double lumps = periodic_fbm(x, y, 6, 6, 21);
  const Cells cells = periodic_cells(x + 0.02 * periodic_fbm(x, y, 16, 2, 26), y, 7, 22);
  const double crack = 1.0 - std::clamp((cells.f2 - cells.f1) * 8.0, 0.0, 1.0);
  const double grit = periodic_fbm(x, y, 128, 2, 23);
  const double height = 0.7 * lumps - 0.35 * crack * crack + 0.05 * grit;
  const double stain = std::clamp(periodic_fbm(x, y, 5, 4, 24) * 2.0, 0.0, 1.0);
  const double moss = std::clamp((0.1 - height) * 3.0 + periodic_fbm(x, y, 12, 3, 25), 0.0, 1.0);
  Texel t;
  t.height = height;
  const double grey = 0.11 + 0.05 * lumps + 0.03 * grit - 0.05 * crack;
  const double ochre[3] = {0.20, 0.14, 0.08}, green[3] = {0.07, 0.10, 0.04};
  for (int k = 0; k < 3; ++k) {
    const double stone = grey + (ochre[k] - grey) * 0.35 * stain;
    t.rgb[k] = std::max(0.01, stone + (green[k] - stone) * 0.6 * moss);
  }
  t.roughness = std::clamp(0.72 + 0.2 * grit * 0.5 + 0.1 * moss, 0.0, 1.0);
  return t;
}

// Forest floor: fallen leaves and needles over dark soil, with patches of moss.
Texel floor(double x, double y) {
  // Leaves: oval blobs of varied size on a jittered scatter, about two in three cells holding one.
  const Cells cells = periodic_cells(x + 0.01 * periodic_fbm(x, y, 32, 2, 36), y, 48, 31);
  const double size = 0.3 + 0.15 * cells.id;
  const double leaf = cells.id > -0.35 ? std::clamp((size - cells.f1) * 8.0, 0.0, 1.0) : 0.0;
  const double needles = std::pow(std::abs(std::sin(PI * 160.0 * (x + 0.3 * periodic_fbm(x, y, 20, 2, 32)))), 8.0);
  const double soil = periodic_fbm(x, y, 8, 5, 33);
  const double moss = std::clamp((periodic_fbm(x, y, 6, 4, 34) - 0.15) * 2.5, 0.0, 1.0);
  Texel t;
  t.height = 0.25 * soil + 0.3 * leaf + 0.08 * needles;
  const double earth[3] = {0.075, 0.055, 0.04}, brown[3] = {0.24, 0.13, 0.05}, green[3] = {0.09, 0.13, 0.04};
  const double tone = 0.8 + 0.4 * periodic_noise(x, y, 40, 35);
  for (int k = 0; k < 3; ++k) {
    const double ground = earth[k] * (1.0 + 0.4 * soil) + (brown[k] - earth[k]) * std::max(leaf, 0.6 * needles) * tone;
    t.rgb[k] = ground + (green[k] - ground) * moss * (1.0 - leaf);
  }
  t.roughness = std::clamp(0.86 - 0.12 * leaf + 0.06 * moss, 0.0, 1.0);
  return t;
}

struct Scan {
  const char* name;
  Recipe recipe;
  double relief;  // slope scale of the height field in the normal map
};

void make_scan(const std::filesystem::path& out, const Scan& scan) {
  const std::size_t count = static_cast<std::size_t>(SIZE) * SIZE;
  std::vector<Texel> texels(count);
  std::array<std::thread, 4> workers;
  for (int w = 0; w < 4; ++w) {
    workers[w] = std::thread([&, w] {
      for (int y = w; y < SIZE; y += 4) {
        for (int x = 0; x < SIZE; ++x) texels[static_cast<std::size_t>(y) * SIZE + x] = scan.recipe((x + 0.5) / SIZE, (y + 0.5) / SIZE);
      }
    });
  }
  for (auto& worker : workers) worker.join();

  Bytes albedo(count * 3), normal(count * 3);
  const auto h = [&](int x, int y) { return texels[static_cast<std::size_t>((y + SIZE) % SIZE) * SIZE + (x + SIZE) % SIZE].height; };
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * SIZE + x;
      for (int k = 0; k < 3; ++k) albedo[i * 3 + k] = srgb_byte(texels[i].rgb[k]);
      // Rows run down the picture while the normal's y points up it.
      const double dx = (h(x + 1, y) - h(x - 1, y)) * scan.relief, dy = (h(x, y - 1) - h(x, y + 1)) * scan.relief;
      const double len = std::sqrt(dx * dx + dy * dy + 1.0);
      normal[i * 3 + 0] = static_cast<std::uint8_t>(std::lround((-dx / len * 0.5 + 0.5) * 255.0));
      normal[i * 3 + 1] = static_cast<std::uint8_t>(std::lround((-dy / len * 0.5 + 0.5) * 255.0));
      normal[i * 3 + 2] = static_cast<std::uint8_t>(std::lround(texels[i].roughness * 255.0));
    }
  }
  std::thread colour([&] { write_file(out / (std::string("forest_scan_") + scan.name + ".png"), png_rgb8(SIZE, SIZE, albedo)); });
  write_file(out / (std::string("forest_scan_") + scan.name + "_normal.png"), png_rgb8(SIZE, SIZE, normal));
  colour.join();
}

}  // namespace

void make_forest_scans(const std::filesystem::path& out) {
  const Scan scans[] = {{"bark", bark, 60.0}, {"rock", rock, 40.0}, {"floor", floor, 50.0}};
  std::array<std::thread, 3> workers;
  for (int i = 0; i < 3; ++i) workers[i] = std::thread([&, i] { make_scan(out, scans[i]); });
  for (auto& worker : workers) worker.join();
}

}  // namespace assetgen
