// The first-person glove model, gloves.glb: two gloved hands ("glove.R", "glove.L") under the scene
// "gloves", each a palm joint with a wrist joint (0.085 m down the palm, turned half a turn about x),
// four fingers and a thumb of three segments each (running along their joint's +y, curling toward the
// palm's +z), a skinned leather mesh ("R.leather", material "glove.leather": base colour, normal and
// occlusion-roughness-metallic pictures, double-sided) and skinned armour plates over the knuckles and
// the finger backs ("R.plates", material "glove.plate"), both at the scene's root. Each vertex follows one joint. The hand roots
// are turned so that the fingers lie where the view model's procedural gloves put them.
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kArrayBuffer = 34962, kIndexBuffer = 34963;
constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kPicture = 512;

struct Vertices {
  std::vector<std::array<float, 3>> positions, normals;
  std::vector<std::array<float, 2>> uv0;
  std::vector<std::array<float, 4>> tangents, weights;
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::uint32_t> indices;
};

// One joint of a hand: its name after the side letter, its parent (index, -1 the hand root) and its
// local placement.
struct Joint {
  std::string name;
  int parent = -1;
  glm::vec3 at{0.0f};
  glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
};

// The finger rows, from the thumb side: offset across the palm (toward the thumb for +1), the three
// segment lengths and the base radius.
struct Finger {
  float across;
  std::array<float, 3> lengths;
  float radius;
};
constexpr std::array<Finger, 4> FINGERS = {{
    {0.0285f, {0.042f, 0.026f, 0.021f}, 0.0112f},
    {0.0095f, {0.046f, 0.029f, 0.023f}, 0.0118f},
    {-0.0095f, {0.043f, 0.027f, 0.021f}, 0.0112f},
    {-0.0275f, {0.034f, 0.021f, 0.018f}, 0.0100f},
}};
constexpr std::array<float, 3> THUMB_LENGTHS = {0.030f, 0.027f, 0.023f};
constexpr float THUMB_RADIUS = 0.0135f;
constexpr float KNUCKLE_Y = 0.047f;  // where the fingers leave the palm
constexpr glm::vec3 PALM_HALF{0.043f, 0.05f, 0.018f};
constexpr float WRIST_DROP = 0.085f;

// The joints of one hand; `thumb_side` is +1 for the right hand (thumb toward +x), -1 for the left.
std::vector<Joint> hand_joints(float thumb_side) {
  std::vector<Joint> j;
  j.push_back({"palm", -1, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
  j.push_back({"wrist", 0, {0.0f, -WRIST_DROP, 0.0f}, glm::quat(0.0f, 1.0f, 0.0f, 0.0f)});  // half a turn about x
  for (std::size_t f = 0; f < FINGERS.size(); ++f) {
    const Finger& row = FINGERS[f];
    const std::string stem = "f" + std::to_string(f + 1) + ".";
    int parent = 0;
    glm::vec3 at{thumb_side * row.across, KNUCKLE_Y, 0.002f};
    for (int s = 0; s < 3; ++s) {
      j.push_back({stem + std::to_string(s), parent, at, {1.0f, 0.0f, 0.0f, 0.0f}});
      parent = static_cast<int>(j.size() - 1);
      at = {0.0f, row.lengths[static_cast<std::size_t>(s)], 0.0f};
    }
  }
  // The thumb leaves the heel of the palm toward its side, tilted toward the palm.
  const glm::quat thumb_turn = glm::angleAxis(-thumb_side * 0.5f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.45f, glm::vec3(1, 0, 0));
  int parent = 0;
  glm::vec3 at{thumb_side * 0.036f, -0.018f, 0.008f};
  for (int s = 0; s < 3; ++s) {
    j.push_back({"th." + std::to_string(s), parent, at, s == 0 ? thumb_turn : glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
    parent = static_cast<int>(j.size() - 1);
    at = {0.0f, THUMB_LENGTHS[static_cast<std::size_t>(s)], 0.0f};
  }
  return j;
}

// Each joint's placement in the hand root's space.
std::vector<glm::mat4> joint_globals(const std::vector<Joint>& joints) {
  std::vector<glm::mat4> out;
  for (const Joint& j : joints) {
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), j.at) * glm::mat4_cast(j.turn);
    out.push_back(j.parent < 0 ? local : out[static_cast<std::size_t>(j.parent)] * local);
  }
  return out;
}

// A rounded tube along a joint's +y from y0 to y1: elliptic rings (half widths rx across, rz through)
// that taper by `taper` toward y1 and close in round caps; every vertex follows `joint`.
void tube(Vertices& v, const glm::mat4& at, std::uint16_t joint, float y0, float y1, float rx, float rz, float taper,
          glm::vec3 offset = glm::vec3(0.0f)) {
  constexpr int SIDES = 14, BODY = 6, CAP = 4;
  const auto first = static_cast<std::uint32_t>(v.positions.size());
  const glm::mat3 turn(at);
  // Ring profile: (y, radius scale, normal tilt along y), caps as quarter circles.
  std::vector<std::array<float, 3>> rings;
  const float r_end = std::min(rx, rz);
  for (int c = CAP; c >= 1; --c) {
    const float a = 0.5f * kPi * static_cast<float>(c) / CAP;
    rings.push_back({y0 + r_end * 0.8f * (1.0f - std::cos(a)) - r_end * 0.8f, std::sin(0.5f * kPi - a), -std::cos(0.5f * kPi - a)});
  }
  for (int b = 0; b <= BODY; ++b) {
    const float t = static_cast<float>(b) / BODY;
    rings.push_back({y0 + (y1 - y0) * t, 1.0f - taper * t, 0.0f});
  }
  for (int c = 1; c <= CAP; ++c) {
    const float a = 0.5f * kPi * static_cast<float>(c) / CAP;
    rings.push_back({y1 + r_end * 0.8f * (1.0f - taper) * std::sin(a), (1.0f - taper) * std::cos(a), std::sin(a)});
  }
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const auto [y, scale, tilt] = rings[r];
    for (int s = 0; s <= SIDES; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / SIDES;
      const float c = std::cos(a), si = std::sin(a);
      const glm::vec3 local = offset + glm::vec3(rx * scale * c, y, rz * scale * si);
      const glm::vec3 around = glm::normalize(glm::vec3(c / rx, 0.0f, si / rz));
      const glm::vec3 n = glm::normalize(around * std::sqrt(std::max(0.0f, 1.0f - tilt * tilt)) + glm::vec3(0.0f, tilt, 0.0f));
      const glm::vec3 tangent = glm::normalize(glm::vec3(-si * rx, 0.0f, c * rz));
      const glm::vec3 p = glm::vec3(at * glm::vec4(local, 1.0f));
      const glm::vec3 pn = glm::normalize(turn * n), pt = glm::normalize(turn * tangent);
      v.positions.push_back({p.x, p.y, p.z});
      v.normals.push_back({pn.x, pn.y, pn.z});
      v.tangents.push_back({pt.x, pt.y, pt.z, 1.0f});
      v.uv0.push_back({static_cast<float>(s) / SIDES, static_cast<float>(r) / static_cast<float>(rings.size() - 1)});
      v.joints.push_back({joint, 0, 0, 0});
      v.weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
  }
  const auto ring = static_cast<std::uint32_t>(SIDES + 1);
  for (std::uint32_t r = 0; r + 1 < rings.size(); ++r) {
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(SIDES); ++s) {
      const std::uint32_t a = first + r * ring + s, b = a + ring;
      v.indices.insert(v.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
}

// A box of half extents `half` centred at `centre` in a joint's space, following `joint`.
void plate(Vertices& v, const glm::mat4& at, std::uint16_t joint, glm::vec3 centre, glm::vec3 half) {
  const glm::mat3 turn(at);
  const std::array<glm::vec3, 6> normals = {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                            glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
  for (const glm::vec3 n : normals) {
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::cross(glm::vec3(0, 1, 0), n);
    const glm::vec3 w = glm::cross(n, u);
    const auto k = static_cast<std::uint32_t>(v.positions.size());
    for (int i = 0; i < 4; ++i) {
      const float a = (i == 1 || i == 2) ? 1.0f : -1.0f, b = i >= 2 ? 1.0f : -1.0f;
      const glm::vec3 local = centre + half * (n + a * u + b * w);
      const glm::vec3 p = glm::vec3(at * glm::vec4(local, 1.0f));
      const glm::vec3 pn = glm::normalize(turn * n), pt = glm::normalize(turn * u);
      v.positions.push_back({p.x, p.y, p.z});
      v.normals.push_back({pn.x, pn.y, pn.z});
      v.tangents.push_back({pt.x, pt.y, pt.z, 1.0f});
      v.uv0.push_back({0.5f + 0.5f * a, 0.5f + 0.5f * b});
      v.joints.push_back({joint, 0, 0, 0});
      v.weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
    v.indices.insert(v.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
  }
}

// The leather of one hand: the palm, the cuff round the wrist, every digit segment.
Vertices leather(const std::vector<Joint>& joints, const std::vector<glm::mat4>& at) {
  Vertices v;
  tube(v, at[0], 0, -0.072f, 0.046f, PALM_HALF.x, PALM_HALF.z, 0.02f);
  tube(v, at[1], 1, -0.005f, 0.045f, 0.04f, 0.026f, -0.14f);  // the cuff widens toward the forearm
  for (std::size_t i = 2; i < joints.size(); ++i) {
    const bool thumb = joints[i].name.rfind("th.", 0) == 0;
    const std::size_t digit = thumb ? 0 : static_cast<std::size_t>(joints[i].name[1] - '0');
    const std::size_t segment = static_cast<std::size_t>(joints[i].name.back() - '0');
    const float length = thumb ? THUMB_LENGTHS[segment] : FINGERS[digit - 1].lengths[segment];
    const float radius = (thumb ? THUMB_RADIUS : FINGERS[digit - 1].radius) * (1.0f - 0.1f * static_cast<float>(segment));
    tube(v, at[i], static_cast<std::uint16_t>(i), 0.0f, length, radius, radius * 0.88f, 0.08f);
  }
  return v;
}

// The plates of one hand: a knuckle guard and a back-of-hand plate on the palm, a plate on each
// finger's first segment; all on the back of the hand (-z).
Vertices plates(const std::vector<Joint>& joints, const std::vector<glm::mat4>& at) {
  Vertices v;
  plate(v, at[0], 0, {0.0f, 0.038f, -PALM_HALF.z - 0.004f}, {0.039f, 0.008f, 0.004f});
  plate(v, at[0], 0, {0.0f, -0.005f, -PALM_HALF.z - 0.002f}, {0.03f, 0.022f, 0.003f});
  for (std::size_t i = 2; i < joints.size(); ++i) {
    if (joints[i].name.size() == 4 && joints[i].name[0] == 'f' && joints[i].name.back() == '0') {
      const std::size_t digit = static_cast<std::size_t>(joints[i].name[1] - '0');
      const Finger& row = FINGERS[digit - 1];
      plate(v, at[i], static_cast<std::uint16_t>(i), {0.0f, row.lengths[0] * 0.5f, -row.radius * 0.9f},
            {row.radius * 0.75f, row.lengths[0] * 0.32f, 0.0025f});
    }
  }
  return v;
}

// The leather pictures: a dark olive grain with seams and a worn palm, its normal map from the same
// height, and occlusion (red) with roughness (green), no metal.
std::array<Bytes, 3> leather_pictures() {
  const int n = kPicture;
  std::vector<float> height(static_cast<std::size_t>(n * n));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double u = static_cast<double>(x) / n, w = static_cast<double>(y) / n;
      const double grain = fbm(u * 140.0, w * 140.0, 2, 0x61u);
      const double seam = std::exp(-std::pow((std::fmod(u * 4.0, 1.0) - 0.5) * 40.0, 2.0));
      height[static_cast<std::size_t>(y * n + x)] = static_cast<float>(0.5 + 0.15 * grain - 0.5 * seam);
    }
  }
  Bytes colour(static_cast<std::size_t>(n * n * 3)), normal(colour.size()), data(colour.size());
  auto h = [&](int x, int y) { return height[static_cast<std::size_t>(((y + n) % n) * n + (x + n) % n)]; };
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const std::size_t k = static_cast<std::size_t>(y * n + x) * 3;
      const double u = static_cast<double>(x) / n, w = static_cast<double>(y) / n;
      const double wear = 0.5 + 0.5 * fbm(u * 6.0, w * 6.0, 4, 0x62u);
      const double g = h(x, y);
      const double base[3] = {0.060 + 0.035 * wear, 0.055 + 0.028 * wear, 0.038 + 0.016 * wear};
      for (int c = 0; c < 3; ++c) colour[k + static_cast<std::size_t>(c)] = srgb_byte(base[c] * (0.65 + 0.7 * g));
      const double dx = (h(x + 1, y) - h(x - 1, y)) * 3.0, dy = (h(x, y + 1) - h(x, y - 1)) * 3.0;
      const double len = std::sqrt(dx * dx + dy * dy + 1.0);
      normal[k] = static_cast<std::uint8_t>(std::lround((-dx / len * 0.5 + 0.5) * 255.0));
      normal[k + 1] = static_cast<std::uint8_t>(std::lround((-dy / len * 0.5 + 0.5) * 255.0));
      normal[k + 2] = static_cast<std::uint8_t>(std::lround((1.0 / len * 0.5 + 0.5) * 255.0));
      data[k] = static_cast<std::uint8_t>(std::lround(255.0 * (0.75 + 0.25 * g)));
      data[k + 1] = static_cast<std::uint8_t>(std::lround(255.0 * (0.62 + 0.18 * wear)));
      data[k + 2] = 0;
    }
  }
  return {png_rgb8(n, n, colour), png_rgb8(n, n, normal), png_rgb8(n, n, data)};
}

struct Document {
  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();

  template <class T>
  int accessor(const std::vector<T>& items, int component, const char* type, int target, bool bounds = false) {
    return add_accessor(bin, views, accessors, items, component, type, target, bounds);
  }

  nlohmann::json primitive(const Vertices& v, int material) {
    const nlohmann::json attributes = {{"POSITION", accessor(v.positions, kFloat, "VEC3", kArrayBuffer, true)},
                                       {"NORMAL", accessor(v.normals, kFloat, "VEC3", kArrayBuffer)},
                                       {"TANGENT", accessor(v.tangents, kFloat, "VEC4", kArrayBuffer)},
                                       {"TEXCOORD_0", accessor(v.uv0, kFloat, "VEC2", kArrayBuffer)},
                                       {"JOINTS_0", accessor(v.joints, kUnsignedShort, "VEC4", kArrayBuffer)},
                                       {"WEIGHTS_0", accessor(v.weights, kFloat, "VEC4", kArrayBuffer)}};
    return {{"attributes", attributes}, {"indices", accessor(v.indices, kUnsignedInt, "SCALAR", kIndexBuffer)}, {"material", material}};
  }
};

// The hand roots' placement under the view model's hand nodes: the right hand's fingers along -x with
// the palm toward +z, the left hand's along +x with the palm toward +y.
const glm::quat RIGHT_ROOT = glm::angleAxis(0.5f * kPi, glm::vec3(0, 0, 1));
const glm::quat LEFT_ROOT = glm::quat_cast(glm::mat3(glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
constexpr glm::vec3 RIGHT_AT{0.02f, 0.0f, -0.012f};
constexpr glm::vec3 LEFT_AT{-0.01f, -0.012f, 0.0f};

Bytes gloves_glb() {
  Document d;
  nlohmann::json nodes = nlohmann::json::array(), meshes = nlohmann::json::array(), skins = nlohmann::json::array();
  std::vector<int> roots;
  for (const bool right : {true, false}) {
    const std::string side = right ? "R" : "L";
    const std::vector<Joint> joints = hand_joints(right ? 1.0f : -1.0f);
    const std::vector<glm::mat4> at = joint_globals(joints);
    const int root = static_cast<int>(nodes.size());
    const glm::quat q = right ? RIGHT_ROOT : LEFT_ROOT;
    const glm::vec3 t = right ? RIGHT_AT : LEFT_AT;
    nodes.push_back({{"name", "glove." + side}, {"translation", {t.x, t.y, t.z}}, {"rotation", {q.x, q.y, q.z, q.w}}});
    const int first_joint = static_cast<int>(nodes.size());
    for (const Joint& j : joints) {
      nlohmann::json node = {{"name", side + "." + j.name}, {"translation", {j.at.x, j.at.y, j.at.z}}};
      if (j.turn != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) node["rotation"] = {j.turn.x, j.turn.y, j.turn.z, j.turn.w};
      nodes.push_back(node);
    }
    std::vector<int> root_children = {first_joint};
    for (std::size_t i = 0; i < joints.size(); ++i) {
      if (joints[i].parent >= 0) nodes[static_cast<std::size_t>(first_joint + joints[i].parent)]["children"].push_back(first_joint + static_cast<int>(i));
    }
    std::vector<std::array<float, 16>> binds;
    nlohmann::json joint_list = nlohmann::json::array();
    for (std::size_t i = 0; i < joints.size(); ++i) {
      const glm::mat4 inverse = glm::inverse(at[i]);
      std::array<float, 16> m{};
      std::copy(glm::value_ptr(inverse), glm::value_ptr(inverse) + 16, m.begin());
      binds.push_back(m);
      joint_list.push_back(first_joint + static_cast<int>(i));
    }
    skins.push_back({{"name", side + ".hand"}, {"joints", joint_list}, {"skeleton", first_joint},
                     {"inverseBindMatrices", d.accessor(binds, kFloat, "MAT4", 0)}});
    const int skin = static_cast<int>(skins.size() - 1);
    meshes.push_back({{"name", side + ".leather"}, {"primitives", {d.primitive(leather(joints, at), 0)}}});
    nodes[static_cast<std::size_t>(root)]["children"] = root_children;
    roots.push_back(root);
    // The skinned meshes stand at the scene's root: their joints, not a parent node, place them.
    nodes.push_back({{"name", side + ".leather"}, {"mesh", meshes.size() - 1}, {"skin", skin}});
    roots.push_back(static_cast<int>(nodes.size() - 1));
    meshes.push_back({{"name", side + ".plates"}, {"primitives", {d.primitive(plates(joints, at), 1)}}});
    nodes.push_back({{"name", side + ".plates"}, {"mesh", meshes.size() - 1}, {"skin", skin}});
    roots.push_back(static_cast<int>(nodes.size() - 1));
  }
  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  for (const Bytes& png : leather_pictures()) {
    images.push_back({{"bufferView", add_buffer_view(d.bin, d.views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
    textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
  }
  const nlohmann::json materials = {
      {{"name", "glove.leather"},
       {"doubleSided", true},
       {"pbrMetallicRoughness",
        {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 2}}}, {"metallicFactor", 1.0}, {"roughnessFactor", 1.0}}},
       {"normalTexture", {{"index", 1}}},
       {"occlusionTexture", {{"index", 2}}}},
      {{"name", "glove.plate"},
       {"doubleSided", true},
       {"pbrMetallicRoughness", {{"baseColorFactor", {0.22, 0.23, 0.25, 1.0}}, {"metallicFactor", 0.25}, {"roughnessFactor", 0.34}}}},
  };
  nlohmann::json doc = {
      {"scenes", {{{"name", "gloves"}, {"nodes", roots}}}},
      {"nodes", nodes},
      {"meshes", meshes},
      {"skins", skins},
      {"materials", materials},
      {"textures", textures},
      {"images", images},
      {"samplers", {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}}},
  };
  doc["asset"] = {{"version", "2.0"}, {"generator", "vantor assetgen"}};
  doc["scene"] = 0;
  doc["accessors"] = d.accessors;
  doc["bufferViews"] = d.views;
  while (d.bin.size() % 4) d.bin.push_back(0);
  doc["buffers"] = {{{"byteLength", d.bin.size()}}};
  return glb(doc, std::move(d.bin));
}

}  // namespace

void make_gloves(const std::filesystem::path& out) { write_file(out / "gloves.glb", gloves_glb()); }

}  // namespace assetgen
