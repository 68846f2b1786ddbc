#pragma once

// A merged batch of faces in world coordinates that turns into one mesh, and the turn that stands a
// box along a segment: shared by the night city's batches and the hologram's wire model.

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/mesh.h"

namespace geometry {

inline constexpr glm::quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// Four vertices and six indices per face; the three vertex lists always have the same length.
struct SurfaceBatch {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;  // counter-clockwise seen from the side the normal points to
};

// The batch as a triangle mesh (positions, normals, first UVs, indices), moved out of the batch.
render::Mesh batch_mesh(SurfaceBatch&& batch);

// The shortest turn taking +Y onto the unit direction; a half turn about -Z when it points down.
glm::quat beam_rotation(glm::vec3 direction);

}  // namespace geometry
