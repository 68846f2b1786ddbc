#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/mesh.h"

// Coarser forms of small meshes by edge collapse, for their levels of detail.
namespace render {

// The triangles of `corners` (indices into `mesh`'s vertices, three a triangle) made coarser: vertices
// at one place (to a hundred-thousandth of its size) count as one, and edges collapse one after another, each moving one end onto the
// other, the cheapest first by the summed squared distances from the planes of the triangles each end
// gathered, until no more than `share` of the triangles are left (but eight a separate closed part, two an open one) or no collapse is safe (none turns a
// triangle over or joins two sheets). The mesh's open edges keep their line: an end on one moves only
// along it, and a vertex where more than two triangles meet an edge never moves. Every corner of the
// result is a vertex of the mesh at the place its merged vertex stands, the one of that place whose
// normal is nearest the new triangle's; triangles keep their order. The same input gives the same result.
std::vector<std::uint32_t> simplify(const Mesh& mesh, std::span<const std::uint32_t> corners, float share);

}  // namespace render
