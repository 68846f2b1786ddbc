// The eight soldier body models (binary glTF), character_<outfit>.glb, and the shared normal map of their
// cloth, character_normal.png (4096 x 4096). Every model has one rig root with the seventeen joint nodes as its direct
// children (translation only: pelvis at 1.0, the rig about 1.86 tall, ".L" toward -X, the face toward
// -Z), one skin over them, and two skinned meshes on one UV layout: the body (trousers, jacket, vest,
// knee pads, boots, neck, head and helmet) named after the outfit, and "hands" (the gloves). Each vertex
// has positions, normals, texture coordinates, tangents, four 16-bit joints and four weights summing to 1.
// One material: the outfit's colour and metallic-roughness pictures (4096 x 4096; the layout's regions
// painted with the outfit's surfaces as the soldier figure wears them: recipe colour times outfit texture,
// its roughness and metalness) and a 2 x 2 stand-in normal texture, which the game replaces by the shared
// map, and an emissive picture of the outfit's light lines (4096 x 4096, black but for the lines). Beside
// them, each outfit's portrait card for the skins screen, portrait_<outfit>.png.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/actors/outfit.h"
#include "body_layout.h"
#include "common.h"
#include "groups.h"
#include "outfit_patterns.h"

namespace assetgen {
namespace {

using namespace mesh;
constexpr int kPicture = body_layout::PICTURE, kNormalPicture = 4096, kStandIn = 2;
// The colour pictures' grain is laid out on a grid of kLookGrid a side, whatever their size: a larger
// picture shows the same mottling, only sharper.
constexpr double kLookGrid = 512.0, kGrid = kPicture / kLookGrid;

constexpr std::array<const char*, 17> kJointNames = {
    "pelvis", "spine", "chest", "neck", "head", "upper_arm.L", "upper_arm.R", "forearm.L", "forearm.R",
    "hand.L", "hand.R", "thigh.L", "thigh.R", "shin.L", "shin.R", "foot.L", "foot.R",
};
constexpr std::array<Vec3, 17> kJoints = {{
    {0, 1.0f, 0},       {0, 1.16f, 0},      {0, 1.34f, 0},      {0, 1.52f, 0},     {0, 1.67f, 0},
    {-0.19f, 1.46f, 0}, {0.19f, 1.46f, 0},  {-0.22f, 1.17f, 0}, {0.22f, 1.17f, 0}, {-0.24f, 0.91f, 0},
    {0.24f, 0.91f, 0},  {-0.1f, 0.95f, 0},  {0.1f, 0.95f, 0},   {-0.1f, 0.51f, 0}, {0.1f, 0.51f, 0},
    {-0.1f, 0.09f, 0},  {0.1f, 0.09f, 0},
}};
enum Joint : std::uint16_t { Pelvis, Spine, Chest, Neck, Head, ArmL, ArmR, ForeL, ForeR, HandL, HandR, ThighL, ThighR, ShinL, ShinR, FootL, FootR };

// The layout's regions, a 3 x 2 grid of the picture: (u0, v0, u1, v1). The vest's cell is split: the plate
// carrier and the pack alone above (where the decals are painted), the pads below.
enum Region { Trousers, Jacket, Vest, Helmet, Skin, Boots, Plates, Pack };
constexpr std::size_t kRegionCount = 8;
constexpr std::array<std::array<float, 4>, kRegionCount> kRegions = {{
    {0.0f, 0.0f, 0.333f, 0.5f}, {0.333f, 0.0f, 0.667f, 0.5f}, {0.667f, body_layout::PACK_RECT[3], 1.0f, 0.5f},
    {0.0f, 0.5f, 0.333f, 1.0f}, {0.333f, 0.5f, 0.667f, 1.0f}, {0.667f, 0.5f, 1.0f, 1.0f}, body_layout::PLATE_RECT,
    body_layout::PACK_RECT,
}};

// The outfits in OutfitId order; each body wears its outfit's surfaces (the soldier figure's recipes).
constexpr std::array<OutfitId, 8> kOutfits = {OutfitId::Vanguard, OutfitId::Canopy, OutfitId::Glacier, OutfitId::Nightfall,
                                              OutfitId::Freight, OutfitId::Heirloom, OutfitId::Wraith, OutfitId::Arctic};
constexpr double kPatternRepeats = 2.0;  // times an outfit texture repeats across a region at tiling 1
constexpr Vec3 kSkinTone = {0.42f, 0.27f, 0.19f};
constexpr Vec3 kGlove = {0.025f, 0.025f, 0.03f};


// A vertex bound to `a` and, by `blend`, to `b` (the weights sum to 1 exactly: the second is 1 - the first).
void vertex(SkinnedVertices& v, Vec3 p, Vec3 n, Region region, float s, float t, std::uint16_t a, std::uint16_t b, float blend) {
  const auto& r = kRegions[region];
  v.positions.push_back(p);
  v.normals.push_back(unit(n));
  v.uv.push_back({r[0] + (r[2] - r[0]) * s, r[1] + (r[3] - r[1]) * t});
  const Vec3 tangent = unit(cross({0, 1, 0}, n)[0] == 0 && cross({0, 1, 0}, n)[2] == 0 ? Vec3{1, 0, 0} : cross({0, 1, 0}, n));
  v.tangents.push_back({tangent[0], tangent[1], tangent[2], 1.0f});
  const float wb = blend <= 0.0f || a == b ? 0.0f : blend;
  v.joints.push_back({a, wb > 0.0f ? b : std::uint16_t{0}, 0, 0});
  v.weights.push_back({1.0f - wb, wb, 0.0f, 0.0f});
}

// The triangles of a grid of rings, wound so that their faces point outwards (rings run from `from` to `to`
// and around from `side` towards `deep`).
void grid_indices(SkinnedVertices& v, std::uint32_t first, int rows, int cols) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      const std::uint32_t a = first + std::uint32_t(i * (cols + 1) + j), w = std::uint32_t(cols + 1);
      v.indices.insert(v.indices.end(), {a, a + w + 1, a + 1, a, a + w, a + w + 1});
    }
  }
}

// A tube from `from` to `to` with elliptic rings (x across, z deep), bound to `a`, blending into `b`
// over its last quarter; rings closed at both ends by a pinched cap.
void tube(SkinnedVertices& v, Vec3 from, Vec3 to, float rx0, float rz0, float rx1, float rz1, Region region, std::uint16_t a,
          std::uint16_t b) {
  constexpr int kAround = body_layout::AROUND, kAlong = body_layout::ALONG;
  const Vec3 axis = unit(sub(to, from));
  const Vec3 side = std::abs(axis[1]) > 0.9f ? Vec3{1, 0, 0} : unit(cross({0, 1, 0}, axis));
  const Vec3 deep = unit(cross(side, axis));
  const std::uint32_t first = std::uint32_t(v.positions.size());
  for (int i = 0; i <= kAlong; ++i) {
    const float t = float(i) / kAlong;
    // The ends close in to a third of the radius.
    const float pinch = body_layout::pinch(i);
    const float rx = (rx0 + (rx1 - rx0) * t) * pinch, rz = (rz0 + (rz1 - rz0) * t) * pinch;
    const Vec3 centre = add(from, scale(sub(to, from), t));
    const float blend = t > 0.75f ? 0.5f * float(smoothstep(0.75, 1.0, t)) : 0.0f;
    for (int j = 0; j <= kAround; ++j) {
      const float ang = float(2.0 * kPi * j / kAround);
      const Vec3 off = add(scale(side, rx * std::cos(ang)), scale(deep, rz * std::sin(ang)));
      const Vec3 n = add(scale(side, std::cos(ang) / std::max(rx, 1e-3f)), scale(deep, std::sin(ang) / std::max(rz, 1e-3f)));
      vertex(v, add(centre, off), n, region, float(j) / kAround, t, a, b, blend);
    }
  }
  grid_indices(v, first, kAlong, kAround);
}

// An ellipsoid (or its part above `from_lat`, -pi/2 .. pi/2) bound to one joint.
void ellipsoid(SkinnedVertices& v, Vec3 c, Vec3 r, Region region, std::uint16_t joint, float from_lat = float(-kPi / 2)) {
  constexpr int kLat = body_layout::LAT, kLon = body_layout::LON;
  const std::uint32_t first = std::uint32_t(v.positions.size());
  for (int i = 0; i <= kLat; ++i) {
    const float lat = from_lat + (float(kPi / 2) - from_lat) * float(i) / kLat;
    for (int j = 0; j <= kLon; ++j) {
      const float lon = float(2.0 * kPi * j / kLon - kPi);
      const Vec3 d = {std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon)};
      const Vec3 p = {c[0] + r[0] * d[0], c[1] + r[1] * d[1], c[2] + r[2] * d[2]};
      vertex(v, p, {d[0] / r[0], d[1] / r[1], d[2] / r[2]}, region, float(j) / kLon, float(i) / kLat, joint, joint, 0.0f);
    }
  }
  // Rings run from the bottom up: wind so the faces point outwards.
  for (int i = 0; i < kLat; ++i) {
    for (int j = 0; j < kLon; ++j) {
      const std::uint32_t a = first + std::uint32_t(i * (kLon + 1) + j), w = kLon + 1;
      v.indices.insert(v.indices.end(), {a, a + w + 1, a + 1, a, a + w, a + w + 1});
    }
  }
}

Vec3 at(Joint j) { return kJoints[j]; }
Vec3 offset(Joint j, Vec3 d) { return add(kJoints[j], d); }

SkinnedVertices body_mesh() {
  SkinnedVertices v;
  tube(v, {0, 0.86f, 0}, {0, 1.1f, 0}, 0.17f, 0.12f, 0.16f, 0.11f, Trousers, Pelvis, Spine);
  tube(v, {0, 1.06f, 0}, {0, 1.3f, 0}, 0.155f, 0.105f, 0.18f, 0.12f, Jacket, Spine, Chest);
  tube(v, {0, 1.26f, 0}, {0, 1.52f, 0}, 0.19f, 0.125f, 0.15f, 0.1f, Jacket, Chest, Neck);
  {
    using namespace body_layout;
    tube(v, {0, FROM, 0.0f}, {0, TO, 0.0f}, RX0, RZ0, RX1, RZ1, Plates, Spine, Chest);  // the plate carrier
  }
  tube(v, {0, 1.48f, 0}, {0, 1.62f, 0}, 0.06f, 0.06f, 0.055f, 0.055f, Skin, Neck, Head);
  ellipsoid(v, at(Head), {0.092f, 0.115f, 0.105f}, Skin, Head);
  ellipsoid(v, offset(Head, {0, 0.035f, 0.008f}), {0.122f, 0.11f, 0.132f}, Helmet, Head, -0.15f);
  {
    using namespace body_layout;
    ellipsoid(v, {PACK_CENTRE[0], PACK_CENTRE[1], PACK_CENTRE[2]}, {PACK_RADII[0], PACK_RADII[1], PACK_RADII[2]}, Pack, Chest);
  }
  for (int s = 0; s < 2; ++s) {
    const auto j = [s](Joint left) { return Joint(left + s); };
    tube(v, at(j(ArmL)), at(j(ForeL)), 0.062f, 0.062f, 0.05f, 0.05f, Jacket, j(ArmL), j(ForeL));
    ellipsoid(v, offset(j(ArmL), {0, 0.0f, 0}), {0.075f, 0.07f, 0.075f}, Vest, j(ArmL));  // shoulder pad
    tube(v, at(j(ForeL)), at(j(HandL)), 0.05f, 0.05f, 0.04f, 0.04f, Jacket, j(ForeL), j(HandL));
    tube(v, at(j(ThighL)), at(j(ShinL)), 0.085f, 0.09f, 0.065f, 0.068f, Trousers, j(ThighL), j(ShinL));
    ellipsoid(v, offset(j(ShinL), {0, 0.0f, -0.045f}), {0.06f, 0.065f, 0.04f}, Vest, j(ShinL));  // knee pad
    tube(v, at(j(ShinL)), offset(j(FootL), {0, -0.01f, 0}), 0.062f, 0.066f, 0.052f, 0.056f, Trousers, j(ShinL), j(FootL));
    tube(v, offset(j(FootL), {0, -0.06f, 0}), offset(j(FootL), {0, 0.09f, 0}), 0.058f, 0.062f, 0.056f, 0.06f, Boots, j(FootL), j(FootL));
    ellipsoid(v, offset(j(FootL), {0, -0.045f, -0.05f}), {0.06f, 0.05f, 0.135f}, Boots, j(FootL));
  }
  return v;
}

SkinnedVertices hands_mesh() {
  SkinnedVertices v;
  for (int s = 0; s < 2; ++s) ellipsoid(v, offset(Joint(HandL + s), {0, -0.07f, -0.01f}), {0.035f, 0.075f, 0.048f}, Boots, Joint(HandL + s));
  return v;
}

struct Pictures {
  std::vector<std::uint8_t> color, data, glow;  // RGB
};

// Each outfit's light lines (linear; its card names their colour).
constexpr std::array<Vec3, 8> kLightLines = {{
    {0.1f, 0.75f, 1.0f},   // vanguard: cyan
    {0.2f, 0.9f, 0.15f},   // canopy: green
    {0.8f, 0.9f, 1.0f},    // glacier: ice-white
    {1.0f, 0.06f, 0.04f},  // nightfall: red
    {1.0f, 0.45f, 0.05f},  // freight: amber
    {1.0f, 0.8f, 0.55f},   // heirloom: warm white
    {0.55f, 0.15f, 1.0f},  // wraith: violet
    {0.35f, 0.7f, 1.0f},   // arctic: ice-blue
}};
constexpr float kLineHalfWidth = 0.008f;  // of a region's s (around its tubes)

// Whether (s, t) of `region` lies on a light line: along the jacket's and the trousers' tubes at their
// front, back and flanks (s a multiple of a quarter), round the plate carrier's foot (under the chest's
// decal) and round the helmet above its rim.
bool on_light_line(int region, float s, float t) {
  const auto near = [](float a, float b) { return std::abs(a - b) < kLineHalfWidth; };
  if (region == Jacket || region == Trousers) return near(s, std::round(4.0f * s) / 4.0f) && t > 0.12f && t < 0.88f;
  if (region == Plates) return std::abs(t - 0.14f) < 2.0f * kLineHalfWidth;
  if (region == Helmet) return std::abs(t - 0.22f) < 2.0f * kLineHalfWidth;
  return false;
}

// The surface a region wears, as the soldier figure's parts of that region: the body shell (trousers and
// jacket), the carrier (plate carrier, pack and pads), the helmet shell (the carrier's where the outfit wears gear
// on its head instead) and the boot shell; none for the skin. The gloves (the boots' last column) are
// plain.
std::optional<actors::outfit::SurfaceRecipe> region_recipe(OutfitId outfit, int region) {
  namespace o = actors::outfit;
  switch (region) {
    case Trousers: case Jacket: return o::surface_recipe(outfit, o::BodyShell);
    case Vest: case Plates: case Pack: return o::surface_recipe(outfit, o::Carrier);
    case Helmet: {
      const auto shell = o::surface_recipe(outfit, o::HelmetShell);
      return shell ? shell : o::surface_recipe(outfit, o::Carrier);
    }
    case Boots: return o::surface_recipe(outfit, o::BootShell);
    default: return std::nullopt;
  }
}

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// A recipe's linear colour at (s, t) of its region: its colour times the outfit texture, if it has one.
Vec3 recipe_colour(const actors::outfit::SurfaceRecipe& recipe, double s, double t) {
  std::array<double, 3> pattern = {1.0, 1.0, 1.0};
  if (recipe.pattern) {
    const double k = kPatternRepeats * recipe.tiling;
    pattern = *outfit_pattern_colour(*recipe.pattern, s * k, t * k);
  }
  Vec3 c;
  for (int i = 0; i < 3; ++i) c[i] = float(srgb_to_linear(recipe.base_colour[i]) * pattern[i]);
  return c;
}

// A region's mean colour as the body wears it (the skin's tone where the outfit has no surface there),
// sampled on a square grid of kTintSamples a side: the flat colours of the portrait cards.
constexpr int kTintSamples = 16;
Vec3 region_tint(OutfitId outfit, int region) {
  const auto recipe = region_recipe(outfit, region);
  if (!recipe) return kSkinTone;
  Vec3 sum{0, 0, 0};
  for (int j = 0; j < kTintSamples; ++j) {
    for (int i = 0; i < kTintSamples; ++i) {
      const Vec3 c = recipe_colour(*recipe, (i + 0.5) / kTintSamples, (j + 0.5) / kTintSamples);
      for (int k = 0; k < 3; ++k) sum[k] += c[k];
    }
  }
  for (float& v : sum) v /= float(kTintSamples * kTintSamples);
  return sum;
}

Pictures pictures(OutfitId outfit, std::uint32_t seed) {
  Pictures p;
  p.color.resize(std::size_t(kPicture) * kPicture * 3);
  p.data.resize(p.color.size());
  p.glow.assign(p.color.size(), 0);
  const Vec3 line = kLightLines[std::size_t(outfit)];
  for (int y = 0; y < kPicture; ++y) {
    for (int x = 0; x < kPicture; ++x) {
      const float u = (x + 0.5f) / kPicture, t = (y + 0.5f) / kPicture;
      int region = 0;
      for (int r = 0; r < int(kRegionCount); ++r) {
        if (u >= kRegions[r][0] && u < kRegions[r][2] && t >= kRegions[r][1] && t < kRegions[r][3]) region = r;
      }
      const auto& rr = kRegions[region];
      const float s = (u - rr[0]) / (rr[2] - rr[0]), tt = (t - rr[1]) / (rr[3] - rr[1]);
      const bool glove = region == Boots && s >= 0.999f;
      const auto recipe = glove ? std::nullopt : region_recipe(outfit, region);
      Vec3 c = glove ? kGlove : kSkinTone;
      float rough = region == Skin ? 0.6f : 0.82f, metal = 0.0f;
      if (recipe) {
        c = recipe_colour(*recipe, s, tt);
        rough = recipe->roughness;
        metal = recipe->metallic;
      } else if (region == Skin && tt > 0.55f && tt < 0.62f && (std::abs(s - 0.38f) < 0.05f || std::abs(s - 0.62f) < 0.05f)) {
        c = {0.02f, 0.02f, 0.02f};  // the eyes, on the face (the front of the head's longitudes)
      }
      const double shade = region == Skin || glove ? 1.0 : 0.92 + 0.08 * fbm(x / kGrid / 6.0, y / kGrid / 6.0, 2, seed + 77);
      const std::size_t i = (std::size_t(y) * kPicture + x) * 3;
      for (int k = 0; k < 3; ++k) p.color[i + k] = srgb_byte(std::clamp(double(c[k]) * shade, 0.0, 1.0));
      p.data[i] = 255;  // occlusion
      p.data[i + 1] = std::uint8_t(std::lround(rough * 255));
      p.data[i + 2] = std::uint8_t(std::lround(metal * 255));
      if (!glove && on_light_line(region, s, tt))
        for (int k = 0; k < 3; ++k) p.glow[i + k] = srgb_byte(line[k]);
    }
  }
  return p;
}

nlohmann::json primitive(Bytes& bin, nlohmann::json& views, nlohmann::json& accessors, const SkinnedVertices& v) {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Vec3& p : v.positions)
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  const int position = add_accessor(bin, views, accessors, v.positions, kFloat, "VEC3", kArrayBuffer);
  accessors[position]["min"] = lo;
  accessors[position]["max"] = hi;
  return {{"attributes",
           {{"POSITION", position},
            {"NORMAL", add_accessor(bin, views, accessors, v.normals, kFloat, "VEC3", kArrayBuffer)},
            {"TEXCOORD_0", add_accessor(bin, views, accessors, v.uv, kFloat, "VEC2", kArrayBuffer)},
            {"TANGENT", add_accessor(bin, views, accessors, v.tangents, kFloat, "VEC4", kArrayBuffer)},
            {"JOINTS_0", add_accessor(bin, views, accessors, v.joints, kUnsignedShort, "VEC4", kArrayBuffer)},
            {"WEIGHTS_0", add_accessor(bin, views, accessors, v.weights, kFloat, "VEC4", kArrayBuffer)}}},
          {"indices", add_accessor(bin, views, accessors, v.indices, kUnsignedInt, "SCALAR", kIndexBuffer)},
          {"material", 0}};
}

Bytes character_glb(OutfitId outfit, std::uint32_t seed) {
  const std::string name(actors::outfit::outfit_name(outfit));
  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  const nlohmann::json body = primitive(bin, views, accessors, body_mesh());
  const nlohmann::json hands = primitive(bin, views, accessors, hands_mesh());
  std::vector<float> binds;
  for (const Vec3& j : kJoints) {
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -j[0], -j[1], -j[2], 1};
    binds.insert(binds.end(), m, m + 16);
  }
  const int bind_view = add_buffer_view(bin, views, binds.data(), binds.size() * sizeof(float), 0);
  accessors.push_back({{"bufferView", bind_view}, {"componentType", kFloat}, {"count", kJoints.size()}, {"type", "MAT4"}});
  const int bind_accessor = int(accessors.size() - 1);

  const Pictures pics = pictures(outfit, seed);
  const std::vector<std::uint8_t> flat(std::size_t(kStandIn) * kStandIn * 3, 0);
  std::vector<std::uint8_t> stand_in = flat;
  for (std::size_t i = 0; i < stand_in.size(); i += 3) stand_in[i] = 128, stand_in[i + 1] = 128, stand_in[i + 2] = 255;
  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  const std::array<std::pair<const std::vector<std::uint8_t>*, int>, 4> pngs = {
      {{&pics.color, kPicture}, {&pics.data, kPicture}, {&stand_in, kStandIn}, {&pics.glow, kPicture}}};
  for (const auto& [picture, side] : pngs) {
    const Bytes png = png_rgb8(side, side, *picture);
    images.push_back({{"bufferView", add_buffer_view(bin, views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
    textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
  }
  nlohmann::json nodes = nlohmann::json::array();
  nodes.push_back({{"name", "rig"}, {"children", nlohmann::json::array()}});
  nlohmann::json skin_joints = nlohmann::json::array();
  for (std::size_t j = 0; j < kJoints.size(); ++j) {
    nodes.push_back({{"name", kJointNames[j]}, {"translation", kJoints[j]}});
    nodes[0]["children"].push_back(j + 1);
    skin_joints.push_back(j + 1);
  }
  nodes.push_back({{"name", name}, {"mesh", 0}, {"skin", 0}});
  nodes.push_back({{"name", "hands"}, {"mesh", 1}, {"skin", 0}});
  const nlohmann::json material = {
      {"name", name + "_kit"},
      {"pbrMetallicRoughness",
       {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 1}}}, {"metallicFactor", 1.0}, {"roughnessFactor", 1.0}}},
      {"normalTexture", {{"index", 2}}},
      {"occlusionTexture", {{"index", 1}}},
      {"emissiveTexture", {{"index", 3}}},
      {"emissiveFactor", {1.0, 1.0, 1.0}},
  };
  while (bin.size() % 4) bin.push_back(0);
  const nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0, kJoints.size() + 1, kJoints.size() + 2}}}}},
      {"nodes", nodes},
      {"skins", {{{"joints", skin_joints}, {"inverseBindMatrices", bind_accessor}, {"skeleton", 0}}}},
      {"meshes", {{{"name", name}, {"primitives", {body}}}, {{"name", "hands"}, {"primitives", {hands}}}}},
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

// The cloth's shared normal map: a fine weave with a few seams.
Bytes normal_map(std::uint32_t seed) {
  std::vector<std::uint8_t> rgb(std::size_t(kNormalPicture) * kNormalPicture * 3);
  for (int y = 0; y < kNormalPicture; ++y) {
    for (int x = 0; x < kNormalPicture; ++x) {
      const double wx = 0.07 * std::sin(x * 2.0 * kPi / 8.0) + 0.04 * fbm(x / 9.0, y / 9.0, 3, seed);
      const double wy = 0.07 * std::sin(y * 2.0 * kPi / 8.0) + 0.04 * fbm(x / 9.0 + 5, y / 9.0, 3, seed);
      const double nz = std::sqrt(std::max(0.0, 1.0 - wx * wx - wy * wy));
      const std::size_t i = (std::size_t(y) * kNormalPicture + x) * 3;
      rgb[i] = std::uint8_t(std::lround((0.5 + 0.5 * wx) * 255));
      rgb[i + 1] = std::uint8_t(std::lround((0.5 + 0.5 * wy) * 255));
      rgb[i + 2] = std::uint8_t(std::lround((0.5 + 0.5 * nz) * 255));
    }
  }
  return png_rgb8(kNormalPicture, kNormalPicture, rgb);
}

// An outfit's portrait card (PORTRAIT_W x PORTRAIT_H, RGBA): the soldier's head and shoulders in the
// outfit's colours over a dark backdrop lit from below in the vest's colour.
constexpr int kPortraitW = 192, kPortraitH = 256;
Bytes portrait(OutfitId outfit) {
  const Vec3 jacket = region_tint(outfit, Jacket), vest = region_tint(outfit, Plates), helmet = region_tint(outfit, Helmet);
  std::vector<std::uint8_t> rgba(std::size_t(kPortraitW) * kPortraitH * 4);
  const auto inside = [](double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
  for (int py = 0; py < kPortraitH; ++py) {
    for (int px = 0; px < kPortraitW; ++px) {
      const double x = (px + 0.5) / kPortraitW, y = (py + 0.5) / kPortraitH;  // 0..1, y down
      Vec3 c;
      const double glow = 0.25 * smoothstep(0.3, 1.0, y);
      for (int k = 0; k < 3; ++k) c[k] = float(0.012 + glow * vest[k]);
      // Shoulders and chest, the vest's plate over the jacket, then the neck, the face, the helmet.
      const double shoulder = 0.62 + 0.25 * std::pow(std::abs(x - 0.5) / 0.45, 2.0);
      if (y > shoulder && std::abs(x - 0.5) < 0.45) c = jacket;
      if (y > shoulder + 0.03 && std::abs(x - 0.5) < 0.27) c = vest;
      if (inside(x, y, 0.5, 0.56, 0.09, 0.08)) c = kSkinTone;
      if (inside(x, y, 0.5, 0.42, 0.16, 0.17)) c = kSkinTone;
      if (inside(x, y, 0.5, 0.36, 0.19, 0.15) && y < 0.38) c = helmet;
      if (std::abs(y - 0.43) < 0.02 && (std::abs(x - 0.44) < 0.025 || std::abs(x - 0.56) < 0.025)) c = {0.02f, 0.02f, 0.02f};
      const std::size_t i = (std::size_t(py) * kPortraitW + px) * 4;
      for (int k = 0; k < 3; ++k) rgba[i + k] = srgb_byte(std::clamp(double(c[k]), 0.0, 1.0));
      rgba[i + 3] = 255;
    }
  }
  return png_rgba8(kPortraitW, kPortraitH, rgba);
}

}  // namespace

void make_characters(const std::filesystem::path& out) {
  constexpr std::uint32_t kSeed = 0x736F6C64;  // "sold"; each outfit's body takes the next, the normal map the last
  // Each body, and the normal map, on a thread of its own.
  run_each(kOutfits.size() + 1, [&](std::size_t i) {
    if (i == kOutfits.size()) {
      write_file(out / "character_normal.png", normal_map(kSeed + std::uint32_t(i)));
      return;
    }
    const std::string name(actors::outfit::outfit_name(kOutfits[i]));
    write_file(out / ("character_" + name + ".glb"), character_glb(kOutfits[i], kSeed + std::uint32_t(i)));
  });
  for (OutfitId outfit : kOutfits)
    write_file(out / ("portrait_" + std::string(actors::outfit::outfit_name(outfit)) + ".png"), portrait(outfit));
}

}  // namespace assetgen
