/*
 * Builds meshes by appending flat polygons to a render::Mesh. push_polygon and push_facing_quad
 * work out the normal from the corners and reverse the order when it disagrees with the outward
 * hint, while push_normal_quad takes both order and normal on trust from its caller. Each append
 * reads positions.size() as its base index before adding vertices, so positions, normals and uv0
 * must grow together. The round profile and the scenery slab pass through add_tangents once all
 * their quads are in; the cuboid is returned without that step.
 */
#include "client/geometry/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include <glm/geometric.hpp>

#include "client/level_surfaces/faces.h"

namespace geometry {
namespace {

constexpr float kFace = 0.5f;   // the box's faces in unit coordinates
constexpr float kInset = 0.41f;  // where the face squares end and the chamfers begin

// (a, b, c) of an axis in cyclic order, written back into world (x, y, z).
glm::vec3 on_axis(int a, float va, float vb, float vc) {
  glm::vec3 p(0.0f);
  p[a] = va;
  // The cyclic step keeps the handedness the same for every axis: a = 1 gives y = va, z = vb, x =
  // vc.
  p[(a + 1) % 3] = vb;
  p[(a + 2) % 3] = vc;
  return p;
}

void push_quad_indices(render::Mesh& mesh, std::uint32_t b) {
  mesh.indices.insert(mesh.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

// Unit `v`, or +y when `v` has no direction, so no normal is ever NaN.
glm::vec3 unit_or_up(glm::vec3 v) {
  const float len = glm::length(v);
  return std::isfinite(len) && len > 1e-20f ? v / len : glm::vec3(0, 1, 0);
}

}  // namespace

// The normal comes from the first three corners and the triangles fan out from the first, so the
// polygon has to be flat and convex, with its first three corners not in one line. The corners are
// taken by value because they are scaled and perhaps reversed in place.
void push_polygon(render::Mesh& mesh, glm::vec3 scale, std::vector<glm::vec3> corners, glm::vec3 outward) {
  if (corners.size() < 3) return;
  // Scaling comes before the cross product, so a chamfer on a box with unequal sides gets the
  // normal of its stretched shape.
  for (glm::vec3& p : corners) p *= scale;
  glm::vec3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
  if (glm::dot(n, outward) < 0.0f) {
    std::reverse(corners.begin(), corners.end());
    n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
  }
  // A face that a zero extent collapsed has no normal of its own: n / |n| would be NaN, which the
  // lighting and then bloom spread across the picture. It faces where it was meant to face.
  const float len = glm::length(n);
  const glm::vec3 normal = len > 1e-20f && std::isfinite(len) ? n / len : unit_or_up(outward);
  const auto b = static_cast<std::uint32_t>(mesh.positions.size());
  for (const glm::vec3& p : corners) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(normal);
    // These coordinates are in scaled units: a box 1 wide stays within 0..1, one 2 wide runs from
    // -0.5 to 1.5.
    mesh.uv0.emplace_back(p.x + 0.5f, p.y + 0.5f);
  }
  // n corners give n - 2 triangles; a quad gives (b, b+1, b+2) and (b, b+2, b+3).
  for (std::uint32_t k = 0; k + 2 < corners.size(); ++k) mesh.indices.insert(mesh.indices.end(), {b, b + 1 + k, b + 2 + k});
}

// For each axis come two face squares and the four chamfer strips running along it, 18 quads in
// all; the eight corner triangles follow. The corner lists need no particular winding, since
// push_polygon turns each one towards its outward hint.
render::Mesh cuboid_mesh(glm::vec3 size) {
  render::Mesh mesh;
  for (int a = 0; a < 3; ++a) {
    const std::vector<glm::vec3> face = {on_axis(a, -kFace, -kInset, -kInset), on_axis(a, -kFace, kInset, -kInset),
                                         on_axis(a, -kFace, kInset, kInset), on_axis(a, -kFace, -kInset, kInset)};
    push_polygon(mesh, size, face, on_axis(a, -1, 0, 0));
    std::vector<glm::vec3> opposite = face;
    for (glm::vec3& p : opposite) p[a] = kFace;
    push_polygon(mesh, size, std::move(opposite), on_axis(a, 1, 0, 0));
    for (const float s : {-1.0f, 1.0f}) {
      for (const float c : {-1.0f, 1.0f}) {
        // The strip joins the edge of one face square to the edge of its neighbour, 0.09 in from
        // the box's edge on both sides before scaling.
        push_polygon(mesh, size,
                     {on_axis(a, -kInset, kFace * s, kInset * c), on_axis(a, kInset, kFace * s, kInset * c),
                      on_axis(a, kInset, kInset * s, kFace * c), on_axis(a, -kInset, kInset * s, kFace * c)},
                     on_axis(a, 0, s, c));
      }
    }
  }
  for (const float sx : {-1.0f, 1.0f}) {
    for (const auto [sy, sz] : {std::pair{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}}) {
      push_polygon(mesh, size,
                   {{kFace * sx, kInset * sy, kInset * sz}, {kInset * sx, kFace * sy, kInset * sz}, {kInset * sx, kInset * sy, kFace * sz}},
                   {sx, sy, sz});
    }
  }
  return mesh;
}

void push_facing_quad(render::Mesh& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 outward) {
  glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
  std::array<glm::vec3, 4> corners = {p0, p1, p2, p3};
  if (glm::dot(outward, n) < 0.0f) {
    corners = {p3, p2, p1, p0};
    // Reversing a flat quad flips its normal exactly, so negating replaces a second cross product.
    n = -n;
  }
  // This has to come before the normalise, which would divide by zero, and before any push, so
  // that a dropped quad leaves no stray vertices. The limit is a cross product shorter than
  // 0.0001.
  if (glm::dot(n, n) < 1e-8f) return;
  n = glm::normalize(n);
  const auto b = static_cast<std::uint32_t>(mesh.positions.size());
  for (const glm::vec3& p : corners) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uv0.push_back(level_surfaces::planar_uv(p, n));
  }
  push_quad_indices(mesh, b);
}

// Nothing compares the winding with `normal`, so a caller listing the corners the wrong way round
// gets a face whose triangles and lighting disagree.
void push_normal_quad(render::Mesh& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 normal) {
  const auto b = static_cast<std::uint32_t>(mesh.positions.size());
  for (const glm::vec3& p : {p0, p1, p2, p3}) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(normal);
    mesh.uv0.push_back(level_surfaces::planar_uv(p, normal));
  }
  push_quad_indices(mesh, b);
}

render::Mesh round_profile_mesh(float inner, float outer, float centre_height, float z0, float z1, std::uint32_t segments) {
  constexpr float kPi = std::numbers::pi_v<float>;
  auto ring = [&](float radius, float theta, float z) {
    return glm::vec3(radius * std::cos(theta), centre_height + radius * std::sin(theta), z);
  };
  render::Mesh mesh;
  for (std::uint32_t i = 0; i < segments; ++i) {
    const float t0 = static_cast<float>(i) * kPi / static_cast<float>(segments);
    const float t1 = static_cast<float>(i + 1) * kPi / static_cast<float>(segments);
    // One normal at the middle angle serves the whole segment, which keeps it flat: with 4
    // segments the first spans 0 to 45 degrees and faces 22.5.
    const float m = (t0 + t1) * 0.5f;
    const glm::vec3 r(std::cos(m), std::sin(m), 0.0f);
    push_normal_quad(mesh, ring(outer, t0, z0), ring(outer, t1, z0), ring(outer, t1, z1), ring(outer, t0, z1), r);
    push_normal_quad(mesh, ring(inner, t0, z0), ring(inner, t0, z1), ring(inner, t1, z1), ring(inner, t1, z0), -r);
    push_normal_quad(mesh, ring(inner, t0, z0), ring(inner, t1, z0), ring(outer, t1, z0), ring(outer, t0, z0), {0, 0, -1});
    push_normal_quad(mesh, ring(inner, t0, z1), ring(outer, t0, z1), ring(outer, t1, z1), ring(inner, t1, z1), {0, 0, 1});
  }
  push_normal_quad(mesh, ring(inner, 0.0f, z0), ring(outer, 0.0f, z0), ring(outer, 0.0f, z1), ring(inner, 0.0f, z1), {0, -1, 0});
  // At pi the profile lies on the -x side, where inner to outer runs the other way, so the corners
  // are listed in the opposite sense to still face down.
  push_normal_quad(mesh, ring(inner, kPi, z0), ring(inner, kPi, z1), ring(outer, kPi, z1), ring(outer, kPi, z0), {0, -1, 0});
  return level_surfaces::add_tangents(std::move(mesh));
}

// The outward hints are fixed, so x0 < x1 and z0 < z1 are required; swapped, the end faces would
// point into the slab. An axis direction is enough for the sloping top as only its sign counts.
render::Mesh scenery_mesh(float x0, float x1, float z0, float z1, float height0, float height1) {
  const float t0 = height0, t1 = height1;
  // The depth is measured vertically: heights 1 and 2 put the underside at 0.84 and 1.84, whatever
  // the slope.
  const float b0 = height0 - scenery_slab_thickness, b1 = height1 - scenery_slab_thickness;
  render::Mesh mesh;
  push_facing_quad(mesh, {x0, t0, z0}, {x1, t1, z0}, {x1, t1, z1}, {x0, t0, z1}, {0, 1, 0});
  push_facing_quad(mesh, {x0, b0, z0}, {x1, b1, z0}, {x1, b1, z1}, {x0, b0, z1}, {0, -1, 0});
  push_facing_quad(mesh, {x0, t0, z0}, {x0, b0, z0}, {x1, b1, z0}, {x1, t1, z0}, {0, 0, -1});
  push_facing_quad(mesh, {x0, t0, z1}, {x1, t1, z1}, {x1, b1, z1}, {x0, b0, z1}, {0, 0, 1});
  push_facing_quad(mesh, {x0, t0, z0}, {x0, t0, z1}, {x0, b0, z1}, {x0, b0, z0}, {-1, 0, 0});
  push_facing_quad(mesh, {x1, t1, z0}, {x1, b1, z0}, {x1, b1, z1}, {x1, t1, z1}, {1, 0, 0});
  return level_surfaces::add_tangents(std::move(mesh));
}

}  // namespace geometry
