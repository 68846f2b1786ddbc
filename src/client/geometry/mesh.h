#pragma once

// The mesh builders that code-built props and map scenery share. Every builder winds its triangles
// counter-clockwise seen from outside and gives flat, per-face normals; units are metres, y is up.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/mesh.h"

namespace geometry {

// A box centred on the origin with full extents `size`, every edge and corner chamfered (the chamfers
// scale with the box): 26 polygons, 96 vertices, 132 indices.
render::Mesh cuboid_mesh(glm::vec3 size);

// Appends the polygon through `corners` (at least three, each scaled component-wise by `scale`) as a
// fan, wound counter-clockwise about `outward` (only its side of the face matters). Texture coordinates
// project the scaled position along z. A face without area takes the unit `outward` as its normal.
void push_polygon(render::Mesh& mesh, glm::vec3 scale, std::vector<glm::vec3> corners, glm::vec3 outward);

// Appends the quad p0..p3 wound about `outward` (reversed if needed), with planar texture coordinates;
// a quad without area appends nothing.
void push_facing_quad(render::Mesh& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 outward);

// Appends p0..p3 in that order with `normal` as given and planar texture coordinates.
void push_normal_quad(render::Mesh& mesh, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 normal);

// A half annulus around (0, centre_height) in the x-y plane, swept from z0 to z1, its two feet closed.
render::Mesh round_profile_mesh(float inner, float outer, float centre_height, float z0, float z1, std::uint32_t segments);

// A deck slab rising from height0 at x0 to height1 at x1 over z0..z1, its underside this far below.
inline constexpr float scenery_slab_thickness = 0.16f;
render::Mesh scenery_mesh(float x0, float x1, float z0, float z1, float height0, float height1);

}  // namespace geometry
