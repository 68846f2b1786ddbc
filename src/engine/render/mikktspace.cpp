/*
 * Computes one tangent with a bitangent sign per vertex. After the input checks, vertices are
 * welded into groups, and each triangle adds its texture direction to its corners' groups,
 * weighted by angle and held in separate sums for the two texture windings. A last pass gives each
 * vertex the direction of its group's heavier winding. The mesh is first written in that pass, so
 * a refusal changes nothing, and no vertex is split where both windings meet.
 */
#include "engine/render/mikktspace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>

#include <glm/geometric.hpp>

namespace render {
namespace {

// Vertices equal in position, normal and texture coordinate (bit for bit) share one tangent frame.
struct VertexKey {
  // Comparing bits rather than floats keeps 0.0 and -0.0 apart and lets a not-a-number equal
  // itself, so a lookup finds its own key again.
  std::array<std::uint32_t, 8> bits;
  bool operator==(const VertexKey&) const = default;
};
struct VertexKeyHash {
  std::size_t operator()(const VertexKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

VertexKey key_of(const Mesh& mesh, std::uint32_t i) {
  const glm::vec3 p = mesh.positions[i], n = mesh.normals[i];
  const glm::vec2 t = mesh.uv0[i];
  return {{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z),
           std::bit_cast<std::uint32_t>(n.x), std::bit_cast<std::uint32_t>(n.y), std::bit_cast<std::uint32_t>(n.z),
           std::bit_cast<std::uint32_t>(t.x), std::bit_cast<std::uint32_t>(t.y)}};
}

// The second axis is for normals close to X, where the cross product would nearly vanish: for a
// unit normal with |n.x| below 0.9 its length stays above 0.43. A zero normal ends at the X axis.
glm::vec3 any_across(glm::vec3 n) {
  const glm::vec3 axis = std::abs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::vec3 t = glm::cross(axis, n);
  const float len = glm::length(t);
  return len > 0.0f ? t / len : glm::vec3(1, 0, 0);
}

glm::vec3 project(glm::vec3 v, glm::vec3 n) { return v - n * glm::dot(n, v); }

}  // namespace

bool mikktspace_tangents(Mesh& mesh, std::string* error) {
  const std::size_t n = mesh.positions.size();
  auto refuse = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (mesh.topology != Topology::Triangles) return refuse("not a triangle list");
  if (mesh.normals.size() != n) return refuse("no normals");
  if (mesh.uv0.size() != n) return refuse("no texture coordinates");
  const std::size_t corners = mesh.indices.empty() ? n : mesh.indices.size();
  if (corners % 3 != 0) return refuse("a partial triangle");
  auto index = [&](std::size_t c) { return mesh.indices.empty() ? static_cast<std::uint32_t>(c) : mesh.indices[c]; };
  for (std::size_t c = 0; c < corners; ++c) {
    if (index(c) >= n) return refuse("an index past the vertices");
  }

  // Groups: one per distinct vertex value and texture orientation.
  std::unordered_map<VertexKey, std::uint32_t, VertexKeyHash> welded;
  std::vector<std::uint32_t> group_of_vertex(n);
  // The size is read before the insertion, so a new key gets the next group number from 0 up and a
  // known key keeps its own.
  for (std::uint32_t i = 0; i < n; ++i) group_of_vertex[i] = welded.try_emplace(key_of(mesh, i), static_cast<std::uint32_t>(welded.size())).first->second;
  const std::size_t groups = welded.size();
  std::vector<glm::vec3> sum[2] = {std::vector<glm::vec3>(groups, glm::vec3(0.0f)), std::vector<glm::vec3>(groups, glm::vec3(0.0f))};
  std::vector<float> weight[2] = {std::vector<float>(groups, 0.0f), std::vector<float>(groups, 0.0f)};

  for (std::size_t t = 0; t < corners; t += 3) {
    const std::uint32_t v[3] = {index(t), index(t + 1), index(t + 2)};
    const glm::vec3 p[3] = {mesh.positions[v[0]], mesh.positions[v[1]], mesh.positions[v[2]]};
    const glm::vec2 st[3] = {mesh.uv0[v[0]], mesh.uv0[v[1]], mesh.uv0[v[2]]};
    const glm::vec3 d1 = p[1] - p[0], d2 = p[2] - p[0];
    const glm::vec2 s1 = st[1] - st[0], s2 = st[2] - st[0];
    const float area = s1.x * s2.y - s1.y * s2.x;
    if (std::abs(area) < 1e-20f) continue;  // no texture direction: the vertex's other corners decide
    const int orientation = area > 0.0f ? 1 : 0;
    // The direction in which u grows; its length is dropped later, so the sign of the area is all
    // that is kept of the division. With s1 = (1, 0) and s2 = (0, 1) it is d1; mirrored, with s1 =
    // (-1, 0), it is -d1.
    const glm::vec3 os = (s2.y * d1 - s1.y * d2) * (area > 0.0f ? 1.0f : -1.0f);
    for (int k = 0; k < 3; ++k) {
      const glm::vec3 nrm = mesh.normals[v[k]];
      glm::vec3 s = project(os, nrm);
      const float len = glm::length(s);
      // Written as a negation so that a not-a-number length is skipped too, instead of spoiling
      // the whole group's sum.
      if (!(len > 0.0f)) continue;
      s /= len;
      // The corner's angle, measured in its tangent plane.
      glm::vec3 a = project(p[(k + 1) % 3] - p[k], nrm), b = project(p[(k + 2) % 3] - p[k], nrm);
      const float la = glm::length(a), lb = glm::length(b);
      if (!(la > 0.0f) || !(lb > 0.0f)) continue;
      // Rounding can push the dot product just past 1, where acos gives not-a-number; hence the
      // clamp.
      const float angle = std::acos(std::clamp(glm::dot(a / la, b / lb), -1.0f, 1.0f));
      const std::uint32_t g = group_of_vertex[v[k]];
      // Weighting by angle makes the sum independent of how a flat face is cut: two 45 degree
      // corners count as much as one of 90.
      sum[orientation][g] += s * angle;
      weight[orientation][g] += angle;
    }
  }

  mesh.tangents.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t g = group_of_vertex[i];
    // A tie goes to side 1, as does a group that no triangle reached: its sum is zero, so it takes
    // any_across and a sign of +1.
    const int side = weight[1][g] >= weight[0][g] ? 1 : 0;  // the orientation most of the vertex's corners have
    const glm::vec3 nrm = mesh.normals[i];
    glm::vec3 s = project(sum[side][g], nrm);
    const float len = glm::length(s);
    s = len > 1e-20f ? s / len : any_across(nrm);
    mesh.tangents[i] = glm::vec4(s, side == 1 ? 1.0f : -1.0f);
  }
  return true;
}

}  // namespace render
