/*
 * Turns level boxes and round props into meshes with metric texture coordinates. A box goes from
 * add_piece through surface_piece, is moved into world space and lands in the batch for its
 * material and shadow flag; split_mesh parts it first when its material has a top material.
 * Batches grow by plain appending, so the meshes that join one must carry the same vertex
 * attributes. Rings and cylinders take another path: build_surface_mesh makes them in their own
 * frame and caches a handle per shape.
 */
#include "client/level_surfaces/batches.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <tuple>

#include <glm/geometric.hpp>

#include "client/level_surfaces/faces.h"
#include "engine/engine/engine.h"

namespace level_surfaces {

// The normal is cross(u, v), so the order of the two edges decides which way the face looks: u
// along +z and v along +x give +y. Parallel or zero edges have no normal, so callers must pass
// edges that span an area.
void push_face(render::Mesh& mesh, float ou, float ov, glm::vec3 o, glm::vec3 u, glm::vec3 v) {
  const glm::vec3 normal = glm::normalize(glm::cross(u, v));
  const float lu = std::max(glm::length(u), 1e-6f), lv = std::max(glm::length(v), 1e-6f);
  const auto b = static_cast<std::uint32_t>(mesh.positions.size());
  for (const glm::vec3& c : {o, o + u, o + u + v, o + v}) {
    const glm::vec3 d = c - o;
    const float su = glm::dot(d, u) / lu;
    float sv = glm::dot(d, v) / lv;
    // An upright edge runs against the texture's V, so its sign is turned: a wall 3 m high goes
    // from ov at its foot to ov - 1.5 at its top.
    if (v.y > 0.0f) sv = -sv;
    mesh.positions.push_back(c);
    mesh.normals.push_back(normal);
    mesh.uv0.emplace_back(0.5f * su + ou, 0.5f * sv + ov);
  }
  mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

render::Mesh surface_piece(glm::vec3 size, float ou, float ov) {
  // The floor keeps each cross product in push_face above zero; a flat box would otherwise get NaN
  // normals on its narrow sides.
  const float x = std::max(std::abs(size.x), 1e-4f), y = std::max(std::abs(size.y), 1e-4f), z = std::max(std::abs(size.z), 1e-4f);
  const float hx = x * 0.5f, hy = y * 0.5f, hz = z * 0.5f;
  render::Mesh mesh;
  push_face(mesh, ou, ov, {-hx, hy, -hz}, {0, 0, z}, {x, 0, 0});   // top
  push_face(mesh, ou, ov, {-hx, -hy, -hz}, {x, 0, 0}, {0, 0, z});  // bottom
  push_face(mesh, ou, ov, {hx, -hy, hz}, {0, 0, -z}, {0, y, 0});   // +x
  push_face(mesh, ou, ov, {-hx, -hy, -hz}, {0, 0, z}, {0, y, 0});  // -x
  push_face(mesh, ou, ov, {-hx, -hy, hz}, {x, 0, 0}, {0, y, 0});   // +z
  push_face(mesh, ou, ov, {hx, -hy, -hz}, {-x, 0, 0}, {0, y, 0});  // -z
  return add_tangents(std::move(mesh));
}

std::optional<render::Mesh> split_mesh(const std::vector<bool>& flags, const render::Mesh& mesh, bool want) {
  constexpr std::uint32_t kUnused = ~0u;
  std::vector<std::uint32_t> renumber(mesh.positions.size(), kUnused);
  render::Mesh out;
  out.topology = mesh.topology;
  auto take = [&](std::uint32_t i) {
    if (renumber[i] == kUnused) {
      renumber[i] = static_cast<std::uint32_t>(out.positions.size());
      out.positions.push_back(mesh.positions[i]);
      if (!mesh.normals.empty()) out.normals.push_back(mesh.normals[i]);
      if (!mesh.uv0.empty()) out.uv0.push_back(mesh.uv0[i]);
      if (!mesh.uv1.empty()) out.uv1.push_back(mesh.uv1[i]);
      if (!mesh.tangents.empty()) out.tangents.push_back(mesh.tangents[i]);
      if (!mesh.colors.empty()) out.colors.push_back(mesh.colors[i]);
    }
    out.indices.push_back(renumber[i]);
  };
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    // The first vertex decides for the whole triangle. That is exact for boxes, whose faces share
    // no vertices and have one normal each.
    if (flags[mesh.indices[t]] != want) continue;
    for (std::size_t k = 0; k < 3; ++k) take(mesh.indices[t + k]);
  }
  if (out.indices.empty()) return std::nullopt;
  return out;
}

void add_to_batch(SurfaceBatches& batches, MaterialHandle material, bool casts_shadows, render::Mesh mesh) {
  const auto key = std::pair{material, casts_shadows};
  auto found = batches.index.find(key);
  if (found == batches.index.end()) {
    // The map stores a position, not a pointer, because push_back may move the batches.
    found = batches.index.emplace(key, batches.batches.size()).first;
    batches.batches.push_back(SurfaceBatch{std::nullopt, material, casts_shadows});
  }
  SurfaceBatch& batch = batches.batches[found->second];
  // Also true for a batch that spawn_surfaces has emptied: its index entry stays and the next mesh
  // refills it.
  if (!batch.mesh) {
    batch.mesh = std::move(mesh);
    return;
  }
  render::Mesh& into = *batch.mesh;
  // Must be read before the positions are appended: with 24 vertices present, the new mesh's index
  // 0 becomes 24.
  const auto offset = static_cast<std::uint32_t>(into.positions.size());
  auto append = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
  append(into.positions, mesh.positions);
  append(into.normals, mesh.normals);
  append(into.uv0, mesh.uv0);
  append(into.uv1, mesh.uv1);
  append(into.tangents, mesh.tangents);
  append(into.colors, mesh.colors);
  for (const std::uint32_t i : mesh.indices) into.indices.push_back(i + offset);
}

void add_piece(SurfaceBatches& batches, const Piece& piece) {
  render::Mesh mesh = surface_piece(piece.size, piece.ou, piece.ov);
  // The size is already in the vertices, so rotation and translation suffice, and normals need no
  // inverse transpose.
  for (glm::vec3& p : mesh.positions) p = piece.rotation * p + piece.position;
  for (glm::vec3& n : mesh.normals) n = piece.rotation * n;
  for (glm::vec4& t : mesh.tangents) t = glm::vec4(piece.rotation * glm::vec3(t), t.w);
  const auto top = batches.top_materials.find(piece.material);
  if (top == batches.top_materials.end()) {
    add_to_batch(batches, piece.material, piece.casts_shadows, std::move(mesh));
    return;
  }
  std::vector<bool> up(mesh.normals.size());
  // Tested after the rotation, so a box lying on its side gets the top material on the face that
  // now looks up. The limit of 0.7 lets in slopes of up to about 45 degrees.
  for (std::size_t i = 0; i < up.size(); ++i) up[i] = mesh.normals[i].y > 0.7f;
  const MaterialHandle top_material = top->second;
  if (auto sides = split_mesh(up, mesh, false)) add_to_batch(batches, piece.material, piece.casts_shadows, std::move(*sides));
  if (auto tops = split_mesh(up, mesh, true)) add_to_batch(batches, top_material, piece.casts_shadows, std::move(*tops));
}

}  // namespace level_surfaces

namespace level_surfaces {

bool ShapeKey::operator<(const ShapeKey& other) const {
  const auto bits = [](const ShapeKey& k) {
    // Comparing bits keeps a strict order even for NaN, which the map needs; 0.0 and -0.0 count as
    // different shapes.
    return std::tuple{k.kind, std::bit_cast<std::uint32_t>(k.p), std::bit_cast<std::uint32_t>(k.q)};
  };
  return bits(*this) < bits(other);
}

void cylinder_uvs(render::Mesh& mesh, float radius, float height) {
  constexpr float kPi = std::numbers::pi_v<float>;
  for (std::size_t i = 0; i < mesh.uv0.size(); ++i) {
    if (std::abs(mesh.normals[i].y) > 0.65f) {
      mesh.uv0[i] = {0.5f * mesh.positions[i].x, 0.5f * mesh.positions[i].z};
    } else {
      // Scales coordinates that run from 0 to 1: radius 1 gives 3.14 repeats over a girth of 6.28
      // m.
      mesh.uv0[i].x *= kPi * radius;
      mesh.uv0[i].y *= height * 0.5f;
    }
  }
}

render::Handle<render::Mesh> build_surface_mesh(ShapeCache& cache, render::Store<render::Mesh>& meshes, ShapeKey key) {
  if (const auto found = cache.meshes.find(key); found != cache.meshes.end()) return found->second;
  constexpr float kPi = std::numbers::pi_v<float>;
  render::Mesh mesh;
  if (key.kind == shape_ring) {
    // Inner radius 1 and outer radius 1.4 give a tube of 0.2 around a circle of radius 1.2, with
    // 3.77 repeats around it and 0.63 across.
    const float tube = 0.5f * (key.q - key.p);
    mesh = render::torus(tube, key.q - tube, 24, 32);
    const float around = kPi * std::abs(key.p + key.q) * 0.5f;
    const float across = kPi * std::max(std::abs(key.q - key.p) * 0.5f, 0.01f);
    for (glm::vec2& uv : mesh.uv0) uv = {uv.x * around, uv.y * across};
  } else {
    mesh = render::cylinder(key.p, key.q, 32, 1);
    cylinder_uvs(mesh, key.p, key.q);
  }
  const render::Handle<render::Mesh> handle = engine::add_scene_asset(meshes, add_tangents(std::move(mesh)));
  cache.meshes.emplace(key, handle);
  return handle;
}

}  // namespace level_surfaces
