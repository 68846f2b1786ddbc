#pragma once

// Large forest meshes cut into 16 m cells: each triangle, in world space, goes to the cell under its
// centre, and each cell becomes a mesh of its own around its own centre, so the renderer culls and
// fades the pieces in view rather than the whole mesh.

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "client/maps/forest_meshes.h"

namespace maps::forest_cells {

inline constexpr float CELL_SIZE = 16.0f;

// A manifest object's placement: world = rotation x (scale * local) + translation.
struct ObjectTransform {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 translation{0.0f};
  glm::vec3 scale{1.0f};
};

struct ForestCell {
  std::pair<std::int32_t, std::int32_t> cell;  // (floor((x + 200) / 16), floor((z + 200) / 16))
  forest::UvMeshBuffers buffers;               // positions relative to `centre`
  glm::vec3 centre{0.0f};                      // of the box around the cell's world positions
  std::vector<std::uint8_t> seam;              // a flag a vertex: another cell's triangles use it too
};

// The mesh in world space (normals by the inverse transpose), its triangles by the cell of their
// centre; cells ordered by (ix, iz), each vertex flagged where it lies on a seam with another cell. A
// trailing incomplete triangle is dropped.
std::vector<ForestCell> split_into_cells(const forest::UvMeshBuffers& mesh, const ObjectTransform& transform);

// The largest side of the world box around the transformed local box (a not-a-number side counts as
// the smallest).
float world_extent(glm::vec3 min, glm::vec3 max, const ObjectTransform& transform);

}  // namespace maps::forest_cells
