/*
 * Computes planar texture coordinates, appends shaded quads and gives finished meshes their
 * tangents. The first two normalise through a helper that yields zero instead of NaN for faces
 * without area. The tangent pass comes last, since it needs the normals, coordinates and indices
 * in place.
 */
#include "client/level_surfaces/faces.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "base/fatal/fatal.h"
#include "engine/render/mikktspace.h"

namespace level_surfaces {
namespace {

glm::vec3 normalise_or_zero(glm::vec3 v) {
  const float inv = 1.0f / glm::length(v);
  // A zero vector makes inv infinite and an infinite length makes it 0; the two tests turn these
  // away.
  return std::isfinite(inv) && inv > 0.0f ? v * inv : glm::vec3(0.0f);
}

}  // namespace

glm::vec2 planar_uv(glm::vec3 point, glm::vec3 normal) {
  const glm::vec3 n = normalise_or_zero(normal);
  if (glm::dot(n, n) < 0.25f) return {0.0f, 0.0f};
  // A normal within about 8 degrees of vertical is nearly parallel to y, so x takes over as the
  // helper axis. For normal (0, 0, 1), t is (-1, 0, 0) and s is (0, 1, 0), so the point (4, 2, 0)
  // maps to (-2, 1).
  const glm::vec3 h = std::abs(n.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  const glm::vec3 t = normalise_or_zero(glm::cross(n, h));
  const glm::vec3 s = normalise_or_zero(glm::cross(t, n));
  return {0.5f * glm::dot(point, t), 0.5f * glm::dot(point, s)};
}

void push_quad(render::Mesh& mesh, float u_offset, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3) {
  const glm::vec3 n = normalise_or_zero(glm::cross(p1 - p0, p3 - p0));
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  for (const glm::vec3& p : {p0, p1, p2, p3}) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uv0.emplace_back(0.5f * p.x + u_offset, 0.5f * p.y);
    // The weights sum to 1, which keeps the grey within 0.91 to 1. It depends on position alone,
    // so quads that meet at a corner agree in shade there.
    const float wave = 0.5f * std::sin(0.23f * p.x) + 0.35f * std::sin(0.19f * p.z) + 0.15f * std::sin(0.13f * p.z + 0.11f * p.x);
    const float g = std::clamp(0.955f + 0.045f * wave, 0.91f, 1.0f);
    mesh.colors.emplace_back(g, g, g, 1.0f);
  }
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

render::Mesh add_tangents(render::Mesh mesh) {
  const std::size_t n = mesh.positions.size();
  const bool ok = mesh.topology == render::Topology::Triangles && mesh.normals.size() == n && mesh.uv0.size() == n &&
                  !mesh.indices.empty() && mesh.indices.size() % 3 == 0 &&
                  std::all_of(mesh.indices.begin(), mesh.indices.end(), [n](std::uint32_t i) { return i < n; });
  if (!ok) fatal::end("level surface UVs support tangents", "the mesh needs positions, normals, texture coordinates and triangle indices");
  std::string error;
  if (!render::mikktspace_tangents(mesh, &error)) fatal::end("level surface UVs support tangents", error);
  // Faces without area or without a normal (a ramp side the ground flattened) give the tangent
  // generator nothing to follow: they get a unit tangent across their normal instead of NaN.
  for (std::size_t i = 0; i < n; ++i) {
    glm::vec4& t = mesh.tangents[i];
    if (std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z) && std::isfinite(t.w)) continue;
    const glm::vec3 nrm = mesh.normals[i];
    const glm::vec3 across = std::abs(nrm.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 c = glm::cross(nrm, across);
    const float len = glm::length(c);
    // Normal (0, 1, 0) gives tangent (0, 0, 1); a zero or NaN normal falls back to the x axis.
    t = glm::vec4(std::isfinite(len) && len > 1e-6f ? glm::cross(across, nrm) / len : glm::vec3(1, 0, 0), 1.0f);
  }
  return mesh;
}

}  // namespace level_surfaces
