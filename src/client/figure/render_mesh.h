#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"
#include "game/figure/builder.h"

namespace figure {

// The triangle-list render mesh of a figure mesh: positions, normals, first texture coordinates, indices.
render::Mesh to_render_mesh(Mesh mesh);

// A copy of the mesh's positions; a mesh without positions ends the program with "mesh positions".
std::vector<glm::vec3> mesh_positions(const render::Mesh& mesh);

}  // namespace figure
