#pragma once

// The shore's gravel and leaf drifts: flat meshes lying a little over the terrain, far denser along the
// creek than the ground under them bends. Each cut cell is one cluster whose coarser level collapses its
// edges only while every moved triangle keeps within a centimetre of the full mesh's height, so from
// the first distance on it is drawn with a few triangles a metre and sinks no deeper than the full
// mesh does; the vertices a cell shares with its neighbours stay, so cells at different levels still
// meet.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/clusters.h"
#include "engine/render/mesh.h"

namespace maps::forest_shore {

// How far the shore as drawn up close, and its coarser level from the first distance on, may stray from
// the full mesh's height, and how straight the outline must run on through a vertex of it for that
// vertex to go (the cosine of the turn: about a fifth of a degree up close, under half a degree far
// off). The turn is taken at each vertex as it goes, so where the ground under the outline runs level
// the chords grow long: far off, the creek's gentlest bends would stray a centimetre from them at a
// turn of 0.57 degrees.
inline constexpr float NEAR_BOUND = 0.002f;
inline constexpr float HEIGHT_BOUND = 0.01f;
inline constexpr float NEAR_OUTLINE = 0.999995f;
inline constexpr float FAR_OUTLINE = 0.99997f;
// A cell is drawn in its far form from this far on (metres from the camera to the cell's sphere):
// a centimetre of height there is under half a pixel.
inline constexpr float FAR_FROM = 12.0f;

// A cell's full mesh as the test its coarser level must pass: its vertices, in buckets of BUCKET metres
// across (x, z), each with the separate piece it belongs to (triangles joined by a shared place), and
// the piece at each place.
inline constexpr float BUCKET = 0.5f;
struct CellSurface {
  glm::vec2 low{0.0f};
  std::uint32_t columns = 0, rows = 0;
  std::vector<std::vector<std::uint32_t>> buckets;  // indices into `places`, row after row
  std::vector<glm::vec3> places;
  std::vector<std::uint32_t> piece_of;
  std::unordered_map<std::uint64_t, std::uint32_t> piece_at;  // by the place's (x, z) bits
};
CellSurface cell_surface(const render::Mesh& mesh, std::span<const std::uint32_t> corners);

// Whether a triangle (corners at places of the cell's vertices) lies within `bound` of the full mesh over
// it: at every vertex of its own piece it covers seen from above, the full mesh being flat between them.
// A triangle seen edge-on from above, or not at places of one piece, does not.
bool keeps_to_surface(const CellSurface& surface, const std::array<glm::vec3, 3>& corners, float bound = HEIGHT_BOUND);

// A cell's two forms: the triangles of `corners` (indices into `mesh`, three a triangle) with their edges
// collapsed while every triangle a collapse moves keeps within NEAR_BOUND of the full mesh (the outline
// within NEAR_OUTLINE), then on within HEIGHT_BOUND (FAR_OUTLINE); the vertices flagged in `seam` (one
// flag a mesh vertex) never move.
struct CellForms {
  std::vector<std::uint32_t> near, far;
};
CellForms cell_forms(const render::Mesh& mesh, std::span<const std::uint32_t> corners, std::span<const std::uint8_t> seam);

// The clusters of a mesh of parts (render::Mesh::parts), one a part, with `coarse[k]` (indices into the
// mesh) as part k's one coarser level, left out where it would spare less than a fifth of the part's
// triangles; none for a mesh whose parts are not valid or a list of levels not one a part. (The shore's
// cells are drawn in their near form, their parts' triangles, and their far form as that level.)
std::optional<render::ClusteredMesh> cell_clusters(const render::Mesh& mesh, std::span<const std::vector<std::uint32_t>> coarse);

}  // namespace maps::forest_shore
