/*
 * Builds the flying net's geometry as plain triangles. net_buffers() walks a grid over a curved
 * sheet and adds a thin tube for each piece of cord and a small octahedron for each inner
 * crossing, all into one set of buffers. Each helper offsets its indices by the vertices already
 * there, so pieces can be added in any order, and write_mesh() finally moves the buffers into a
 * mesh.
 */
#include "client/net_fx/mesh.h"

#include <array>
#include <cmath>

#include <glm/geometric.hpp>

namespace net_fx {

namespace {

constexpr float NET_HALF = 0.8f;  // m, half the net's side
constexpr float NET_SAG = 0.11f;  // m at the middle of each edge
constexpr int NET_LINES = 7;
constexpr int CORD_SEGMENTS = 4;
constexpr float NET_CORD_WIDTH = 0.03f;
constexpr float NET_KNOT_RADIUS = 0.0285f;
constexpr float HALF_ROOT3 = 0.8660254f;

// A bowl that is 0 at the centre, -0.11 at the middle of an edge and -0.22 at a corner. The corner
// weights in net_fx.cpp repeat these sizes, so change both together.
float sag(float x, float y) { return -NET_SAG * ((x / NET_HALF) * (x / NET_HALF) + (y / NET_HALF) * (y / NET_HALF)); }
glm::vec3 on_net(float x, float y) { return glm::vec3(x, y, sag(x, y)); }
// Spreads the lines evenly from edge to edge: i = 0 gives -0.8, 3 gives 0 and 6 gives 0.8.
float grid(int i) { return NET_HALF * (2.0f * static_cast<float>(i) / (NET_LINES - 1) - 1.0f); }

}  // namespace

void push_cord(CordBuffers& buffers, glm::vec3 a, glm::vec3 b, float width) {
  const glm::vec3 d = b - a;
  const float length = glm::length(d);
  if (length < MIN_CORD) return;
  const glm::vec3 n = d / length;
  // The helper axis must not be near parallel to the cord, or the cross product would shrink to
  // nothing and could not be normalised.
  const glm::vec3 reference = std::abs(n.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 u = glm::normalize(glm::cross(n, reference));
  const glm::vec3 v = glm::normalize(glm::cross(n, u));
  const float rho = width * CORD_RADIUS_PER_WIDTH;
  // Three unit directions 120 degrees apart around the cord. They serve as corner offsets and as
  // normals, so light runs smoothly round the tube.
  const std::array<glm::vec3, 3> e{u, -0.5f * u + HALF_ROOT3 * v, -0.5f * u - HALF_ROOT3 * v};
  const auto k = static_cast<std::uint32_t>(buffers.positions.size());
  for (const glm::vec3 end : {a, b})
    for (const glm::vec3& out : e) {
      buffers.positions.push_back(end + rho * out);
      buffers.normals.push_back(out);
    }
  // Two triangles a side, wound to face outwards; 0 to 2 are the corners at a, 3 to 5 those at b.
  for (const std::uint32_t i : {0u, 1u, 4u, 0u, 4u, 3u, 1u, 2u, 5u, 1u, 5u, 4u, 2u, 0u, 3u, 2u, 3u, 5u})
    buffers.indices.push_back(k + i);
}

// The winding flips between neighbouring octants, so knots need a material that draws both faces.
void push_knot(CordBuffers& buffers, glm::vec3 centre, float radius) {
  const auto k = static_cast<std::uint32_t>(buffers.positions.size());
  const std::array<glm::vec3, 6> axes{glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                      glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
  for (const glm::vec3& axis : axes) {
    buffers.positions.push_back(centre + radius * axis);
    buffers.normals.push_back(axis);
  }
  // One triangle per octant, each listed as its (x, y, z) axis vertices.
  for (std::uint32_t x = 0; x < 2; ++x)
    for (std::uint32_t y = 2; y < 4; ++y)
      for (std::uint32_t z = 4; z < 6; ++z)
        for (const std::uint32_t i : {x, y, z}) buffers.indices.push_back(k + i);
}

void write_mesh(CordBuffers&& buffers, render::Mesh& mesh) {
  mesh.topology = render::Topology::Triangles;
  // Must come before the move below, which takes the positions whose count it needs.
  mesh.uv0.assign(buffers.positions.size(), glm::vec2(0.0f));
  mesh.positions = std::move(buffers.positions);
  mesh.normals = std::move(buffers.normals);
  mesh.indices = std::move(buffers.indices);
}

render::Mesh build_mesh(CordBuffers&& buffers) {
  render::Mesh mesh;
  write_mesh(std::move(buffers), mesh);
  return mesh;
}

CordBuffers net_buffers() {
  CordBuffers b;
  for (int i = 0; i < NET_LINES; ++i) {
    const float g = grid(i);
    for (int s = 0; s < CORD_SEGMENTS; ++s) {
      const float t0 = -NET_HALF + 2.0f * NET_HALF * static_cast<float>(s) / CORD_SEGMENTS;
      const float t1 = -NET_HALF + 2.0f * NET_HALF * static_cast<float>(s + 1) / CORD_SEGMENTS;
      push_cord(b, on_net(g, t0), on_net(g, t1), NET_CORD_WIDTH);  // along y at x = g
      push_cord(b, on_net(t0, g), on_net(t1, g), NET_CORD_WIDTH);  // along x at y = g
    }
  }
  // Knots lie on the curve, while cords run straight between their points and miss it by up to
  // about 0.006 here, well inside the knot's radius.
  for (int i = 1; i < NET_LINES - 1; ++i)
    for (int j = 1; j < NET_LINES - 1; ++j) push_knot(b, on_net(grid(i), grid(j)), NET_KNOT_RADIUS);
  return b;
}

}  // namespace net_fx
