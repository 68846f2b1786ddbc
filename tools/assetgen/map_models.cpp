// The seven kit maps' models (binary glTF): rows of buildings standing outside each play field, with
// lit windows facing the field, cornices, roofs, doors, grime and ivy, trees, ground patches and a few
// props. Meshes carry positions and texture coordinates only (the game derives flat normals); every
// material is named after a kit paint, and the group of decorative meshes that must not cast shadows
// sits under a node whose extras say {"shadow": 0}.
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

struct V3 {
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// The triangles of one paint.
struct Part {
  std::vector<V3> positions;
  std::vector<std::array<float, 2>> uvs;
  std::vector<std::array<float, 4>> colors;  // empty or one per position
  std::vector<std::uint32_t> indices;
};

struct Model {
  std::map<std::string, Part> casting;
  std::map<std::string, Part> quiet;  // under the no-shadow node
  bool colored_ground = false;        // ground patches carry a vertex colour
  Part& part(const std::string& paint, bool shadow = true) { return shadow ? casting[paint] : quiet[paint]; }
};

// A quad o, o + u, o + u + v, o + v (counter-clockwise seen from the front), texture coordinates in
// `scale` per metre with v running down the picture.
void quad(Part& part, V3 o, V3 u, V3 v, float scale, std::array<float, 4> color = {1, 1, 1, 1}) {
  const auto k = static_cast<std::uint32_t>(part.positions.size());
  const float lu = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z), lv = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const V3 corners[] = {o, o + u, o + u + v, o + v};
  const float uvs[4][2] = {{0, lv}, {lu, lv}, {lu, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    part.positions.push_back(corners[i]);
    part.uvs.push_back({uvs[i][0] * scale, uvs[i][1] * scale});
    if (!part.colors.empty() || color[0] != 1.0f) {
      part.colors.resize(part.positions.size() - 1, {1, 1, 1, 1});
      part.colors.push_back(color);
    }
  }
  part.indices.insert(part.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
}

// A closed box of full size s centred at c.
void box(Part& part, V3 c, V3 s, float scale = 0.5f) {
  const float x = s.x / 2, y = s.y / 2, z = s.z / 2;
  quad(part, c + V3{-x, -y, z}, {s.x, 0, 0}, {0, s.y, 0}, scale);    // +z
  quad(part, c + V3{x, -y, -z}, {-s.x, 0, 0}, {0, s.y, 0}, scale);   // -z
  quad(part, c + V3{x, -y, z}, {0, 0, -s.z}, {0, s.y, 0}, scale);    // +x
  quad(part, c + V3{-x, -y, -z}, {0, 0, s.z}, {0, s.y, 0}, scale);   // -x
  quad(part, c + V3{-x, y, z}, {s.x, 0, 0}, {0, 0, -s.z}, scale);    // top
  quad(part, c + V3{-x, -y, -z}, {s.x, 0, 0}, {0, 0, s.z}, scale);   // bottom
}

// A flat patch on the ground facing up.
void patch(Part& part, V3 c, float w, float d, float scale, std::array<float, 4> color = {1, 1, 1, 1}) {
  quad(part, c + V3{-w / 2, 0, d / 2}, {w, 0, 0}, {0, 0, -d}, scale, color);
}

constexpr std::array<const char*, 10> kFacades = {"brick", "stone", "concrete", "shop_brick", "shop_stone",
                                                  "shop_concrete", "brick2", "stucco", "shop_brick2", "shop_stucco"};

// A building standing on the ground at (x, base, z), footprint w (x) by d (z), height h. `inward` is
// the axis direction towards the field: windows, door and awning go on that face.
struct Building {
  float x, z, w, d, h;
  V3 inward;
  int facade;  // 0..29: set * 3 + tint
};

void building(Model& m, const Building& b, float base, std::uint32_t seed) {
  const std::string facade = std::string("facade_") + kFacades[b.facade / 3] + "_" + std::to_string(b.facade % 3);
  const V3 centre{b.x, base + b.h / 2, b.z};
  box(m.part(facade), centre, {b.w, b.h, b.d}, 0.25f);
  box(m.part("masonry"), {b.x, base + 0.4f, b.z}, {b.w + 0.3f, 0.8f, b.d + 0.3f});
  box(m.part("line"), {b.x, base + b.h + 0.15f, b.z}, {b.w + 0.5f, 0.3f, b.d + 0.5f});
  box(m.part(seed % 2 ? "dark" : "deck"), {b.x, base + b.h + 0.45f, b.z}, {b.w - 0.6f, 0.3f, b.d - 0.6f});
  // The face towards the field: its width, the unit along it and the outward normal.
  const bool along_x = b.inward.x == 0.0f;
  const float width = along_x ? b.w : b.d;
  const V3 normal = b.inward;
  const V3 across = along_x ? V3{normal.z > 0 ? 1.0f : -1.0f, 0, 0} : V3{0, 0, normal.x > 0 ? -1.0f : 1.0f};
  const float half_depth = along_x ? b.d / 2 : b.w / 2;
  const V3 face = V3{b.x, base, b.z} + normal * (half_depth + 0.03f);
  const int bays = std::max(1, static_cast<int>(width / 3.2f));
  const int floors = std::max(1, static_cast<int>((b.h - 1.5f) / 3.4f));
  for (int f = 0; f < floors; ++f) {
    for (int k = 0; k < bays; ++k) {
      const float along = -width / 2 + (k + 0.5f) * width / bays;
      const bool ground_floor = f == 0;
      const std::string paint = ground_floor && b.facade / 3 >= 3 && b.facade / 3 != 6 && b.facade / 3 != 7 ? "window" : facade + "_lit";
      const V3 o = face + across * (along - 0.7f) + V3{0, 2.0f + 3.4f * f, 0};
      quad(m.part(paint), o, across * 1.4f, {0, 1.8f, 0}, 0.25f);
    }
  }
  // A rusty drainpipe down the corner of the face.
  box(m.part("rust"), face + normal * 0.12f + across * (width / 2 - 0.2f) + V3{0, b.h / 2, 0}, {0.14f, b.h, 0.14f});
  // Door, awning over it, a lamp beside it; grime along the foot; ivy on one corner.
  quad(m.part("dark"), face + normal * 0.01f + across * -0.8f + V3{0, 0.05f, 0}, across * 1.6f, {0, 2.4f, 0}, 0.5f);
  box(m.part("accent"), face + normal * 0.6f + V3{0, 2.8f, 0}, along_x ? V3{2.6f, 0.12f, 1.2f} : V3{1.2f, 0.12f, 2.6f});
  box(m.part("lamp"), face + normal * 0.1f + across * 1.3f + V3{0, 2.5f, 0}, {0.25f, 0.25f, 0.25f});
  quad(m.part("grime", false), face + normal * 0.02f + across * (-width / 2) + V3{0, 0.8f, 0}, across * width, {0, 0.7f, 0}, 0.5f);
  if (seed % 3 == 0) {
    quad(m.part("ivy", false), face + normal * 0.04f + across * (width / 2 - 2.5f) + V3{0, 0.8f, 0}, across * 2.4f, {0, b.h * 0.7f, 0}, 0.5f);
  }
}

// A tree: trunk, a solid crown and two crossing leaf cards around it.
void tree(Model& m, V3 at, float h, bool conifer) {
  box(m.part("dark"), at + V3{0, h * 0.3f, 0}, {0.35f, h * 0.6f, 0.35f});
  const float r = conifer ? h * 0.22f : h * 0.3f;
  box(m.part("foliage"), at + V3{0, h * 0.7f, 0}, {r * 1.2f, h * 0.5f, r * 1.2f});
  Part& leaves = m.part(conifer ? "leaf_conifer" : "leaf_broad", false);
  quad(leaves, at + V3{-r, h * 0.35f, 0}, {2 * r, 0, 0}, {0, h * 0.65f, 0}, 0.5f);
  quad(leaves, at + V3{0, h * 0.35f, r}, {0, 0, -2 * r}, {0, h * 0.65f, 0}, 0.5f);
}

struct MapModel {
  const char* file;
  float hx, hz;  // the play field's half extents
  float base;    // ground level around the field
  int first_facade;
};

constexpr MapModel kModels[] = {
    {"night-shuttle.glb", 26, 64, 0, 0},  {"cable-span.glb", 22, 54, 0, 8},  {"clerestory.glb", 24, 48, -7.8f, 16},
    {"the-lock.glb", 30, 18, 0, 24},      {"well-court.glb", 14, 52, 0, 2},  {"light-well.glb", 20, 14, 0, 10},
    {"gallery.glb", 34, 50, 0, 18},
};

Model make_model(const MapModel& site, std::size_t index) {
  Model m;
  m.colored_ground = index == 6;
  Random random(0x5EED0000u + index);
  int facade = site.first_facade;
  const float gap = 7.0f;
  // Two rows along the long sides and one across each end, facing the field.
  for (const float side : {-1.0f, 1.0f}) {
    float z = -site.hz;
    while (z < site.hz - 6.0f) {
      const float d = static_cast<float>(random.range(9, 16)), w = static_cast<float>(random.range(8, 14));
      const float h = static_cast<float>(random.range(8, 22));
      building(m, {side * (site.hx + gap + w / 2), z + d / 2, w, d, h, {-side, 0, 0}, facade++ % 30}, site.base,
               static_cast<std::uint32_t>(random.next()));
      z += d + static_cast<float>(random.range(1.5, 4));
    }
    float x = -site.hx;
    while (x < site.hx - 6.0f) {
      const float w = static_cast<float>(random.range(9, 15)), d = static_cast<float>(random.range(8, 12));
      const float h = static_cast<float>(random.range(9, 24));
      building(m, {x + w / 2, side * (site.hz + gap + d / 2), w, d, h, {0, 0, -side}, facade++ % 30}, site.base,
               static_cast<std::uint32_t>(random.next()));
      x += w + static_cast<float>(random.range(1.5, 4));
    }
  }
  // The ring between field and buildings: paving, gravel, lawn and ground, trees, a pool, a canopy.
  const std::array<float, 4> tint = m.colored_ground ? std::array<float, 4>{0.9f, 0.86f, 0.8f, 1} : std::array<float, 4>{1, 1, 1, 1};
  for (const float side : {-1.0f, 1.0f}) {
    const float x = side * (site.hx + 3.5f);
    patch(m.part("tile", false), {x, site.base + 0.02f, 0}, 5, 2 * site.hz, 0.5f, tint);
    patch(m.part("rock", false), {0, site.base + 0.02f, side * (site.hz + 3.5f)}, 2 * site.hx, 5, 0.125f, tint);
    patch(m.part("grass", false), {x, site.base + 0.03f, side * (site.hz + 3.5f)}, 5, 5, 0.1f, tint);
    patch(m.part("ground", false), {side * (site.hx + 3.5f), site.base + 0.025f, side * (site.hz * 0.5f)}, 4, 6, 0.5f);
    for (int k = 0; k < 3; ++k) {
      tree(m, {x, site.base, side * (site.hz * (0.2f + 0.3f * k))}, static_cast<float>(random.range(5, 9)), (k + index) % 2 == 0);
    }
    box(m.part("steel"), {x, site.base + 2.0f, -side * site.hz * 0.6f}, {0.2f, 4.0f, 0.2f});
    box(m.part("glass"), {x, site.base + 4.05f, -side * site.hz * 0.6f}, {3.0f, 0.1f, 4.0f});
  }
  patch(m.part("water"), {-(site.hx + 3.5f), site.base + 0.05f, -site.hz * 0.6f + 6.0f}, 4, 4, 0.25f);
  // The rose window on the far end's tallest wall.
  {
    Part& rose = m.part("rose");
    const V3 c{0, site.base + 14.0f, site.hz + gap - 0.2f};
    constexpr int kSegments = 24;
    const auto k = static_cast<std::uint32_t>(rose.positions.size());
    rose.positions.push_back(c);
    rose.uvs.push_back({0.5f, 0.5f});
    for (int i = 0; i <= kSegments; ++i) {
      const float a = 6.2831853f * i / kSegments;
      rose.positions.push_back(c + V3{3.0f * std::cos(a), 3.0f * std::sin(a), 0});
      rose.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)});
      if (i > 0) rose.indices.insert(rose.indices.end(), {k, k + static_cast<std::uint32_t>(i), k + static_cast<std::uint32_t>(i) + 1});
    }
  }
  return m;
}

// Appends a float or index run to the binary chunk (4-byte aligned) and its view and accessor.
struct Writer {
  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();

  int add(const void* data, std::size_t bytes, std::size_t count, int component, const char* type, nlohmann::json min = nullptr,
          nlohmann::json max = nullptr, int target = 34962) {
    while (bin.size() % 4) bin.push_back(0);
    const std::size_t offset = bin.size();
    const auto* p = static_cast<const std::uint8_t*>(data);
    bin.insert(bin.end(), p, p + bytes);
    views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}, {"target", target}});
    nlohmann::json accessor = {{"bufferView", views.size() - 1}, {"componentType", component}, {"count", count}, {"type", type}};
    if (!min.is_null()) accessor["min"] = min, accessor["max"] = max;
    accessors.push_back(accessor);
    return static_cast<int>(accessors.size() - 1);
  }
};

Bytes glb(const Model& model) {
  Writer w;
  nlohmann::json meshes = nlohmann::json::array(), materials = nlohmann::json::array(), nodes = nlohmann::json::array();
  std::map<std::string, int> material_index;
  nlohmann::json root_children = nlohmann::json::array(), quiet_children = nlohmann::json::array();
  auto add_part = [&](const std::string& paint, const Part& part, nlohmann::json& children) {
    if (!material_index.count(paint)) {
      material_index[paint] = static_cast<int>(materials.size());
      materials.push_back({{"name", paint}});
    }
    std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const V3& p : part.positions) {
      lo = {std::min(lo[0], p.x), std::min(lo[1], p.y), std::min(lo[2], p.z)};
      hi = {std::max(hi[0], p.x), std::max(hi[1], p.y), std::max(hi[2], p.z)};
    }
    nlohmann::json attributes;
    attributes["POSITION"] = w.add(part.positions.data(), part.positions.size() * 12, part.positions.size(), 5126, "VEC3", lo, hi);
    attributes["TEXCOORD_0"] = w.add(part.uvs.data(), part.uvs.size() * 8, part.uvs.size(), 5126, "VEC2");
    if (!part.colors.empty()) {
      std::vector<std::array<float, 4>> colors = part.colors;
      colors.resize(part.positions.size(), {1, 1, 1, 1});
      attributes["COLOR_0"] = w.add(colors.data(), colors.size() * 16, colors.size(), 5126, "VEC4");
    }
    const int indices = w.add(part.indices.data(), part.indices.size() * 4, part.indices.size(), 5125, "SCALAR", nullptr, nullptr, 34963);
    meshes.push_back({{"name", paint}, {"primitives", {{{"attributes", attributes}, {"indices", indices}, {"material", material_index[paint]}}}}});
    nodes.push_back({{"name", paint}, {"mesh", meshes.size() - 1}});
    children.push_back(nodes.size() - 1);
  };
  for (const auto& [paint, part] : model.casting) add_part(paint, part, root_children);
  for (const auto& [paint, part] : model.quiet) add_part(paint, part, quiet_children);
  nodes.push_back({{"name", "no shadow"}, {"children", quiet_children}, {"extras", {{"shadow", 0}}}});
  root_children.push_back(nodes.size() - 1);
  nodes.push_back({{"name", "map"}, {"children", root_children}});
  nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {nodes.size() - 1}}}}},
      {"nodes", nodes},
      {"meshes", meshes},
      {"materials", materials},
      {"accessors", w.accessors},
      {"bufferViews", w.views},
      {"buffers", {{{"byteLength", w.bin.size()}}}},
  };
  std::string json = doc.dump();
  while (json.size() % 4) json.push_back(' ');
  while (w.bin.size() % 4) w.bin.push_back(0);
  Bytes out;
  put_u32(out, 0x46546C67);  // "glTF"
  put_u32(out, 2);
  put_u32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + w.bin.size()));
  put_u32(out, static_cast<std::uint32_t>(json.size()));
  put_u32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  put_u32(out, static_cast<std::uint32_t>(w.bin.size()));
  put_u32(out, 0x004E4942);  // "BIN\0"
  out.insert(out.end(), w.bin.begin(), w.bin.end());
  return out;
}

}  // namespace

void make_map_models(const std::filesystem::path& out) {
  for (std::size_t i = 0; i < std::size(kModels); ++i) write_file(out / kModels[i].file, glb(make_model(kModels[i], i)));
}

}  // namespace assetgen
