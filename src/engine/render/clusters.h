#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"

// Big meshes split into clusters of nearby triangles, so a camera or a shadow cascade draws only the
// clusters it sees (each culled by its own sphere) instead of the whole mesh.
namespace render {

// About this many triangles a cluster; also the most the depth prepass takes from one draw
// (kPrepassTriangles in scene_pass.cpp), so a big mesh seen in part lays depth like the small ones.
inline constexpr std::uint32_t kClusterTriangles = 4000;

// A run of the clustered index list.
struct IndexRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;  // indices, three a triangle
  bool operator==(const IndexRange&) const = default;
};

// Coarser levels of detail a cluster may have beyond its own triangles: each merges the vertices
// inside one cell of a grid over the cluster (kLevelCells cells along its longest side) into one,
// keeping every vertex it shares with another cluster, so neighbours at different levels still meet.
inline constexpr std::size_t kCoarserLevels = 3;
inline constexpr std::array<std::uint32_t, kCoarserLevels> kLevelCells = {16, 8, 4};

// A mesh of kClusterTriangles triangles or fewer that asks for levels of detail is one cluster whose
// coarser levels keep about these shares of its triangles (its edges collapsed, see simplify.h); a
// level that would spare little is left out, and those after it.
inline constexpr std::array<float, 2> kSmallLevelShares = {0.25f, 0.06f};

struct Cluster {
  IndexRange triangles;
  std::array<IndexRange, kCoarserLevels> coarser{};
  std::uint32_t coarser_count = 0;  // a level that would spare little is left out, and those after it
  glm::vec3 centre{0.0f};  // the sphere around its vertices, in mesh space
  float radius = 0.0f;
  // Half the box around its vertices, about `centre`: a flat or long cluster's sphere reaches far past
  // it, so a view culls by both. Negative: no box is known, the sphere alone culls it.
  glm::vec3 half_extent{-1.0f};
};

// The cluster's triangles at `level` (0: its own), the coarsest it has when asked for more.
inline const IndexRange& cluster_level(const Cluster& c, std::uint32_t level) {
  const std::uint32_t k = std::min(level, c.coarser_count);
  return k == 0 ? c.triangles : c.coarser[k - 1];
}

// A vertex a coarser level adds past the mesh's own: a copy of vertex `source` but for its normal.
struct AddedVertex {
  std::uint32_t source = 0;
  glm::vec3 normal{0.0f};
};

// One part of a mesh of parts (Mesh::parts): its clusters and the box around its vertices, in mesh space.
struct ClusteredPart {
  std::uint32_t first_cluster = 0;
  std::uint32_t cluster_count = 0;
  glm::vec3 low{0.0f};
  glm::vec3 high{0.0f};
};

struct ClusteredMesh {
  // The mesh's triangles regrouped, cluster after cluster, then each coarser level of every cluster
  // in the same order (so neighbouring clusters at one level are neighbouring runs).
  std::vector<std::uint32_t> indices;
  std::vector<Cluster> clusters;
  // The vertices after the mesh's own (numbered from its vertex count on): a faceted mesh's coarser
  // faces, flat as its own, each with their own normal.
  std::vector<AddedVertex> added;
  // A mesh of parts' parts, in order, their clusters one after another; empty for any other mesh.
  std::vector<ClusteredPart> parts;
};

// The mesh's triangles grouped into clusters, with their coarser levels (from its triangle_levels when
// it has one entry per triangle: level k keeps the triangles whose entry is at least k, up to the
// coarsest that spares some, one that spares none standing as the one before it; the last may be empty): by the cells of `cell` metres when above 0, otherwise
// halved along the longest extent of their centres until each holds at most kClusterTriangles (a mesh
// of any size is split by its cells). A mesh of kClusterTriangles triangles or fewer without
// triangle_levels or cells is one cluster with the
// kSmallLevelShares levels when it has lod_distances, otherwise none; an unskinned one's coarser faces
// stay flat when its own are (each vertex's normal its triangle's). A skinned mesh (its pose moves
// every bound) is never split: with lod_distances it is one cluster with those levels, whose vertices
// merge only with vertices that follow the same joint most (each joint's on a grid over its own box,
// along its main axes), otherwise none; such a mesh's joint_levels, when it has them, stand for those
// levels unless they are more than kSmallLevelShares, not triangle lists or point past its vertices
// (then they are made anew). None for one that is not a triangle list and one whose indices point past
// its vertices. A mesh of valid parts (Mesh::parts) is clustered part by part, each as a mesh of its
// own triangles (with the mesh's cell, levels and triangle_levels; one that would be drawn whole is one
// cluster without coarser levels); parts that are not valid are ignored.
std::optional<ClusteredMesh> cluster_mesh(const Mesh& mesh, float cell = 0.0f);

// A mesh laid out as a regular grid of `columns` x `rows` quads: (columns + 1) x (rows + 1) vertices row
// after row, then the quads row after row, two triangles each on the quad's own four corners.
struct GridLayout {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

// The grid lines each coarser level of a grid's blocks keeps inside the block: every kGridStrides[k]-th.
inline constexpr std::array<std::uint32_t, 2> kGridStrides = {2, 8};

// A grid mesh's clusters: blocks of `block` x `block` quads (narrower at the far sides), row after row,
// each with its own triangles and coarser levels taken on the grid: inside the block every
// kGridStrides[k]-th line in both directions, along the block's sides every vertex, fanned into the
// coarse cells beside them (a cell with more than two such sides keeps its own triangles). Every level
// of a block has the same outline of grid edges, so neighbouring blocks meet without a crack at
// whatever levels they are drawn; the triangles keep the mesh's winding. A level that would spare little
// is left out, and those after it. None for a mesh not laid out so or a block of no quads.
std::optional<ClusteredMesh> grid_clusters(const Mesh& mesh, GridLayout grid, std::uint32_t block);

// grid_clusters, but for each block's coarsest level, which keeps only every kGridStrides.back()-th vertex
// of its outline too: those vertices raised until the outline's own vertices between them stand
// nowhere above the line they make, and a skirt hangs under each of its sides down past the lowest
// of those vertices, facing out of the block. A finer neighbour's outline so runs under the coarse one
// or level with it, and the skirt closes the gap between them. The raised and hanging vertices are
// appended to `mesh` (copies of its outline's vertices but for their height), each shared by the blocks
// on either side, so coarsest neighbours meet on the same ones. A block whose coarsest level would
// spare little keeps its own outline. None, the mesh left as it was, where grid_clusters makes none.
std::optional<ClusteredMesh> skirted_grid_clusters(Mesh& mesh, GridLayout grid, std::uint32_t block);

// The coarser levels cluster_mesh makes for a skinned mesh's one cluster, as Mesh::joint_levels (made
// anew, whatever the mesh holds); none for a mesh that is not a skinned one with lod_distances.
std::vector<std::vector<std::uint32_t>> make_joint_levels(const Mesh& mesh);

// What the mesh's upload makes of it, cluster_mesh(mesh, mesh.cluster_cell), made ahead for
// Mesh::made_clusters (made anew, whatever the mesh holds); none where that makes none. A mesh of parts'
// parts are shared by up to `threads` threads (the caller's included), with the same clusters whatever
// the count.
std::shared_ptr<const ClusteredMesh> make_clusters(const Mesh& mesh, unsigned threads = 1);

// The clusters a mesh is uploaded with: its made_clusters when they can be its own (as many triangles,
// every run within their indices, every index within its vertices and the added ones, every added
// vertex a copy of one of its own), otherwise cluster_mesh(mesh, mesh.cluster_cell).
std::optional<ClusteredMesh> upload_clusters(const Mesh& mesh);

// Whether every piece a draw of the mesh may show is closed and faces out, uploaded with `clustered`
// (null: drawn whole): each part (or the whole mesh) a surface without a border whose triangles wind
// counter-clockwise seen from outside (vertices at one position taken as one; every edge met as often
// in one direction as in the other; each connected piece of positive volume), and each cluster's border
// the same at every coarser level, so clusters drawn at any mix of levels still close. From any side
// such a mesh shows its front faces first: its back faces alone never decide what lies nearest. False
// for a mesh that is not a triangle list, indices past its vertices, a skinned one, or one of more than
// kMostClosedTriangles triangles (the test runs as the mesh is uploaded; what casts from both sides is
// foliage of a few hundred).
inline constexpr std::size_t kMostClosedTriangles = 16384;
bool closed_surfaces(const Mesh& mesh, const ClusteredMesh* clustered);

}  // namespace render
