#pragma once

// Level boxes merged per material: every box of a map scene becomes a textured box in world space and
// joins the batch of its material (and shadow flag), so a whole map draws with a handful of meshes.
// Texture coordinates are metric: one repeat per 2 m.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/render/assets.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace level_surfaces {

using MaterialHandle = render::Handle<render::StandardMaterial>;

struct SurfaceBatch {
  std::optional<render::Mesh> mesh;  // absent until the first piece arrives
  MaterialHandle material;
  bool casts_shadows = true;
};

struct SurfaceBatches {
  std::vector<SurfaceBatch> batches;
  std::map<std::pair<MaterialHandle, bool>, std::size_t> index;
  // Upward faces of boxes in a key material are drawn in the mapped material instead.
  std::map<MaterialHandle, MaterialHandle> top_materials;
};

// A box of a map scene: full extents, texture offsets, placement, material.
struct Piece {
  glm::vec3 size{1.0f};
  float ou = 0.0f;
  float ov = 0.0f;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  MaterialHandle material;
  bool casts_shadows = true;
};

// One rectangle o, o + U, o + U + V, o + V with metric texture coordinates (upright on walls).
void push_face(render::Mesh& mesh, float ou, float ov, glm::vec3 origin, glm::vec3 u, glm::vec3 v);

// The box of a piece in its own frame (24 vertices, 36 indices, tangents); a zero extent keeps a
// 1e-4 thick pair of faces.
render::Mesh surface_piece(glm::vec3 size, float ou, float ov);

// The triangles whose first vertex has flag `want`, renumbered in order of first use; none: absent.
std::optional<render::Mesh> split_mesh(const std::vector<bool>& flags, const render::Mesh& mesh, bool want);

// Merges the mesh into the batch of (material, casts_shadows), opening the batch on first use.
void add_to_batch(SurfaceBatches& batches, MaterialHandle material, bool casts_shadows, render::Mesh mesh);

// Places the piece's box in the world and batches it, its upward faces (normal.y > 0.7) in the top
// material where its material has one.
void add_piece(SurfaceBatches& batches, const Piece& piece);

}  // namespace level_surfaces

namespace level_surfaces {

// A round prop's shape: kind 1 a ring (p inner, q outer radius), any other kind a closed cylinder
// (p radius, q height). Keys compare bit for bit.
struct ShapeKey {
  std::uint32_t kind = 0;
  float p = 0.0f;
  float q = 0.0f;
  bool operator<(const ShapeKey& other) const;
};
inline constexpr std::uint32_t shape_ring = 1;

// Shape meshes of one scene build, shared by every prop of equal shape.
struct ShapeCache {
  std::map<ShapeKey, render::Handle<render::Mesh>> meshes;
};

// Texture coordinates in metres on a cylinder: caps planar from above, the side around and along.
void cylinder_uvs(render::Mesh& mesh, float radius, float height);

// The mesh of a ring or a cylinder with metric texture coordinates and tangents, built once per shape.
render::Handle<render::Mesh> build_surface_mesh(ShapeCache& cache, render::Store<render::Mesh>& meshes, ShapeKey key);

}  // namespace level_surfaces
