// The six knife models (binary glTF), one per knife kind, in the knife frame: the guard at the origin,
// the blade along -z (tip about 0.145 ahead), the grip along +z (end about 0.085 behind), the blade's width
// along x (spine toward -x, edge toward +x) and its flat faces toward +y and -y. Each is one node named
// after the kind with one mesh (positions, normals, one texture-coordinate set, indices) in one
// double-sided material whose base-colour, metallic-roughness (also the occlusion) and normal pictures are
// PNGs read with clamp-to-edge wrapping. The picture holds three regions: the blade's steel (left half),
// the grip (right half, lower three quarters) and the guard and pommel (right half, top quarter).
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

using Vec3 = std::array<float, 3>;

constexpr int kArrayBuffer = 34962, kIndexBuffer = 34963;
constexpr int kFloat = 5126, kUnsignedInt = 5125;
constexpr int kClampToEdge = 33071, kLinear = 9729, kLinearMipmapLinear = 9987;
constexpr int kPicture = 64;

constexpr float kGuardFront = -0.005f, kGuardBack = 0.005f;
constexpr float kBladeHalfThick = 0.0022f;
constexpr int kBladeSteps = 12, kGripSteps = 6, kGripSides = 8;

// Texture regions: (u0, v0, u1, v1).
constexpr std::array<float, 4> kBladeRegion{0.02f, 0.02f, 0.48f, 0.98f};
constexpr std::array<float, 4> kGripRegion{0.52f, 0.02f, 0.98f, 0.72f};
constexpr std::array<float, 4> kGuardRegion{0.52f, 0.78f, 0.98f, 0.98f};

enum class GripLook { Wood, Cord, Polymer, Leather };

struct Kind {
  const char* name;
  float length;                 // guard to tip
  float spine_half, edge_half;  // x of spine (toward -x) and edge at the guard
  float tip_x;                  // x of the point
  float clip;                   // from this fraction on the spine runs to the point (1: straight back)
  float edge_power;             // how late the edge sweeps to the point
  float curve;                  // the whole blade bends by curve u^2 toward +x
  bool double_edged;            // the spine is ground to an edge too
  float guard_half;             // half width of the guard
  float grip_length, grip_half, grip_curve;
  std::array<float, 3> steel;   // base colour, linear
  float steel_roughness;
  std::array<float, 3> grip_color;
  GripLook grip_look;
  std::array<float, 3> guard_color;
  float guard_metal;
  bool fuller;                  // a groove along the blade
};

// dirk, karambit, bayonet, stiletto, bowie, talon: the order of the knife kinds.
constexpr Kind KINDS[] = {
    {"dirk", 0.140f, 0.011f, 0.011f, 0.0f, 0.55f, 2.0f, 0.0f, true, 0.022f, 0.078f, 0.0075f, 0.0f,
     {0.70f, 0.72f, 0.75f}, 0.22f, {0.16f, 0.08f, 0.035f}, GripLook::Wood, {0.55f, 0.42f, 0.18f}, 1.0f, false},
    {"karambit", 0.120f, 0.006f, 0.012f, 0.030f, 0.3f, 1.5f, 0.030f, false, 0.016f, 0.080f, 0.0070f, -0.012f,
     {0.45f, 0.47f, 0.50f}, 0.35f, {0.30f, 0.05f, 0.03f}, GripLook::Cord, {0.10f, 0.10f, 0.11f}, 0.8f, false},
    {"bayonet", 0.145f, 0.010f, 0.012f, -0.004f, 0.75f, 3.0f, 0.0f, false, 0.026f, 0.085f, 0.0075f, 0.0f,
     {0.10f, 0.10f, 0.11f}, 0.55f, {0.10f, 0.13f, 0.06f}, GripLook::Polymer, {0.12f, 0.12f, 0.12f}, 0.9f, true},
    {"stiletto", 0.145f, 0.006f, 0.006f, 0.0f, 0.0f, 1.0f, 0.0f, true, 0.028f, 0.080f, 0.0065f, 0.0f,
     {0.60f, 0.64f, 0.72f}, 0.15f, {0.015f, 0.015f, 0.018f}, GripLook::Polymer, {0.65f, 0.66f, 0.68f}, 1.0f, false},
    {"bowie", 0.145f, 0.013f, 0.017f, -0.008f, 0.62f, 2.5f, 0.0f, false, 0.030f, 0.085f, 0.0080f, 0.0f,
     {0.72f, 0.73f, 0.74f}, 0.28f, {0.30f, 0.17f, 0.08f}, GripLook::Leather, {0.62f, 0.45f, 0.16f}, 1.0f, false},
    {"talon", 0.115f, 0.007f, 0.013f, 0.026f, 0.2f, 1.0f, 0.034f, false, 0.018f, 0.080f, 0.0070f, -0.010f,
     {0.20f, 0.21f, 0.23f}, 0.45f, {0.03f, 0.03f, 0.035f}, GripLook::Cord, {0.20f, 0.20f, 0.22f}, 0.8f, false},
};

struct Vertices {
  std::vector<Vec3> positions, normals;
  std::vector<std::array<float, 2>> uv;
  std::vector<std::uint32_t> indices;
};

Vec3 sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// A triangle with its own face normal (wound counter-clockwise seen from outside); a degenerate one is left out.
void triangle(Vertices& v, const std::array<Vec3, 3>& p, const std::array<std::array<float, 2>, 3>& uv) {
  Vec3 n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 1e-12f)) return;
  for (float& c : n) c /= length;
  for (int i = 0; i < 3; ++i) {
    v.indices.push_back(static_cast<std::uint32_t>(v.positions.size()));
    v.positions.push_back(p[i]);
    v.normals.push_back(n);
    v.uv.push_back(uv[i]);
  }
}

// The point of a region at (s, t) in [0, 1].
std::array<float, 2> in_region(const std::array<float, 4>& r, float s, float t) {
  return {r[0] + (r[2] - r[0]) * std::clamp(s, 0.0f, 1.0f), r[1] + (r[3] - r[1]) * std::clamp(t, 0.0f, 1.0f)};
}

// Two rings of points joined face by face; ring points go round the outside counter-clockwise seen from +z's far end.
void join_rings(Vertices& v, const std::vector<Vec3>& a, const std::vector<Vec3>& b, const std::vector<std::array<float, 2>>& uva,
                const std::vector<std::array<float, 2>>& uvb) {
  const std::size_t n = a.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    triangle(v, {a[i], b[i], b[j]}, {uva[i], uvb[i], uvb[j]});
    triangle(v, {a[i], b[j], a[j]}, {uva[i], uvb[j], uva[j]});
  }
}

// A fan closing a ring, facing +z or -z.
void cap(Vertices& v, const std::vector<Vec3>& ring, const std::vector<std::array<float, 2>>& uv, bool faces_plus_z) {
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
    if (faces_plus_z) triangle(v, {ring[0], ring[i], ring[i + 1]}, {uv[0], uv[i], uv[i + 1]});
    else triangle(v, {ring[0], ring[i + 1], ring[i]}, {uv[0], uv[i + 1], uv[i]});
  }
}

// The blade: five points a station (spine top, bevel top, edge, bevel bottom, spine bottom), from the guard
// to the point, where the ring closes on one point.
void blade(Vertices& v, const Kind& k) {
  std::vector<std::vector<Vec3>> rings;
  std::vector<std::vector<std::array<float, 2>>> uvs;
  const float x_lo = -k.spine_half - 0.002f, x_hi = k.edge_half + std::max(k.curve, k.tip_x) + 0.002f;
  for (int i = 0; i <= kBladeSteps; ++i) {
    const float u = static_cast<float>(i) / kBladeSteps;
    const float z = kGuardFront - k.length * u;
    const float bend = k.curve * u * u;
    const float edge = k.edge_half + (k.tip_x - k.edge_half) * std::pow(u, k.edge_power) + bend * (1.0f - u);
    const float clip_t = k.clip >= 1.0f ? 0.0f : std::max(0.0f, (u - k.clip) / (1.0f - k.clip));
    const float spine = -k.spine_half + (k.tip_x + k.spine_half) * clip_t * clip_t * (3.0f - 2.0f * clip_t) + bend * (1.0f - u);
    const float taper = 1.0f - 0.7f * u * u;
    const float t = kBladeHalfThick * taper;
    const float spine_t = k.double_edged ? 0.0f : t;
    const float bevel = k.double_edged ? 0.5f * (spine + edge) : spine + 0.45f * (edge - spine);
    const std::vector<Vec3> ring = {{spine, spine_t, z}, {bevel, t, z}, {edge, 0.0f, z}, {bevel, -t, z}, {spine, -spine_t, z}};
    std::vector<std::array<float, 2>> uv;
    for (const Vec3& p : ring) uv.push_back(in_region(kBladeRegion, (p[0] - x_lo) / (x_hi - x_lo), u));
    rings.push_back(ring);
    uvs.push_back(uv);
  }
  // The ring is listed spine top → edge → spine bottom, counter-clockwise seen from the point (-z): joined
  // from the point's side backwards it faces out.
  for (int i = 0; i < kBladeSteps; ++i) join_rings(v, rings[i + 1], rings[i], uvs[i + 1], uvs[i]);
  cap(v, rings[0], uvs[0], true);
}

// A box from lo to hi, its faces mapped into `region`.
void box(Vertices& v, Vec3 lo, Vec3 hi, const std::array<float, 4>& region) {
  const auto corner = [&](int i) { return Vec3{i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]}; };
  const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  const std::array<std::array<float, 2>, 4> uv = {in_region(region, 0, 0), in_region(region, 1, 0), in_region(region, 1, 1),
                                                  in_region(region, 0, 1)};
  for (const auto& f : faces) {
    triangle(v, {corner(f[0]), corner(f[1]), corner(f[2])}, {uv[0], uv[1], uv[2]});
    triangle(v, {corner(f[0]), corner(f[2]), corner(f[3])}, {uv[0], uv[2], uv[3]});
  }
}

// The grip: an octagonal bar from the guard back, flattened to the blade's plane, bent by grip_curve.
void grip(Vertices& v, const Kind& k) {
  std::vector<std::vector<Vec3>> rings;
  std::vector<std::vector<std::array<float, 2>>> uvs;
  const float half_y = 0.0068f;
  for (int i = 0; i <= kGripSteps; ++i) {
    const float s = static_cast<float>(i) / kGripSteps;
    const float z = kGuardBack + (k.grip_length - 0.008f) * s;
    const float cx = k.grip_curve * s * s;
    const float swell = 1.0f + 0.12f * std::sin(3.14159265f * s);
    std::vector<Vec3> ring;
    std::vector<std::array<float, 2>> uv;
    for (int j = 0; j <= kGripSides; ++j) {
      const float a = 2.0f * 3.14159265f * static_cast<float>(j % kGripSides) / kGripSides + 3.14159265f / kGripSides;
      if (j < kGripSides) ring.push_back({cx + k.grip_half * swell * std::cos(a), half_y * std::sin(a), z});
      uv.push_back(in_region(kGripRegion, static_cast<float>(j) / kGripSides, s));
    }
    // One seam: the last column of texture coordinates repeats the first point at u = 1.
    rings.push_back(ring);
    uvs.push_back(uv);
  }
  for (int i = 0; i < kGripSteps; ++i) {
    const auto& a = rings[i];
    const auto& b = rings[i + 1];
    for (int j = 0; j < kGripSides; ++j) {
      const int n = (j + 1) % kGripSides;
      // Round +z counter-clockwise seen from +z: joined toward +z it faces out.
      triangle(v, {a[j], a[n], b[n]}, {uvs[i][j], uvs[i][j + 1], uvs[i + 1][j + 1]});
      triangle(v, {a[j], b[n], b[j]}, {uvs[i][j], uvs[i + 1][j + 1], uvs[i + 1][j]});
    }
  }
  const float end = kGuardBack + k.grip_length - 0.008f;
  const float cx = k.grip_curve;
  box(v, {cx - k.grip_half * 1.15f, -0.0078f, end}, {cx + k.grip_half * 1.15f, 0.0078f, end + 0.008f}, kGuardRegion);  // pommel
}

// ---- pictures

struct Pictures {
  std::vector<std::uint8_t> color, orm, normal;  // RGBA8 each
};

void put(std::vector<std::uint8_t>& p, int x, int y, std::array<double, 3> rgb, double a = 1.0) {
  const std::size_t at = (static_cast<std::size_t>(y) * kPicture + x) * 4;
  for (int c = 0; c < 3; ++c) p[at + c] = static_cast<std::uint8_t>(std::clamp(rgb[c], 0.0, 1.0) * 255.0 + 0.5);
  p[at + 3] = static_cast<std::uint8_t>(std::clamp(a, 0.0, 1.0) * 255.0 + 0.5);
}

std::array<double, 3> srgb_of(std::array<float, 3> linear, double scale) {
  return {srgb_byte(linear[0] * scale) / 255.0, srgb_byte(linear[1] * scale) / 255.0, srgb_byte(linear[2] * scale) / 255.0};
}

// The grip's pattern: a shade around 1 and a bump in [-1, 1] at (s across, t along).
std::pair<double, double> grip_pattern(GripLook look, double s, double t, std::uint32_t seed) {
  switch (look) {
    case GripLook::Wood: {
      const double grain = std::sin(40.0 * s + 6.0 * fbm(s * 3.0, t * 12.0, 3, seed));
      return {0.85 + 0.2 * grain, 0.3 * grain};
    }
    case GripLook::Cord: {
      const double wrap = std::sin(2.0 * 3.14159265 * (t * 14.0 + s * 1.5));
      return {0.8 + 0.25 * wrap, wrap};
    }
    case GripLook::Polymer: {
      const double dots = std::sin(60.0 * s) * std::sin(60.0 * t);
      return {0.95 + 0.08 * dots, 0.5 * dots};
    }
    case GripLook::Leather: {
      const double ring = std::sin(2.0 * 3.14159265 * t * 9.0);
      const double washer = ring > 0.8 ? 0.6 : 1.0;
      return {washer * (0.9 + 0.1 * fbm(s * 8.0, t * 8.0, 3, seed)), ring > 0.8 ? -0.8 : 0.2 * ring};
    }
  }
  return {1.0, 0.0};
}

Pictures pictures(const Kind& k, std::uint32_t seed) {
  Pictures p;
  for (auto* picture : {&p.color, &p.orm, &p.normal}) picture->assign(static_cast<std::size_t>(kPicture) * kPicture * 4, 255);
  for (int y = 0; y < kPicture; ++y) {
    for (int x = 0; x < kPicture; ++x) {
      const double u = (x + 0.5) / kPicture, v = (y + 0.5) / kPicture;
      std::array<double, 3> color{0.5, 0.5, 0.5};
      double rough = 0.5, metal = 0.0, occlusion = 1.0, bump_x = 0.0;
      if (u < 0.5) {
        // Steel: brushed along the blade, the bevel toward the edge polished, a fuller down the middle.
        const double s = (u - kBladeRegion[0]) / (kBladeRegion[2] - kBladeRegion[0]);
        const double brushed = 0.06 * value_noise(s * 60.0, v * 4.0, seed);
        double shade = 1.0 + brushed;
        rough = k.steel_roughness + 0.05 * brushed;
        if (s > 0.62) {
          shade *= 1.18;
          rough *= 0.5;
        }
        if (k.fuller && s > 0.32 && s < 0.46 && v < 0.7) {
          shade *= 0.75;
          occlusion = 0.7;
          bump_x = s < 0.39 ? -0.6 : 0.6;
        }
        color = srgb_of(k.steel, shade);
        metal = 1.0;
      } else if (v < 0.75) {
        const double s = (u - kGripRegion[0]) / (kGripRegion[2] - kGripRegion[0]);
        const double t = (v - kGripRegion[1]) / (kGripRegion[3] - kGripRegion[1]);
        const auto [shade, bump] = grip_pattern(k.grip_look, s, t, seed);
        color = srgb_of(k.grip_color, shade);
        rough = 0.75;
        occlusion = 0.85 + 0.15 * shade;
        bump_x = bump;
      } else {
        color = srgb_of(k.guard_color, 1.0 + 0.05 * value_noise(u * 30.0, v * 30.0, seed + 1));
        rough = 0.35;
        metal = k.guard_metal;
      }
      put(p.color, x, y, color);
      put(p.orm, x, y, {occlusion, rough, metal});
      const double nx = 0.35 * bump_x;
      const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx));
      put(p.normal, x, y, {0.5 + 0.5 * nx, 0.5, 0.5 + 0.5 * nz});
    }
  }
  return p;
}

Bytes knife_glb(const Kind& kind, std::uint32_t seed) {
  Vertices v;
  blade(v, kind);
  box(v, {-kind.guard_half, -0.006f, kGuardFront}, {kind.guard_half, 0.006f, kGuardBack}, kGuardRegion);
  grip(v, kind);

  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Vec3& p : v.positions)
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  const int position = add_accessor(bin, views, accessors, v.positions, kFloat, "VEC3", kArrayBuffer);
  accessors[position]["min"] = lo;
  accessors[position]["max"] = hi;
  const int normal = add_accessor(bin, views, accessors, v.normals, kFloat, "VEC3", kArrayBuffer);
  const int uv = add_accessor(bin, views, accessors, v.uv, kFloat, "VEC2", kArrayBuffer);
  const int tangent = add_accessor(bin, views, accessors, mesh::tangents(v.positions, v.normals, v.uv, v.indices), kFloat, "VEC4", kArrayBuffer);
  const int indices = add_accessor(bin, views, accessors, v.indices, kUnsignedInt, "SCALAR", kIndexBuffer);

  const Pictures pics = pictures(kind, seed);
  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  for (const auto* picture : {&pics.color, &pics.orm, &pics.normal}) {
    const Bytes png = png_rgba8(kPicture, kPicture, *picture);
    images.push_back({{"bufferView", add_buffer_view(bin, views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
    textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
  }
  const nlohmann::json material = {
      {"name", std::string(kind.name) + "_steel_and_grip"},
      {"doubleSided", true},
      {"pbrMetallicRoughness",
       {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 1}}}, {"metallicFactor", 1.0}, {"roughnessFactor", 1.0}}},
      {"normalTexture", {{"index", 2}}},
      {"occlusionTexture", {{"index", 1}}},
  };
  const nlohmann::json primitive = {
      {"attributes", {{"POSITION", position}, {"NORMAL", normal}, {"TEXCOORD_0", uv}, {"TANGENT", tangent}}}, {"indices", indices}, {"material", 0}};
  while (bin.size() % 4) bin.push_back(0);
  const nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"name", kind.name}, {"mesh", 0}}}},
      {"meshes", {{{"name", kind.name}, {"primitives", {primitive}}}}},
      {"materials", {material}},
      {"textures", textures},
      {"images", images},
      {"samplers", {{{"magFilter", kLinear}, {"minFilter", kLinearMipmapLinear}, {"wrapS", kClampToEdge}, {"wrapT", kClampToEdge}}}},
      {"accessors", accessors},
      {"bufferViews", views},
      {"buffers", {{{"byteLength", bin.size()}}}},
  };
  return glb(doc, std::move(bin));
}

}  // namespace

void make_knives(const std::filesystem::path& out) {
  std::uint32_t seed = 0x6B6E6966;  // "knif"
  for (const Kind& kind : KINDS) write_file(out / (std::string("knife_") + kind.name + ".glb"), knife_glb(kind, seed++));
}

}  // namespace assetgen
