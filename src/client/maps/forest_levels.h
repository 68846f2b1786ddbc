#pragma once

// The forest's small meshes drawn coarser farther out: where collapsing their edges cannot bring a
// level down to its share (a separate closed piece keeps eight triangles, an open tube its rims), the
// coarsest level leaves out the pieces small beside the biggest one (a tree's limbs beside its trunk), so the
// trees thin out with distance as the rest do while every piece that makes a shape (a crown's lobes,
// a cedar's tiers, a fern's fronds) stays.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/clusters.h"
#include "engine/render/mesh.h"

namespace maps::forest_levels {

// A level is thinned by pieces when it keeps more than this many times its share of the triangles.
inline constexpr float SHARE_SLACK = 1.5f;
// The first coarser level (0: the first) that may leave pieces out: the one before it keeps them all, so
// a tree keeps its limbs in view to the second distance, while its shadows (a step coarser) leave them
// out from the first.
inline constexpr std::size_t FIRST_THINNED_LEVEL = 1;
// A piece is small, and may be left out, below this share of the biggest piece's area.
inline constexpr float SMALL_PIECE = 0.25f;
// A level that keeps more than this share of the level before it spares too little to be drawn (and
// those after it are left out), as at upload.
inline constexpr float LEVEL_WORTHWHILE = 0.8f;

// The triangles of `corners` (indices into the mesh's vertices, then into `clusters.added`, three a
// triangle) of the fewest pieces, biggest first by area (ties: the earlier one), that hold `target`
// triangles or more, and of every piece not small beside the biggest (SMALL_PIECE); triangles joined by
// a shared vertex or a shared place are one piece. The kept triangles keep their order.
std::vector<std::uint32_t> biggest_pieces(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                          std::span<const std::uint32_t> corners, float target);

// The clusters with each coarser level from FIRST_THINNED_LEVEL on of every one-cluster mesh or part
// (unskinned, without cells or chosen levels, with levels' distances) that keeps more than SHARE_SLACK
// times its share of the triangles (render::kSmallLevelShares, a missing level standing as the one
// before it) made of its biggest pieces; none when no level changes.
std::optional<render::ClusteredMesh> pieces_to_shares(const render::Mesh& mesh, const render::ClusteredMesh& clusters);

}  // namespace maps::forest_levels
