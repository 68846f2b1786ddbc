// The forest of lantern_wilds: a valley with a creek down its middle, ironwood and spire cedar groves
// broken by clearings and trails, basalt boulders, weathered ridges on the rim, a ruined stone halo,
// fallen timber, amber lanterns on stems, ferns and sedge, and nests with their birds. One seeded
// scene gives the height grid, the terrain albedo, the manifest and the geometry blob, so they agree.
//
// Shape of the output (the readers rely on it): 33 materials, 457 meshes, 7,002 objects, 3,472
// obstacles (3,340 trunk, 65 rock, 61 relic, 6 log); the geometry holds exactly 384,000 vertices and
// 1,796,724 indices, each mesh's index run right after its vertex run; the manifest text is exactly
// 1,366,039 bytes; the height grid 401 x 401 floats; the albedo 2048 x 2048 RGB; the grass table 26,829
// tufts of five floats in 622 of the 625 16 m cells. Each family keeps to a triangle budget
// (TRIANGLE_BUDGETS) so a view of the forest stays cheap to draw; the creek is three ribbons and the shore
// meshes (cut into cells by the client) take the geometry left over.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>

#include "common.h"
#include "game/maps/forest_sites.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int GRID = 401;
constexpr int ALBEDO = 2048;
constexpr std::size_t TOTAL_VERTICES = 384'000;
constexpr std::size_t TOTAL_INDICES = 1'796'724;
constexpr std::size_t MANIFEST_BYTES = 1'366'039;

// Triangles a mesh of each family may hold (by mesh name prefix); the generator checks them.
struct Budget {
  const char* prefix;
  std::size_t triangles;
};
constexpr Budget TRIANGLE_BUDGETS[] = {
    {"Ironwood", 240},  // crowns; limbs are checked below
    {"Basalt specimen", 80},           {"Weathered ridge", 96},        {"Spire cedar / wood", 48},
    {"Spire cedar / shade", 144},      {"Spire cedar / tips", 72},     {"Fern /", 96},
    {"Sedge /", 64},                   {"Seed / stem", 32},            {"Creek /", 1500},
};
constexpr std::size_t LIMB_TRIANGLES = 96;
constexpr int CREEK_TRIANGLES = 1500;
constexpr int BAND_LANES = 4;
// How far the shore's pieces lie over the ground at each of their vertices: its gravel and leaf drifts,
// and the loose flakes a little higher, over them. Between the vertices a triangle is flat where the
// ground's grid may bend up under it (its cells' sides and diagonals), and the form drawn from 12 m on
// strays up to a centimetre more: at 2 cm the ground showed through in patches, at 5 cm both forms
// keep most of a centimetre over it.
constexpr double SHORE_LIFT = 0.05;
constexpr double FLAKE_LIFT = 0.055;

// ---------------------------------------------------------------- terrain

double creek_x(double z) { return 25.0 * std::sin(z / 70.0) + 10.0 * std::sin(z / 23.0 + 1.0); }

struct Circle {
  double x, z, r;
};

// Open ground kept free of trees: the start clearings, the den sites, a few glades.
constexpr Circle CLEARINGS[] = {
    {-6, 61, 16},   {11, -35, 16},  {120, 120, 12}, {-120, -120, 12}, {130, -120, 12}, {-120, 130, 12},
    {-90, 90, 12},  {0, -140, 10},  {100, -50, 10}, {130, 0, 10},     {60, 150, 10},   {0, 140, 10},
    {-50, 160, 10}, {-150, 0, 10},  {-30, -90, 10}, {-70, -20, 14},   {70, 60, 11},
};

// Trails between the clearings, as polylines of (x, z).
const std::vector<std::vector<std::array<double, 2>>> TRAILS = {
    {{-6, 61}, {-20, 30}, {-10, 0}, {11, -35}, {-30, -90}, {0, -140}},
    {{-6, 61}, {30, 80}, {70, 60}, {120, 120}},
    {{-6, 61}, {-40, 95}, {-90, 90}, {-120, 130}},
    {{11, -35}, {60, -40}, {100, -50}, {130, -120}},
    {{-70, -20}, {-110, -70}, {-120, -120}},
    {{-70, -20}, {-150, 0}},
    {{100, -50}, {130, 0}, {70, 60}, {60, 150}, {0, 140}, {-50, 160}},
};

double segment_distance(double px, double pz, std::array<double, 2> a, std::array<double, 2> b) {
  const double dx = b[0] - a[0], dz = b[1] - a[1];
  const double t = std::clamp(((px - a[0]) * dx + (pz - a[1]) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
  return std::hypot(px - (a[0] + t * dx), pz - (a[1] + t * dz));
}

double trail_distance(double x, double z) {
  double best = 1e9;
  for (const auto& trail : TRAILS) {
    for (std::size_t i = 0; i + 1 < trail.size(); ++i) best = std::min(best, segment_distance(x, z, trail[i], trail[i + 1]));
  }
  return best;
}

bool in_clearing(double x, double z, double margin) {
  for (const Circle& c : CLEARINGS) {
    if (std::hypot(x - c.x, z - c.z) < c.r + margin) return true;
  }
  return false;
}

double creek_distance(double x, double z) { return std::abs(x - creek_x(z)); }

// The terrain's height at any point: valley floor near 0, the creek bed below it, rims up to ~24 m.
double terrain_height(double x, double z) {
  const double d = creek_distance(x, z);
  const double rim = 22.0 * std::pow(smoothstep(25.0, 190.0, d), 1.4);
  const double hills = 2.2 * fbm(x / 60.0, z / 60.0, 4, 7) * smoothstep(8.0, 40.0, d);
  const double bumps = 0.35 * fbm(x / 9.0, z / 9.0, 3, 11) * smoothstep(6.0, 14.0, d);
  const double bed = -0.8 * (1.0 - smoothstep(2.5, 6.5, d));
  const double h = rim + std::max(hills, -1.0) + bumps + bed + 0.25 * smoothstep(6.5, 12.0, d);
  // Only the creek lies below the water line: hollows elsewhere stay dry ground.
  return d > 6.5 ? std::max(h, 0.05 + 0.1 * smoothstep(6.5, 12.0, d)) : h;
}

std::vector<float> height_grid() {
  std::vector<float> h(static_cast<std::size_t>(GRID) * GRID);
  for (int row = 0; row < GRID; ++row) {
    for (int col = 0; col < GRID; ++col) {
      h[static_cast<std::size_t>(row) * GRID + col] = static_cast<float>(terrain_height(col - 200.0, row - 200.0));
    }
  }
  return h;
}

struct Ground {
  const std::vector<float>& h;
  double at(double x, double z) const {
    const double fx = std::clamp(x + 200.0, 0.0, 399.999), fz = std::clamp(z + 200.0, 0.0, 399.999);
    const int i = static_cast<int>(fx), j = static_cast<int>(fz);
    const double tx = fx - i, tz = fz - j;
    auto s = [&](int a, int b) { return static_cast<double>(h[static_cast<std::size_t>(b) * GRID + a]); };
    return (s(i, j) * (1 - tx) + s(i + 1, j) * tx) * (1 - tz) + (s(i, j + 1) * (1 - tx) + s(i + 1, j + 1) * tx) * tz;
  }
  // The ground as the game reads it and the terrain mesh draws it: each 1 m cell two triangles split
  // from its (+x, 0) corner to its (0, +z) corner (`at` blends all four corners, which strays from
  // that surface by up to a quarter of the cell's twist, tens of centimetres on the creek's banks).
  double surface(double x, double z) const {
    const double gx = std::clamp(x + 200.0, 0.0, 400.0), gz = std::clamp(z + 200.0, 0.0, 400.0);
    const int i = std::min(static_cast<int>(gx), GRID - 2), j = std::min(static_cast<int>(gz), GRID - 2);
    const double fx = gx - i, fz = gz - j;
    auto s = [&](int a, int b) { return static_cast<double>(h[static_cast<std::size_t>(b) * GRID + a]); };
    if (fx + fz <= 1.0) return s(i, j) + fx * (s(i + 1, j) - s(i, j)) + fz * (s(i, j + 1) - s(i, j));
    return s(i + 1, j + 1) + (1.0 - fx) * (s(i, j + 1) - s(i + 1, j + 1)) + (1.0 - fz) * (s(i + 1, j) - s(i + 1, j + 1));
  }
  double slope(double x, double z) const {
    return std::hypot(at(x + 1, z) - at(x - 1, z), at(x, z + 1) - at(x, z - 1)) * 0.5;
  }
};

// ---------------------------------------------------------------- meshes

struct Vertex {
  float p[3], n[3], uv[2];
};

struct Mesh {
  std::string name;
  int material;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
};

void push(Mesh& m, double x, double y, double z, double nx, double ny, double nz, double u, double v) {
  const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (l > 0) nx /= l, ny /= l, nz /= l;
  m.vertices.push_back({{float(x), float(y), float(z)}, {float(nx), float(ny), float(nz)}, {float(u), float(v)}});
}

// A closed surface of revolution along a path: `rings` x `sides` grid around the axis points.
// `radius(t)` and `centre(t)` for t in 0..1.
void add_tube(Mesh& m, int sides, int rings, const std::function<std::array<double, 3>(double)>& centre,
              const std::function<double(double)>& radius) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const double t = static_cast<double>(r) / rings;
    const auto c = centre(t);
    const double rad = radius(t);
    for (int s = 0; s <= sides; ++s) {
      const double a = 2.0 * PI * s / sides;
      const double nx = std::cos(a), nz = std::sin(a);
      push(m, c[0] + rad * nx, c[1], c[2] + rad * nz, nx, 0.0, nz, static_cast<double>(s) / sides, t);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      const std::uint32_t a = base + r * (sides + 1) + s, b = a + sides + 1;
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
}

// An ellipsoid with a displaced surface: `lat` x `lon` grid.
void add_blob(Mesh& m, int lat, int lon, std::array<double, 3> c, std::array<double, 3> r, double rough, std::uint32_t seed) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (int i = 0; i <= lat; ++i) {
    const double th = PI * i / lat;
    for (int j = 0; j <= lon; ++j) {
      const double ph = 2.0 * PI * j / lon;
      const double nx = std::sin(th) * std::cos(ph), ny = std::cos(th), nz = std::sin(th) * std::sin(ph);
      const double k = 1.0 + rough * value_noise(nx * 2.5 + 3.0 * (j == lon ? 0 : 0), ny * 2.5 + nz * 1.7, seed);
      push(m, c[0] + r[0] * nx * k, c[1] + r[1] * ny * k, c[2] + r[2] * nz * k, nx / r[0], ny / r[1], nz / r[2],
           static_cast<double>(j) / lon, static_cast<double>(i) / lat);
    }
  }
  for (int i = 0; i < lat; ++i) {
    for (int j = 0; j < lon; ++j) {
      const std::uint32_t a = base + i * (lon + 1) + j, b = a + lon + 1;
      m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  }
}

// A flat blade or frond: a ribbon of `segments` quads bending outward and down.
void add_blade(Mesh& m, double yaw, double length, double width, double lift, int segments) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  const double dx = std::cos(yaw), dz = std::sin(yaw);
  for (int s = 0; s <= segments; ++s) {
    const double t = static_cast<double>(s) / segments;
    const double reach = length * t, y = lift * std::sin(PI * 0.5 * t) - 0.6 * length * t * t * 0.5;
    const double w = width * (1.0 - t * 0.85);
    const double cx = dx * reach, cz = dz * reach;
    push(m, cx - dz * w, y, cz + dx * w, 0, 1, 0, 0, t);
    push(m, cx + dz * w, y, cz - dx * w, 0, 1, 0, 1, t);
  }
  for (int s = 0; s < segments; ++s) {
    const std::uint32_t a = base + 2 * s;
    m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
}

// A box between two corners, each face a `div` x `div` grid.
void add_box(Mesh& m, std::array<double, 3> lo, std::array<double, 3> hi, int div) {
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      const int u_axis = (axis + 1) % 3, v_axis = (axis + 2) % 3;
      const auto base = static_cast<std::uint32_t>(m.vertices.size());
      for (int i = 0; i <= div; ++i) {
        for (int j = 0; j <= div; ++j) {
          std::array<double, 3> p{}, n{};
          p[axis] = sign < 0 ? lo[axis] : hi[axis];
          p[u_axis] = lo[u_axis] + (hi[u_axis] - lo[u_axis]) * i / div;
          p[v_axis] = lo[v_axis] + (hi[v_axis] - lo[v_axis]) * j / div;
          n[axis] = sign;
          push(m, p[0], p[1], p[2], n[0], n[1], n[2], static_cast<double>(i) / div, static_cast<double>(j) / div);
        }
      }
      for (int i = 0; i < div; ++i) {
        for (int j = 0; j < div; ++j) {
          const std::uint32_t a = base + i * (div + 1) + j, b = a + div + 1;
          if (sign > 0) {
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
          } else {
            m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
          }
        }
      }
    }
  }
}

// A six-sided block from its corners: four of the top face in the order a, b, c, d (a quad a b d c),
// then the four below them in the same order; every face flat-shaded.
void add_block(Mesh& m, const std::array<std::array<double, 3>, 8>& p) {
  constexpr int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
  double mid[3] = {0, 0, 0};
  for (const auto& c : p) for (int k = 0; k < 3; ++k) mid[k] += c[k] / 8;
  for (const auto& f : faces) {
    const auto& a = p[f[0]];
    const auto& b = p[f[1]];
    const auto& c = p[f[2]];
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // Outward: away from the block's middle.
    const double out = (a[0] - mid[0]) * n[0] + (a[1] - mid[1]) * n[1] + (a[2] - mid[2]) * n[2];
    const bool flip = out < 0;
    if (flip) for (double& v : n) v = -v;
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int k = 0; k < 4; ++k) push(m, p[f[k]][0], p[f[k]][1], p[f[k]][2], n[0], n[1], n[2], k == 1 || k == 2, k >= 2);
    if (flip) {
      m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    } else {
      m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
}

// A faceted gem: an octahedron-like crystal with one vertex per corner of each triangle.
void add_facets(Mesh& m, double r, double h) {
  const int sides = 8;
  for (int s = 0; s < sides; ++s) {
    const double a0 = 2 * PI * s / sides, a1 = 2 * PI * (s + 1) / sides;
    for (double tip : {h, -h * 0.6}) {
      const double x0 = r * std::cos(a0), z0 = r * std::sin(a0), x1 = r * std::cos(a1), z1 = r * std::sin(a1);
      const double nx = (x0 + x1) * 0.5, nz = (z0 + z1) * 0.5, ny = tip > 0 ? r * 0.6 : -r * 0.6;
      const auto base = static_cast<std::uint32_t>(m.vertices.size());
      push(m, x0, 0, z0, nx, ny, nz, 0, 0);
      push(m, x1, 0, z1, nx, ny, nz, 1, 0);
      push(m, 0, tip, 0, nx, ny, nz, 0.5, 1);
      if (tip > 0) {
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
      } else {
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
      }
    }
  }
}

// ---------------------------------------------------------------- scene records

struct Material {
  const char* name;
  double r, g, b, rough;
  double er, eg, eb;
  bool terrain, foliage, water;
};

// Roughness and colours as authored; alpha is 1 throughout.
const Material MATERIALS[] = {
    {"Peat / fine mineral soil.011", 1, 1, 1, 0.7, 0, 0, 0, true, false, false},
    {"Ivory ironwood / fissured bark.011", 0.29, 0.34, 0.29, 0.7, 0, 0, 0, false, false, false},
    {"Canopy / olive.011", 0.21, 0.30, 0.15, 0.7, 0, 0, 0, false, true, false},
    {"Canopy / blue jade.011", 0.07, 0.23, 0.19, 0.7, 0, 0, 0, false, true, false},
    {"Canopy / copper.011", 0.47, 0.22, 0.065, 0.7, 0, 0, 0, false, true, false},
    {"Canopy / saffron.011", 0.64, 0.38, 0.105, 0.7, 0, 0, 0, false, true, false},
    {"Nest / dry copper fibres.007", 0.27, 0.135, 0.052, 0.9, 0, 0, 0, false, false, false},
    {"Nest / pale grass lining.007", 0.43, 0.38, 0.22, 0.95, 0, 0, 0, false, false, false},
    {"Zizavuvoza / jade eggs.007", 0.20, 0.39, 0.30, 0.65, 0, 0, 0, false, false, false},
    {"Zizavuvoza / jade plumage.007", 0.045, 0.19, 0.15, 0.6, 0, 0, 0, false, false, false},
    {"Zizavuvoza / ivory throat.007", 0.56, 0.59, 0.42, 0.7, 0, 0, 0, false, false, false},
    {"Zizavuvoza / copper flight feathers.007", 0.40, 0.18, 0.045, 0.65, 0, 0, 0, false, false, false},
    {"Zizavuvoza / eyes and beak.007", 0.013, 0.021, 0.016, 0.38, 0, 0, 0, false, false, false},
    {"Spire cedar / deep evergreen.005", 0.055, 0.145, 0.10, 0.85, 0, 0, 0, false, true, false},
    {"Spire cedar / silver new growth.005", 0.16, 0.25, 0.16, 0.8, 0, 0, 0, false, true, false},
    {"Ridge / exposed pale mineral faces.004", 0.34, 0.39, 0.36, 0.95, 0, 0, 0, false, false, false},
    {"Fallen ironwood / weathered heartwood.005", 0.25, 0.20, 0.105, 0.95, 0, 0, 0, false, false, false},
    {"Basalt / weathered blue stone.011", 0.19, 0.25, 0.24, 0.7, 0, 0, 0, false, false, false},
    {"Fern / woodland variation / 0.002", 0.067, 0.246, 0.180, 0.7, 0, 0, 0, false, true, false},
    {"Sedge / muted straw.011", 0.28, 0.31, 0.13, 0.7, 0, 0, 0, false, true, false},
    {"Fern / woodland variation / 0.001", 0.063, 0.247, 0.194, 0.7, 0, 0, 0, false, true, false},
    {"Fern / woodland variation / 0", 0.062, 0.270, 0.174, 0.7, 0, 0, 0, false, true, false},
    {"Leaf litter / weathered copper.008", 0.22, 0.115, 0.038, 0.92, 0, 0, 0, false, false, false},
    {"Halo / aged sandstone / 2", 0.471, 0.416, 0.274, 0.7, 0, 0, 0, false, false, false},
    {"Halo / aged sandstone / 3", 0.414, 0.396, 0.269, 0.7, 0, 0, 0, false, false, false},
    {"Halo / aged sandstone / 4", 0.449, 0.380, 0.244, 0.7, 0, 0, 0, false, false, false},
    {"Halo / aged sandstone / 0", 0.44, 0.40, 0.28, 0.7, 0, 0, 0, false, false, false},
    {"Halo / aged sandstone / 1", 0.387, 0.364, 0.249, 0.7, 0, 0, 0, false, false, false},
    {"Halo / oxidized inlay.011", 0.09, 0.18, 0.17, 0.48, 0, 0, 0, false, false, false},
    {"Halo / pale sandstone.011", 0.44, 0.40, 0.28, 0.7, 0, 0, 0, false, false, false},
    {"Old roots / umber.011", 0.13, 0.17, 0.14, 0.7, 0, 0, 0, false, false, false},
    {"Lantern / living amber.011", 1.0, 0.30, 0.035, 0.38, 3.0, 0.9, 0.105, false, false, false},
    {"Water / deep teal.011", 0.035, 0.115, 0.095, 0.13, 0, 0, 0, false, false, true},
};

struct Object {
  std::size_t mesh;
  double x, y, z;
  double yaw;  // rotation about +y
  double sx, sy, sz;
  double range;
};

struct Obstacle {
  const char* kind;
  double min[3], max[3];
};

struct Scene {
  std::vector<Mesh> meshes;
  std::vector<Object> objects;
  std::vector<Obstacle> obstacles;
};

std::size_t add_mesh(Scene& scene, std::string name, int material) {
  scene.meshes.push_back({std::move(name), material, {}, {}});
  return scene.meshes.size() - 1;
}

std::string suffixed(const std::string& stem, int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, ".%03d", n);
  return stem + buffer;
}

// Places that stay free of one another: rejection sampling with a spacing on a coarse hash.
struct Spacing {
  std::vector<std::array<double, 3>> taken;  // x, z, radius
  bool free(double x, double z, double r) const {
    for (const auto& t : taken) {
      if (std::hypot(x - t[0], z - t[1]) < r + t[2]) return false;
    }
    return true;
  }
};

// A ribbon of `triangles` triangles along the creek from z = -199 to 199, `width` either side of the line
// `offset` from the creek's middle, at the height `height(x, z)`, facing up.
void add_ribbon(Mesh& m, int triangles, double width, double offset, const std::function<double(double, double)>& height) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  const std::size_t points = static_cast<std::size_t>(triangles) + 2;
  const std::size_t columns = (points + 1) / 2;
  for (std::size_t k = 0; k < points; ++k) {
    const double z = -199.0 + 398.0 * static_cast<double>(k / 2) / static_cast<double>(std::max<std::size_t>(1, columns - 1));
    const double x = creek_x(z) + offset + (k % 2 == 0 ? -width : width);
    push(m, x, height(x, z), z, 0, 1, 0, k % 2, (z + 200) / 400);
  }
  for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(triangles); ++k) {
    // Wound counter-clockwise seen from above, so the ribbon faces up.
    if (k % 2 == 0) {
      m.indices.insert(m.indices.end(), {base + k, base + k + 2, base + k + 1});
    } else {
      m.indices.insert(m.indices.end(), {base + k, base + k + 1, base + k + 2});
    }
  }
}

// A band along the creek from z = -199 to 199: `lanes` x `columns` quads of shared vertices, `half` either
// side of the line `offset` from the creek's middle, at the height `height(x, z)`, facing up.
void add_band(Mesh& m, int lanes, int columns, double offset, double half,
              const std::function<double(double, double)>& height) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (int c = 0; c <= columns; ++c) {
    const double z = -199.0 + 398.0 * c / columns;
    for (int l = 0; l <= lanes; ++l) {
      const double x = creek_x(z) + offset - half + 2.0 * half * l / lanes;
      push(m, x, height(x, z), z, 0, 1, 0, static_cast<double>(l) / lanes, (z + 200) / 400);
    }
  }
  const auto row = static_cast<std::uint32_t>(lanes + 1);
  for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(columns); ++c) {
    for (std::uint32_t l = 0; l < static_cast<std::uint32_t>(lanes); ++l) {
      const std::uint32_t a = base + c * row + l, b = a + row;
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
}

// Every mesh of a budgeted family within its triangles.
void check_budgets(const Scene& scene) {
  for (const Mesh& m : scene.meshes) {
    const std::size_t triangles = m.indices.size() / 3;
    std::size_t budget = m.name.find("/ limbs") != std::string::npos ? LIMB_TRIANGLES : 0;
    for (const Budget& b : TRIANGLE_BUDGETS) {
      if (budget == 0 && m.name.starts_with(b.prefix)) budget = b.triangles;
    }
    if (budget != 0 && triangles > budget) {
      throw std::runtime_error(m.name + ": " + std::to_string(triangles) + " triangles, over its " + std::to_string(budget));
    }
  }
}

// ---------------------------------------------------------------- seed clusters

constexpr int SEED_STEMS = 339;
constexpr int SEED_CLUSTER_MIN = 2, SEED_CLUSTER_MAX = 6;
constexpr double SEED_SPREAD = 0.8;         // stems of a cluster within this of its centre: cores within 3 m
constexpr double SEED_CLUSTER_GAP = 10.0;   // between cluster centres: clusters never touch
// From a ring site toward the centre (15 to 60 m counts as ahead): the distances and side steps tried.
constexpr double SEED_ALONG[] = {30, 26, 34, 22, 38, 18, 42};
constexpr double SEED_SIDES[] = {0, 3, -3, 6, -6};

bool seed_ground(double x, double z) {
  return std::max(std::abs(x), std::abs(z)) < 190.0 && creek_distance(x, z) > 7 && !in_clearing(x, z, 0.0) &&
         trail_distance(x, z) > 2.0;
}

// Where each of the stems stands: cluster by cluster, the spawn sites' clusters first (each on the first
// open ground along the way ahead, then a little to the sides), then clusters about the old scatter's
// places (a place too near a taken centre is passed over).
std::vector<std::array<double, 2>> seed_cluster_places(std::size_t count, const std::function<std::array<double, 2>(int)>& scatter) {
  Random random(0x5EEDu);
  std::vector<std::array<double, 2>> centres, places;
  const auto free = [&](double x, double z) {
    for (const auto& c : centres) {
      if (std::hypot(x - c[0], z - c[1]) < SEED_CLUSTER_GAP) return false;
    }
    return true;
  };
  const auto fill = [&](double cx, double cz) {
    centres.push_back({cx, cz});
    const int size = std::min(SEED_CLUSTER_MIN + random.below(SEED_CLUSTER_MAX - SEED_CLUSTER_MIN + 1),
                              static_cast<int>(count - places.size()));
    for (int k = 0; k < size; ++k) {
      const double a = random.range(0, 2 * PI), r = SEED_SPREAD * std::sqrt(random.unit());
      places.push_back({cx + r * std::cos(a), cz + r * std::sin(a)});
    }
  };
  for (const auto& site : maps::forest_sites::RING_SITES) {
    const double length = std::hypot(site[0], site[1]);
    const double fx = -site[0] / length, fz = -site[1] / length;
    bool placed = false;
    for (const double side : SEED_SIDES) {
      for (const double along : SEED_ALONG) {
        const double x = site[0] + along * fx - side * fz, z = site[1] + along * fz + side * fx;
        if (!placed && seed_ground(x, z) && free(x, z)) fill(x, z), placed = true;
      }
    }
    if (!placed) throw std::runtime_error("no seed ground ahead of a spawn site");
  }
  for (int i = 0; places.size() < count; ++i) {
    const auto [x, z] = scatter(i % static_cast<int>(count));
    if (i >= static_cast<int>(count)) {
      // Every old place taken or too near: try fresh ground.
      const double rx = random.range(-188, 188), rz = random.range(-188, 188);
      if (seed_ground(rx, rz) && free(rx, rz)) fill(rx, rz);
      continue;
    }
    if (free(x, z)) fill(x, z);
  }
  return places;
}

void build_scene(Scene& scene, const Ground& ground) {
  Random random(0x1A47E2u);
  Spacing trunks, stones;

  // Terrain: mesh 0, object 0.
  {
    const std::size_t terrain = add_mesh(scene, "Terrain / exact heightfield", 0);
    Mesh& m = scene.meshes[terrain];
    for (int row = 0; row < GRID; ++row) {
      for (int col = 0; col < GRID; ++col) {
        const double x = col - 200.0, z = row - 200.0;
        const double nx = ground.at(x - 1, z) - ground.at(x + 1, z), nz = ground.at(x, z - 1) - ground.at(x, z + 1);
        push(m, x, ground.h[static_cast<std::size_t>(row) * GRID + col], z, nx, 2.0, nz, (x + 200) / 400, (z + 200) / 400);
      }
    }
    for (std::uint32_t row = 0; row + 1 < GRID; ++row) {
      for (std::uint32_t col = 0; col + 1 < GRID; ++col) {
        const std::uint32_t k = row * GRID + col;
        m.indices.insert(m.indices.end(), {k, k + GRID, k + 1, k + 1, k + GRID, k + GRID + 1});
      }
    }
    scene.objects.push_back({terrain, 0, 0, 0, 0, 1, 1, 1, 2000});
  }

  auto place = [&](double margin_trail, double margin_clear, double min_creek, double spacing, Spacing& set, double lo,
                   double hi, const std::function<bool(double, double)>& extra) {
    for (int attempt = 0; attempt < 200000; ++attempt) {
      const double x = random.range(lo, hi), z = random.range(lo, hi);
      if (trail_distance(x, z) < margin_trail || in_clearing(x, z, margin_clear)) continue;
      if (creek_distance(x, z) < min_creek || !set.free(x, z, spacing)) continue;
      if (extra && !extra(x, z)) continue;
      set.taken.push_back({x, z, spacing});
      return std::array<double, 2>{x, z};
    }
    throw std::runtime_error("no room left in the forest");
  };

  // Ironwood trees: six limb meshes and six crown meshes, one of each per tree.
  std::array<std::size_t, 6> limbs{}, crowns{};
  const int crown_material[6] = {2, 3, 4, 5, 2, 5};
  for (int v = 0; v < 6; ++v) {
    limbs[v] = add_mesh(scene, "Ironwood " + std::to_string(v + 1) + " / limbs.011", 1);
    Mesh& m = scene.meshes[limbs[v]];
    const double height = 9.0 + v;
    add_tube(m, 6, 4, [&](double t) { return std::array<double, 3>{0.3 * std::sin(t * 3 + v), t * height, 0.2 * std::cos(t * 2)}; },
             [&](double t) { return 0.55 - 0.3 * t + 0.25 * std::exp(-t * 12); });
    for (int b = 0; b < 5; ++b) {
      const double a = 2 * PI * b / 5 + v, y0 = height * (0.55 + 0.08 * b);
      add_tube(m, 4, 1,
               [&](double t) { return std::array<double, 3>{std::cos(a) * 3.5 * t, y0 + 2.0 * t, std::sin(a) * 3.5 * t}; },
               [&](double t) { return 0.18 - 0.12 * t; });
    }
    crowns[v] = add_mesh(scene, "Ironwood " + std::to_string(v + 1) + " / crown " + std::to_string(v % 3 + 1) + ".011",
                         crown_material[v]);
    Mesh& c = scene.meshes[crowns[v]];
    for (int b = 0; b < 4; ++b) {
      const double a = 2 * PI * b / 4 + 0.4 * v;
      add_blob(c, 5, 6, {std::cos(a) * 2.2, height + 1.0 + (b % 2) * 1.4, std::sin(a) * 2.2}, {3.6, 2.4, 3.6}, 0.25,
               static_cast<std::uint32_t>(v * 10 + b));
    }
  }
  auto trunk_boxes = [&](double x, double y, double z, double radius, double height) {
    // Four boxes a tree: the flared foot, the bole, the upper bole and the fork.
    const double bands[5] = {-0.3, 1.2, height * 0.45, height * 0.7, height * 0.95};
    for (int i = 0; i < 4; ++i) {
      const double r = radius * (i == 0 ? 1.3 : 1.0 - 0.15 * i);
      scene.obstacles.push_back({"trunk", {x - r, y + bands[i], z - r}, {x + r, y + bands[i + 1], z + r}});
    }
  };
  for (int i = 0; i < 649; ++i) {
    // Groves and meadows: the ironwoods gather where the grove field is high.
    const auto [x, z] = place(3.0, 0.0, 9.0, 4.2, trunks, -190, 190, [&](double px, double pz) {
      return random.unit() < smoothstep(-0.3, 0.2, fbm(px / 45.0, pz / 45.0, 3, 5));
    });
    const int v = random.below(6);
    const double s = random.range(0.85, 1.25), yaw = random.range(0, 2 * PI), y = ground.at(x, z) - 0.1;
    scene.objects.push_back({limbs[v], x, y, z, yaw, s, s, s, 240});
    scene.objects.push_back({crowns[v], x, y, z, yaw, s, s, s, 240});
    trunk_boxes(x, y, z, 0.55 * s, (9.0 + v) * s);
  }

  // Spire cedars: higher up the valley sides.
  std::array<std::size_t, 3> wood{}, shade{}, tips{};
  for (int v = 0; v < 3; ++v) {
    const double height = 14.0 + 3 * v;
    wood[v] = add_mesh(scene, "Spire cedar / wood " + std::to_string(v + 1) + ".005", 1);
    add_tube(scene.meshes[wood[v]], 6, 4, [&](double t) { return std::array<double, 3>{0, t * height, 0}; },
             [&](double t) { return 0.45 * (1 - t) + 0.05; });
    shade[v] = add_mesh(scene, "Spire cedar / shade " + std::to_string(v + 1) + ".005", 13);
    tips[v] = add_mesh(scene, "Spire cedar / tips " + std::to_string(v + 1) + ".005", 14);
    for (int tier = 0; tier < 6; ++tier) {
      const double y0 = height * (0.25 + 0.117 * tier), spread = 3.2 - 0.42 * tier;
      add_tube(scene.meshes[shade[v]], 12, 1, [&](double t) { return std::array<double, 3>{0, y0 + t * 2.6, 0}; },
               [&](double t) { return spread * (1 - t) + 0.05; });
      add_tube(scene.meshes[tips[v]], 6, 1, [&](double t) { return std::array<double, 3>{0, y0 + 2.2 + t * 0.8, 0}; },
               [&](double t) { return 0.6 * spread * (1 - t) + 0.05; });
    }
  }
  for (int i = 0; i < 186; ++i) {
    const auto [x, z] = place(3.0, 0.0, 30.0, 4.0, trunks, -190, 190,
                              [&](double px, double pz) { return creek_distance(px, pz) > 60 || random.unit() < 0.2; });
    const int v = random.below(3);
    const double s = random.range(0.8, 1.2), yaw = random.range(0, 2 * PI), y = ground.at(x, z) - 0.1;
    for (auto mesh : {wood[v], shade[v], tips[v]}) scene.objects.push_back({mesh, x, y, z, yaw, s, s, s, 240});
    trunk_boxes(x, y, z, 0.45 * s, (14.0 + 3 * v) * s);
  }

  // Basalt boulders; the 65 largest are solid rocks.
  std::array<std::size_t, 5> basalt{};
  for (int v = 0; v < 5; ++v) {
    basalt[v] = add_mesh(scene, "Basalt specimen " + std::to_string(v + 1) + ".011", 17);
    add_blob(scene.meshes[basalt[v]], 5, 8, {0, 0.35, 0}, {1.0, 0.7, 0.85}, 0.3, static_cast<std::uint32_t>(100 + v));
  }
  for (int i = 0; i < 642; ++i) {
    const bool solid = i < 65;
    const auto [x, z] = place(1.5, solid ? 2.0 : 0.0, 5.0, solid ? 2.5 : 0.8, stones, -192, 192, nullptr);
    const double s = solid ? random.range(1.6, 2.6) : random.range(0.2, 0.9);
    const double y = ground.at(x, z) - 0.15 * s;
    scene.objects.push_back({basalt[static_cast<std::size_t>(random.below(5))], x, y, z, random.range(0, 2 * PI), s, s, s, 240});
    if (solid) scene.obstacles.push_back({"rock", {x - 1.1 * s, y, z - 1.1 * s}, {x + 1.1 * s, y + 1.3 * s, z + 1.1 * s}});
  }

  // Amber lanterns: every stem its own mesh, one shared faceted core. The stems stand in clusters of
  // two to six, one cluster a little ahead of each ring spawn site (toward the map's centre, where a
  // fighter starting there looks), the rest about the places of the old single scatter, whose draws
  // stay so that the families after the seeds keep their places.
  const std::size_t core = add_mesh(scene, "Seed / faceted amber core.011", 31);
  add_facets(scene.meshes[core], 0.18, 0.35);
  struct Stem {
    double bend, height, x, z, yaw;
  };
  std::vector<Stem> stems;
  for (int i = 0; i < SEED_STEMS; ++i) {
    const double bend = random.range(-0.5, 0.5), height = random.range(1.2, 2.2);
    const bool by_trail = i % 3 == 0;
    double x = 0, z = 0;
    for (;;) {
      x = random.range(-190, 190);
      z = random.range(-190, 190);
      const double td = trail_distance(x, z);
      if ((by_trail ? (td > 2.0 && td < 5.0) : td > 2.0) && creek_distance(x, z) > 7 && !in_clearing(x, z, 0.0)) break;
    }
    stems.push_back({bend, height, x, z, random.range(0, 2 * PI)});
  }
  const std::vector<std::array<double, 2>> places =
      seed_cluster_places(stems.size(), [&](int i) { return std::array<double, 2>{stems[static_cast<std::size_t>(i)].x, stems[static_cast<std::size_t>(i)].z}; });
  for (int i = 0; i < SEED_STEMS; ++i) {
    const Stem& st = stems[static_cast<std::size_t>(i)];
    const std::size_t stem = add_mesh(scene, suffixed("Seed / stem", i + 1), 30);
    add_tube(scene.meshes[stem], 4, 4,
             [&](double t) { return std::array<double, 3>{st.bend * t * t, t * st.height, 0.3 * st.bend * t}; },
             [&](double t) { return 0.05 * (1 - 0.6 * t); });
    const auto [x, z] = places[static_cast<std::size_t>(i)];
    const double y = ground.at(x, z);
    scene.objects.push_back({stem, x, y, z, st.yaw, 1, 1, 1, 240});
    scene.objects.push_back({core, x + st.bend * std::cos(st.yaw), y + st.height, z - st.bend * std::sin(st.yaw), st.yaw, 1, 1, 1, 240});
  }

  // Weathered ridge blocks along the valley rim.
  std::array<std::size_t, 5> ridge{};
  for (int v = 0; v < 5; ++v) {
    ridge[v] = add_mesh(scene, "Weathered ridge / block " + std::to_string(v + 1) + ".004", 15);
    add_blob(scene.meshes[ridge[v]], 6, 8, {0, 0.8, 0}, {2.5, 1.4, 1.6}, 0.35, static_cast<std::uint32_t>(200 + v));
  }
  for (int i = 0; i < 275; ++i) {
    const auto [x, z] = place(1.0, 0.0, 120.0, 1.5, stones, -194, 194, nullptr);
    const double s = random.range(0.7, 1.6);
    scene.objects.push_back({ridge[static_cast<std::size_t>(random.below(5))], x, ground.at(x, z) - 0.3, z,
                             random.range(0, 2 * PI), s, s, s, 240});
  }

  // The ruined halo: a standing ring of 44 voussoirs in the x-y plane at its glade (centre 9.46 m up,
  // radius 9.64, so its foot sinks just below the ground), with its plinth. The landmark lanterns
  // hang from the upper voussoirs and stand on the fallen crown block, found by these positions.
  const double hx = 11.03, hz = -35.09, ring = 9.64, hc = 9.46, hy = hc - ring, foot = ground.at(hx, hz);
  for (int i = 0; i < 44; ++i) {
    const std::size_t mesh = add_mesh(scene, suffixed("Halo / voussoir", i), 23 + i % 5);
    const double a0 = 2 * PI * i / 44, a1 = 2 * PI * (i + 1) / 44;
    Mesh& m = scene.meshes[mesh];
    add_tube(m, 8, 4,
             [&](double t) {
               const double a = a0 + (a1 - a0) * t;
               return std::array<double, 3>{ring * std::cos(a), ring + ring * std::sin(a), 0.0};
             },
             [](double) { return 0.55; });
    scene.objects.push_back({mesh, hx, hy, hz, 0, 1, 1, 1, 240});
    const double xs[2] = {ring * std::cos(a0), ring * std::cos(a1)}, ys[2] = {ring + ring * std::sin(a0), ring + ring * std::sin(a1)};
    scene.obstacles.push_back({"relic",
                               {hx + std::min(xs[0], xs[1]) - 0.55, hy + std::max(0.0, std::min(ys[0], ys[1]) - 0.55), hz - 0.55},
                               {hx + std::max(xs[0], xs[1]) + 0.55, hy + std::max(ys[0], ys[1]) + 0.55, hz + 0.55}});
  }
  for (int i = 0; i < 2; ++i) {
    const std::size_t mesh = add_mesh(scene, suffixed("Halo / inset bronze", i), 28);
    add_box(scene.meshes[mesh], {-0.4, -0.4, -0.6}, {0.4, 0.4, 0.6}, 2);
    scene.objects.push_back({mesh, hx + (i == 0 ? -ring : ring), hc, hz, 0, 1, 1, 1, 240});
  }
  {
    // The fallen crown block leans beside the ring: its sloping top face G J K L, its sides straight
    // down into the ground; its box holds the face's centre.
    constexpr std::array<std::array<double, 3>, 4> top{{{-0.95, 2.67, -26.29}, {-0.98, 3.19, -27.81}, {-1.99, 3.51, -26.0}, {-2.01, 4.03, -27.52}}};
    const double cx = (top[0][0] + top[1][0] + top[2][0] + top[3][0]) / 4, cz = (top[0][2] + top[1][2] + top[2][2] + top[3][2]) / 4;
    double low = 1e9;
    for (const auto& c : top) low = std::min(low, ground.at(c[0], c[2]) - 0.3);
    const double cy = ground.at(cx, cz);
    const std::size_t mesh = add_mesh(scene, "Halo / fallen crown block.011", 29);
    std::array<std::array<double, 3>, 8> corners{};
    for (int c = 0; c < 4; ++c) {
      corners[c] = {top[c][0] - cx, top[c][1] - cy, top[c][2] - cz};
      corners[c + 4] = {top[c][0] - cx, low - cy, top[c][2] - cz};
    }
    add_block(scene.meshes[mesh], corners);
    scene.objects.push_back({mesh, cx, cy, cz, 0, 1, 1, 1, 240});
    scene.obstacles.push_back({"relic", {-2.01, low, -27.81}, {-0.95, 4.03, -26.0}});
    const std::size_t roots = add_mesh(scene, "Halo / colonizing ironwood roots.011", 30);
    for (int r = 0; r < 9; ++r) {
      const double a = 2 * PI * r / 9;
      add_tube(scene.meshes[roots], 8, 12,
               [&](double t) { return std::array<double, 3>{std::cos(a) * 5 * t - ring, 0.3 * std::sin(t * PI), std::sin(a) * 5 * t}; },
               [&](double t) { return 0.2 * (1 - t) + 0.03; });
    }
    scene.objects.push_back({roots, hx, foot, hz, 0, 1, 1, 1, 240});
  }
  for (int i = 0; i < 16; ++i) {  // plinth stones around the ring's foot
    const double px = hx - 8.0 + i, pz = hz + (i % 2 == 0 ? -1.6 : 1.6);
    scene.obstacles.push_back({"relic", {px - 0.45, foot - 0.2, pz - 0.45}, {px + 0.45, foot + 0.5, pz + 0.45}});
  }

  // Fallen ironwood: cut ends and six logs down the slopes.
  for (int i = 0; i < 12; ++i) {
    const std::size_t mesh = add_mesh(scene, suffixed("Fallen ironwood / exposed cut", i), 16);
    add_tube(scene.meshes[mesh], 16, 3, [](double t) { return std::array<double, 3>{0, t * 0.5, 0}; },
             [&](double t) { return 0.6 + 0.05 * i - 0.1 * t; });
    const auto [x, z] = place(2.0, 1.0, 9.0, 1.0, trunks, -180, 180, nullptr);
    scene.objects.push_back({mesh, x, ground.at(x, z) - 0.05, z, random.range(0, 2 * PI), 1, 1, 1, 240});
  }
  for (int i = 0; i < 6; ++i) {
    const std::size_t mesh = add_mesh(scene, suffixed("Fallen ironwood / slope timber", i), 1);
    const double length = 7.0 + i;
    add_tube(scene.meshes[mesh], 12, 12, [](double) { return std::array<double, 3>{0, 0.45, 0}; },
             [](double) { return 0.45; });
    // Lay the tube along x: rebuild its vertices rotated (the tube helper grows along y).
    for (Vertex& vtx : scene.meshes[mesh].vertices) {
      const float along = vtx.p[1] - 0.45f + vtx.uv[1] * static_cast<float>(length) - static_cast<float>(length) * 0.5f;
      const float up = vtx.p[0];
      vtx.p[1] = 0.45f + up;
      vtx.p[0] = along;
      std::swap(vtx.n[0], vtx.n[1]);
    }
    const auto [x, z] = place(3.0, 2.0, 12.0, length * 0.5 + 1, stones, -170, 170, nullptr);
    const double y = ground.at(x, z) - 0.1;
    scene.objects.push_back({mesh, x, y, z, 0, 1, 1, 1, 240});
    scene.obstacles.push_back({"log", {x - length * 0.5, y, z - 0.5}, {x + length * 0.5, y + 0.9, z + 0.5}});
  }

  // Shore dressing along the creek (the geometry left over joins it at the end).
  const std::size_t gravel = add_mesh(scene, "Shore / clustered fine gravel.011", 17);
  const std::size_t leaves = add_mesh(scene, "Shore / settled copper leaf drifts.011", 22);
  {
    for (int i = 0; i < 700; ++i) {
      const double z = random.range(-195, 195);
      for (const std::size_t mesh : {gravel, leaves}) {
        const double side = random.unit() < 0.5 ? -1 : 1;
        const double x = creek_x(z) + side * random.range(3.0, 7.0), r = random.range(0.1, 0.4);
        const double a = random.range(0, 2 * PI);
        Mesh& m = scene.meshes[mesh];
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (int k = 0; k < 4; ++k) {  // each corner SHORE_LIFT over the ground under it
          const double ak = a + k * PI * 0.5, cx = x + r * std::cos(ak), cz = z + r * std::sin(ak);
          push(m, cx, ground.surface(cx, cz) + SHORE_LIFT, cz, 0, 1, 0, k & 1, k >> 1);
        }
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
      }
    }
    scene.objects.push_back({gravel, 0, 0, 0, 0, 1, 1, 1, 65});
    scene.objects.push_back({leaves, 0, 0, 0, 0, 1, 1, 1, 65});
  }

  // Ferns under the trees and sedge along the banks.
  std::array<std::size_t, 3> ferns{};
  const int fern_material[3] = {18, 20, 21};
  for (int v = 0; v < 3; ++v) {
    ferns[v] = add_mesh(scene, "Fern / colony habit " + std::to_string(v + 1) + "." + std::to_string(v), fern_material[v]);
    const int fronds = 11 + v, segments = 48 / fronds;
    for (int f = 0; f < fronds; ++f) add_blade(scene.meshes[ferns[v]], 2 * PI * f / fronds + v, 0.9 + 0.1 * v, 0.12, 0.5, segments);
  }
  for (int i = 0; i < 2378; ++i) {
    double x = 0, z = 0;
    do {
      const auto& tree = trunks.taken[static_cast<std::size_t>(random.below(static_cast<int>(trunks.taken.size())))];
      const double a = random.range(0, 2 * PI), r = random.range(1.2, 6.0);
      x = tree[0] + r * std::cos(a);
      z = tree[1] + r * std::sin(a);
    } while (trail_distance(x, z) < 1.2 || std::abs(x) > 193 || std::abs(z) > 193);
    const double s = random.range(0.6, 1.4);
    scene.objects.push_back({ferns[static_cast<std::size_t>(random.below(3))], x, ground.at(x, z), z, random.range(0, 2 * PI), s, s, s, 65});
  }
  const std::size_t sedge = add_mesh(scene, "Sedge / curved blades.011", 19);
  for (int b = 0; b < 16; ++b) add_blade(scene.meshes[sedge], 2 * PI * b / 16, 0.7, 0.03, 0.9, 2);
  for (int i = 0; i < 920; ++i) {
    const double z = random.range(-193, 193);
    const double x = creek_x(z) + (random.unit() < 0.5 ? -1 : 1) * random.range(4.5, 11.0);
    const double s = random.range(0.7, 1.3);
    scene.objects.push_back({sedge, x, ground.at(x, z), z, random.range(0, 2 * PI), s, s, s, 65});
  }

  // Nests with their eggs, and the nine birds that keep them.
  const std::size_t cup = add_mesh(scene, "Nest / interlaced open copper cup.007", 6);
  add_tube(scene.meshes[cup], 18, 6, [](double t) { return std::array<double, 3>{0, 0.25 * t, 0}; },
           [](double t) { return 0.35 + 0.2 * t; });
  const std::size_t mattress = add_mesh(scene, "Nest / grass mattress.007", 7);
  add_blob(scene.meshes[mattress], 6, 16, {0, 0.08, 0}, {0.38, 0.06, 0.38}, 0.1, 300);
  const std::size_t egg = add_mesh(scene, "Zizavuvoza / egg.007", 8);
  add_blob(scene.meshes[egg], 10, 14, {0, 0.09, 0}, {0.07, 0.09, 0.07}, 0.0, 301);
  const std::size_t wing = add_mesh(scene, "Zizavuvoza / wing.007", 11);
  add_blade(scene.meshes[wing], 0, 0.6, 0.14, 0.1, 8);
  const std::size_t eye = add_mesh(scene, "Zizavuvoza / eye.007", 12);
  add_blob(scene.meshes[eye], 6, 8, {0, 0, 0}, {0.025, 0.025, 0.025}, 0.0, 302);
  // A bird's body and throat are unit spheres at the origin, sized and placed by whoever shows them
  // (the den birds by their own rule); its beak and tail sit in the bird's own frame, head toward -z,
  // body centred on the origin. Perched birds scale the whole bird by PERCHED.
  struct Part {
    const char* name;
    int material;
    std::array<double, 3> c, r;
  };
  const Part parts[5] = {{"Zizavuvoza / body.007", 9, {0, 0, 0}, {1, 1, 1}},
                         {"Zizavuvoza / throat.007", 10, {0, 0, 0}, {1, 1, 1}},
                         {"Zizavuvoza / pointed beak.007", 12, {0, 0.125, -0.265}, {0.022, 0.02, 0.065}},
                         {"Zizavuvoza / perching toes.007", 12, {0, 0.08, 0}, {0.1, 0.04, 0.12}},
                         {"Zizavuvoza / long copper tail.007", 11, {0, 0.03, 0.36}, {0.065, 0.014, 0.17}}};
  // Where each part sits in the bird's frame and how it is sized there (the body and head as the den
  // birds place them); the toes keep their own frame under the perched bird.
  const std::array<double, 3> part_at[5] = {{0, 0, 0}, {0, 0.135, -0.105}, {0, 0, 0}, {0, -0.2, 0}, {0, 0, 0}};
  const std::array<double, 3> part_size[5] = {{0.14, 0.16, 0.23}, {0.105, 0.11, 0.115}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  constexpr double PERCHED = 1.5, PERCH_HEIGHT = 0.3;
  std::array<std::size_t, 5> bird{};
  for (int p = 0; p < 5; ++p) {
    bird[p] = add_mesh(scene, parts[p].name, parts[p].material);
    add_blob(scene.meshes[bird[p]], 10, 14, parts[p].c, parts[p].r, p < 2 ? 0.0 : 0.05, static_cast<std::uint32_t>(310 + p));
  }
  for (int n = 0; n < 20; ++n) {
    const auto [x, z] = place(2.5, 3.0, 10.0, 1.5, stones, -185, 185, nullptr);
    const double y = ground.at(x, z), yaw = random.range(0, 2 * PI);
    scene.objects.push_back({cup, x, y, z, yaw, 1, 1, 1, 45});
    scene.objects.push_back({mattress, x, y, z, yaw, 1, 1, 1, 45});
    for (int e = 0; e < 3; ++e) {
      const double a = yaw + e * 2.1;
      scene.objects.push_back({egg, x + 0.14 * std::cos(a), y + 0.1, z + 0.14 * std::sin(a), a, 1, 1, 1, 45});
    }
    if (n < 9) {
      const double bx = x + 0.8 * std::cos(yaw), bz = z + 0.8 * std::sin(yaw), by = ground.at(bx, bz) + PERCH_HEIGHT;
      // A point of the bird's frame in the world: scaled, turned by yaw about +y, moved to the bird.
      const auto world = [&](std::array<double, 3> q) {
        const double px = PERCHED * q[0], py = PERCHED * q[1], pz = PERCHED * q[2];
        return std::array<double, 3>{bx + px * std::cos(yaw) + pz * std::sin(yaw), by + py, bz - px * std::sin(yaw) + pz * std::cos(yaw)};
      };
      for (int p = 0; p < 5; ++p) {
        const auto at = world(part_at[p]);
        const double k = p == 3 ? 1.0 : PERCHED;
        scene.objects.push_back({bird[p], at[0], at[1], at[2], yaw, k * part_size[p][0], k * part_size[p][1], k * part_size[p][2], 45});
      }
      for (double side : {-1.0, 1.0}) {
        const auto w = world({side * 0.13, 0.04, 0.0});
        scene.objects.push_back({wing, w[0], w[1], w[2], yaw + side * 1.4, 1, 1, 1, 45});
        const auto e = world({side * 0.05, 0.17, -0.2});
        scene.objects.push_back({eye, e[0], e[1], e[2], yaw, 1, 1, 1, 45});
      }
    }
  }

  // The creek's water: three ribbons of CREEK_TRIANGLES triangles each following the creek.
  for (int c = 0; c < 3; ++c) {
    const std::size_t mesh = add_mesh(scene, c == 0 ? std::string("Creek / shore-faded wavelets") : suffixed("Creek / shore-faded wavelets", c), 32);
    add_ribbon(scene.meshes[mesh], CREEK_TRIANGLES, 2.2 + c * 0.8, 0.0, [c](double, double) { return -0.12 + 0.01 * c; });
    scene.objects.push_back({mesh, 0, 0, 0, 0, 1, 1, 1, 240});
  }

  // The shore meshes take whatever geometry the blob has left: along each bank (gravel on the west, leaf
  // drifts on the east) a band of BAND_LANES lanes of shared vertices, a ribbon beside it and loose flakes.
  std::size_t used_v = 0, used_i = 0;
  for (const Mesh& m : scene.meshes) used_v += m.vertices.size(), used_i += m.indices.size();
  if (used_i > TOTAL_INDICES || used_v > TOTAL_VERTICES) throw std::runtime_error("forest meshes over budget");
  const std::size_t left_v = TOTAL_VERTICES - used_v, left_t = (TOTAL_INDICES - used_i) / 3;
  for (int side = 0; side < 2; ++side) {
    Mesh& m = scene.meshes[side == 0 ? gravel : leaves];
    const std::size_t v_side = left_v / 2 + (side == 1 ? left_v % 2 : 0);
    const std::size_t t_side = left_t / 2 + (side == 1 ? left_t % 2 : 0);
    const double bank = side == 0 ? -4.5 : 4.5;
    const auto on_ground = [&](double x, double z) { return ground.surface(x, z) + SHORE_LIFT; };
    // A band of L lanes and C columns has (L + 1)(C + 1) vertices and 2 L C triangles; the ribbon after it
    // takes t triangles on t + 2 vertices and each flake 3 on 1, so the band needs C >= (T - V + L + 3) / (L - 1).
    const std::int64_t lanes = BAND_LANES;
    const std::int64_t excess = static_cast<std::int64_t>(t_side) - static_cast<std::int64_t>(v_side) + lanes + 3;
    const std::int64_t columns = std::max<std::int64_t>(1, (excess + lanes - 2) / (lanes - 1));
    const std::int64_t band_v = (lanes + 1) * (columns + 1), band_t = 2 * lanes * columns;
    const std::int64_t rest_v = static_cast<std::int64_t>(v_side) - band_v, rest_t = static_cast<std::int64_t>(t_side) - band_t;
    if (rest_t < 0 || rest_v < rest_t + 2) {
      throw std::runtime_error("forest shore cannot take " + std::to_string(v_side) + " vertices and " +
                               std::to_string(t_side) + " triangles");
    }
    add_band(m, static_cast<int>(lanes), static_cast<int>(columns), bank, 1.2, on_ground);
    const auto loose = static_cast<std::size_t>((rest_v - rest_t - 2) / 2);
    const bool spare = (rest_v - rest_t - 2) % 2 != 0;
    add_ribbon(m, static_cast<int>(rest_t) - static_cast<int>(loose), 0.4, bank * 1.5, on_ground);
    Random flakes(0x5A0E0u + static_cast<std::uint64_t>(side));
    for (std::size_t k = 0; k < loose; ++k) {
      const double z = flakes.range(-198, 198), x = creek_x(z) + bank + flakes.range(-2.5, 2.5), s = flakes.range(0.05, 0.2);
      const auto flake = [&](double px, double pz) { return ground.surface(px, pz) + FLAKE_LIFT; };
      const auto base = static_cast<std::uint32_t>(m.vertices.size());
      push(m, x - s, flake(x - s, z), z, 0, 1, 0, 0, 0);
      push(m, x + s, flake(x + s, z + s * 0.3), z + s * 0.3, 0, 1, 0, 1, 0);
      push(m, x, flake(x, z + s), z + s, 0, 1, 0, 0.5, 1);
      m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
    }
    if (spare) push(m, creek_x(0) + bank, on_ground(creek_x(0) + bank, 0), 0, 0, 1, 0, 0, 0);
  }
  check_budgets(scene);
}

// ---------------------------------------------------------------- writing

void number(std::string& out, double value, int decimals) {
  char buffer[48];
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
  out.append(buffer, result.ptr);
}

// The shortest text that reads back as the same 32-bit float, as the exporter writes its values.
void single(std::string& out, double value) {
  char buffer[48];
  float f = static_cast<float>(value);
  if (f == 0.0f) f = 0.0f;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
  out.append(buffer, result.ptr);
}

void singles(std::string& out, std::initializer_list<double> values) {
  out += '[';
  bool first = true;
  for (double v : values) {
    if (!first) out += ',';
    first = false;
    single(out, v);
  }
  out += ']';
}

void triple(std::string& out, double a, double b, double c, int decimals) {
  out += '[';
  number(out, a, decimals);
  out += ',';
  number(out, b, decimals);
  out += ',';
  number(out, c, decimals);
  out += ']';
}

std::string manifest_json(const Scene& scene, const std::vector<std::size_t>& offsets) {
  std::string out;
  out.reserve(MANIFEST_BYTES);
  out += "{\"version\":1,\"axes\":\"";
  const std::size_t pad_at = out.size();
  out += "\",\"materials\":[";
  for (std::size_t i = 0; i < std::size(MATERIALS); ++i) {
    const Material& m = MATERIALS[i];
    out += i ? ",{" : "{";
    out += "\"name\":\"" + std::string(m.name) + "\",\"color\":[";
    number(out, m.r, 4), out += ',', number(out, m.g, 4), out += ',', number(out, m.b, 4), out += ",1]";
    out += ",\"roughness\":", number(out, m.rough, 3);
    out += ",\"emissive\":", triple(out, m.er, m.eg, m.eb, 3);
    out += std::string(",\"terrain\":") + (m.terrain ? "true" : "false");
    out += std::string(",\"foliage\":") + (m.foliage ? "true" : "false");
    out += std::string(",\"water\":") + (m.water ? "true" : "false") + "}";
  }
  out += "],\"meshes\":[";
  for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
    const Mesh& m = scene.meshes[i];
    out += i ? ",{" : "{";
    out += "\"name\":\"" + m.name + "\",\"material\":" + std::to_string(m.material);
    out += ",\"offset\":" + std::to_string(offsets[i]) + ",\"vertices\":" + std::to_string(m.vertices.size());
    out += ",\"index_offset\":" + std::to_string(offsets[i] + 32 * m.vertices.size());
    out += ",\"indices\":" + std::to_string(m.indices.size()) + "}";
  }
  out += "],\"objects\":[";
  for (std::size_t i = 0; i < scene.objects.size(); ++i) {
    const Object& o = scene.objects[i];
    out += i ? ",{" : "{";
    out += "\"mesh\":" + std::to_string(o.mesh) + ",\"position\":";
    singles(out, {o.x, o.y, o.z});
    out += ",\"rotation\":";
    singles(out, {0.0, std::sin(o.yaw * 0.5), 0.0, std::cos(o.yaw * 0.5)});
    out += ",\"scale\":";
    triple(out, o.sx, o.sy, o.sz, 3);
    out += ",\"range\":";
    number(out, o.range, 0);
    out += '}';
  }
  out += "],\"obstacles\":[";
  for (std::size_t i = 0; i < scene.obstacles.size(); ++i) {
    const Obstacle& o = scene.obstacles[i];
    out += i ? ",{" : "{";
    out += "\"kind\":\"" + std::string(o.kind) + "\",\"min\":";
    singles(out, {o.min[0], o.min[1], o.min[2]});
    out += ",\"max\":";
    singles(out, {o.max[0], o.max[1], o.max[2]});
    out += '}';
  }
  out += "],\"grass_points\":26829,\"source_tree_count\":835,\"source_nest_count\":20}";
  // The axis note takes up the difference, so the text has its fixed length.
  const std::string note = "authored Z-up, exported Y-up: x right, y up, -z forward; metres";
  if (out.size() + note.size() > MANIFEST_BYTES) throw std::runtime_error("forest manifest text too long: " + std::to_string(out.size()));
  std::string pad = note;
  pad.append(MANIFEST_BYTES - out.size() - note.size(), ' ');
  out.insert(pad_at, pad);
  return out;
}

Bytes albedo_png(const std::vector<float>& heights) {
  const Ground ground{heights};
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(ALBEDO) * ALBEDO * 3);
  const unsigned workers = 8;
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (int row = static_cast<int>(w); row < ALBEDO; row += static_cast<int>(workers)) {
        for (int col = 0; col < ALBEDO; ++col) {
          const double x = -200.0 + (col + 0.5) * 400.0 / ALBEDO, z = -200.0 + (row + 0.5) * 400.0 / ALBEDO;
          const double h = ground.at(x, z), slope = ground.slope(x, z);
          const double n = fbm(x / 6.0, z / 6.0, 4, 21), fine = value_noise(x * 1.7, z * 1.7, 23);
          // Moss and grass on the floor, peat under the groves, pale stone on steep rims.
          double r = 62 + 14 * n, g = 96 + 22 * n, b = 40 + 8 * fine;
          const double peat = smoothstep(-0.1, 0.5, fbm(x / 25.0, z / 25.0, 3, 29));
          r += peat * 30, g -= peat * 24, b += peat * 6;
          const double rock = smoothstep(0.35, 0.8, slope) + smoothstep(14.0, 20.0, h) * 0.6;
          const double rk = std::min(1.0, rock);
          r += (112 + 20 * fine - r) * rk, g += (120 + 18 * fine - g) * rk, b += (118 + 16 * fine - b) * rk;
          const double trail = 1.0 - smoothstep(0.6, 1.6, trail_distance(x, z) + 0.3 * fine);
          r += (138 + 10 * n - r) * trail, g += (116 + 8 * n - g) * trail, b += (82 - b) * trail;
          const double wet = 1.0 - smoothstep(-0.3, 0.1, h);
          r += (38 - r) * wet, g += (62 - g) * wet, b += (80 - b) * wet;
          std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * ALBEDO + col) * 3];
          p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
          p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
          p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  return png_rgb8(ALBEDO, ALBEDO, rgb);
}

// ---------------------------------------------------------------- grass tufts

constexpr std::size_t GRASS_TUFTS = 26'829;
constexpr int GRASS_CELLS = 25;           // 16 m cells over the map, per side
constexpr double GRASS_CELL = 16.0;
constexpr int GRASS_BARE_CELLS = 3;       // the highest rim cells stay bare: 622 of 625 hold grass
constexpr double GRASS_SCALE_MIN = 0.56, GRASS_SCALE_MAX = 2.28;
constexpr double GRASS_EDGE = 197.0;

// How welcome a tuft is at a point: none in the creek and on its banks, on trails or steep rock;
// most in the meadow patches, thinner under the groves.
double grass_welcome(const Ground& ground, double x, double z) {
  const double h = ground.at(x, z);
  if (h < 0.12 || ground.slope(x, z) > 0.55 || trail_distance(x, z) < 1.4) return 0.0;
  const double meadow = smoothstep(-0.2, 0.4, fbm(x / 27.0, z / 27.0, 3, 41));
  return (0.25 + 0.75 * meadow) * (1.0 - 0.6 * smoothstep(14.0, 20.0, h));
}

// The grass tuft table: x, y (the ground there), z, scale and yaw as little-endian floats, one tuft in
// each open 16 m cell first so every open cell holds grass, the rest scattered by welcome.
Bytes grass_tufts(const Ground& ground) {
  Random random(0x6A55u);
  std::vector<std::pair<double, int>> heights;
  for (int c = 0; c < GRASS_CELLS * GRASS_CELLS; ++c) {
    const double x = (c % GRASS_CELLS + 0.5) * GRASS_CELL - 200.0, z = (c / GRASS_CELLS + 0.5) * GRASS_CELL - 200.0;
    heights.push_back({ground.at(x, z), c});
  }
  std::sort(heights.begin(), heights.end(), [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
  std::vector<bool> bare(GRASS_CELLS * GRASS_CELLS, false);
  for (int i = 0; i < GRASS_BARE_CELLS; ++i) bare[static_cast<std::size_t>(heights[static_cast<std::size_t>(i)].second)] = true;
  const auto cell_of = [](double v) { return std::clamp(static_cast<int>(std::floor((v + 200.0) / GRASS_CELL)), 0, GRASS_CELLS - 1); };

  Bytes out;
  std::size_t count = 0;
  const auto put = [&](double x, double z) {
    const double scale = GRASS_SCALE_MIN + (GRASS_SCALE_MAX - GRASS_SCALE_MIN) * std::pow(random.unit(), 1.6);
    for (double v : {x, ground.at(x, z), z, scale, random.range(-PI, PI)}) put_f32(out, static_cast<float>(v));
    ++count;
  };
  for (int c = 0; c < GRASS_CELLS * GRASS_CELLS; ++c) {
    if (bare[static_cast<std::size_t>(c)]) continue;
    const double x0 = std::max((c % GRASS_CELLS) * GRASS_CELL - 200.0, -GRASS_EDGE);
    const double z0 = std::max((c / GRASS_CELLS) * GRASS_CELL - 200.0, -GRASS_EDGE);
    const double x1 = std::min(x0 + GRASS_CELL, GRASS_EDGE), z1 = std::min(z0 + GRASS_CELL, GRASS_EDGE);
    double x = 0.5 * (x0 + x1), z = 0.5 * (z0 + z1), best = -1.0;
    for (int attempt = 0; attempt < 64; ++attempt) {
      const double tx = random.range(x0, x1), tz = random.range(z0, z1), w = grass_welcome(ground, tx, tz);
      if (w > best) x = tx, z = tz, best = w;
    }
    put(x, z);
  }
  while (count < GRASS_TUFTS) {
    const double x = random.range(-GRASS_EDGE, GRASS_EDGE), z = random.range(-GRASS_EDGE, GRASS_EDGE);
    if (bare[static_cast<std::size_t>(cell_of(z) * GRASS_CELLS + cell_of(x))]) continue;
    if (random.unit() < grass_welcome(ground, x, z)) put(x, z);
  }
  return out;
}

}  // namespace

void make_forest(const std::filesystem::path& out) {
  const std::vector<float> heights = height_grid();
  const Ground ground{heights};
  Scene scene;
  build_scene(scene, ground);

  std::vector<std::size_t> offsets;
  Bytes geometry;
  geometry.reserve(TOTAL_VERTICES * 32 + TOTAL_INDICES * 4);
  for (const Mesh& m : scene.meshes) {
    offsets.push_back(geometry.size());
    for (const Vertex& v : m.vertices) {
      for (float f : v.p) put_f32(geometry, f);
      for (float f : v.n) put_f32(geometry, f);
      for (float f : v.uv) put_f32(geometry, f);
    }
    for (std::uint32_t i : m.indices) put_u32(geometry, i);
  }
  if (geometry.size() != TOTAL_VERTICES * 32 + TOTAL_INDICES * 4) throw std::runtime_error("forest geometry size");
  if (scene.meshes.size() != 457 || scene.objects.size() != 7002 || scene.obstacles.size() != 3472) {
    throw std::runtime_error("forest counts: " + std::to_string(scene.meshes.size()) + " meshes, " +
                             std::to_string(scene.objects.size()) + " objects, " + std::to_string(scene.obstacles.size()) +
                             " obstacles");
  }
  const std::string manifest = manifest_json(scene, offsets);

  Bytes height_bytes;
  for (float h : heights) put_f32(height_bytes, h);

  std::thread albedo([&] { write_file(out / "forest_albedo.png", albedo_png(heights)); });
  write_file(out / "forest_geometry.bin.zst", zstd_frame(geometry, 23));
  write_file(out / "forest_manifest.json.zst",
             zstd_frame({reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()}));
  write_file(out / "forest_heights.bin", height_bytes);
  write_file(out / "forest_grass.bin", grass_tufts(ground));
  albedo.join();
}

}  // namespace assetgen
