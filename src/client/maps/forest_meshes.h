#pragma once

// The forest manifest's meshes and materials on the client: mesh runs read out of the inflated forest
// geometry blob, their bounds, meshes made from them, and the standard materials of the manifest's
// material records. Every read is checked against the blob: embedded data that does not fit ends the
// program ("forest geometry: ...").

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/engine/engine.h"
#include "game/maps/forest_manifest.h"

namespace maps::forest {

// One manifest mesh as lists: positions, normals and texture coordinates parallel, u32 indices.
struct UvMeshBuffers {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
};

inline constexpr std::uint64_t VERTEX_BYTES = 32;  // position, normal, texture coordinate

// The little-endian float at `offset`.
float read_f32(std::span<const std::uint8_t> blob, std::uint64_t offset);
// Vertex i's position.
glm::vec3 vertex_position(std::span<const std::uint8_t> blob, const MeshRecord& mesh, std::uint64_t i);

// The mesh's vertices and indices. An index past the mesh's own vertices ends the program too: a
// mesh that names a vertex it does not have is broken data, not something to draw.
UvMeshBuffers read_mesh(std::span<const std::uint8_t> blob, const MeshRecord& mesh);

// Component-wise minimum and maximum of a mesh's positions (not-a-number parts ignored); a mesh without
// vertices keeps (+inf, +inf, +inf) and (-inf, -inf, -inf).
struct MeshBounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
};
MeshBounds mesh_bounds(std::span<const std::uint8_t> blob, const MeshRecord& mesh);
std::vector<MeshBounds> mesh_bounds(std::span<const MeshRecord> meshes, std::span<const std::uint8_t> blob);

// The positions of the mesh's vertices at its base (`cedar_base_vertex` of `lowest`), in vertex order: a
// trunk's foot.
std::vector<glm::vec3> base_vertices(const MeshRecord& mesh, std::span<const std::uint8_t> blob, float lowest);

// A render-only triangle mesh of positions, normals and first texture coordinates.
render::Mesh mesh_from_buffers(UvMeshBuffers&& buffers);

// Name tests: byte-wise prefixes.
inline bool has_prefix(std::string_view name, std::string_view prefix) { return name.starts_with(prefix); }
inline constexpr std::string_view LANTERN_PREFIX = "Lantern /";
inline bool is_lantern_material(std::string_view name) { return has_prefix(name, LANTERN_PREFIX); }

// Every lantern glows at this (linear), whatever its record says: the breathing pulse is built on it.
inline constexpr glm::vec4 LANTERN_EMISSIVE{48.0f, 10.0f, 0.75f, 1.0f};
inline constexpr float WATER_METALLIC = 0.35f;
inline constexpr float FOLIAGE_TRANSMISSION = 0.35f;

// The standard material of a record: its colour, roughness and emissive (a lantern's replaced); the
// albedo as texture on terrain; water a little metallic; foliage double-sided, not culled and translucent.
render::StandardMaterial forest_material(const MaterialRecord& record,
                                         std::optional<render::Handle<render::Image>> albedo);
// One material per record, in record order, added to the store.
std::vector<render::Handle<render::StandardMaterial>> forest_materials(std::span<const MaterialRecord> records,
                                                                       render::Store<render::StandardMaterial>& store,
                                                                       std::optional<render::Handle<render::Image>> albedo);

}  // namespace maps::forest
