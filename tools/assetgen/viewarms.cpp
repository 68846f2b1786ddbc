// The eight first-person arms models (binary glTF), viewarms_<outfit>.glb, and the shared normal map of
// their cloth, viewarms_normal.png (2048 x 2048, a fine weave with seams). Each model's scene holds one
// rig root whose direct children are the six joint nodes "upper_arm.L/.R", "forearm.L/.R", "hand.L/.R"
// (translation only, in the rig's frame: ".L" toward -X, the face toward -Z) and, beside the rig at the
// scene's root, one skinned mesh over them: per arm a shoulder pad, the upper sleeve, the forearm sleeve and a ribbed cuff at the wrist, each
// vertex with positions, normals, texture coordinates, tangents, four 16-bit joints and four weights
// summing to 1. One material: the outfit's colour, metallic-roughness (with occlusion in red) and emissive
// pictures (2048 x 2048: the upper sleeve, forearm sleeve, cuff and pad regions, a glowing seam strip on
// the forearm) and a 1 x 1 stand-in normal texture, which the game replaces by the shared map.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

using namespace mesh;
constexpr int kPicture = 2048, kNormalPicture = 2048, kStandIn = 1;
// The pictures' noise is laid out on a grid of kLookGrid a side, whatever their size: a larger picture
// shows the same camouflage, grain and folds, only sharper.
constexpr double kLookGrid = 512.0, kGrid = kPicture / kLookGrid;

// The joints in the skin's order; the left side's points (the right side mirrors x).
constexpr std::array<const char*, 6> kJointNames = {"upper_arm.L", "upper_arm.R", "forearm.L", "forearm.R", "hand.L", "hand.R"};
enum Joint : std::uint16_t { UpperL, UpperR, ForeL, ForeR, HandL, HandR };
constexpr Vec3 kShoulder = {-0.24f, 1.49f, 0.03f};
constexpr Vec3 kElbow = {-0.3927f, 1.2213f, 0.0544f};
constexpr Vec3 kWrist = {-0.5099f, 0.9868f, -0.0573f};

// The picture's regions, a 2 x 2 grid: (u0, v0, u1, v1).
enum Region { UpperSleeve, ForeSleeve, Cuff, Pad };
constexpr std::array<std::array<float, 4>, 4> kRegions = {{
    {0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f},
}};
// Where around the forearm sleeve the glowing seam strip runs (its share of the circumference).
constexpr float kStripFrom = 0.22f, kStripTo = 0.26f;

// One outfit's sleeves (linear colours): the jacket, its camouflage and share, the cuff, the shoulder pad,
// the pad's roughness and metalness, and the seam strip's glow.
struct ArmsLook {
  const char* name;
  Vec3 jacket, camo;
  float camo_share;
  Vec3 cuff, pad;
  float pad_roughness, pad_metal;
  Vec3 glow;
};
constexpr std::array<ArmsLook, 8> kLooks = {{
    {"vanguard", {0.16f, 0.17f, 0.13f}, {0.06f, 0.06f, 0.04f}, 0.35f, {0.03f, 0.03f, 0.03f}, {0.08f, 0.1f, 0.07f}, 0.5f, 0.1f, {0.02f, 0.05f, 0.02f}},
    {"canopy", {0.12f, 0.16f, 0.06f}, {0.03f, 0.05f, 0.02f}, 0.55f, {0.04f, 0.03f, 0.02f}, {0.07f, 0.09f, 0.04f}, 0.6f, 0.05f, {0.03f, 0.06f, 0.01f}},
    {"glacier", {0.55f, 0.62f, 0.72f}, {0.8f, 0.85f, 0.9f}, 0.3f, {0.05f, 0.06f, 0.08f}, {0.1f, 0.22f, 0.5f}, 0.35f, 0.1f, {0.02f, 0.09f, 0.16f}},
    {"nightfall", {0.03f, 0.03f, 0.035f}, {0.05f, 0.05f, 0.06f}, 0.25f, {0.01f, 0.01f, 0.01f}, {0.015f, 0.015f, 0.02f}, 0.25f, 0.2f, {0.12f, 0.02f, 0.02f}},
    {"freight", {0.5f, 0.08f, 0.05f}, {0.3f, 0.05f, 0.03f}, 0.2f, {0.04f, 0.03f, 0.02f}, {0.6f, 0.05f, 0.03f}, 0.35f, 0.15f, {0.14f, 0.07f, 0.01f}},
    {"heirloom", {0.3f, 0.22f, 0.08f}, {0.4f, 0.3f, 0.1f}, 0.15f, {0.05f, 0.03f, 0.02f}, {0.6f, 0.42f, 0.12f}, 0.25f, 0.9f, {0.12f, 0.08f, 0.02f}},
    {"wraith", {0.6f, 0.2f, 0.45f}, {0.2f, 0.05f, 0.15f}, 0.3f, {0.03f, 0.02f, 0.03f}, {0.5f, 0.15f, 0.38f}, 0.35f, 0.1f, {0.1f, 0.03f, 0.14f}},
    {"arctic", {0.85f, 0.87f, 0.9f}, {0.55f, 0.58f, 0.6f}, 0.35f, {0.05f, 0.05f, 0.06f}, {0.65f, 0.68f, 0.7f}, 0.4f, 0.05f, {0.03f, 0.08f, 0.12f}},
}};

Vec3 mirrored(Vec3 p, int side) { return side == 0 ? p : Vec3{-p[0], p[1], p[2]}; }

// A vertex bound to `a` and, by `blend`, to `b` (the second weight is 1 - the first, so they sum to 1).
void vertex(SkinnedVertices& v, Vec3 p, Vec3 n, Vec3 tangent, Region region, float s, float t, std::uint16_t a, std::uint16_t b,
            float blend) {
  const auto& r = kRegions[region];
  v.positions.push_back(p);
  v.normals.push_back(unit(n));
  v.uv.push_back({r[0] + (r[2] - r[0]) * s, r[1] + (r[3] - r[1]) * t});
  const Vec3 tu = unit(tangent);
  v.tangents.push_back({tu[0], tu[1], tu[2], 1.0f});
  const float wb = blend <= 0.0f || a == b ? 0.0f : blend;
  v.joints.push_back({a, wb > 0.0f ? b : std::uint16_t{0}, 0, 0});
  v.weights.push_back({1.0f - wb, wb, 0.0f, 0.0f});
}

void grid_indices(SkinnedVertices& v, std::uint32_t first, int rows, int cols) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const std::uint32_t a = first + std::uint32_t(i * (cols + 1) + j), w = std::uint32_t(cols + 1);
      v.indices.insert(v.indices.end(), {a, a + w + 1, a + 1, a, a + w, a + w + 1});
    }
  }
}

// One sleeve tube from `from` to `to`: its radius along the tube (t 0..1) from `radius`, bound to `a`
// and blended into `b` by `blend` (t), rings closed in at both ends.
struct TubeShape {
  Vec3 from, to;
  float (*radius)(float t);
  Region region;
  std::uint16_t a, b;
  float (*blend)(float t);
};

void tube(SkinnedVertices& v, const TubeShape& shape) {
  constexpr int kAround = 24, kAlong = 14;
  const Vec3 axis = unit(sub(shape.to, shape.from));
  const Vec3 side = unit(cross({0, 0, 1}, axis));
  const Vec3 deep = unit(cross(side, axis));
  const std::uint32_t first = std::uint32_t(v.positions.size());
  for (int i = 0; i <= kAlong; ++i) {
    const float t = float(i) / kAlong;
    const float r = shape.radius(t);
    const Vec3 centre = add(shape.from, scale(sub(shape.to, shape.from), t));
    for (int j = 0; j <= kAround; ++j) {
      const float ang = float(2.0 * kPi * j / kAround);
      const Vec3 out = add(scale(side, std::cos(ang)), scale(deep, std::sin(ang)));
      const Vec3 around = add(scale(side, -std::sin(ang)), scale(deep, std::cos(ang)));
      vertex(v, add(centre, scale(out, r)), out, around, shape.region, float(j) / kAround, t, shape.a, shape.b, shape.blend(t));
    }
  }
  grid_indices(v, first, kAlong, kAround);
}

// The ends of a sleeve close in over their last few per cent.
float closed(float t, float r) {
  const float end = std::min(t, 1.0f - t);
  return r * float(0.35 + 0.65 * smoothstep(0.0, 0.06, end));
}
// The cuff closes only at the elbow's end; the glove's wrist goes into its open end.
float open_end(float t, float r) { return r * float(0.35 + 0.65 * smoothstep(0.0, 0.06, t)) * (1.0f - 0.08f * t); }
float upper_radius(float t) { return closed(t, 0.07f - 0.01f * t + 0.004f * float(std::sin(t * 9.0))); }
float fore_radius(float t) { return closed(t, 0.064f - 0.012f * t + 0.003f * float(std::sin(t * 13.0))); }
float cuff_radius(float t) { return open_end(t, 0.056f + 0.0015f * float(std::cos(t * 2.0 * kPi * 5.0))); }
float into_forearm(float t) { return t > 0.8f ? 0.5f * float(smoothstep(0.8, 1.0, t)) : 0.0f; }
float from_upper(float t) { return t < 0.15f ? 0.5f * (1.0f - float(smoothstep(0.0, 0.15, t))) : 0.0f; }
float into_hand(float t) { return 0.35f * float(smoothstep(0.5, 1.0, t)); }

// The shoulder pad: the upper half of a flattened ellipsoid over the shoulder, bound to the upper arm.
void pad(SkinnedVertices& v, Vec3 c, Vec3 r, std::uint16_t joint) {
  constexpr int kLat = 10, kLon = 20;
  const std::uint32_t first = std::uint32_t(v.positions.size());
  for (int i = 0; i <= kLat; ++i) {
    const float lat = float(-0.2 + (kPi / 2 + 0.2) * i / kLat);
    for (int j = 0; j <= kLon; ++j) {
      const float lon = float(2.0 * kPi * j / kLon - kPi);
      const Vec3 d = {std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon)};
      const Vec3 p = {c[0] + r[0] * d[0], c[1] + r[1] * d[1], c[2] + r[2] * d[2]};
      vertex(v, p, {d[0] / r[0], d[1] / r[1], d[2] / r[2]}, {std::cos(lon), 0, std::sin(lon)}, Pad, float(j) / kLon,
             float(i) / kLat, joint, joint, 0.0f);
    }
  }
  grid_indices(v, first, kLat, kLon);
}

SkinnedVertices arms_mesh() {
  SkinnedVertices v;
  for (int s = 0; s < 2; ++s) {
    const auto j = [s](Joint left) { return std::uint16_t(left + s); };
    const Vec3 shoulder = mirrored(kShoulder, s), elbow = mirrored(kElbow, s), wrist = mirrored(kWrist, s);
    const Vec3 up_dir = unit(sub(elbow, shoulder)), fore_dir = unit(sub(wrist, elbow));
    tube(v, {sub(shoulder, scale(up_dir, 0.05f)), add(elbow, scale(up_dir, 0.03f)), upper_radius, UpperSleeve, j(UpperL),
             j(ForeL), into_forearm});
    tube(v, {sub(elbow, scale(fore_dir, 0.035f)), sub(wrist, scale(fore_dir, 0.045f)), fore_radius, ForeSleeve, j(ForeL),
             j(UpperL), from_upper});
    tube(v, {sub(wrist, scale(fore_dir, 0.06f)), add(wrist, scale(fore_dir, 0.004f)), cuff_radius, Cuff, j(ForeL), j(HandL),
             into_hand});
    pad(v, add(shoulder, {s == 0 ? -0.01f : 0.01f, -0.01f, 0.0f}), {0.08f, 0.06f, 0.085f}, j(UpperL));
  }
  return v;
}

struct Pictures {
  std::vector<std::uint8_t> color, data, glow;  // RGB
};

Pictures pictures(const ArmsLook& look, std::uint32_t seed) {
  Pictures p;
  const std::size_t size = std::size_t(kPicture) * kPicture * 3;
  p.color.resize(size);
  p.data.resize(size);
  p.glow.assign(size, 0);
  for (int y = 0; y < kPicture; ++y) {
    for (int x = 0; x < kPicture; ++x) {
      const float u = (x + 0.5f) / kPicture, t = (y + 0.5f) / kPicture;
      const int region = (u < 0.5f ? 0 : 1) + (t < 0.5f ? 0 : 2);
      const float s = std::fmod(u * 2.0f, 1.0f), tt = std::fmod(t * 2.0f, 1.0f);
      Vec3 c = look.jacket;
      double shade = 1.0;
      float rough = 0.88f, metal = 0.0f;
      if (region == UpperSleeve || region == ForeSleeve) {
        const double blob = smoothstep(0.05, 0.2, fbm(x / kGrid / 36.0, y / kGrid / 36.0, 4, seed + std::uint32_t(region)));
        for (int k = 0; k < 3; ++k) c[k] = float(c[k] * (1.0 - look.camo_share * blob) + look.camo[k] * look.camo_share * blob);
        shade = 0.88 + 0.12 * fbm(x / kGrid / 5.0, y / kGrid / 5.0, 2, seed + 77);
        if (std::abs(s - 0.75f) < 0.012f) shade *= 0.55;                             // the seam underneath
        if (std::abs(std::sin(tt * 2.0 * kPi * 4.0 + 0.6 * fbm(x / kGrid / 20.0, 1.0, 2, seed + 9))) > 0.985) shade *= 0.8;  // folds
        if (region == ForeSleeve && s >= kStripFrom && s < kStripTo && tt > 0.12f && tt < 0.88f) {
          const std::size_t i = (std::size_t(y) * kPicture + x) * 3;
          for (int k = 0; k < 3; ++k) p.glow[i + k] = srgb_byte(look.glow[k] * 1.5);
          c = {0.02f, 0.02f, 0.02f};
        }
      } else if (region == Cuff) {
        c = look.cuff;
        shade = std::fmod(tt * 12.0f, 1.0f) < 0.5f ? 1.0 : 0.7;  // ribbing
        rough = 0.7f;
      } else {
        c = look.pad;
        shade = 0.92 + 0.08 * fbm(x / kGrid / 8.0, y / kGrid / 8.0, 2, seed + 31);
        if (std::fmod(tt * 5.0f, 1.0f) < 0.07f) shade *= 0.6;  // stitched rows
        rough = look.pad_roughness;
        metal = look.pad_metal;
      }
      const std::size_t i = (std::size_t(y) * kPicture + x) * 3;
      for (int k = 0; k < 3; ++k) p.color[i + k] = srgb_byte(std::clamp(double(c[k]) * shade, 0.0, 1.0));
      p.data[i] = std::uint8_t(std::lround(255 * std::clamp(shade, 0.6, 1.0)));  // occlusion
      p.data[i + 1] = std::uint8_t(std::lround(rough * 255));
      p.data[i + 2] = std::uint8_t(std::lround(metal * 255));
    }
  }
  return p;
}

nlohmann::json primitive(Bytes& bin, nlohmann::json& views, nlohmann::json& accessors, const SkinnedVertices& v) {
  return {{"attributes",
           {{"POSITION", add_accessor(bin, views, accessors, v.positions, kFloat, "VEC3", kArrayBuffer, true)},
            {"NORMAL", add_accessor(bin, views, accessors, v.normals, kFloat, "VEC3", kArrayBuffer)},
            {"TEXCOORD_0", add_accessor(bin, views, accessors, v.uv, kFloat, "VEC2", kArrayBuffer)},
            {"TANGENT", add_accessor(bin, views, accessors, v.tangents, kFloat, "VEC4", kArrayBuffer)},
            {"JOINTS_0", add_accessor(bin, views, accessors, v.joints, kUnsignedShort, "VEC4", kArrayBuffer)},
            {"WEIGHTS_0", add_accessor(bin, views, accessors, v.weights, kFloat, "VEC4", kArrayBuffer)}}},
          {"indices", add_accessor(bin, views, accessors, v.indices, kUnsignedInt, "SCALAR", kIndexBuffer)},
          {"material", 0}};
}

Vec3 joint_point(std::size_t j) {
  const Vec3 left = j < 2 ? kShoulder : j < 4 ? kElbow : kWrist;
  return mirrored(left, int(j % 2));
}

Bytes arms_glb(const ArmsLook& look, std::uint32_t seed) {
  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  const nlohmann::json arms = primitive(bin, views, accessors, arms_mesh());
  std::vector<float> binds;
  for (std::size_t j = 0; j < kJointNames.size(); ++j) {
    const Vec3 p = joint_point(j);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p[0], -p[1], -p[2], 1};
    binds.insert(binds.end(), m, m + 16);
  }
  const int bind_view = add_buffer_view(bin, views, binds.data(), binds.size() * sizeof(float), 0);
  accessors.push_back({{"bufferView", bind_view}, {"componentType", kFloat}, {"count", kJointNames.size()}, {"type", "MAT4"}});
  const int bind_accessor = int(accessors.size() - 1);

  const Pictures pics = pictures(look, seed);
  const std::vector<std::uint8_t> stand_in = {128, 128, 255};
  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  const std::array<std::pair<const std::vector<std::uint8_t>*, int>, 4> pngs = {
      {{&pics.color, kPicture}, {&pics.data, kPicture}, {&pics.glow, kPicture}, {&stand_in, kStandIn}}};
  for (const auto& [picture, side] : pngs) {
    const Bytes png = png_rgb8(side, side, *picture);
    images.push_back({{"bufferView", add_buffer_view(bin, views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
    textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
  }
  nlohmann::json nodes = nlohmann::json::array();
  nodes.push_back({{"name", "arms_rig"}, {"children", nlohmann::json::array()}});
  nlohmann::json skin_joints = nlohmann::json::array();
  for (std::size_t j = 0; j < kJointNames.size(); ++j) {
    nodes.push_back({{"name", kJointNames[j]}, {"translation", joint_point(j)}});
    nodes[0]["children"].push_back(j + 1);
    skin_joints.push_back(j + 1);
  }
  nodes.push_back({{"name", std::string(look.name) + "_arms"}, {"mesh", 0}, {"skin", 0}});
  const nlohmann::json material = {
      {"name", std::string(look.name) + "_sleeves"},
      {"pbrMetallicRoughness",
       {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 1}}}, {"metallicFactor", 1.0}, {"roughnessFactor", 1.0}}},
      {"occlusionTexture", {{"index", 1}}},
      {"emissiveTexture", {{"index", 2}}},
      {"emissiveFactor", {1.0, 1.0, 1.0}},
      {"normalTexture", {{"index", 3}}},
  };
  while (bin.size() % 4) bin.push_back(0);
  const nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"scene", 0},
      {"scenes", {{{"name", "viewarms"}, {"nodes", {0, kJointNames.size() + 1}}}}},
      {"nodes", nodes},
      {"skins", {{{"joints", skin_joints}, {"inverseBindMatrices", bind_accessor}, {"skeleton", 0}}}},
      {"meshes", {{{"name", std::string(look.name) + "_arms"}, {"primitives", {arms}}}}},
      {"materials", {material}},
      {"textures", textures},
      {"images", images},
      {"samplers", {{{"magFilter", kLinear}, {"minFilter", kLinearMipmapLinear}, {"wrapS", kRepeat}, {"wrapT", kRepeat}}}},
      {"accessors", accessors},
      {"bufferViews", views},
      {"buffers", {{{"byteLength", bin.size()}}}},
  };
  return glb(doc, std::move(bin));
}

// The sleeves' shared normal map: a twill weave with a faint irregularity and a few seams across.
Bytes normal_map(std::uint32_t seed) {
  std::vector<std::uint8_t> rgb(std::size_t(kNormalPicture) * kNormalPicture * 3);
  for (int y = 0; y < kNormalPicture; ++y) {
    for (int x = 0; x < kNormalPicture; ++x) {
      const double twill = 2.0 * kPi * (x + y) / 12.0;
      double wx = 0.09 * std::sin(twill) + 0.03 * value_noise(x / 23.0, y / 23.0, seed);
      double wy = 0.09 * std::sin(twill) + 0.03 * value_noise(x / 23.0 + 7, y / 23.0, seed);
      const int seam = y % 512;
      if (seam < 6) wy += 0.35 * (seam < 3 ? 1.0 : -1.0);
      const double nz = std::sqrt(std::max(0.0, 1.0 - wx * wx - wy * wy));
      const std::size_t i = (std::size_t(y) * kNormalPicture + x) * 3;
      rgb[i] = std::uint8_t(std::lround((0.5 + 0.5 * wx) * 255));
      rgb[i + 1] = std::uint8_t(std::lround((0.5 + 0.5 * wy) * 255));
      rgb[i + 2] = std::uint8_t(std::lround((0.5 + 0.5 * nz) * 255));
    }
  }
  return png_rgb8(kNormalPicture, kNormalPicture, rgb);
}

}  // namespace

void make_viewarms(const std::filesystem::path& out) {
  constexpr std::uint32_t kSeed = 0x61726D73;  // "arms"; each look takes the next, the normal map the last
  // Each model, and the normal map, on a thread of its own.
  run_each(kLooks.size() + 1, [&](std::size_t i) {
    if (i == kLooks.size()) {
      write_file(out / "viewarms_normal.png", normal_map(kSeed + std::uint32_t(i)));
      return;
    }
    write_file(out / (std::string("viewarms_") + kLooks[i].name + ".glb"), arms_glb(kLooks[i], kSeed + std::uint32_t(i)));
  });
}

}  // namespace assetgen
