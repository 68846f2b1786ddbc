// The four drone models (binary glTF), drone-<skin>.glb, in the drone frame: y up, the nose toward +z,
// metres. Each file's scene holds six top-level nodes: "hull" (the airframe: body, arms, motor pods,
// legs), "eye" (the sensor at the nose) and "rotor_fl", "rotor_fr", "rotor_rl", "rotor_rr" (the blades,
// each node standing on its motor's hub). Materials: "body" (the painted shell, textured), "accent"
// (the glowing strips), "eye" and "trim" (the dark frame, pods and blades, textured). The body and trim
// pictures (base colour, normal, metallic-roughness, occlusion) are single-level PNGs with repeat
// wrapping; the body's picture is light grey so that the material's colour gives the skin its colour.
// Triangles of the hull that lie within 0.135 m (horizontally) of a hub belong to that hub's motor pod
// when the wreck breaks the drone apart, so the arms are built from short segments.
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/cargo/drone_skin.h"
#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

constexpr int kArrayBuffer = 34962, kIndexBuffer = 34963;
constexpr int kFloat = 5126, kUnsignedInt = 5125;
constexpr int kRepeat = 10497, kLinear = 9729, kLinearMipmapLinear = 9987;
constexpr int kPicture = 64;
constexpr float kPi = 3.14159265f;
constexpr float kUvPerMetre = 4.0f;

Vec3 add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 mul(Vec3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
float dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Vertices {
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uv;
  std::vector<std::uint32_t> indices;
};

// A triangle with its own face normal (counter-clockwise seen from outside); texture coordinates from
// the two axes of the face plane; a degenerate one is left out.
void triangle(Vertices& v, Vec3 a, Vec3 b, Vec3 c) {
  Vec3 n = cross(sub(b, a), sub(c, a));
  const float length = std::sqrt(dot(n, n));
  if (!(length > 1e-12f)) return;
  n = mul(n, 1.0f / length);
  const Vec3 helper = std::fabs(n[1]) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  Vec3 s = cross(helper, n);
  s = mul(s, 1.0f / std::sqrt(dot(s, s)));
  const Vec3 t = cross(n, s);
  for (const Vec3& p : {a, b, c}) {
    v.indices.push_back(static_cast<std::uint32_t>(v.positions.size()));
    v.positions.push_back(p);
    v.normals.push_back(n);
    v.uv.push_back({dot(p, s) * kUvPerMetre, dot(p, t) * kUvPerMetre});
  }
}

void quad(Vertices& v, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  triangle(v, a, b, c);
  triangle(v, a, c, d);
}

// A box of half extents along three axes (right-handed: x × y = z) about a centre.
void oriented_box(Vertices& v, Vec3 centre, Vec3 x, Vec3 y, Vec3 z) {
  const auto corner = [&](int i) {
    return add(add(add(centre, mul(x, i & 1 ? 1.0f : -1.0f)), mul(y, i & 2 ? 1.0f : -1.0f)), mul(z, i & 4 ? 1.0f : -1.0f));
  };
  const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : faces) quad(v, corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3]));
}

void box(Vertices& v, Vec3 lo, Vec3 hi) {
  oriented_box(v, mul(add(lo, hi), 0.5f), {(hi[0] - lo[0]) * 0.5f, 0, 0}, {0, (hi[1] - lo[1]) * 0.5f, 0},
               {0, 0, (hi[2] - lo[2]) * 0.5f});
}

// A box turned by `yaw` about the vertical axis through its centre.
void turned_box(Vertices& v, Vec3 centre, Vec3 half, float yaw) {
  const Vec3 x{std::cos(yaw) * half[0], 0, -std::sin(yaw) * half[0]};
  const Vec3 z{std::sin(yaw) * half[2], 0, std::cos(yaw) * half[2]};
  oriented_box(v, centre, x, {0, half[1], 0}, z);
}

// A vertical prism (a cylinder of `sides` faces) from y0 to y1, closed at both ends; `top_scale`
// narrows the top ring (a cone frustum).
void prism(Vertices& v, Vec3 centre, float radius, float y0, float y1, int sides, float top_scale = 1.0f) {
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2.0f * kPi * i / sides, a1 = 2.0f * kPi * (i + 1) / sides;
    const Vec3 p0{centre[0] + radius * std::cos(a0), y0, centre[2] + radius * std::sin(a0)};
    const Vec3 p1{centre[0] + radius * std::cos(a1), y0, centre[2] + radius * std::sin(a1)};
    const float r = radius * top_scale;
    const Vec3 q0{centre[0] + r * std::cos(a0), y1, centre[2] + r * std::sin(a0)};
    const Vec3 q1{centre[0] + r * std::cos(a1), y1, centre[2] + r * std::sin(a1)};
    quad(v, p0, q0, q1, p1);
    triangle(v, {centre[0], y1, centre[2]}, q1, q0);
    triangle(v, {centre[0], y0, centre[2]}, p0, p1);
  }
}

// A ring guard (a duct) around a hub: `sides` wall segments of the given thickness.
void duct(Vertices& v, Vec3 centre, float radius, float thickness, float y0, float y1, int sides) {
  for (int i = 0; i < sides; ++i) {
    const float a = 2.0f * kPi * (i + 0.5f) / sides;
    const float half_length = radius * std::sin(kPi / sides) * 1.02f;
    turned_box(v, {centre[0] + radius * std::cos(a), 0.5f * (y0 + y1), centre[2] + radius * std::sin(a)},
               {thickness * 0.5f, 0.5f * (y1 - y0), half_length}, -a);
  }
}

// An arm from `from` to `to` (horizontal), built of `segments` boxes so each piece of it lies near one end.
void arm(Vertices& v, Vec3 from, Vec3 to, float half_width, float half_height, int segments) {
  const Vec3 d = sub(to, from);
  const float yaw = std::atan2(d[0], d[2]);
  const float length = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  for (int i = 0; i < segments; ++i) {
    const float t = (i + 0.5f) / segments;
    turned_box(v, add(from, mul(d, t)), {half_width, half_height, 0.5f * length / segments * 1.01f}, yaw);
  }
}

// Blades about the node origin: `count` thin paddles of the given length, pitched slightly.
void blades(Vertices& v, int count, float length, float chord, float phase) {
  for (int i = 0; i < count; ++i) {
    const float a = phase + 2.0f * kPi * i / count;
    const Vec3 along{std::cos(a), 0, std::sin(a)};
    const Vec3 across{-std::sin(a) * chord * 0.5f, chord * 0.12f, std::cos(a) * chord * 0.5f};
    const Vec3 centre = mul(along, 0.5f * (length + 0.012f));
    oriented_box(v, centre, mul(along, 0.5f * (length - 0.012f)), {0, 0.0025f, 0}, across);
  }
  prism(v, {0, 0, 0}, 0.012f, -0.006f, 0.008f, 8, 0.7f);
}

// ---- the four airframes

struct Hubs {
  std::array<Vec3, 4> at;  // fl, fr, rl, rr: where each rotor node stands (the top of its motor)
};

struct Airframe {
  Vertices body, accent, trim, eye;
  Hubs hubs;
  std::array<Vertices, 4> rotors;
};

// Motor pods at the hubs: a trim can under each rotor node.
void pods(Airframe& a, float radius, float below) {
  for (const Vec3& h : a.hubs.at) prism(a.trim, {h[0], 0, h[2]}, radius, h[1] - below, h[1] - 0.004f, 10);
}

void rotor_set(Airframe& a, int count, float length, float chord) {
  for (int i = 0; i < 4; ++i) blades(a.rotors[i], count, length, chord, 0.4f * i);
}

// razor: a flat angular X-frame with a dorsal fin, two skids and accent strips down its flanks.
Airframe razor() {
  Airframe a;
  const float hx = 0.19f, hz = 0.17f, hy = 0.062f;
  a.hubs.at = {Vec3{hx, hy, hz}, Vec3{-hx, hy, hz}, Vec3{hx, hy, -hz}, Vec3{-hx, hy, -hz}};
  box(a.body, {-0.075f, -0.03f, -0.13f}, {0.075f, 0.04f, 0.12f});
  // The nose wedge and the tail block.
  quad(a.body, {-0.075f, 0.04f, 0.12f}, {0.075f, 0.04f, 0.12f}, {0.04f, 0.0f, 0.17f}, {-0.04f, 0.0f, 0.17f});
  quad(a.body, {-0.04f, 0.0f, 0.17f}, {0.04f, 0.0f, 0.17f}, {0.075f, -0.03f, 0.12f}, {-0.075f, -0.03f, 0.12f});
  triangle(a.body, {0.075f, 0.04f, 0.12f}, {0.075f, -0.03f, 0.12f}, {0.04f, 0.0f, 0.17f});
  triangle(a.body, {-0.075f, 0.04f, 0.12f}, {-0.04f, 0.0f, 0.17f}, {-0.075f, -0.03f, 0.12f});
  box(a.body, {-0.05f, -0.02f, -0.178f}, {0.05f, 0.03f, -0.13f});
  // Sensor blisters on the flanks.
  for (const float x : {-1.0f, 1.0f}) box(a.trim, {x > 0 ? 0.11f : -0.136f, -0.015f, -0.03f}, {x > 0 ? 0.136f : -0.11f, 0.025f, 0.03f});
  // The dorsal fin and the mast on it.
  box(a.trim, {-0.008f, 0.04f, -0.12f}, {0.008f, 0.1f, 0.02f});
  box(a.trim, {-0.004f, 0.1f, -0.09f}, {0.004f, 0.154f, -0.07f});
  // Skids under the body.
  for (const float x : {-0.06f, 0.06f}) {
    box(a.trim, {x - 0.006f, -0.114f, -0.11f}, {x + 0.006f, -0.102f, 0.1f});
    box(a.trim, {x - 0.005f, -0.102f, -0.06f}, {x + 0.005f, -0.03f, -0.045f});
    box(a.trim, {x - 0.005f, -0.102f, 0.045f}, {x + 0.005f, -0.03f, 0.06f});
  }
  for (const float x : {-0.077f, 0.077f}) box(a.accent, {x - 0.003f, 0.0f, -0.11f}, {x + 0.003f, 0.012f, 0.1f});
  for (const Vec3& h : a.hubs.at) {
    arm(a.body, {h[0] * 0.3f, 0.01f, h[2] * 0.3f}, {h[0], 0.01f, h[2]}, 0.016f, 0.014f, 6);
    box(a.accent, {h[0] - 0.004f, -0.05f, h[2] - 0.004f}, {h[0] + 0.004f, -0.04f, h[2] + 0.004f});
  }
  pods(a, 0.024f, 0.108f);
  prism(a.eye, {0, 0, 0}, 0.018f, -0.012f, 0.012f, 12, 0.6f);
  rotor_set(a, 2, 0.092f, 0.018f);
  return a;
}

// saber: a wide H-frame, two long beams joining front and rear motors, a boxy pod slung between them.
Airframe saber() {
  Airframe a;
  const float hx = 0.21f, hz = 0.19f, hy = 0.055f;
  a.hubs.at = {Vec3{hx, hy, hz}, Vec3{-hx, hy, hz}, Vec3{hx, hy, -hz}, Vec3{-hx, hy, -hz}};
  for (const float x : {-hx, hx}) arm(a.trim, {x, 0.0f, -hz}, {x, 0.0f, hz}, 0.014f, 0.012f, 10);
  for (const float z : {-0.07f, 0.07f}) arm(a.trim, {-hx, 0.0f, z}, {hx, 0.0f, z}, 0.012f, 0.01f, 12);
  box(a.body, {-0.1f, -0.07f, -0.14f}, {0.1f, 0.03f, 0.14f});
  box(a.body, {-0.07f, 0.03f, -0.1f}, {0.07f, 0.06f, 0.08f});
  box(a.trim, {-0.03f, -0.11f, -0.03f}, {0.03f, -0.07f, 0.03f});
  for (const float x : {-0.102f, 0.102f}) box(a.accent, {x - 0.003f, -0.05f, -0.12f}, {x + 0.003f, -0.035f, 0.12f});
  box(a.accent, {-0.07f, 0.061f, -0.01f}, {0.07f, 0.066f, 0.01f});
  pods(a, 0.026f, 0.09f);
  prism(a.eye, {0, 0, 0}, 0.022f, -0.014f, 0.014f, 12, 0.7f);
  rotor_set(a, 3, 0.094f, 0.02f);
  return a;
}

// lumen: a round domed shell with ducted rotors; its rotor nodes carry spin and blur extras.
Airframe lumen() {
  Airframe a;
  const float hx = 0.18f, hz = 0.18f, hy = 0.05f;
  a.hubs.at = {Vec3{hx, hy, hz}, Vec3{-hx, hy, hz}, Vec3{hx, hy, -hz}, Vec3{-hx, hy, -hz}};
  prism(a.body, {0, 0, 0}, 0.12f, -0.05f, 0.02f, 16, 1.0f);
  prism(a.body, {0, 0, 0}, 0.12f, 0.02f, 0.07f, 16, 0.62f);
  prism(a.body, {0, 0, 0}, 0.074f, 0.07f, 0.095f, 16, 0.4f);
  prism(a.accent, {0, 0, 0}, 0.123f, 0.0f, 0.012f, 16, 1.0f);
  for (const Vec3& h : a.hubs.at) {
    arm(a.trim, {h[0] * 0.55f, 0.0f, h[2] * 0.55f}, {h[0], 0.0f, h[2]}, 0.014f, 0.012f, 4);
    duct(a.body, {h[0], 0, h[2]}, 0.108f, 0.008f, 0.02f, 0.075f, 14);
  }
  for (const float x : {-0.07f, 0.07f}) box(a.trim, {x - 0.006f, -0.11f, -0.08f}, {x + 0.006f, -0.05f, 0.08f});
  pods(a, 0.022f, 0.07f);
  prism(a.eye, {0, 0, 0}, 0.026f, -0.016f, 0.016f, 14, 0.8f);
  rotor_set(a, 3, 0.096f, 0.016f);
  return a;
}

// wraith: a long narrow fuselage with a motor boom each side carrying two coaxial rotors, the rear
// pair ("rotor_rl", "rotor_rr") under the front pair at the same place.
Airframe wraith() {
  Airframe a;
  const float hx = 0.2f, hz = 0.02f;
  a.hubs.at = {Vec3{hx, 0.07f, hz}, Vec3{-hx, 0.07f, hz}, Vec3{hx, -0.045f, hz}, Vec3{-hx, -0.045f, hz}};
  box(a.body, {-0.05f, -0.04f, -0.22f}, {0.05f, 0.035f, 0.16f});
  quad(a.body, {-0.05f, 0.035f, 0.16f}, {0.05f, 0.035f, 0.16f}, {0.02f, 0.0f, 0.22f}, {-0.02f, 0.0f, 0.22f});
  quad(a.body, {-0.02f, 0.0f, 0.22f}, {0.02f, 0.0f, 0.22f}, {0.05f, -0.04f, 0.16f}, {-0.05f, -0.04f, 0.16f});
  triangle(a.body, {0.05f, 0.035f, 0.16f}, {0.05f, -0.04f, 0.16f}, {0.02f, 0.0f, 0.22f});
  triangle(a.body, {-0.05f, 0.035f, 0.16f}, {-0.02f, 0.0f, 0.22f}, {-0.05f, -0.04f, 0.16f});
  box(a.trim, {-0.006f, 0.035f, -0.22f}, {0.006f, 0.1f, -0.15f});
  box(a.trim, {-0.09f, -0.005f, -0.225f}, {0.09f, 0.005f, -0.19f});
  for (const float x : {-1.0f, 1.0f}) {
    arm(a.trim, {x * 0.05f, 0.0f, hz}, {x * hx, 0.0f, hz}, 0.014f, 0.014f, 8);
    prism(a.trim, {x * hx, 0, hz}, 0.024f, -0.04f, 0.066f, 10);
    box(a.accent, {x * 0.052f - 0.003f, -0.01f, -0.2f}, {x * 0.052f + 0.003f, 0.004f, 0.14f});
  }
  prism(a.eye, {0, 0, 0}, 0.016f, -0.01f, 0.01f, 12, 0.6f);
  rotor_set(a, 2, 0.094f, 0.018f);
  return a;
}

// ---- pictures

struct Pictures {
  std::vector<std::uint8_t> color, normal, orm, occlusion;  // RGBA8 each
};

// Panel lines (four across, two down the picture): greyscale shading for the base colour, a groove in
// the normal map, occlusion in the grooves (an occlusion picture of its own, red channel).
Pictures panel_pictures(double base_shade, double roughness, double metallic, std::uint32_t seed) {
  Pictures p;
  for (auto* picture : {&p.color, &p.normal, &p.orm, &p.occlusion}) picture->assign(static_cast<std::size_t>(kPicture) * kPicture * 4, 255);
  for (int y = 0; y < kPicture; ++y) {
    for (int x = 0; x < kPicture; ++x) {
      const double u = (x + 0.5) / kPicture, v = (y + 0.5) / kPicture;
      const double gu = std::fabs(std::fmod(u * 4.0, 1.0) - 0.5) * 2.0, gv = std::fabs(std::fmod(v * 2.0, 1.0) - 0.5) * 2.0;
      const double groove = std::max(smoothstep(0.9, 0.98, gu), smoothstep(0.92, 0.99, gv));
      const double speck = 0.04 * value_noise(u * 24.0, v * 24.0, seed);
      const double shade = std::clamp(base_shade * (1.0 - 0.35 * groove) + speck, 0.0, 1.0);
      const std::size_t at = (static_cast<std::size_t>(y) * kPicture + x) * 4;
      for (int c = 0; c < 3; ++c) p.color[at + c] = srgb_byte(shade);
      const double nx = gu > 0.9 ? 0.45 * (std::fmod(u * 4.0, 1.0) < 0.5 ? -1.0 : 1.0) : 0.0;
      const double ny = gv > 0.92 ? 0.45 * (std::fmod(v * 2.0, 1.0) < 0.5 ? -1.0 : 1.0) : 0.0;
      const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
      p.normal[at + 0] = static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * nx));
      p.normal[at + 1] = static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * ny));
      p.normal[at + 2] = static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * nz));
      const auto occluded = static_cast<std::uint8_t>(std::lround(255.0 * (1.0 - 0.45 * groove)));
      for (int c = 0; c < 3; ++c) p.occlusion[at + c] = occluded;
      p.orm[at + 0] = 255;
      p.orm[at + 1] = static_cast<std::uint8_t>(std::lround(255.0 * std::clamp(roughness + 0.15 * groove + speck, 0.0, 1.0)));
      p.orm[at + 2] = static_cast<std::uint8_t>(std::lround(255.0 * metallic));
    }
  }
  return p;
}

// The airframe of each skin, in the order of the drone skins (razor, saber, lumen, wraith); the files and
// colours are the skin table's (`cargo::SKINS`).
struct Skin {
  Airframe (*build)();
  bool rotor_extras;
};
constexpr Skin AIRFRAMES[] = {{razor, false}, {saber, false}, {lumen, true}, {wraith, false}};
static_assert(std::size(AIRFRAMES) == cargo::DRONE_SKIN_COUNT);

Vec3 rgb(glm::vec3 c) { return {c.x, c.y, c.z}; }

constexpr const char* ROTOR_NAMES[4] = {"rotor_fl", "rotor_fr", "rotor_rl", "rotor_rr"};
// The lumen's rotors turn against the usual pattern and draw a slightly wider blur.
constexpr float LUMEN_SPIN[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
constexpr float LUMEN_BLUR_RADIUS = 0.104f;

struct Document {
  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  nlohmann::json meshes = nlohmann::json::array();

  // A primitive under a normal-mapped material (`normal_mapped`) carries its tangents.
  nlohmann::json primitive(const Vertices& v, int material, bool normal_mapped) {
    nlohmann::json attributes = {{"POSITION", add_accessor(bin, views, accessors, v.positions, kFloat, "VEC3", kArrayBuffer, true)},
                                 {"NORMAL", add_accessor(bin, views, accessors, v.normals, kFloat, "VEC3", kArrayBuffer)},
                                 {"TEXCOORD_0", add_accessor(bin, views, accessors, v.uv, kFloat, "VEC2", kArrayBuffer)}};
    if (normal_mapped)
      attributes["TANGENT"] = add_accessor(bin, views, accessors, mesh::tangents(v.positions, v.normals, v.uv, v.indices), kFloat, "VEC4", kArrayBuffer);
    const int indices = add_accessor(bin, views, accessors, v.indices, kUnsignedInt, "SCALAR", kIndexBuffer);
    return {{"attributes", attributes}, {"indices", indices}, {"material", material}};
  }
  int mesh(const char* name, nlohmann::json primitives) {
    meshes.push_back({{"name", name}, {"primitives", std::move(primitives)}});
    return static_cast<int>(meshes.size() - 1);
  }
};

enum MaterialIndex { BODY = 0, ACCENT = 1, EYE = 2, TRIM = 3 };

Bytes drone_glb(const Skin& skin, const cargo::SkinRow& look, std::uint32_t seed) {
  const Airframe a = skin.build();
  Document d;
  const int hull = d.mesh("hull", nlohmann::json::array({d.primitive(a.body, BODY, true), d.primitive(a.trim, TRIM, true), d.primitive(a.accent, ACCENT, false)}));
  const int eye = d.mesh("eye", nlohmann::json::array({d.primitive(a.eye, EYE, false)}));
  nlohmann::json nodes = nlohmann::json::array();
  nodes.push_back({{"name", "hull"}, {"mesh", hull}});
  const Vec3 eye_at = skin.build == wraith ? Vec3{0, 0.0f, 0.222f} : skin.build == lumen ? Vec3{0, -0.01f, 0.118f}
                      : skin.build == saber ? Vec3{0, -0.02f, 0.142f} : Vec3{0, 0.0f, 0.172f};
  nodes.push_back({{"name", "eye"}, {"mesh", eye}, {"translation", eye_at}, {"rotation", {std::sin(kPi / 4), 0, 0, std::cos(kPi / 4)}}});
  for (int i = 0; i < 4; ++i) {
    const int rotor = d.mesh(ROTOR_NAMES[i], nlohmann::json::array({d.primitive(a.rotors[i], TRIM, true)}));
    nlohmann::json node = {{"name", ROTOR_NAMES[i]}, {"mesh", rotor}, {"translation", a.hubs.at[i]}};
    if (skin.rotor_extras) node["extras"] = {{"spin", LUMEN_SPIN[i]}, {"blur_radius", LUMEN_BLUR_RADIUS}};
    nodes.push_back(node);
  }

  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  const auto add_set = [&](const Pictures& pics) {
    const int first = static_cast<int>(textures.size());
    for (const auto* picture : {&pics.color, &pics.normal, &pics.orm, &pics.occlusion}) {
      const Bytes png = png_rgba8(kPicture, kPicture, *picture);
      images.push_back({{"bufferView", add_buffer_view(d.bin, d.views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
      textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
    }
    return first;
  };
  const int body_tex = add_set(panel_pictures(0.85, 0.42, 0.25, seed));
  const int trim_tex = add_set(panel_pictures(0.05, 0.55, 0.7, seed + 1));
  const auto textured = [&](const char* name, std::array<float, 3> colour, int first, float metallic, float roughness) {
    return nlohmann::json{
        {"name", name},
        {"pbrMetallicRoughness",
         {{"baseColorFactor", {colour[0], colour[1], colour[2], 1.0f}}, {"baseColorTexture", {{"index", first}}},
          {"metallicRoughnessTexture", {{"index", first + 2}}}, {"metallicFactor", metallic}, {"roughnessFactor", roughness}}},
        {"normalTexture", {{"index", first + 1}}},
        {"occlusionTexture", {{"index", first + 3}}},
    };
  };
  const auto glowing = [&](const char* name, std::array<float, 3> colour) {
    return nlohmann::json{{"name", name},
                          {"pbrMetallicRoughness", {{"baseColorFactor", {colour[0], colour[1], colour[2], 1.0f}}, {"metallicFactor", 0.0f}, {"roughnessFactor", 0.4f}}},
                          {"emissiveFactor", colour}};
  };
  const nlohmann::json materials = nlohmann::json::array({
      textured("body", rgb(look.body), body_tex, 1.0f, 1.0f),
      glowing("accent", rgb(look.accent)),
      glowing("eye", {1.0f, 0.86f, 0.6f}),
      textured("trim", {1.0f, 1.0f, 1.0f}, trim_tex, 1.0f, 1.0f),
  });
  while (d.bin.size() % 4) d.bin.push_back(0);
  const nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0, 1, 2, 3, 4, 5}}}}},
      {"nodes", nodes},
      {"meshes", d.meshes},
      {"materials", materials},
      {"textures", textures},
      {"images", images},
      {"samplers", {{{"magFilter", kLinear}, {"minFilter", kLinearMipmapLinear}, {"wrapS", kRepeat}, {"wrapT", kRepeat}}}},
      {"accessors", d.accessors},
      {"bufferViews", d.views},
      {"buffers", {{{"byteLength", d.bin.size()}}}},
  };
  return glb(doc, std::move(d.bin));
}

}  // namespace

void make_drones(const std::filesystem::path& out) {
  std::uint32_t seed = 0x64726F6E;  // "dron"
  for (std::size_t k = 0; k < cargo::DRONE_SKIN_COUNT; ++k)
    write_file(out / std::string(cargo::SKINS[k].file), drone_glb(AIRFRAMES[k], cargo::SKINS[k], seed++));
}

}  // namespace assetgen
