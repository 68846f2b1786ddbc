/*
 * Decodes vertex and index runs of the geometry blob into lists, bounds and positions, and turns
 * manifest records into render materials. Blob access goes through run, which checks a whole run
 * once so that the loops behind it can step over raw pointers. Vertices lie interleaved,
 * VERTEX_BYTES apart, and vec3_at and float_at pick their parts out. A mismatch ends the program
 * instead of returning an error, so a caller that gets a result has a complete one. The material
 * functions touch no blob and depend only on their record and the albedo handle.
 */
#include "client/maps/forest_meshes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/fatal/fatal.h"
#include "game/maps/forest_queries.h"

namespace maps::forest {

namespace {

constexpr std::string_view BROKEN = "forest geometry";
constexpr std::uint64_t FLOAT_BYTES = 4;
constexpr std::uint64_t NORMAL_AT = 12;
constexpr std::uint64_t UV_AT = 24;

// The run [offset, offset + bytes) of the blob, or the end of the program when it does not fit.
const std::uint8_t* run(std::span<const std::uint8_t> blob, std::uint64_t offset, std::uint64_t bytes) {
  // The subtraction runs only once offset is known to be within the blob, so it can't wrap, as
  // offset + bytes could. With 100 bytes, 96+8 fails because 8 > 4, while 100+0 passes: an empty
  // run may sit at the very end.
  if (offset > blob.size() || bytes > blob.size() - offset) {
    fatal::end(BROKEN, "bytes " + std::to_string(offset) + "+" + std::to_string(bytes) + " past the blob's " +
                           std::to_string(blob.size()));
  }
  return blob.data() + offset;
}

float float_at(const std::uint8_t* p) {
  std::uint32_t bits = 0;
  // Taking the highest address first makes the result little-endian on any host: 00 00 80 3F
  // becomes 0x3F800000, which is 1.0. The bits are then copied, as the bytes in the blob need not
  // be aligned for a float.
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | p[i];
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

glm::vec3 vec3_at(const std::uint8_t* p) { return {float_at(p), float_at(p + 4), float_at(p + 8)}; }

std::uint64_t product(std::uint64_t count, std::uint64_t size) {
  // Dividing the limit tests for overflow without causing it. The size must not be zero; the
  // callers here pass constants.
  if (count > std::numeric_limits<std::uint64_t>::max() / size) fatal::end(BROKEN, "a run too long to address");
  return count * size;
}

}  // namespace

float read_f32(std::span<const std::uint8_t> blob, std::uint64_t offset) { return float_at(run(blob, offset, FLOAT_BYTES)); }

glm::vec3 vertex_position(std::span<const std::uint8_t> blob, const MeshRecord& mesh, std::uint64_t i) {
  // The blob check alone would accept a vertex past this mesh as long as other data follows it.
  if (i >= mesh.vertices) fatal::end(BROKEN, mesh.name + ": vertex " + std::to_string(i) + " of " + std::to_string(mesh.vertices));
  return vec3_at(run(blob, mesh.offset + product(i, VERTEX_BYTES), 3 * FLOAT_BYTES));
}

UvMeshBuffers read_mesh(std::span<const std::uint8_t> blob, const MeshRecord& mesh) {
  // Both runs are checked before the lists reserve anything, so an oversized count ends the
  // program here and not in an allocation. An index is as wide as a float, hence FLOAT_BYTES for
  // it.
  const std::uint8_t* vertices = run(blob, mesh.offset, product(mesh.vertices, VERTEX_BYTES));
  const std::uint8_t* indices = run(blob, mesh.index_offset, product(mesh.indices, FLOAT_BYTES));
  UvMeshBuffers out;
  out.positions.reserve(mesh.vertices);
  out.normals.reserve(mesh.vertices);
  out.uvs.reserve(mesh.vertices);
  for (std::uint64_t v = 0; v < mesh.vertices; ++v) {
    const std::uint8_t* p = vertices + v * VERTEX_BYTES;
    out.positions.push_back(vec3_at(p));
    out.normals.push_back(vec3_at(p + NORMAL_AT));
    out.uvs.emplace_back(float_at(p + UV_AT), float_at(p + UV_AT + 4));
  }
  out.indices.resize(mesh.indices);
  for (std::uint64_t i = 0; i < mesh.indices; ++i) {
    const std::uint8_t* p = indices + i * FLOAT_BYTES;
    const std::uint32_t index = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    if (index >= mesh.vertices) {
      fatal::end(BROKEN, mesh.name + ": index " + std::to_string(index) + " past its " + std::to_string(mesh.vertices) + " vertices");
    }
    out.indices[i] = index;
  }
  return out;
}

MeshBounds mesh_bounds(std::span<const std::uint8_t> blob, const MeshRecord& mesh) {
  constexpr float INF = std::numeric_limits<float>::infinity();
  // Starting inside out lets the first number replace both ends.
  MeshBounds b{glm::vec3(INF), glm::vec3(-INF)};
  const std::uint8_t* vertices = run(blob, mesh.offset, product(mesh.vertices, VERTEX_BYTES));
  for (std::uint64_t v = 0; v < mesh.vertices; ++v) {
    const glm::vec3 p = vec3_at(vertices + v * VERTEX_BYTES);
    for (int c = 0; c < 3; ++c) {
      // Only the component is skipped: a vertex with a not-a-number x still counts in y and z.
      if (std::isnan(p[c])) continue;
      b.min[c] = std::min(b.min[c], p[c]);
      b.max[c] = std::max(b.max[c], p[c]);
    }
  }
  return b;
}

std::vector<MeshBounds> mesh_bounds(std::span<const MeshRecord> meshes, std::span<const std::uint8_t> blob) {
  std::vector<MeshBounds> out;
  out.reserve(meshes.size());
  // Bounds k belong to mesh k.
  for (const MeshRecord& m : meshes) out.push_back(mesh_bounds(blob, m));
  return out;
}

std::vector<glm::vec3> base_vertices(const MeshRecord& mesh, std::span<const std::uint8_t> blob, float lowest) {
  const std::uint8_t* vertices = run(blob, mesh.offset, product(mesh.vertices, VERTEX_BYTES));
  std::vector<glm::vec3> out;
  for (std::uint64_t v = 0; v < mesh.vertices; ++v) {
    const glm::vec3 p = vec3_at(vertices + v * VERTEX_BYTES);
    // Vertices sharing a position are each kept, so the result can hold duplicates.
    if (cedar_base_vertex(p, lowest)) out.push_back(p);
  }
  return out;
}

render::Mesh mesh_from_buffers(UvMeshBuffers&& buffers) {
  render::Mesh mesh;
  // The lists are moved, not copied; the caller must not count on the contents of its buffers
  // afterwards.
  mesh.positions = std::move(buffers.positions);
  mesh.normals = std::move(buffers.normals);
  mesh.uv0 = std::move(buffers.uvs);
  mesh.indices = std::move(buffers.indices);
  mesh.render_only = true;
  return mesh;
}

render::StandardMaterial forest_material(const MaterialRecord& r, std::optional<render::Handle<render::Image>> albedo) {
  render::StandardMaterial m;
  m.base_color = render::Color{r.color[0], r.color[1], r.color[2], r.color[3]};
  m.perceptual_roughness = r.roughness;
  m.emissive = is_lantern_material(r.name) ? render::Color{LANTERN_EMISSIVE.r, LANTERN_EMISSIVE.g, LANTERN_EMISSIVE.b, LANTERN_EMISSIVE.a}
                                           : render::Color{r.emissive[0], r.emissive[1], r.emissive[2], 1.0f};
  // Materials other than terrain ignore the handle, so one handle can be passed for all records.
  if (r.terrain) m.base_color_texture = albedo;
  m.metallic = r.water ? WATER_METALLIC : 0.0f;
  if (r.foliage) {
    m.diffuse_transmission = FOLIAGE_TRANSMISSION;
    m.double_sided = true;
    // Without this the back faces would be dropped before double_sided could matter.
    m.cull = render::Cull::None;
  }
  return m;
}

std::vector<render::Handle<render::StandardMaterial>> forest_materials(std::span<const MaterialRecord> records,
                                                                       render::Store<render::StandardMaterial>& store,
                                                                       std::optional<render::Handle<render::Image>> albedo) {
  std::vector<render::Handle<render::StandardMaterial>> out;
  out.reserve(records.size());
  // Handle k belongs to record k, so a record's index also finds its material.
  for (const MaterialRecord& r : records) out.push_back(engine::add_scene_asset(store, forest_material(r, albedo)));
  return out;
}

}  // namespace maps::forest
