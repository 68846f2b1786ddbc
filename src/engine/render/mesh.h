#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace render {

struct ClusteredMesh;  // clusters.h

enum class Topology : std::uint8_t { Triangles, Lines, Points };

// Vertex attributes as separate lists; every present list has one entry per position. Normals and
// the first texture coordinates are expected on lit meshes; the second texture coordinates carry
// baked lightmaps, joints and weights skin the mesh.
struct Mesh {
  Topology topology = Topology::Triangles;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uv0;
  std::vector<glm::vec2> uv1;
  std::vector<glm::vec4> tangents;  // xyz tangent, w handedness of the bitangent
  std::vector<glm::vec4> colors;    // linear vertex colours, multiplied into the base colour
  std::vector<glm::u16vec4> joints;
  std::vector<glm::vec4> weights;
  std::vector<std::uint32_t> indices;  // empty: the vertices in order
  // Above 0: the mesh is drawn by clusters of this cell size (metres, mesh space), each culled on its
  // own, whatever its size; a mesh of many triangles rather than by clusters of about
  // kClusterTriangles each (see clusters.h).
  float cluster_cell = 0.0f;
  // A clustered mesh's levels of detail by distance: from lod_distances[i] metres between a camera and
  // a cluster's sphere on, the cluster is drawn at level i + 1 (as coarse as it has; shadow maps one
  // level coarser past the first distance). A skinned mesh's one cluster has its sphere about the
  // centre of the posed mesh's bound. Empty: always its own triangles.
  std::vector<float> lod_distances;
  // With one entry per triangle: the coarsest level of detail that still draws each triangle (0: only
  // the mesh's own triangles), so a clustered mesh's coarser levels are subsets of its own triangles on
  // its own vertices (the caller's choice of what thins out, say the posts too thin to see far off)
  // rather than made by cluster_mesh's own rules (see clusters.h). Empty: made by those rules.
  std::vector<std::uint8_t> triangle_levels;
  // A skinned mesh's coarser levels of detail made ahead of its upload (render::make_joint_levels, on the
  // worker that decodes its file), finest first, each a triangle list on its own vertices: cluster_mesh
  // takes them as they are instead of making them on the thread that uploads. Whoever changes the
  // mesh's vertices or triangles afterwards clears them. Empty: made at upload.
  std::vector<std::vector<std::uint32_t>> joint_levels;
  // The mesh's clusters and their levels made ahead of its upload (render::make_clusters, on a worker of
  // whoever builds the mesh): the upload takes them as they are instead of making them on its own
  // thread, unless they cannot be this mesh's (see upload_clusters in clusters.h). Whoever changes the
  // mesh's vertices, triangles, cells or levels afterwards clears them. Empty: made at upload.
  std::shared_ptr<const ClusteredMesh> made_clusters;
  // Where each part of an unskinned indexed triangle list starts in `indices` (ascending, the first 0,
  // each on a triangle): pieces that share the mesh's buffers but stand apart, each clustered with its
  // levels as a mesh of its own (see clusters.h), so a draw item may draw one part alone
  // (DrawItem::part) and the items of one mesh's parts in one material go out as one draw. Empty: one
  // whole mesh.
  std::vector<std::uint32_t> parts;
  // Kept for rendering only: once its GPU copy is in place, the main world's copy of its vertex and index
  // lists is dropped (engine::release_drawn_meshes); its GPU copy then stays as long as the asset lives.
  bool render_only = false;
};

struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
};

Aabb mesh_bounds(const Mesh& mesh);

// The mesh posed by its skin on the CPU: every position, normal and tangent blended from its joints'
// skinning matrices (joint world x inverse bind) by its weights, in world space; joints and weights
// dropped, so the copy draws plain at the identity. A vertex naming a joint past the list stays put.
Mesh skinned_copy(const Mesh& mesh, std::span<const glm::mat4> joint_matrices);

// Per-vertex tangents from the texture coordinates (accumulated per triangle, then orthogonalised),
// for meshes that use a normal map and bring no tangents of their own.
void generate_tangents(Mesh& mesh);

// The primitive shapes, centred on the origin, with normals and texture coordinates.
Mesh cuboid(glm::vec3 size);
inline Mesh cube(float size) { return cuboid(glm::vec3(size)); }
// A square in the XZ plane facing +Y, split into (subdivisions + 1)^2 cells.
Mesh plane(glm::vec2 size, std::uint32_t subdivisions = 0);
// A rectangle of `half_size` in the XY plane facing +Z, one face: u runs 0..1 along +X, v 0..1 down
// from its top edge (a picture on it reads upright from the front).
Mesh rectangle(glm::vec2 half_size);
// A flat circle of `radius` in the XY plane facing +Z, a fan of `segments` triangles (at least 3); u, v
// map the circle's square, v down from its top.
Mesh circle(float radius, std::uint32_t segments);
// A flat ring between `inner` and `outer` in the XY plane facing +Z, `segments` quads round (at least 3).
Mesh annulus(float inner, float outer, std::uint32_t segments);
Mesh uv_sphere(float radius, std::uint32_t sectors = 32, std::uint32_t stacks = 18);
// Along Y: a cylinder of `half_length` above and below the centre, capped by hemispheres.
Mesh capsule(float radius, float half_length, std::uint32_t longitudes = 32, std::uint32_t latitudes = 16);
// Along Y, closed at both ends.
Mesh cylinder(float radius, float height, std::uint32_t resolution = 32, std::uint32_t segments = 1);
// An icosahedron whose edges are each divided into `subdivisions` + 1 parts, pushed out to the sphere:
// 20 * (subdivisions + 1)^2 triangles. Counts above `icosphere_max_subdivisions` are refused.
inline constexpr std::uint32_t icosphere_max_subdivisions = 80;
std::optional<Mesh> icosphere(float radius, std::uint32_t subdivisions);
// Along Y: the apex `height` / 2 above the centre, a closed base as far below.
Mesh cone(float radius, float height, std::uint32_t resolution = 32);
// A ring of radius `ring_radius` around Y in the XZ plane, with a tube of radius `tube_radius`.
// Texture u runs 0..1 around the ring, v 0..1 around the tube.
Mesh torus(float tube_radius, float ring_radius, std::uint32_t tube_segments = 24, std::uint32_t ring_segments = 32);

}  // namespace render
