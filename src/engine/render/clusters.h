#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

// Big meshes split into clusters of nearby triangles, so a camera or a shadow cascade draws only the
// clusters it sees (each culled by its own sphere) instead of the whole mesh.
namespace render {

// About this many triangles a cluster: no more than the depth prepass takes from one draw, so a big
// mesh seen in part lays depth like the small ones.
inline constexpr std::uint32_t kClusterTriangles = 4000;

// A run of the clustered index list.
struct IndexRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;  // indices, three a triangle
};

struct Cluster {
  IndexRange triangles;
  glm::vec3 centre{0.0f};  // the sphere around its vertices, in mesh space
  float radius = 0.0f;
};

struct ClusteredMesh {
  std::vector<std::uint32_t> indices;  // the mesh's triangles regrouped, cluster after cluster
  std::vector<Cluster> clusters;
};

// The mesh's triangles grouped into clusters: by the cells of `cell` metres when above 0, otherwise
// halved along the longest extent of their centres until each holds at most kClusterTriangles. None
// for a mesh of kClusterTriangles triangles or fewer, one that is not a triangle list, a skinned one
// (its pose moves every bound) and one whose indices point past its vertices.
std::optional<ClusteredMesh> cluster_mesh(const Mesh& mesh, float cell = 0.0f);

}  // namespace render
