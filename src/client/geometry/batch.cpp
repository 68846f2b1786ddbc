/*
 * Moves a surface batch's lists into a mesh, and finds the turn from +Y onto a unit direction.
 */
#include "client/geometry/batch.h"

#include <utility>

#include <glm/geometric.hpp>

namespace geometry {

namespace {

constexpr float kStraight = 0.99999976f;

}  // namespace

render::Mesh batch_mesh(SurfaceBatch&& batch) {
  render::Mesh mesh;
  mesh.positions = std::move(batch.positions);
  mesh.normals = std::move(batch.normals);
  mesh.uv0 = std::move(batch.uvs);
  mesh.indices = std::move(batch.indices);
  return mesh;
}

glm::quat beam_rotation(glm::vec3 direction) {
  if (direction.y > kStraight) return kIdentity;
  // Straight down, 1 + y and the cross product both shrink to zero, and normalising that
  // quaternion would divide by zero.
  if (direction.y < -kStraight) return glm::quat(-4.371139e-8f, -0.0f, 0.0f, -1.0f);
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  return glm::normalize(glm::quat(1.0f + direction.y, glm::cross(up, direction)));
}

}  // namespace geometry
