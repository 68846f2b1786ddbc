#pragma once

// The forest's small meshes drawn coarser farther out: where collapsing their edges cannot bring a
// level down to its share (a separate closed piece keeps eight triangles, an open tube its rims), the
// coarsest level leaves out the pieces small beside the biggest one (a tree's limbs beside its trunk), so the
// trees thin out with distance as the rest do while every piece that makes a shape (a crown's lobes,
// a cedar's tiers, a fern's fronds) stays. Where even that keeps too much, convex shells on a few of the
// pieces' own vertices stand for them: one over a crown's lobes, one for each of a cedar's tiers and of
// the landmarks' lantern bodies.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/clusters.h"
#include "engine/render/mesh.h"

#include <glm/vec3.hpp>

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

// The fewest vertices a shell stands on: four make the smallest closed one.
inline constexpr std::uint32_t SHELL_FEWEST = 4;

// The directions a shell of `count` vertices looks for them along: spread evenly over the sphere (a
// spiral from straight up to straight down), the same for the same count.
std::vector<glm::vec3> shell_directions(std::uint32_t count);

// One closed convex shell over the vertices the triangles `corners` (as in biggest_pieces) name: the
// hull of those standing farthest along each of shell_directions(count) (ties: the first named), its
// triangles wound as the corners' own are (by the sign of the volume they enclose), each corner one of
// theirs; none when those vertices lie in a plane.
std::vector<std::uint32_t> shell(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                 std::span<const std::uint32_t> corners, std::uint32_t count);

// The vertices of the shell that keeps about `share` of `triangles` (a closed hull of v vertices has
// 2v - 4 triangles), SHELL_FEWEST at least.
std::uint32_t shell_vertices(std::size_t triangles, float share);

// The triangles of `corners` (as in biggest_pieces) with each of their separate pieces (as
// biggest_pieces joins them) as its shell of shell_vertices(its triangles, share) vertices, `fewest` at
// least, or as it was where that spares nothing or makes none; none for no corners or one past the vertices.
std::vector<std::uint32_t> piece_shells(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                        std::span<const std::uint32_t> corners, float share, std::uint32_t fewest);

// Whether a far shell is drawn over each piece a level keeps, or over all of them as one.
enum class ShellOf : std::uint8_t { Pieces, Whole };

// The clusters with the coarsest level of each of a mesh of parts' `parts` (numbers into
// clusters.parts) that is one cluster and keeps more than SHARE_SLACK times its share there
// (render::kSmallLevelShares.back()) drawn as shells over the own pieces it still draws, when that has
// fewer triangles: each piece its own (piece_shells, `fewest` vertices at least: a cedar's tiers, which
// neither collapsing nor leaving small pieces out thins further), or all as one shell of
// shell_vertices(the part's triangles, that share) vertices, `fewest` at least (a crown's lobes drawn far
// off as one shape); a level missing before it stands as the one before. None when no level changes.
std::optional<render::ClusteredMesh> shells_at_coarsest(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                                        std::span<const std::uint32_t> parts, ShellOf of, std::uint32_t fewest);

// The clusters with each coarser level k of every cluster its own triangles' piece_shells
// (render::kSmallLevelShares[k], SHELL_FEWEST), left out where it would spare little (LEVEL_WORTHWHILE)
// and those after it: many small closed pieces spread over a big mesh (lantern bodies) thin out each by
// itself. None when no cluster has such a level.
std::optional<render::ClusteredMesh> pieces_to_shells(const render::Mesh& mesh, const render::ClusteredMesh& clusters);

}  // namespace maps::forest_levels
