// The six knife models (binary glTF), one per knife kind: a grip, a guard and a blade of the kind's
// length, width and point, in the knife's own frame: the grip's butt at the origin, the blade along +Y,
// its edge toward +Z, x across the flat. Two materials, "steel" and "grip"; flat normals come from the game.
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

struct Mesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::uint32_t> indices;
};

// A box from lo to hi, its faces wound counter-clockwise seen from outside.
void box(Mesh& m, std::array<float, 3> lo, std::array<float, 3> hi) {
  const auto k = static_cast<std::uint32_t>(m.positions.size());
  for (int i = 0; i < 8; ++i) {
    m.positions.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
  }
  const std::uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : faces) m.indices.insert(m.indices.end(), {k + f[0], k + f[1], k + f[2], k + f[0], k + f[2], k + f[3]});
}

// A flat blade from y0 to y0 + length: spine at z = -back, edge at z = +width - back, tapering to a point
// that sits at `tip` (0 on the spine, 1 on the edge); `curve` bends the blade toward the edge.
void blade(Mesh& m, float y0, float length, float width, float tip, float curve) {
  constexpr int STEPS = 6;
  constexpr float HALF_THICK = 0.0015f;
  const float back = width * 0.3f;
  std::vector<std::array<float, 2>> spine, edge;  // (y, z) per step
  for (int i = 0; i <= STEPS; ++i) {
    const float u = static_cast<float>(i) / STEPS;
    const float y = y0 + u * length;
    const float bend = curve * u * u * length;
    const float point = -back + tip * width;
    // The spine keeps straight longer than the edge, which sweeps up to the point.
    spine.push_back({y, -back + (point + back) * u * u * u + bend});
    edge.push_back({y, width - back + (point - width + back) * u * u + bend});
  }
  const auto k = static_cast<std::uint32_t>(m.positions.size());
  for (int i = 0; i <= STEPS; ++i) {
    for (const float x : {-HALF_THICK, HALF_THICK}) {
      m.positions.push_back({x, spine[i][0], spine[i][1]});
      m.positions.push_back({x, edge[i][0], edge[i][1]});
    }
  }
  // Vertex 4i + (0 spine -x, 1 edge -x, 2 spine +x, 3 edge +x).
  for (std::uint32_t i = 0; i < STEPS; ++i) {
    const std::uint32_t a = k + 4 * i, b = a + 4;
    m.indices.insert(m.indices.end(), {a + 0, a + 1, b + 1, a + 0, b + 1, b + 0});  // -x flat
    m.indices.insert(m.indices.end(), {a + 2, b + 2, b + 3, a + 2, b + 3, a + 3});  // +x flat
    m.indices.insert(m.indices.end(), {a + 0, b + 0, b + 2, a + 0, b + 2, a + 2});  // spine
    m.indices.insert(m.indices.end(), {a + 1, a + 3, b + 3, a + 1, b + 3, b + 1});  // edge
  }
}

struct Kind {
  const char* file;
  float length, width, tip, curve;
  float grip_length;
  std::array<float, 4> grip_color;
};

// dirk, karambit, bayonet, stiletto, bowie, talon: the order of the knife kinds.
constexpr Kind KINDS[] = {
    {"dirk.glb", 0.17f, 0.030f, 0.35f, 0.00f, 0.11f, {0.12f, 0.10f, 0.09f, 1}},
    {"karambit.glb", 0.09f, 0.028f, 0.85f, 0.90f, 0.10f, {0.30f, 0.18f, 0.10f, 1}},
    {"bayonet.glb", 0.20f, 0.026f, 0.30f, 0.00f, 0.12f, {0.20f, 0.22f, 0.16f, 1}},
    {"stiletto.glb", 0.15f, 0.014f, 0.50f, 0.00f, 0.10f, {0.06f, 0.06f, 0.07f, 1}},
    {"bowie.glb", 0.21f, 0.040f, 0.15f, -0.15f, 0.12f, {0.42f, 0.26f, 0.14f, 1}},
    {"talon.glb", 0.08f, 0.030f, 0.90f, 1.20f, 0.09f, {0.16f, 0.16f, 0.18f, 1}},
};

Bytes knife_glb(const Kind& kind) {
  Mesh steel, grip;
  const float g = kind.grip_length;
  box(grip, {-0.011f, 0.0f, -0.013f}, {0.011f, g, 0.013f});
  box(steel, {-0.013f, g, -0.022f}, {0.013f, g + 0.008f, 0.022f});  // the guard
  blade(steel, g + 0.008f, kind.length, kind.width, kind.tip, kind.curve);

  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array(), nodes = nlohmann::json::array();
  nlohmann::json meshes = nlohmann::json::array();
  const nlohmann::json materials = {
      {{"name", "steel"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.62, 0.64, 0.67, 1.0}}, {"metallicFactor", 1.0}, {"roughnessFactor", 0.3}}}},
      {{"name", "grip"}, {"pbrMetallicRoughness", {{"baseColorFactor", kind.grip_color}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.8}}}},
  };
  const Mesh* parts[] = {&steel, &grip};
  for (int i = 0; i < 2; ++i) {
    const Mesh& m = *parts[i];
    std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const auto& p : m.positions) {
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    const int pv = add_buffer_view(bin, views, m.positions.data(), m.positions.size() * 12, 34962);
    accessors.push_back({{"bufferView", pv}, {"componentType", 5126}, {"count", m.positions.size()}, {"type", "VEC3"}, {"min", lo}, {"max", hi}});
    const int iv = add_buffer_view(bin, views, m.indices.data(), m.indices.size() * 4, 34963);
    accessors.push_back({{"bufferView", iv}, {"componentType", 5125}, {"count", m.indices.size()}, {"type", "SCALAR"}});
    const int position = static_cast<int>(accessors.size() - 2);
    meshes.push_back({{"name", i == 0 ? "steel" : "grip"},
                      {"primitives", {{{"attributes", {{"POSITION", position}}}, {"indices", position + 1}, {"material", i}}}}});
    nodes.push_back({{"name", i == 0 ? "steel" : "grip"}, {"mesh", i}});
  }
  nodes.push_back({{"name", "knife"}, {"children", {0, 1}}});
  const nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {2}}}}},
      {"nodes", nodes},
      {"meshes", meshes},
      {"materials", materials},
      {"accessors", accessors},
      {"bufferViews", views},
      {"buffers", {{{"byteLength", bin.size()}}}},
  };
  return glb(doc, std::move(bin));
}

}  // namespace

void make_knives(const std::filesystem::path& out) {
  for (const Kind& kind : KINDS) write_file(out / (std::string("knife_") + kind.file), knife_glb(kind));
}

}  // namespace assetgen
