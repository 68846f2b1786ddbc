#pragma once

// The kit's face steps: planar texture coordinates, the shaded kit quad and the tangent pass that every
// level-surface mesh goes through. Texture coordinates are metric: one repeat per 2 m.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/mesh.h"

namespace level_surfaces {

// The planar texture coordinates of a point on a face with this normal, anchored at the world origin;
// (0, 0) when the normal is zero.
glm::vec2 planar_uv(glm::vec3 point, glm::vec3 normal);

// A kit quad with the corners in the order given (no orientation check), a gently varying grey vertex
// colour and texture coordinates (0.5 x + u_offset, 0.5 y).
void push_quad(render::Mesh& mesh, float u_offset, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3);

// Tangents (render::mikktspace_tangents) for a mesh with positions, normals and first texture
// coordinates as an indexed triangle list; anything else is broken geometry and ends the program.
render::Mesh add_tangents(render::Mesh mesh);

}  // namespace level_surfaces
