#include "client/midnight/shaft.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace midnight::shaft {

render::Mesh cone_mesh(float near_radius, float far_radius, float length) {
  constexpr float kTurn = 6.2831855f;
  render::Mesh mesh;
  const float lean = (far_radius - near_radius) / length;
  for (std::uint32_t i = 0; i <= cone_segments; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(cone_segments);
    const float c = std::cos(kTurn * u), s = std::sin(kTurn * u);
    const glm::vec3 normal = glm::normalize(glm::vec3(c, s, lean));
    mesh.positions.emplace_back(near_radius * c, near_radius * s, 0.0f);
    mesh.normals.push_back(normal);
    mesh.uv0.emplace_back(u, 0.0f);
    mesh.positions.emplace_back(far_radius * c, far_radius * s, -length);
    mesh.normals.push_back(normal);
    mesh.uv0.emplace_back(u, 1.0f);
  }
  for (std::uint32_t j = 0; j < 2 * cone_segments; j += 2)
    mesh.indices.insert(mesh.indices.end(), {j, j + 1, j + 2, j + 2, j + 1, j + 3});
  return mesh;
}

}  // namespace midnight::shaft
