// The engine's glTF fixtures (binary glTF), for its tests and tools/engine_stills:
//   fixture_skinned_bar.glb      a bar two metres tall skinned to two bones (the second one metre up),
//                                with the clips "bend_step", "bend_linear" and "bend_cubic", each
//                                turning the upper bone a quarter turn about +Z in one second;
//   fixture_textured_box.glb     a one-metre box whose material fills all five texture slots, with
//                                tangents, second texture coordinates and an emissive strength of 4;
//   fixture_clearcoat_sphere.glb a red sphere under a smooth clear coat beside the same sphere bare;
//   fixture_terrain.glb          rolling hills 200 metres square in one mesh of 301,088 triangles
//                                (a grid of 388 x 388 cells), for the clusters and their levels of detail.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <type_traits>
#include <vector>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

// Builds four small glTF scenes in memory and writes each one out as a binary file. A shape
// function fills a `Vertices`, and the matching `_glb` function passes it to a `Document`, which
// packs the lists into one binary buffer and hands back the accessor indices that the JSON refers
// to. The JSON links its nodes, meshes, materials and textures by position in their arrays, so
// reordering an array means renumbering what points at it. `finish` must come last, because it
// copies the collected views and accessors into the JSON and gives the buffer away. Shapes and
// pictures come from formulas without random numbers.
constexpr int kArrayBuffer = 34962, kIndexBuffer = 34963;
constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;

// Parallel lists: entry i of each filled list describes vertex i, so a builder must push to all
// the lists it uses for each vertex. Positions, normals and indices are expected; the other lists
// may stay empty and are then left out of the primitive. Indices come in threes, counter-clockwise
// seen from the front.
struct Vertices {
  std::vector<std::array<float, 3>> positions, normals;
  std::vector<std::array<float, 2>> uv0, uv1;
  std::vector<std::array<float, 4>> tangents, weights;
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::uint32_t> indices;
};

// The document under construction: buffer views and accessors go into one binary buffer.
struct Document {
  // Grows with each accessor or image added, and is moved out by `finish`, so a `Document` serves
  // for one file.
  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();

  // Appends the list to `bin` and returns the new accessor's index for use in the JSON. `bounds`
  // asks for the minimum and maximum, which glTF requires for vertex positions and for animation
  // key times.
  template <class T>
  int accessor(const std::vector<T>& items, int component, const char* type, int target, bool bounds = false) {
    return add_accessor(bin, views, accessors, items, component, type, target, bounds);
  }

  // The primitive's attributes, each present list one accessor.
  nlohmann::json primitive(const Vertices& v, int material) {
    // Each call appends its own copy of the vertex data, even when two primitives are made from
    // the same `Vertices`.
    nlohmann::json attributes = {{"POSITION", accessor(v.positions, kFloat, "VEC3", kArrayBuffer, true)},
                                 {"NORMAL", accessor(v.normals, kFloat, "VEC3", kArrayBuffer)}};
    if (!v.uv0.empty()) attributes["TEXCOORD_0"] = accessor(v.uv0, kFloat, "VEC2", kArrayBuffer);
    if (!v.uv1.empty()) attributes["TEXCOORD_1"] = accessor(v.uv1, kFloat, "VEC2", kArrayBuffer);
    if (!v.tangents.empty()) attributes["TANGENT"] = accessor(v.tangents, kFloat, "VEC4", kArrayBuffer);
    if (!v.joints.empty()) attributes["JOINTS_0"] = accessor(v.joints, kUnsignedShort, "VEC4", kArrayBuffer);
    if (!v.weights.empty()) attributes["WEIGHTS_0"] = accessor(v.weights, kFloat, "VEC4", kArrayBuffer);
    // Indices are 32-bit for all meshes, since the terrain's 389 x 389 = 151,321 vertices do not
    // fit in 16 bits.
    return {{"attributes", attributes}, {"indices", accessor(v.indices, kUnsignedInt, "SCALAR", kIndexBuffer)}, {"material", material}};
  }

  // Completes the JSON with the parts only the document knows. The caller supplies scenes, nodes,
  // meshes and materials, and must have made all its accessors first, because one added later
  // would be missing from the file.
  Bytes finish(nlohmann::json doc) {
    doc["asset"] = {{"version", "2.0"}, {"generator", "vantor assetgen"}};
    doc["scene"] = 0;
    doc["accessors"] = accessors;
    doc["bufferViews"] = views;
    while (bin.size() % 4) bin.push_back(0);
    // Taken after the padding, so the stated length is the padded one: 10 bytes of data would be
    // stated as 12.
    doc["buffers"] = {{{"byteLength", bin.size()}}};
    return glb(doc, std::move(bin));
  }
};

// Adds a flat four-cornered face spanned by the edges `u` and `w` from `origin`. The normal is
// stored as given, so `u` x `w` must point along it or the winding will face the other way.
void quad(Vertices& v, std::array<float, 3> origin, std::array<float, 3> u, std::array<float, 3> w, std::array<float, 3> normal) {
  const auto k = static_cast<std::uint32_t>(v.positions.size());
  for (int i = 0; i < 4; ++i) {
    // Walks around the face: (a, b) is (0, 0), (1, 0), (1, 1), (0, 1) for i = 0 to 3, which lets
    // the two triangles below share the diagonal from corner 0 to corner 2.
    const float a = (i == 1 || i == 2) ? 1.0f : 0.0f, b = i >= 2 ? 1.0f : 0.0f;
    v.positions.push_back({origin[0] + a * u[0] + b * w[0], origin[1] + a * u[1] + b * w[1], origin[2] + a * u[2] + b * w[2]});
    v.normals.push_back(normal);
    // glTF puts v = 0 at the top of a picture, so b is flipped: the origin's corner gets v = 1 and
    // the picture stands upright along `w`.
    v.uv0.push_back({a, 1.0f - b});
  }
  v.indices.insert(v.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
}

// ---- the skinned bar

constexpr float kBarHalf = 0.1f, kBarHeight = 2.0f;
// Nine rings over two metres lie 0.25 m apart, which puts one exactly at the joint, one metre up.
constexpr int kBarRings = 9;

// Neighbouring sides and the caps repeat their corner vertices instead of sharing them, so each
// face keeps its own flat normal. That makes 4 x 18 + 2 x 4 = 80 vertices.
Vertices skinned_bar() {
  Vertices v;
  // Four sides, each a strip of rings up the bar; the upper bone takes over around one metre.
  const std::array<std::array<float, 2>, 5> corners = {{{-kBarHalf, kBarHalf}, {kBarHalf, kBarHalf}, {kBarHalf, -kBarHalf}, {-kBarHalf, -kBarHalf}, {-kBarHalf, kBarHalf}}};
  for (int side = 0; side < 4; ++side) {
    // The fifth corner repeats the first, so side 3 can read `side + 1` and close the loop.
    const auto [x0, z0] = corners[side];
    const auto [x1, z1] = corners[side + 1];
    // The edge direction turned a quarter turn outward and divided by the side's width, giving
    // unit length. Side 0 runs from x = -0.1 to 0.1 at z = 0.1, so its normal is (0, 0, 1).
    const float nx = -(z1 - z0) / (2 * kBarHalf), nz = (x1 - x0) / (2 * kBarHalf);
    const auto first = static_cast<std::uint32_t>(v.positions.size());
    for (int r = 0; r < kBarRings; ++r) {
      const float y = kBarHeight * static_cast<float>(r) / (kBarRings - 1);
      // The rings up to 0.75 m follow the lower bone alone and those from 1.25 m the upper one
      // alone; only the ring at 1 m is shared, half and half.
      const float w = static_cast<float>(smoothstep(0.75, 1.25, y));
      for (const int end : {0, 1}) {
        v.positions.push_back({end ? x1 : x0, y, end ? z1 : z0});
        v.normals.push_back({nx, 0.0f, nz});
        v.uv0.push_back({(static_cast<float>(side) + static_cast<float>(end)) / 4.0f, 1.0f - y / kBarHeight});
        // These number the skin's joint list, not the nodes. A slot with no weight names joint 0,
        // and the two weights below always add up to 1.
        v.joints.push_back({0, w > 0.0f ? std::uint16_t{1} : std::uint16_t{0}, 0, 0});
        v.weights.push_back({1.0f - w, w, 0.0f, 0.0f});
      }
    }
    for (std::uint32_t r = 0; r + 1 < kBarRings; ++r) {
      // Each ring adds two vertices, so a and a + 1 are this ring's left and right ends and a + 2
      // and a + 3 those of the ring above.
      const std::uint32_t a = first + 2 * r;
      v.indices.insert(v.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
  }
  // The caps, each on one bone.
  for (const bool top : {false, true}) {
    const auto k = static_cast<std::uint32_t>(v.positions.size());
    const float y = top ? kBarHeight : 0.0f;
    for (int c = 0; c < 4; ++c) {
      v.positions.push_back({corners[c][0], y, corners[c][1]});
      v.normals.push_back({0.0f, top ? 1.0f : -1.0f, 0.0f});
      v.uv0.push_back({corners[c][0] + 0.5f, corners[c][1] + 0.5f});
      // Each cap has the same bone as the side ring it meets, so the bar stays closed there when
      // it bends.
      v.joints.push_back({top ? std::uint16_t{1} : std::uint16_t{0}, 0, 0, 0});
      v.weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
    // The corners run counter-clockwise seen from above, so the bottom cap swaps two indices in
    // each triangle to face down.
    if (top) v.indices.insert(v.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    else v.indices.insert(v.indices.end(), {k, k + 2, k + 1, k, k + 3, k + 2});
  }
  return v;
}

// A unit quaternion in glTF's order x, y, z, w, built from half the angle: a quarter turn gives
// about (0, 0, 0.707, 0.707).
std::array<float, 4> z_turn(float radians) { return {0.0f, 0.0f, std::sin(radians / 2), std::cos(radians / 2)}; }

Bytes skinned_bar_glb() {
  Document d;
  const Vertices bar = skinned_bar();
  nlohmann::json mesh = {{"name", "bar"}, {"primitives", {d.primitive(bar, 0)}}};
  // Column-major: the identity, and the step one metre down into the upper bone's frame.
  const std::vector<std::array<float, 16>> inverse_binds = {
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
  };
  // One matrix for each joint, in the order of the skin's joint list. The second takes a vertex at
  // y = 2 to y = 1 in the upper bone's frame, and must change along with that bone's translation.
  const int binds = d.accessor(inverse_binds, kFloat, "MAT4", 0);
  constexpr float kQuarter = std::numbers::pi_v<float> / 2;
  const std::vector<float> three_keys = {0.0f, 0.5f, 1.0f}, two_keys = {0.0f, 1.0f};
  const int times3 = d.accessor(three_keys, kFloat, "SCALAR", 0, true);
  const int times2 = d.accessor(two_keys, kFloat, "SCALAR", 0, true);
  // One value for each of the three keys. With "STEP" the bone stays at 0 degrees until 0.5 s,
  // holds 45 until 1 s and then jumps to 90; "LINEAR" turns through the same poses smoothly.
  const std::vector<std::array<float, 4>> turns = {z_turn(0), z_turn(kQuarter / 2), z_turn(kQuarter)};
  const int turn_values = d.accessor(turns, kFloat, "VEC4", 0);
  // A cubic key is (in-tangent, value, out-tangent); flat tangents ease in and out.
  const std::vector<std::array<float, 4>> cubic = {{0, 0, 0, 0}, z_turn(0), {0, 0, 0, 0}, {0, 0, 0, 0}, z_turn(kQuarter), {0, 0, 0, 0}};
  // Three entries for each key, so the two times of `times2` need six values here.
  const int cubic_values = d.accessor(cubic, kFloat, "VEC4", 0);
  // Each clip has one channel, aimed at node 2, `tip_bone`; moving that node in the list below
  // means changing the number here.
  const auto clip = [](const char* name, const char* interpolation, int input, int output) {
    return nlohmann::json{{"name", name},
                          {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}},
                          {"samplers", {{{"input", input}, {"output", output}, {"interpolation", interpolation}}}}};
  };
  nlohmann::json doc = {
      // The skinned mesh stands at the scene's root: its skin, not a parent node, places it.
      {"scenes", {{{"nodes", {0, 3}}}}},
      {"nodes",
       {{{"name", "bar_rig"}, {"children", {1}}},
        {{"name", "root_bone"}, {"children", {2}}},
        {{"name", "tip_bone"}, {"translation", {0.0, 1.0, 0.0}}},
        {{"name", "bar_mesh"}, {"mesh", 0}, {"skin", 0}}}},
      {"meshes", {mesh}},
      {"skins", {{{"name", "bar_skin"}, {"joints", {1, 2}}, {"inverseBindMatrices", binds}}}},
      {"materials", {{{"name", "bar_paint"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.85, 0.42, 0.12, 1.0}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.55}}}}}},
      {"animations", {clip("bend_step", "STEP", times3, turn_values), clip("bend_linear", "LINEAR", times3, turn_values),
                      clip("bend_cubic", "CUBICSPLINE", times2, cubic_values)}},
  };
  return d.finish(doc);
}

// ---- the textured box

constexpr int kPicture = 64;

// One picture of the box's material, `texel(x, y)` giving RGBA bytes.
template <class F>
Bytes picture(F&& texel) {
  // Rows run from the top down, four bytes a texel, so texel (x, y) starts at (y * 64 + x) * 4.
  std::vector<std::uint8_t> rgba(kPicture * kPicture * 4);
  for (int y = 0; y < kPicture; ++y) {
    for (int x = 0; x < kPicture; ++x) {
      const std::array<std::uint8_t, 4> t = texel(x, y);
      std::copy(t.begin(), t.end(), rgba.begin() + (y * kPicture + x) * 4);
    }
  }
  return png_rgba8(kPicture, kPicture, rgba);
}

std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The order of the pictures is fixed: `textured_box_glb` makes texture i from picture i, and the
// material picks its slots by those numbers.
std::vector<Bytes> box_pictures() {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  // Samples at texel centres, so x = 0 gives about 0.008 and x = 63 about 0.992, the same distance
  // from either edge.
  const auto unit = [](int i) { return (i + 0.5) / kPicture; };
  return {
      // base colour: a teal and cream checker
      picture([](int x, int y) -> std::array<std::uint8_t, 4> {
        // Squares of 16 texels, four along each side of the picture.
        return ((x / 16 + y / 16) % 2) ? std::array<std::uint8_t, 4>{40, 150, 150, 255} : std::array<std::uint8_t, 4>{230, 220, 190, 255};
      }),
      // metallic-roughness: roughness (green) falling left to right, metal (blue) in the lower half
      picture([&](int x, int y) -> std::array<std::uint8_t, 4> { return {0, byte(1.0 - 0.8 * unit(x)), y >= kPicture / 2 ? std::uint8_t{255} : std::uint8_t{0}, 255}; }),
      // normal: ripples across u
      picture([&](int x, int) -> std::array<std::uint8_t, 4> {
        // Four waves across the picture. The normal of a surface with this slope is (-slope, 0, 1)
        // made unit length, then mapped from -1..1 to 0..1; a slope of 0.6 would store red 62 and
        // blue 237. Green stays at 128, the byte for zero.
        const double slope = 0.6 * std::cos(kTwoPi * 4.0 * unit(x));
        const double length = std::sqrt(1.0 + slope * slope);
        return {byte((-slope / length) * 0.5 + 0.5), 128, byte((1.0 / length) * 0.5 + 0.5), 255};
      }),
      // occlusion: darker towards the edges
      picture([&](int x, int y) -> std::array<std::uint8_t, 4> {
        // Distance to the nearest edge as a share of the picture; the shade climbs from about 0.35
        // at the rim to full at 0.2 inwards.
        const double edge = std::min({unit(x), unit(y), 1.0 - unit(x), 1.0 - unit(y)});
        const std::uint8_t o = byte(0.35 + 0.65 * smoothstep(0.0, 0.2, edge));
        return {o, o, o, 255};
      }),
      // emissive: a ring
      picture([&](int x, int y) -> std::array<std::uint8_t, 4> {
        const double r = std::hypot(unit(x) - 0.5, unit(y) - 0.5);
        const std::uint8_t e = std::abs(r - 0.3) < 0.04 ? 255 : 0;
        return {e, e, e, 255};
      }),
  };
}

// Faces do not share corners, so the box has 24 vertices, each with its face's own normal and
// tangent.
Vertices box() {
  Vertices v;
  const float h = 0.5f;
  // Each face: origin, u edge, v edge (down the picture), normal; tangents along u.
  const std::array<std::array<std::array<float, 3>, 4>, 6> faces = {{
      {{{-h, -h, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{h, -h, -h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
      {{{h, -h, h}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
      {{{-h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {{{-h, h, h}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {{{-h, -h, -h}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
  }};
  for (const auto& f : faces) {
    quad(v, f[0], f[1], f[2], f[3]);
    // With w = 1 the bitangent, normal x tangent, is the face's second edge: on the first face +Z
    // x +X = +Y.
    for (int i = 0; i < 4; ++i) v.tangents.push_back({f[1][0], f[1][1], f[1][2], 1.0f});
  }
  for (const auto& uv : v.uv0) v.uv1.push_back({uv[0] * 0.5f, uv[1] * 0.5f});
  return v;
}

Bytes textured_box_glb() {
  Document d;
  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  for (const Bytes& png : box_pictures()) {
    images.push_back({{"bufferView", add_buffer_view(d.bin, d.views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
    // The emissive picture (the last) is read with the clamped, nearest sampler.
    textures.push_back({{"source", images.size() - 1}, {"sampler", images.size() == 5 ? 1 : 0}});
  }
  const nlohmann::json samplers = {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}},
                                   {{"magFilter", 9728}, {"minFilter", 9728}, {"wrapS", 33071}, {"wrapT", 33648}}};
  const nlohmann::json material = {
      {"name", "box_all_slots"},
      {"pbrMetallicRoughness",
       {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 1}}}, {"metallicFactor", 1.0}, {"roughnessFactor", 1.0}}},
      {"normalTexture", {{"index", 2}}},
      {"occlusionTexture", {{"index", 3}}},
      {"emissiveTexture", {{"index", 4}}},
      {"emissiveFactor", {1.0, 0.6, 0.2}},
      {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 4.0}}}}},
  };
  const nlohmann::json mesh = {{"name", "box"}, {"primitives", {d.primitive(box(), 0)}}};
  nlohmann::json doc = {
      {"extensionsUsed", {"KHR_materials_emissive_strength"}},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"name", "box"}, {"mesh", 0}}}},
      {"meshes", {mesh}},
      {"materials", {material}},
      {"textures", textures},
      {"images", images},
      {"samplers", samplers},
  };
  return d.finish(doc);
}

// ---- the clear-coated sphere

Vertices sphere(float radius, int sectors, int stacks) {
  Vertices v;
  constexpr float kPi = std::numbers::pi_v<float>;
  for (int i = 0; i <= stacks; ++i) {
    const float phi = kPi * static_cast<float>(i) / stacks;
    for (int j = 0; j <= sectors; ++j) {
      const float theta = 2 * kPi * static_cast<float>(j) / sectors;
      // z is negated so that u grows to the right seen from outside, which also makes the index
      // order below face outward. The unit direction serves as the normal as it is.
      const std::array<float, 3> n = {std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta)};
      v.positions.push_back({n[0] * radius, n[1] * radius, n[2] * radius});
      v.normals.push_back(n);
      v.uv0.push_back({static_cast<float>(j) / sectors, static_cast<float>(i) / stacks});
    }
  }
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < sectors; ++j) {
      const auto a = static_cast<std::uint32_t>(i * (sectors + 1) + j), b = a + static_cast<std::uint32_t>(sectors + 1);
      // In the rows at the poles one triangle of each pair shrinks to practically no area, because
      // a pole's vertices all lie at one point.
      v.indices.insert(v.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  return v;
}

Bytes clearcoat_sphere_glb() {
  Document d;
  // Shared by both materials, so the coat is the only thing that differs between the spheres.
  const nlohmann::json base = {{"baseColorFactor", {0.7, 0.05, 0.04, 1.0}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.7}};
  const nlohmann::json materials = {
      {{"name", "coated_red"}, {"pbrMetallicRoughness", base},
       {"extensions", {{"KHR_materials_clearcoat", {{"clearcoatFactor", 1.0}, {"clearcoatRoughnessFactor", 0.05}}}}}},
      {{"name", "bare_red"}, {"pbrMetallicRoughness", base}},
  };
  const Vertices ball = sphere(0.5f, 48, 24);
  // Materials, meshes and nodes pair up by position: 0 is coated, 1 is bare. With a radius of 0.5
  // and centres at -0.6 and 0.6, the spheres stand 0.2 apart.
  const nlohmann::json meshes = {{{"name", "coated"}, {"primitives", {d.primitive(ball, 0)}}},
                                 {{"name", "bare"}, {"primitives", {d.primitive(ball, 1)}}}};
  nlohmann::json doc = {
      {"extensionsUsed", {"KHR_materials_clearcoat"}},
      {"scenes", {{{"nodes", {0, 1}}}}},
      {"nodes", {{{"name", "coated_sphere"}, {"mesh", 0}, {"translation", {-0.6, 0.0, 0.0}}},
                 {{"name", "bare_sphere"}, {"mesh", 1}, {"translation", {0.6, 0.0, 0.0}}}}},
      {"meshes", meshes},
      {"materials", materials},
  };
  return d.finish(doc);
}

// ---- the big terrain

constexpr int kTerrainCells = 388;
constexpr float kTerrainSide = 200.0f;

// Hills a few metres high over long waves, with a finer ripple.
float terrain_height(float x, float z) {
  return 6.0f * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 2.5f * std::sin((x + z) * 0.071f) +
         0.6f * std::sin(x * 0.23f + 1.3f) * std::sin(z * 0.19f);
}

Vertices terrain() {
  Vertices v;
  // About 0.515 m a cell, with the grid centred on the origin, so x and z run from -100 to 100.
  const float step = kTerrainSide / kTerrainCells, half = kTerrainSide / 2;
  for (int row = 0; row <= kTerrainCells; ++row) {
    for (int col = 0; col <= kTerrainCells; ++col) {
      const float x = col * step - half, z = row * step - half;
      v.positions.push_back({x, terrain_height(x, z), z});
      constexpr float e = 0.05f;
      // The slope is taken from the height formula over 10 cm, not from neighbouring vertices, so
      // border vertices need no special case and the normals do not depend on the cell size.
      const float dx = (terrain_height(x + e, z) - terrain_height(x - e, z)) / (2 * e);
      const float dz = (terrain_height(x, z + e) - terrain_height(x, z - e)) / (2 * e);
      const float length = std::sqrt(dx * dx + 1 + dz * dz);
      v.normals.push_back({-dx / length, 1 / length, -dz / length});
      v.uv0.push_back({static_cast<float>(col) / kTerrainCells, static_cast<float>(row) / kTerrainCells});
    }
  }
  // Vertices lie row by row, 389 to a row, so the vertex one row on is 389 further.
  const auto at = [](int row, int col) { return static_cast<std::uint32_t>(row * (kTerrainCells + 1) + col); };
  for (int row = 0; row < kTerrainCells; ++row) {
    for (int col = 0; col < kTerrainCells; ++col) {
      const std::uint32_t a = at(row, col), b = at(row + 1, col), c = at(row + 1, col + 1), d = at(row, col + 1);
      // Rows advance along +z, so a, b, c runs counter-clockwise seen from above and the ground
      // faces up. Two triangles a cell give 388 x 388 x 2 = 301,088.
      v.indices.insert(v.indices.end(), {a, b, c, a, c, d});
    }
  }
  return v;
}

Bytes terrain_glb() {
  Document d;
  const nlohmann::json materials = {
      {{"name", "meadow"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.22, 0.34, 0.12, 1.0}}, {"metallicFactor", 0.0},
                                                    {"roughnessFactor", 0.9}}}}};
  nlohmann::json doc = {
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"name", "terrain"}, {"mesh", 0}}}},
      {"meshes", {{{"name", "terrain"}, {"primitives", {d.primitive(terrain(), 0)}}}}},
      {"materials", materials},
  };
  return d.finish(doc);
}

}  // namespace

// Each fixture builds its own `Document`, so the four calls share no state and can run in any
// order.
void make_engine_fixtures(const std::filesystem::path& out) {
  write_file(out / "fixture_skinned_bar.glb", skinned_bar_glb());
  write_file(out / "fixture_textured_box.glb", textured_box_glb());
  write_file(out / "fixture_clearcoat_sphere.glb", clearcoat_sphere_glb());
  write_file(out / "fixture_terrain.glb", terrain_glb());
}

}  // namespace assetgen
