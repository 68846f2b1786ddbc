#pragma once

// The figure mesh builder: rings of points, spline-lofted into closed tubes with fan caps that face
// outward, smooth normals, and a triangle-list mesh. Kit pieces live in a unit box (their ring points
// clamped to +-0.498, or +-0.998 along y for tall pieces); rifle pieces use the rifle's own
// coordinates and are not clamped.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace figure {

struct FigureBuilder {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // (0, 1, 0) until `into_mesh`
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;  // counter-clockwise seen from outside
};

// A triangle-list mesh: positions, normals, first texture coordinates and 32-bit indices.
struct Mesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
};

using Ring = std::vector<glm::vec3>;

inline constexpr glm::vec3 AXIS_X(1.0f, 0.0f, 0.0f);
inline constexpr glm::vec3 AXIS_Y(0.0f, 1.0f, 0.0f);
inline constexpr glm::vec3 AXIS_Z(0.0f, 0.0f, 1.0f);

// One ring's shape: `width` and `depth` are the half extents along axis_a and axis_b, `flat` (0..1)
// flattens the half on the -axis_b side, `squareness` pushes the loop toward a rounded square.
struct RingShape {
  std::uint32_t points = 8;
  float width = 0, depth = 0, flat = 0, squareness = 0;
  glm::vec3 centre{0.0f};
  glm::vec3 axis_a = AXIS_X, axis_b = AXIS_Z;
};

// max(points, 8) points from +axis_a toward +axis_b.
Ring ring(const RingShape& shape);

// The point limited to the unit box (+-0.998 along y when `tall`).
glm::vec3 clamp_point(glm::vec3 point, bool tall);
void clamp_ring(Ring& ring, bool tall);

// Subdivides at least two rings of one point count by `steps` (at least 1) with a spline that never
// overshoots its neighbours, and appends the closed, outward-facing tube with its caps.
void loft(FigureBuilder& builder, std::span<const Ring> rings, std::uint32_t steps);

// One fan over `count` vertices from `first`, wound for the first ring or the last.
void cap(FigureBuilder& builder, std::uint32_t first, std::uint32_t count, bool first_ring);

struct ProfileRow {
  float y, width, depth, shift, flat;
};
struct PieceRow {
  float x, y, z, width, depth, squareness;
};
struct TableRow {
  float x, y, z, width, depth;
};

// Rings around the Y axis, one per row, lofted into a new builder.
FigureBuilder revolve(std::span<const ProfileRow> rows, bool tall, std::uint32_t segments, std::uint32_t steps,
                      float squareness);

// A further three-ring piece (2 steps) in the plane of axis_a and axis_b, clamped.
void loft_onto(FigureBuilder& builder, std::span<const PieceRow, 3> rows, glm::vec3 axis_a, glm::vec3 axis_b,
               std::uint32_t segments);

// A tube of rings in the XY plane (32 points, squareness 0.2, 3 steps, not clamped), as a mesh: `width`
// across x, `depth` across y. A table whose centres run down y (the magazine's) lies its rings across x and
// z instead (`depth` across z), since rings in the XY plane would loft it into a flat slab.
Mesh from_table(std::span<const TableRow> rows, glm::vec3 axis_b = AXIS_Y);

// Smooth normals from the triangles' area-weighted faces; an index past the vertices ends the program.
Mesh into_mesh(FigureBuilder builder);

}  // namespace figure
