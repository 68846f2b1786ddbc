#pragma once

// Net meshes from cords and knots: the helpers append to caller-owned buffers, so a net rebuilt every
// frame needs no meshes in between. Every vertex has the texture coordinate (0, 0).

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/mesh.h"

namespace net_fx {

struct CordBuffers {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // one per position
  std::vector<std::uint32_t> indices;
};

inline constexpr float MIN_CORD = 0.00001f;  // a shorter segment appends nothing
inline constexpr float CORD_RADIUS_PER_WIDTH = 0.5f * 1.15f;

// One straight cord segment from a to b: an open three-sided tube (6 vertices, 6 triangles).
void push_cord(CordBuffers& buffers, glm::vec3 a, glm::vec3 b, float width);
// One knot: an octahedron (6 vertices, 8 triangles).
void push_knot(CordBuffers& buffers, glm::vec3 centre, float radius);
// Makes the buffers the geometry of `mesh`: positions, normals, (0, 0) texture coordinates, indices;
// the mesh's earlier attributes of these kinds are replaced.
void write_mesh(CordBuffers&& buffers, render::Mesh& mesh);
// A new triangle-list mesh of the buffers.
render::Mesh build_mesh(CordBuffers&& buffers);

// The flying net: a 1.6 m square of 14 cords sagging towards -z, with 25 knots at its inner crossings.
CordBuffers net_buffers();

}  // namespace net_fx
