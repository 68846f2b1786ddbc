#pragma once

// Tangent space the way normal maps are baked: per triangle the texture directions projected into
// each corner's tangent plane, weighted by the corner's angle, summed over every corner that shares
// the vertex's position, normal and texture coordinate and the triangle's texture orientation; the
// sign of the bitangent from that orientation. Degenerate texture mappings take their tangent from
// the vertex's other corners, or any direction across the normal.

#include <string>

#include "engine/render/mesh.h"

namespace render {

// Fills mesh.tangents (one per vertex). Fails, leaving the mesh unchanged, unless the mesh is a
// triangle list with normals and first texture coordinates for every vertex; the text says why.
bool mikktspace_tangents(Mesh& mesh, std::string* error = nullptr);

}  // namespace render
