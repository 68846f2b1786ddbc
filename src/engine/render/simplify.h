#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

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

// What holds a collapse back besides its safety: the mesh's vertices that never move (a flag a vertex;
// none when empty), a test each triangle a collapse moves must pass at its new corners (in the mesh's
// space; every one passes when empty), and how straight the outline must run on through a vertex of it
// for that vertex to move: the cosine its two open edges' directions keep at least (about half a degree
// by default), so no corner is cut off and the outline strays from its line by little.
inline constexpr float kStraightOutline = 0.99995f;
struct CollapseBounds {
  std::span<const std::uint8_t> pinned;
  std::function<bool(const std::array<glm::vec3, 3>&)> keeps;
  float outline_cosine = kStraightOutline;
};

// simplify within `bounds`: edges collapse until no more than `share` of the triangles are left or no
// collapse is safe and within them; no part is held to a fewest count, the bounds hold each one.
std::vector<std::uint32_t> simplify(const Mesh& mesh, std::span<const std::uint32_t> corners, float share,
                                    const CollapseBounds& bounds);

}  // namespace render
