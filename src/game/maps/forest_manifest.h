#pragma once

// The forest manifest: the materials, meshes, placed objects and collision boxes of lantern_wilds.
// The meshes' vertices and indices lie in the forest geometry blob, addressed by byte offsets.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/authored/reader.h"

namespace maps::forest {

struct MaterialRecord {
  std::string name;                  // absent reads as empty
  std::array<float, 4> color{};      // red, green, blue, alpha
  float roughness = 0;
  std::array<float, 3> emissive{};
  bool terrain = false;
  bool foliage = false;
  bool water = false;
};

// Vertices are 32-byte records (position, normal, texture coordinate; little-endian floats) from
// `offset`; indices are 32-bit from `index_offset`, counting from the mesh's own first vertex.
struct MeshRecord {
  std::string name;  // absent reads as empty
  std::uint64_t material = 0;
  std::uint64_t offset = 0;
  std::uint64_t vertices = 0;
  std::uint64_t index_offset = 0;
  std::uint64_t indices = 0;
};

// Scale, then rotation (unit quaternion x, y, z, w), then translation.
struct ObjectRecord {
  std::uint64_t mesh = 0;
  std::array<float, 3> position{};
  std::array<float, 4> rotation{};
  std::array<float, 3> scale{};
  float range = 0;  // draw distance in metres
};

struct ForestObstacle {
  std::string kind;  // "trunk", "log", "rock" or "relic"
  std::array<float, 3> min{};
  std::array<float, 3> max{};
};

struct Manifest {
  std::uint32_t version = 0;
  std::vector<MaterialRecord> materials;
  std::vector<MeshRecord> meshes;
  std::vector<ObjectRecord> objects;
  std::vector<ForestObstacle> obstacles;
  std::uint64_t grass_points = 0;
  std::uint64_t source_tree_count = 0;
  std::uint64_t source_nest_count = 0;
};

authored::Parsed<Manifest> read_manifest(std::string_view text);

// Inflates `blob` and reads it; a text that does not read ends the program with "embedded forest
// manifest: <description>" (and a blob that does not inflate as the blob reader says).
Manifest decode_manifest(std::span<const std::uint8_t> blob);

// The embedded manifest, inflated and read on first use; the inflated text is released after
// reading. A manifest that does not read ends the program with "embedded forest manifest".
const Manifest& manifest();

// The forest height grid: 401 x 401 heights, row by row along z, x fastest, 1 m apart from
// (-200, -200); decoded from its embedded run on first use.
inline constexpr std::uint32_t HEIGHT_GRID_SIDE = 401;
const std::vector<float>& heights();
// Consecutive little-endian 32-bit floats of `run`.
std::vector<float> decode_heights(std::span<const std::uint8_t> run);

}  // namespace maps::forest

namespace maps {

// The names the map catalogue knows these by: the shared height grid and the obstacle records.
inline const std::vector<float>& forest_heights() { return forest::heights(); }
inline const std::vector<forest::ForestObstacle>& forest_obstacles() { return forest::manifest().obstacles; }

}  // namespace maps

template <>
struct authored::Record<maps::forest::MaterialRecord> {
  using R = maps::forest::MaterialRecord;
  static constexpr std::string_view NAME = "struct MaterialRecord";
  static constexpr auto FIELDS = std::make_tuple(field_or_empty("name", &R::name), field("color", &R::color),
                                                 field("roughness", &R::roughness), field("emissive", &R::emissive),
                                                 field("terrain", &R::terrain), field("foliage", &R::foliage),
                                                 field("water", &R::water));
};
template <>
struct authored::Record<maps::forest::MeshRecord> {
  using R = maps::forest::MeshRecord;
  static constexpr std::string_view NAME = "struct MeshRecord";
  static constexpr auto FIELDS = std::make_tuple(field_or_empty("name", &R::name), field("material", &R::material),
                                                 field("offset", &R::offset), field("vertices", &R::vertices),
                                                 field("index_offset", &R::index_offset), field("indices", &R::indices));
};
template <>
struct authored::Record<maps::forest::ObjectRecord> {
  using R = maps::forest::ObjectRecord;
  static constexpr std::string_view NAME = "struct ObjectRecord";
  static constexpr auto FIELDS = std::make_tuple(field("mesh", &R::mesh), field("position", &R::position),
                                                 field("rotation", &R::rotation), field("scale", &R::scale),
                                                 field("range", &R::range));
};
template <>
struct authored::Record<maps::forest::ForestObstacle> {
  using R = maps::forest::ForestObstacle;
  static constexpr std::string_view NAME = "struct ForestObstacle";
  static constexpr auto FIELDS = std::make_tuple(field("kind", &R::kind), field("min", &R::min), field("max", &R::max));
};
template <>
struct authored::Record<maps::forest::Manifest> {
  using R = maps::forest::Manifest;
  static constexpr std::string_view NAME = "struct Manifest";
  static constexpr auto FIELDS = std::make_tuple(
      field("version", &R::version), field("materials", &R::materials), field("meshes", &R::meshes),
      field("objects", &R::objects), field("obstacles", &R::obstacles), field("grass_points", &R::grass_points),
      field("source_tree_count", &R::source_tree_count), field("source_nest_count", &R::source_nest_count));
};
