#pragma once

#include <cstdint>

#include "engine/render/mesh.h"

namespace render {

// The mesh with every triangle on vertices of its own, each with its triangle's normal.
inline Mesh faceted_copy(const Mesh& mesh) {
  Mesh out;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const glm::vec3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]],
                    c = mesh.positions[mesh.indices[i + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) <= 0.0f) continue;
    for (const glm::vec3& p : {a, b, c}) {
      out.indices.push_back(static_cast<std::uint32_t>(out.positions.size()));
      out.positions.push_back(p);
      out.normals.push_back(glm::normalize(n));
    }
  }
  return out;
}

}  // namespace render
