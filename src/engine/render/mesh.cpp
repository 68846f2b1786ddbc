/*
 * Builds triangle meshes of simple shapes around the origin, and derives data from existing
 * meshes: a posed copy, a bounding box and tangents. The builders append vertices through
 * push_vertex and then add indices that wind counter-clockwise seen from outside or, for flat
 * shapes, from the side the normal points to. Round shapes repeat their first column of vertices
 * at the full turn, so that texture coordinates can run to the end without wrapping back. The
 * builders leave tangents unset; generate_tangents can add them afterwards from the positions,
 * normals and texture coordinates.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace render {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Taken before pushing vertices, this is the index the next one will get; the builders use it as
// the base for their indices.
std::uint32_t vertex_count(const Mesh& mesh) { return static_cast<std::uint32_t>(mesh.positions.size()); }

// Grows the three arrays together, which keeps them the same length as generate_tangents requires.
void push_vertex(Mesh& mesh, glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
  mesh.positions.push_back(position);
  mesh.normals.push_back(normal);
  mesh.uv0.push_back(uv);
}

// Joins ring r and ring r + 1 (each `count` vertices, starting at `first`), outward facing when the
// rings run from top to bottom and around in the direction of +X towards -Z. With `poles`, the first
// and last rings are single points repeated, and the triangles collapsed there are left out.
void join_rings(Mesh& mesh, std::uint32_t first, std::uint32_t count, std::uint32_t rings, bool poles) {
  // The last vertex of a ring repeats the first, so count vertices make count - 1 quads and no
  // index wraps. With poles, 4 vertices per ring and 3 rings give 2 x 3 quads, or 12 triangles,
  // less 3 at each pole: 6.
  for (std::uint32_t r = 0; r + 1 < rings; ++r) {
    for (std::uint32_t j = 0; j + 1 < count; ++j) {
      const std::uint32_t a = first + r * count + j;
      const std::uint32_t b = a + count;
      if (!poles || r != 0) mesh.indices.insert(mesh.indices.end(), {a, b, a + 1});
      if (!poles || r + 2 != rings) mesh.indices.insert(mesh.indices.end(), {a + 1, b, b + 1});
    }
  }
}

}  // namespace

// Applies the joint matrices on the CPU and returns a mesh without skinning data, so the pose is
// not applied a second time. If joints or weights do not match the positions in number, the copy
// keeps its unposed shape but still loses that data.
Mesh skinned_copy(const Mesh& mesh, std::span<const glm::mat4> joint_matrices) {
  Mesh out = mesh;
  out.joints.clear();
  out.weights.clear();
  out.joint_levels.clear();
  out.made_clusters.reset();
  const std::size_t n = mesh.positions.size();
  if (mesh.joints.size() != n || mesh.weights.size() != n) return out;
  for (std::size_t v = 0; v < n; ++v) {
    // The blend starts at zero and the weights are not normalised here, so a vertex's four weights
    // must already sum to 1 or its position is scaled too.
    glm::mat4 model(0.0f);
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
      // One joint index out of range leaves the whole vertex unposed, even where that joint's
      // weight is zero.
      if (mesh.joints[v][k] >= joint_matrices.size()) inside = false;
      else model += mesh.weights[v][k] * joint_matrices[mesh.joints[v][k]];
    }
    if (!inside) continue;
    out.positions[v] = glm::vec3(model * glm::vec4(mesh.positions[v], 1.0f));
    // Normals need the inverse transpose to stay perpendicular to the surface under uneven
    // scaling. Tangents lie along the surface, so they take the matrix itself and keep their
    // handedness in w.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(model)));
    if (v < out.normals.size()) out.normals[v] = glm::normalize(normal_matrix * mesh.normals[v]);
    if (v < out.tangents.size()) out.tangents[v] = glm::vec4(glm::normalize(glm::mat3(model) * glm::vec3(mesh.tangents[v])), mesh.tangents[v].w);
  }
  return out;
}

Aabb mesh_bounds(const Mesh& mesh) {
  if (mesh.positions.empty()) return {};
  // Starts from a real vertex rather than from zero, otherwise a mesh far from the origin would
  // get a box that reaches back to it.
  Aabb box{mesh.positions.front(), mesh.positions.front()};
  for (const glm::vec3& p : mesh.positions) {
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
  }
  return box;
}

// Sums each triangle's texture directions at its corners, then makes every sum perpendicular to
// the vertex normal. The mesh stays unchanged unless it is a triangle list with one normal and one
// uv0 entry per position. Normals are expected to have unit length.
void generate_tangents(Mesh& mesh) {
  const std::size_t n = mesh.positions.size();
  if (mesh.normals.size() != n || mesh.uv0.size() != n || mesh.topology != Topology::Triangles) return;
  std::vector<glm::vec3> tan(n, glm::vec3(0.0f));
  std::vector<glm::vec3> bit(n, glm::vec3(0.0f));
  const std::size_t corners = mesh.indices.empty() ? n : mesh.indices.size();
  // Without indices, each three vertices in a row form a triangle.
  auto index = [&](std::size_t i) { return mesh.indices.empty() ? static_cast<std::uint32_t>(i) : mesh.indices[i]; };
  for (std::size_t t = 0; t + 2 < corners; t += 3) {
    const std::uint32_t i0 = index(t), i1 = index(t + 1), i2 = index(t + 2);
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    const glm::vec3 e1 = mesh.positions[i1] - mesh.positions[i0];
    const glm::vec3 e2 = mesh.positions[i2] - mesh.positions[i0];
    const glm::vec2 d1 = mesh.uv0[i1] - mesh.uv0[i0];
    const glm::vec2 d2 = mesh.uv0[i2] - mesh.uv0[i0];
    // Twice the signed area of the triangle in texture space. Near zero the texture has no
    // direction there, and the division below would blow up.
    const float det = d1.x * d2.y - d2.x * d1.y;
    if (std::abs(det) < 1e-12f) continue;
    const float r = 1.0f / det;
    // Solves the two edges for the change of position per unit of u (sdir) and of v (tdir). For
    // the first triangle of rectangle({1, 1}), e1 = (2, 0, 0), e2 = (2, 2, 0), d1 = (1, 0) and d2
    // = (1, -1), so det = -1, sdir = (2, 0, 0) and tdir = (0, -2, 0).
    const glm::vec3 sdir = (e1 * d2.y - e2 * d1.y) * r;
    const glm::vec3 tdir = (e2 * d1.x - e1 * d2.x) * r;
    for (const std::uint32_t i : {i0, i1, i2}) {
      tan[i] += sdir;
      bit[i] += tdir;
    }
  }
  mesh.tangents.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 nrm = mesh.normals[i];
    // Removes the part of the sum that runs along the normal, leaving a vector in the surface.
    glm::vec3 t = tan[i] - nrm * glm::dot(nrm, tan[i]);
    const float len = glm::length(t);
    if (len < 1e-12f) {
      // No usable texture direction: any vector across the normal keeps the frame valid.
      t = std::abs(nrm.x) < 0.9f ? glm::cross(nrm, glm::vec3(1, 0, 0)) : glm::cross(nrm, glm::vec3(0, 1, 0));
      t = glm::normalize(t);
    } else {
      t /= len;
    }
    // The sign by which cross(normal, tangent) must be multiplied to follow increasing v. In the
    // rectangle example the cross product is (0, 1, 0) while v runs along -Y, so w is -1.
    const float w = glm::dot(glm::cross(nrm, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
    mesh.tangents[i] = glm::vec4(t, w);
  }
}

// Each face has its own four vertices, 24 in all, because the corners need a different normal on
// every face.
Mesh cuboid(glm::vec3 size) {
  struct Face {
    glm::vec3 normal, u, v;
  };
  // u x v = normal, so the corners below run counter-clockwise seen from outside.
  constexpr Face kFaces[] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  const glm::vec3 half = size * 0.5f;
  Mesh mesh;
  for (const Face& f : kFaces) {
    const std::uint32_t base = vertex_count(mesh);
    // Only one component of the normal is non-zero, so this picks the half extent along that axis.
    // For size (2, 4, 6) the +X face has centre (1, 0, 0), u = (0, 0, -3) and v = (0, 2, 0), and
    // its first corner is (1, -2, 3).
    const glm::vec3 centre = f.normal * half;
    const glm::vec3 u = f.u * half;
    const glm::vec3 v = f.v * half;
    push_vertex(mesh, centre - u - v, f.normal, {0, 1});
    push_vertex(mesh, centre + u - v, f.normal, {1, 1});
    push_vertex(mesh, centre + u + v, f.normal, {1, 0});
    push_vertex(mesh, centre - u + v, f.normal, {0, 0});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return mesh;
}

// Lies in the XZ plane facing +Y. The number of subdivisions is that of extra cuts per side, so 0
// gives a single quad and 1 gives 2 x 2 cells with 9 vertices.
Mesh plane(glm::vec2 size, std::uint32_t subdivisions) {
  Mesh mesh;
  const std::uint32_t cells = subdivisions + 1;
  for (std::uint32_t j = 0; j <= cells; ++j) {
    for (std::uint32_t i = 0; i <= cells; ++i) {
      const glm::vec2 t(static_cast<float>(i) / cells, static_cast<float>(j) / cells);
      push_vertex(mesh, {(t.x - 0.5f) * size.x, 0.0f, (t.y - 0.5f) * size.y}, {0, 1, 0}, t);
    }
  }
  const std::uint32_t row = cells + 1;
  for (std::uint32_t j = 0; j < cells; ++j) {
    for (std::uint32_t i = 0; i < cells; ++i) {
      // a and b are the same column in neighbouring rows, b towards +Z. With 2 cells per side, row
      // is 3 and the first cell gives the triangles 0 3 4 and 0 4 1.
      const std::uint32_t a = j * row + i;
      const std::uint32_t b = a + row;
      mesh.indices.insert(mesh.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  return mesh;
}

// Takes half extents, unlike plane and cuboid, which take full sizes. It faces +Z.
Mesh rectangle(glm::vec2 half_size) {
  Mesh mesh;
  const glm::vec3 normal(0.0f, 0.0f, 1.0f);
  push_vertex(mesh, {-half_size.x, -half_size.y, 0.0f}, normal, {0, 1});
  push_vertex(mesh, {half_size.x, -half_size.y, 0.0f}, normal, {1, 1});
  push_vertex(mesh, {half_size.x, half_size.y, 0.0f}, normal, {1, 0});
  push_vertex(mesh, {-half_size.x, half_size.y, 0.0f}, normal, {0, 0});
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// A fan around a centre vertex, facing +Z, with at least three segments.
Mesh circle(float radius, std::uint32_t segments) {
  segments = std::max(segments, 3u);
  Mesh mesh;
  const glm::vec3 normal(0.0f, 0.0f, 1.0f);
  push_vertex(mesh, glm::vec3(0.0f), normal, {0.5f, 0.5f});
  for (std::uint32_t i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / segments;
    const glm::vec2 d(std::cos(a), std::sin(a));
    // v is subtracted because it grows downwards in the texture while y grows upwards.
    push_vertex(mesh, glm::vec3(d * radius, 0.0f), normal, {0.5f + 0.5f * d.x, 0.5f - 0.5f * d.y});
  }
  // Rim vertices have the indices 1 to segments + 1, the last one repeating the first position, so
  // i + 1 stays in range.
  for (std::uint32_t i = 1; i <= segments; ++i) mesh.indices.insert(mesh.indices.end(), {0, i, i + 1});
  return mesh;
}

// A flat ring facing +Z, built from pairs of an inner and an outer vertex at each angle. The
// winding relies on outer being larger than inner.
Mesh annulus(float inner, float outer, std::uint32_t segments) {
  segments = std::max(segments, 3u);
  Mesh mesh;
  const glm::vec3 normal(0.0f, 0.0f, 1.0f);
  for (std::uint32_t i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / segments;
    const glm::vec2 d(std::cos(a), std::sin(a));
    const float u = static_cast<float>(i) / segments;
    push_vertex(mesh, glm::vec3(d * inner, 0.0f), normal, {u, 1.0f});
    push_vertex(mesh, glm::vec3(d * outer, 0.0f), normal, {u, 0.0f});
  }
  for (std::uint32_t i = 0; i < segments; ++i) {
    const std::uint32_t a = 2 * i;
    // a and a + 1 are the inner and outer vertex at one angle, a + 2 and a + 3 those at the next.
    mesh.indices.insert(mesh.indices.end(), {a, a + 3, a + 2, a, a + 1, a + 3});
  }
  return mesh;
}

// Each ring has sectors + 1 vertices, and a pole is a full ring at one point, so that every sector
// keeps its own u there.
Mesh uv_sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
  sectors = std::max(sectors, 3u);
  stacks = std::max(stacks, 2u);
  Mesh mesh;
  for (std::uint32_t i = 0; i <= stacks; ++i) {
    const float phi = kPi * 0.5f - kPi * static_cast<float>(i) / stacks;
    for (std::uint32_t j = 0; j <= sectors; ++j) {
      const float theta = 2.0f * kPi * static_cast<float>(j) / sectors;
      // The minus on z makes the rings run from +X towards -Z, the direction join_rings needs for
      // outward faces.
      const glm::vec3 n(std::cos(phi) * std::cos(theta), std::sin(phi), -std::cos(phi) * std::sin(theta));
      push_vertex(mesh, n * radius, n, {static_cast<float>(j) / sectors, static_cast<float>(i) / stacks});
    }
  }
  join_rings(mesh, 0, sectors + 1, stacks + 1, true);
  return mesh;
}

// The total height is 2 x (half_length + radius), since half_length covers only the straight part.
// An odd number of latitudes is rounded down to an even one, with at least one step per
// hemisphere.
Mesh capsule(float radius, float half_length, std::uint32_t longitudes, std::uint32_t latitudes) {
  longitudes = std::max(longitudes, 3u);
  const std::uint32_t half = std::max(latitudes / 2, 1u);
  Mesh mesh;
  // Rings from the top pole to the bottom pole; the equator ring appears twice, once per hemisphere,
  // and the band between the two copies is the cylinder.
  const std::uint32_t rings = 2 * (half + 1);
  for (std::uint32_t r = 0; r < rings; ++r) {
    const bool top = r <= half;
    // Stepping back by one after the top half repeats the equator. With latitudes = 4 there are 6
    // rings, k runs 0 1 2 2 3 4, and phi is 90, 45, 0, 0, -45 and -90 degrees.
    const std::uint32_t k = top ? r : r - 1;  // latitude step, 0 .. 2 * half
    const float phi = kPi * 0.5f - kPi * static_cast<float>(k) / (2 * half);
    const float offset = top ? half_length : -half_length;
    for (std::uint32_t j = 0; j <= longitudes; ++j) {
      const float theta = 2.0f * kPi * static_cast<float>(j) / longitudes;
      const glm::vec3 n(std::cos(phi) * std::cos(theta), std::sin(phi), -std::cos(phi) * std::sin(theta));
      push_vertex(mesh, n * radius + glm::vec3(0, offset, 0), n,
                  {static_cast<float>(j) / longitudes, static_cast<float>(r) / (rings - 1)});
    }
  }
  join_rings(mesh, 0, longitudes + 1, rings, true);
  return mesh;
}

// The caps get vertices of their own, as their normals point along Y while those of the side point
// outwards.
Mesh cylinder(float radius, float height, std::uint32_t resolution, std::uint32_t segments) {
  resolution = std::max(resolution, 3u);
  segments = std::max(segments, 1u);
  Mesh mesh;
  for (std::uint32_t s = 0; s <= segments; ++s) {
    const float y = height * 0.5f - height * static_cast<float>(s) / segments;
    for (std::uint32_t j = 0; j <= resolution; ++j) {
      const float theta = 2.0f * kPi * static_cast<float>(j) / resolution;
      const glm::vec3 n(std::cos(theta), 0.0f, -std::sin(theta));
      push_vertex(mesh, glm::vec3(n.x * radius, y, n.z * radius), n,
                  {static_cast<float>(j) / resolution, static_cast<float>(s) / segments});
    }
  }
  // The rings here have a real radius at both ends, so no triangles are left out.
  join_rings(mesh, 0, resolution + 1, segments + 1, false);
  for (const float side : {1.0f, -1.0f}) {
    const std::uint32_t centre = vertex_count(mesh);
    const glm::vec3 n(0.0f, side, 0.0f);
    push_vertex(mesh, n * (height * 0.5f), n, {0.5f, 0.5f});
    for (std::uint32_t j = 0; j <= resolution; ++j) {
      const float theta = 2.0f * kPi * static_cast<float>(j) / resolution;
      const float c = std::cos(theta), s = std::sin(theta);
      push_vertex(mesh, {c * radius, side * height * 0.5f, -s * radius}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    for (std::uint32_t j = 0; j < resolution; ++j) {
      const std::uint32_t a = centre + 1 + j;
      // The rim runs counter-clockwise seen from above, so the bottom cap swaps two corners to
      // face down.
      if (side > 0.0f) {
        mesh.indices.insert(mesh.indices.end(), {centre, a, a + 1});
      } else {
        mesh.indices.insert(mesh.indices.end(), {centre, a + 1, a});
      }
    }
  }
  return mesh;
}

namespace {

// Texture coordinates of a direction on the unit sphere: longitude across, latitude down.
glm::vec2 sphere_uv(glm::vec3 n) {
  // atan2 covers a full turn from -pi to pi, which maps to u from 0 to 1 with the seam at -X. The
  // direction (0, 0, -1) gives 0.5 + 0.25 = 0.75.
  const float u = 0.5f + std::atan2(-n.z, n.x) / (2.0f * kPi);
  // Rounding can leave a unit vector's y slightly beyond 1, where acos would return NaN.
  const float v = std::acos(std::clamp(n.y, -1.0f, 1.0f)) / kPi;
  return {u, v};
}

}  // namespace

// Splits each side of an icosahedron's 20 faces into subdivisions + 1 parts and pushes the points
// out to the sphere. It returns nothing above the limit instead of lowering the count.
std::optional<Mesh> icosphere(float radius, std::uint32_t subdivisions) {
  if (subdivisions > icosphere_max_subdivisions) return std::nullopt;
  // The golden ratio, which makes all edges between the corners below equal. The corners are not
  // of unit length; each generated point is normalised later.
  const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
  const std::array<glm::vec3, 12> corners = {
      glm::vec3(-1, t, 0), glm::vec3(1, t, 0),   glm::vec3(-1, -t, 0), glm::vec3(1, -t, 0),
      glm::vec3(0, -1, t), glm::vec3(0, 1, t),   glm::vec3(0, -1, -t), glm::vec3(0, 1, -t),
      glm::vec3(t, 0, -1), glm::vec3(t, 0, 1),   glm::vec3(-t, 0, -1), glm::vec3(-t, 0, 1),
  };
  // Counter-clockwise seen from outside.
  constexpr std::array<std::array<std::uint8_t, 3>, 20> kFaces = {{
      {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1},
  }};
  const std::uint32_t parts = subdivisions + 1;
  Mesh mesh;
  // Faces do not share vertices. With parts = 2 each has 3 x 4 / 2 = 6 vertices and 4 triangles,
  // so the mesh has 120 vertices and 60 x 4 = 240 indices.
  const std::size_t per_face = static_cast<std::size_t>(parts + 1) * (parts + 2) / 2;
  mesh.positions.reserve(20 * per_face);
  mesh.normals.reserve(20 * per_face);
  mesh.uv0.reserve(20 * per_face);
  mesh.indices.reserve(static_cast<std::size_t>(60) * parts * parts);
  for (const auto& face : kFaces) {
    const glm::vec3 a = corners[face[0]], b = corners[face[1]], c = corners[face[2]];
    const std::uint32_t base = vertex_count(mesh);
    // Rows i = 0 .. parts from corner a towards the edge b-c; row i holds i + 1 points.
    for (std::uint32_t i = 0; i <= parts; ++i) {
      for (std::uint32_t j = 0; j <= i; ++j) {
        const float fi = static_cast<float>(i) / parts, fj = static_cast<float>(j) / parts;
        // The weights of b and c are fi - fj and fj. With parts = 2, i = 2 and j = 1 they are both
        // 0.5, the middle of the edge b-c.
        const glm::vec3 p = a + (b - a) * (fi - fj) + (c - a) * fj;
        const glm::vec3 n = glm::normalize(p);
        push_vertex(mesh, n * radius, n, sphere_uv(n));
      }
    }
    // Rows 0 to i - 1 hold i * (i + 1) / 2 points together, so row 2 starts at base + 3.
    auto at = [base](std::uint32_t i, std::uint32_t j) { return base + i * (i + 1) / 2 + j; };
    for (std::uint32_t i = 0; i < parts; ++i) {
      for (std::uint32_t j = 0; j <= i; ++j) {
        mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        // Fills the gap between two neighbouring triangles of the row; the last point has no
        // neighbour to its right.
        if (j < i) mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
  }
  return mesh;
}

Mesh cone(float radius, float height, std::uint32_t resolution) {
  resolution = std::max(resolution, 3u);
  Mesh mesh;
  const float half = height * 0.5f;
  // The side leans out by the slope: its normal tilts up by atan(radius / height).
  const float slant = std::sqrt(radius * radius + height * height);
  // For radius 3 and height 4 the slant is 5 and the normal has 0.6 upwards and 0.8 outwards. With
  // both sizes zero it falls back to pointing straight out, avoiding a division by zero.
  const float ny = slant > 0.0f ? radius / slant : 0.0f;
  const float nr = slant > 0.0f ? height / slant : 1.0f;
  auto side_normal = [&](float theta) { return glm::vec3(nr * std::cos(theta), ny, -nr * std::sin(theta)); };
  for (std::uint32_t j = 0; j <= resolution; ++j) {
    const float theta = 2.0f * kPi * static_cast<float>(j) / resolution;
    push_vertex(mesh, {std::cos(theta) * radius, -half, -std::sin(theta) * radius}, side_normal(theta),
                {static_cast<float>(j) / resolution, 1.0f});
  }
  // One apex per segment, its normal halfway round the segment, so the side shades smoothly.
  const std::uint32_t apex = vertex_count(mesh);
  for (std::uint32_t j = 0; j < resolution; ++j) {
    const float theta = 2.0f * kPi * (static_cast<float>(j) + 0.5f) / resolution;
    push_vertex(mesh, {0.0f, half, 0.0f}, side_normal(theta), {(static_cast<float>(j) + 0.5f) / resolution, 0.0f});
  }
  // The lower ring was pushed first, so its indices start at 0 and j can be used directly.
  for (std::uint32_t j = 0; j < resolution; ++j) mesh.indices.insert(mesh.indices.end(), {apex + j, j, j + 1});
  const std::uint32_t centre = vertex_count(mesh);
  push_vertex(mesh, {0.0f, -half, 0.0f}, {0, -1, 0}, {0.5f, 0.5f});
  for (std::uint32_t j = 0; j <= resolution; ++j) {
    const float theta = 2.0f * kPi * static_cast<float>(j) / resolution;
    const float c = std::cos(theta), s = std::sin(theta);
    push_vertex(mesh, {c * radius, -half, -s * radius}, {0, -1, 0}, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
  }
  // Rim vertices start at centre + 1, and the later one comes first so that the base faces down.
  for (std::uint32_t j = 0; j < resolution; ++j) mesh.indices.insert(mesh.indices.end(), {centre, centre + j + 2, centre + j + 1});
  return mesh;
}

// Sweeps a tube circle around the Y axis. Both directions repeat their first vertices at the full
// turn, giving (ring_segments + 1) x (tube_segments + 1) vertices.
Mesh torus(float tube_radius, float ring_radius, std::uint32_t tube_segments, std::uint32_t ring_segments) {
  tube_segments = std::max(tube_segments, 3u);
  ring_segments = std::max(ring_segments, 3u);
  Mesh mesh;
  for (std::uint32_t i = 0; i <= ring_segments; ++i) {
    const float theta = 2.0f * kPi * static_cast<float>(i) / ring_segments;
    const glm::vec3 out(std::cos(theta), 0.0f, -std::sin(theta));
    for (std::uint32_t j = 0; j <= tube_segments; ++j) {
      const float phi = 2.0f * kPi * static_cast<float>(j) / tube_segments;
      // Turns from the outward direction towards +Y, so it is both the unit normal and the offset
      // from the tube's centre line.
      const glm::vec3 n = out * std::cos(phi) + glm::vec3(0, 1, 0) * std::sin(phi);
      push_vertex(mesh, out * ring_radius + n * tube_radius, n,
                  {static_cast<float>(i) / ring_segments, static_cast<float>(j) / tube_segments});
    }
  }
  const std::uint32_t row = tube_segments + 1;
  for (std::uint32_t i = 0; i < ring_segments; ++i) {
    for (std::uint32_t j = 0; j < tube_segments; ++j) {
      const std::uint32_t a = i * row + j;
      const std::uint32_t b = a + row;
      mesh.indices.insert(mesh.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  return mesh;
}

}  // namespace render
