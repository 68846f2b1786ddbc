/*
 * Builds coarser levels of detail for clusters out of connected pieces: pieces_to_shares drops the
 * small ones, while shells_at_coarsest and pieces_to_shells swap pieces for convex shells. No
 * vertex is created; a level is a new run of indices onto vertices that the mesh or clusters.added
 * already hold. These three passes collect the new levels and hand them to with_levels, which
 * returns a changed copy, or nothing when no cluster changed. Corner lists go through within()
 * before they are used to look up places.
 */
#include "client/maps/forest_levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/geometric.hpp>

#include "client/maps/forest_geometry.h"

namespace maps::forest_levels {

namespace {

// The place of vertex `v`: a mesh vertex's own, an added one's source's.
glm::vec3 place_of(const render::Mesh& mesh, const render::ClusteredMesh& clusters, std::uint32_t v) {
  // Numbers past the mesh's own vertices count into clusters.added: with 100 mesh vertices, 103 is
  // added[3], which stands where its source vertex does.
  const std::size_t own = mesh.positions.size();
  if (v < own) return mesh.positions[v];
  return mesh.positions[clusters.added[v - own].source];
}

// The area ranks a piece in biggest_pieces; the triangle count is what it costs against the
// target.
struct Piece {
  float area = 0.0f;
  std::uint32_t triangles = 0;
};

// Whether a mesh's one-cluster parts (or the mesh, one cluster) have the levels made by collapsing their
// edges: unskinned triangles with levels' distances, no cells and no chosen levels.
bool collapsed_levels(const render::Mesh& mesh) {
  // A mesh without indices draws its positions three by three. triangle_levels counts as chosen
  // levels only when it has one entry for each triangle.
  const std::size_t triangles = mesh.indices.empty() ? mesh.positions.size() / 3 : mesh.indices.size() / 3;
  const bool celled = mesh.cluster_cell > 0.0f && std::isfinite(mesh.cluster_cell);
  return mesh.topology == render::Topology::Triangles && !mesh.lod_distances.empty() && mesh.joints.empty() && !celled &&
         mesh.triangle_levels.size() != triangles;
}

using Levels = std::vector<std::vector<std::uint32_t>>;

std::vector<std::uint32_t> run_of(const render::ClusteredMesh& clusters, const render::IndexRange& r) {
  return std::vector<std::uint32_t>(clusters.indices.begin() + r.first, clusters.indices.begin() + r.first + r.count);
}

// The coarser levels of cluster `c` brought to their shares by pieces, finest first; none when no
// level changes.
std::optional<Levels> thinned_levels(const render::Mesh& mesh, const render::ClusteredMesh& clusters, const render::Cluster& c) {
  const auto run = [&clusters](const render::IndexRange& r) { return run_of(clusters, r); };
  const std::vector<std::uint32_t> own = run(c.triangles);
  const auto full = static_cast<float>(own.size() / 3);
  Levels levels;
  bool changed = false;
  for (std::size_t k = 0; k < render::kSmallLevelShares.size(); ++k) {
    // Level k starts from the cluster's existing run, or from the level before once those run out.
    // From FIRST_THINNED_LEVEL on it is thinned if it holds more than SHARE_SLACK times its
    // target; a share of a quarter of 200 triangles would make that target 50.
    const std::vector<std::uint32_t>& before = levels.empty() ? own : levels.back();
    const float target = render::kSmallLevelShares[k] * full;
    std::vector<std::uint32_t> level = k < c.coarser_count ? run(c.coarser[k]) : before;
    if (k >= FIRST_THINNED_LEVEL && static_cast<float>(level.size() / 3) > SHARE_SLACK * target) {
      std::vector<std::uint32_t> thinned = biggest_pieces(mesh, clusters, level, target);
      if (thinned.size() < level.size()) {
        level = std::move(thinned);
        changed = true;
      }
    }
    // The list ends at the first level that is not enough smaller than the one before. The
    // reference before may point into levels, so it must not be read after the push_back, which
    // can move the storage.
    if (static_cast<float>(level.size()) > LEVEL_WORTHWHILE * static_cast<float>(before.size())) break;
    levels.push_back(std::move(level));
  }
  if (!changed) return std::nullopt;
  return levels;
}

// Each triangle's piece of `corners` (numbered by their first triangles), triangles joined by a shared
// vertex or a shared place being one piece; every corner within the mesh's and the added vertices.
struct Grouped {
  std::vector<std::uint32_t> piece_of;  // a triangle
  std::uint32_t pieces = 0;
};
// Works by union-find: vertices at equal places are joined first, then the corners of each
// triangle, and each set left over is one piece. Callers must have checked the corners with
// within().
Grouped group_pieces(const render::Mesh& mesh, const render::ClusteredMesh& clusters, std::span<const std::uint32_t> corners) {
  const std::size_t triangles = corners.size() / 3;
  // Each corner's vertex numbered densely; vertices at one place count as one.
  std::unordered_map<std::uint32_t, std::uint32_t> dense;
  std::vector<std::uint32_t> vertex_of(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // A vertex met before keeps its number and a new one gets the next: corners 90, 91, 90, 95
    // become 0, 1, 0, 2.
    vertex_of[i] = dense.try_emplace(corners[i], static_cast<std::uint32_t>(dense.size())).first->second;
  }
  forest::VertexSets sets = forest::vertex_sets(dense.size());
  const auto root = [&sets](std::uint32_t v) { return forest::root(sets, v); };
  const auto join = [&sets](std::uint32_t a, std::uint32_t b) { forest::join(sets, a, b); };
  std::vector<std::tuple<float, float, float, std::uint32_t>> places;
  places.reserve(dense.size());
  for (const auto& [v, d] : dense) {
    const glm::vec3 p = place_of(mesh, clusters, v);
    places.emplace_back(p.x, p.y, p.z, d);
  }
  // Sorting puts equal places side by side, so comparing neighbours is enough to join them all.
  // Without this, vertices doubled for separate normals or colours would split one body along its
  // seams.
  std::sort(places.begin(), places.end());
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (std::get<0>(places[i]) == std::get<0>(places[i - 1]) && std::get<1>(places[i]) == std::get<1>(places[i - 1]) &&
        std::get<2>(places[i]) == std::get<2>(places[i - 1])) {
      join(std::get<3>(places[i]), std::get<3>(places[i - 1]));
    }
  }
  for (std::size_t t = 0; t < triangles; ++t) {
    join(vertex_of[3 * t], vertex_of[3 * t + 1]);
    join(vertex_of[3 * t], vertex_of[3 * t + 2]);
  }
  std::unordered_map<std::uint32_t, std::uint32_t> piece_of_root;
  Grouped out;
  out.piece_of.resize(triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    // Roots are arbitrary vertex numbers. Taking triangles in order turns roots 7, 7, 2, 7 into
    // pieces 0, 0, 1, 0, the numbering biggest_pieces relies on to settle ties.
    const auto [it, added] = piece_of_root.try_emplace(root(vertex_of[3 * t]), out.pieces);
    if (added) ++out.pieces;
    out.piece_of[t] = it->second;
  }
  return out;
}

// The one-cluster pieces: every such part of a mesh of parts, or the whole mesh.
std::vector<std::uint32_t> single_clusters(const render::ClusteredMesh& clusters) {
  std::vector<std::uint32_t> single;
  // A mesh without parts qualifies only when it is a single cluster as a whole; parts made of
  // several clusters are passed over.
  if (clusters.parts.empty()) {
    if (clusters.clusters.size() == 1) single.push_back(0);
  } else {
    for (const render::ClusteredPart& part : clusters.parts) {
      if (part.cluster_count == 1 && part.first_cluster < clusters.clusters.size()) single.push_back(part.first_cluster);
    }
  }
  return single;
}

// The clusters with the coarser levels of each cluster named replaced by the ones given, finest first;
// none when none is named.
std::optional<render::ClusteredMesh> with_levels(const render::ClusteredMesh& clusters,
                                                 const std::vector<std::pair<std::uint32_t, Levels>>& levels_of) {
  if (levels_of.empty()) return std::nullopt;
  std::optional<render::ClusteredMesh> out = clusters;
  for (const auto& [k, levels] : levels_of) {
    render::Cluster& c = out->clusters[k];
    // The old runs stay in indices, and new ones go at the end, so the ranges of other clusters
    // remain valid. With 600 indices held, a level of 90 becomes {600, 90} and the next starts at
    // 690.
    c.coarser = {};
    c.coarser_count = 0;
    for (const std::vector<std::uint32_t>& level : levels) {
      if (c.coarser_count == render::kCoarserLevels) break;
      c.coarser[c.coarser_count++] = {static_cast<std::uint32_t>(out->indices.size()), static_cast<std::uint32_t>(level.size())};
      out->indices.insert(out->indices.end(), level.begin(), level.end());
    }
  }
  return out;
}

// A point counts as outside a face of a hull when it stands more than this share of the points' spread
// beyond the face's plane.
constexpr float HULL_TOLERANCE = 1e-5f;

using Face = std::array<std::uint32_t, 3>;

// Left unnormalised: its length is twice the face's area. With the winding kept by convex_hull it
// points out of the hull.
glm::vec3 face_normal(std::span<const glm::vec3> p, const Face& f) { return glm::cross(p[f[1]] - p[f[0]], p[f[2]] - p[f[0]]); }

// How far `q` stands out of face `f`'s plane (in units of the face's doubled area).
float outside(std::span<const glm::vec3> p, const Face& f, glm::vec3 q) { return glm::dot(face_normal(p, f), q - p[f[0]]); }

// The convex hull of a few points (all different), its faces wound counter-clockwise seen from
// outside, on the points' numbers; points within `tolerance` of it are left off. Grown point by point
// from a first tetrahedron; none when the points lie in a plane.
std::vector<Face> convex_hull(std::span<const glm::vec3> p, float tolerance) {
  const std::size_t n = p.size();
  if (n < 4) return {};
  // The first tetrahedron: the farthest from point 0, the farthest from their line, from their plane.
  const auto farthest = [&](auto&& distance) {
    std::uint32_t best = 0;
    // Starting below zero lets the first point win even at distance 0; equal distances keep the
    // earlier point.
    float most = -1.0f;
    for (std::uint32_t i = 0; i < n; ++i) {
      const float d = distance(p[i]);
      if (d > most) {
        most = d;
        best = i;
      }
    }
    return std::pair{best, most};
  };
  const auto [b, ab] = farthest([&](glm::vec3 q) { return glm::length(q - p[0]); });
  // The three early returns catch points that coincide, lie on a line, or lie in a plane. Past the
  // first, ab can be divided by; past the second, the cross product has a length to normalise.
  if (ab <= tolerance) return {};
  const glm::vec3 axis = (p[b] - p[0]) / ab;
  const auto [c, off_line] = farthest([&](glm::vec3 q) { return glm::length(glm::cross(q - p[0], axis)); });
  if (off_line <= tolerance) return {};
  const glm::vec3 up = glm::normalize(glm::cross(p[b] - p[0], p[c] - p[0]));
  const auto [d, off_plane] = farthest([&](glm::vec3 q) { return std::abs(glm::dot(q - p[0], up)); });
  if (off_plane <= tolerance) return {};
  std::vector<Face> faces;
  // up is the normal of 0, b, c. With d on that side, the base must be wound 0, c, b to face away
  // from d; with d on the other side every face is turned round.
  if (glm::dot(p[d] - p[0], up) > 0.0f) {
    faces = {{0, c, b}, {0, b, d}, {b, c, d}, {c, 0, d}};
  } else {
    faces = {{0, b, c}, {0, d, b}, {b, d, c}, {c, d, 0}};
  }
  for (std::uint32_t q = 0; q < n; ++q) {
    if (q == 0 || q == b || q == c || q == d) continue;
    std::vector<bool> seen(faces.size());
    bool any = false;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      const glm::vec3 normal = face_normal(p, faces[f]);
      const float length = glm::length(normal);
      // outside() grows with the face's size, so the tolerance is multiplied by the same length:
      // at length 0.5 and tolerance 0.001 the value must exceed 0.0005. A face without area has no
      // usable direction and never counts as seen.
      seen[f] = length > 0.0f && outside(p, faces[f], p[q]) > tolerance * length;
      any = any || seen[f];
    }
    if (!any) continue;
    // The edges of the faces it sees whose other face it does not see: the horizon, joined to it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      if (!seen[f]) continue;
      for (int e = 0; e < 3; ++e) edges.emplace_back(faces[f][e], faces[f][(e + 1) % 3]);
    }
    std::vector<Face> next;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      if (!seen[f]) next.push_back(faces[f]);
    }
    for (const auto& [u, v] : edges) {
      // An edge between two seen faces is listed in both directions and drops out; one listed once
      // is on the horizon. Keeping its direction turns the new face outward. A point that sees one
      // face of a tetrahedron removes 1 and adds 3, leaving 6 faces.
      if (std::find(edges.begin(), edges.end(), std::pair{v, u}) == edges.end()) next.push_back({u, v, q});
    }
    faces = std::move(next);
  }
  return faces;
}

bool within(const render::Mesh& mesh, const render::ClusteredMesh& clusters, std::span<const std::uint32_t> corners) {
  const std::size_t vertices = mesh.positions.size() + clusters.added.size();
  return std::all_of(corners.begin(), corners.end(), [vertices](std::uint32_t i) { return i < vertices; });
}

// The own triangles of cluster `c`'s pieces that its level `level` still draws (by any vertex of theirs).
std::vector<std::uint32_t> pieces_kept(const render::Mesh& mesh, const render::ClusteredMesh& clusters, const render::Cluster& c,
                                       std::uint32_t level) {
  // Pieces are grouped on the full-detail triangles, and a single vertex number still used by the
  // level keeps the whole piece. A shell can then follow the full shape without bringing back
  // pieces the level has dropped.
  const std::vector<std::uint32_t> own = run_of(clusters, c.triangles);
  if (own.empty() || !within(mesh, clusters, own)) return {};
  const render::IndexRange& drawn = render::cluster_level(c, level);
  const std::unordered_set<std::uint32_t> used(clusters.indices.begin() + drawn.first, clusters.indices.begin() + drawn.first + drawn.count);
  const Grouped grouped = group_pieces(mesh, clusters, own);
  std::vector<bool> kept(grouped.pieces, false);
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (used.count(own[i])) kept[grouped.piece_of[i / 3]] = true;
  }
  std::vector<std::uint32_t> out;
  for (std::size_t t = 0; t < grouped.piece_of.size(); ++t) {
    if (kept[grouped.piece_of[t]]) out.insert(out.end(), own.begin() + 3 * t, own.begin() + 3 * t + 3);
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> biggest_pieces(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                          std::span<const std::uint32_t> corners, float target) {
  const std::size_t triangles = corners.size() / 3;
  // With nothing to group, or an index out of range, the corners come back unchanged, which
  // thinned_levels takes as no thinning.
  if (triangles == 0 || !within(mesh, clusters, corners)) return {corners.begin(), corners.end()};
  const Grouped grouped = group_pieces(mesh, clusters, corners);
  std::vector<Piece> pieces(grouped.pieces);
  const std::vector<std::uint32_t>& piece_of = grouped.piece_of;
  for (std::size_t t = 0; t < triangles; ++t) {
    Piece& piece = pieces[piece_of[t]];
    const glm::vec3 a = place_of(mesh, clusters, corners[3 * t]), b = place_of(mesh, clusters, corners[3 * t + 1]),
                    c = place_of(mesh, clusters, corners[3 * t + 2]);
    piece.area += 0.5f * glm::length(glm::cross(b - a, c - a));
    ++piece.triangles;
  }
  // Pieces in the order of their first triangles, so equal areas keep the earlier one.
  std::vector<std::uint32_t> order(pieces.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&pieces](std::uint32_t a, std::uint32_t b) { return pieces[a].area > pieces[b].area; });
  std::vector<bool> kept(pieces.size(), false);
  std::uint32_t held = 0;
  const float biggest = pieces[order.front()].area;
  for (const std::uint32_t p : order) {
    // Whole pieces are taken from the largest down. Reaching the target does not end this alone:
    // pieces still large beside the biggest are kept too, so the result can exceed the target. The
    // first piece is always taken, and since areas only fall, the first small one past the target
    // ends the loop.
    if (held > 0 && static_cast<float>(held) >= target && pieces[p].area < SMALL_PIECE * biggest) break;
    kept[p] = true;
    held += pieces[p].triangles;
  }
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(held) * 3);
  for (std::size_t t = 0; t < triangles; ++t) {
    if (kept[piece_of[t]]) out.insert(out.end(), corners.begin() + 3 * t, corners.begin() + 3 * t + 3);
  }
  return out;
}

std::optional<render::ClusteredMesh> pieces_to_shares(const render::Mesh& mesh, const render::ClusteredMesh& clusters) {
  if (!collapsed_levels(mesh)) return std::nullopt;
  std::vector<std::pair<std::uint32_t, Levels>> thinned;
  for (const std::uint32_t k : single_clusters(clusters)) {
    if (std::optional<Levels> levels = thinned_levels(mesh, clusters, clusters.clusters[k])) thinned.emplace_back(k, std::move(*levels));
  }
  return with_levels(clusters, thinned);
}

std::vector<glm::vec3> shell_directions(std::uint32_t count) {
  std::vector<glm::vec3> out;
  out.reserve(count);
  // The golden angle between one turn of the spiral and the next.
  const float turn = 3.14159265f * (3.0f - std::sqrt(5.0f));
  for (std::uint32_t i = 0; i < count; ++i) {
    // Even steps in height spread the directions evenly over the sphere: a count of 5 gives 1,
    // 0.5, 0, -0.5 and -1. A single direction points up, as its step would divide by zero.
    const float y = count == 1 ? 1.0f : 1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(count - 1);
    const float r = std::sqrt(std::max(1.0f - y * y, 0.0f));
    const float a = turn * static_cast<float>(i);
    out.emplace_back(r * std::cos(a), y, r * std::sin(a));
  }
  return out;
}

std::vector<std::uint32_t> shell(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                 std::span<const std::uint32_t> corners, std::uint32_t count) {
  if (corners.size() < 3 || !within(mesh, clusters, corners)) return {};
  // The vertex standing farthest along each direction, each place once.
  std::vector<std::uint32_t> chosen;
  std::vector<glm::vec3> points;
  glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const std::uint32_t v : corners) {
    low = glm::min(low, place_of(mesh, clusters, v));
    high = glm::max(high, place_of(mesh, clusters, v));
  }
  // Only corners that reach farthest along some direction are used, so the shell has at most count
  // vertices and stays within the convex outline of the corners.
  for (const glm::vec3& d : shell_directions(count)) {
    std::uint32_t best = corners.front();
    float reach = -std::numeric_limits<float>::max();
    for (const std::uint32_t v : corners) {
      const float along = glm::dot(place_of(mesh, clusters, v), d);
      if (along > reach) {
        reach = along;
        best = v;
      }
    }
    const glm::vec3 p = place_of(mesh, clusters, best);
    // Several directions can end at the same place, and convex_hull needs distinct points. chosen
    // and points grow together, so a hull index into points also finds the vertex number.
    if (std::find(points.begin(), points.end(), p) != points.end()) continue;
    chosen.push_back(best);
    points.push_back(p);
  }
  const float size = glm::length(high - low);
  // Written as a negation so that a size that is not a number is turned away too.
  if (!(size > 0.0f) || !std::isfinite(size)) return {};
  const std::vector<std::array<std::uint32_t, 3>> hull = convex_hull(points, size * HULL_TOLERANCE);
  if (hull.empty()) return {};
  // The corners' own winding: the volume their triangles enclose is positive when they face out.
  float volume = 0.0f;
  // For a closed piece the sum is six times its signed volume. Measuring from low keeps the
  // products small for pieces far from the origin. The hull's faces turn outward, so a negative
  // sum means two corners of each face are swapped to match the piece's own winding.
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    const glm::vec3 a = place_of(mesh, clusters, corners[t]) - low, b = place_of(mesh, clusters, corners[t + 1]) - low,
                    c = place_of(mesh, clusters, corners[t + 2]) - low;
    volume += glm::dot(a, glm::cross(b, c));
  }
  std::vector<std::uint32_t> out;
  out.reserve(hull.size() * 3);
  for (const auto& f : hull) {
    if (volume >= 0.0f) {
      out.insert(out.end(), {chosen[f[0]], chosen[f[1]], chosen[f[2]]});
    } else {
      out.insert(out.end(), {chosen[f[0]], chosen[f[2]], chosen[f[1]]});
    }
  }
  return out;
}

std::vector<std::uint32_t> piece_shells(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                        std::span<const std::uint32_t> corners, float share, std::uint32_t fewest) {
  if (corners.empty() || !within(mesh, clusters, corners)) return {};
  const Grouped grouped = group_pieces(mesh, clusters, corners);
  std::vector<std::vector<std::uint32_t>> pieces(grouped.pieces);
  for (std::size_t t = 0; t < grouped.piece_of.size(); ++t) {
    pieces[grouped.piece_of[t]].insert(pieces[grouped.piece_of[t]].end(), corners.begin() + 3 * t, corners.begin() + 3 * t + 3);
  }
  std::vector<std::uint32_t> out;
  for (const std::vector<std::uint32_t>& piece : pieces) {
    const std::uint32_t count = std::max(fewest, shell_vertices(piece.size() / 3, share));
    const std::vector<std::uint32_t> made = shell(mesh, clusters, piece, count);
    // A piece too flat for a hull, or no larger than its shell, is kept as it is. No piece
    // vanishes, and the result never has more triangles than the input.
    const std::vector<std::uint32_t>& kept = !made.empty() && made.size() < piece.size() ? made : piece;
    out.insert(out.end(), kept.begin(), kept.end());
  }
  return out;
}

std::uint32_t shell_vertices(std::size_t triangles, float share) {
  // A closed hull of triangles on V points has 2V - 4 faces, so V is half the wanted triangles
  // plus 2: 100 triangles at a share of 0.2 want 20, which takes 12 vertices. SHELL_FEWEST is the
  // floor for small pieces.
  const float kept = share * static_cast<float>(triangles);
  return std::max(SHELL_FEWEST, static_cast<std::uint32_t>(kept / 2.0f) + 2u);
}

std::optional<render::ClusteredMesh> shells_at_coarsest(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                                        std::span<const std::uint32_t> parts, ShellOf of, std::uint32_t fewest) {
  constexpr std::size_t kCoarsest = render::kSmallLevelShares.size();
  constexpr float kShare = render::kSmallLevelShares.back();
  std::vector<std::pair<std::uint32_t, Levels>> shelled;
  for (const std::uint32_t p : parts) {
    if (p >= clusters.parts.size() || clusters.parts[p].cluster_count != 1 ||
        clusters.parts[p].first_cluster >= clusters.clusters.size()) {
      continue;
    }
    const std::uint32_t k = clusters.parts[p].first_cluster;
    const render::Cluster& c = clusters.clusters[k];
    const std::uint32_t full = c.triangles.count / 3;
    const std::uint32_t coarsest = render::cluster_level(c, kCoarsest).count / 3;
    // A coarsest level already close enough to its share is left alone.
    if (static_cast<float>(coarsest) <= SHARE_SLACK * kShare * static_cast<float>(full)) continue;
    const std::vector<std::uint32_t> kept = pieces_kept(mesh, clusters, c, kCoarsest);
    // ShellOf::Pieces gives each kept piece its own shell. Otherwise one shell wraps them all,
    // spanning the gaps between them, and its vertex count comes from the full cluster.
    std::vector<std::uint32_t> made = of == ShellOf::Pieces ? piece_shells(mesh, clusters, kept, kShare, fewest)
                                                            : shell(mesh, clusters, kept, std::max(fewest, shell_vertices(full, kShare)));
    if (made.empty() || made.size() / 3 >= coarsest) continue;
    Levels levels;
    // with_levels replaces a cluster's whole list, so the levels before the coarsest are copied
    // over unchanged.
    for (std::uint32_t level = 1; level < kCoarsest; ++level) levels.push_back(run_of(clusters, render::cluster_level(c, level)));
    levels.push_back(std::move(made));
    shelled.emplace_back(k, std::move(levels));
  }
  return with_levels(clusters, shelled);
}

std::optional<render::ClusteredMesh> pieces_to_shells(const render::Mesh& mesh, const render::ClusteredMesh& clusters) {
  std::vector<std::pair<std::uint32_t, Levels>> shelled;
  for (std::uint32_t k = 0; k < clusters.clusters.size(); ++k) {
    const render::Cluster& c = clusters.clusters[k];
    const std::vector<std::uint32_t> own = run_of(clusters, c.triangles);
    if (own.empty() || !within(mesh, clusters, own)) continue;
    Levels levels;
    for (const float share : render::kSmallLevelShares) {
      const std::vector<std::uint32_t>& before = levels.empty() ? own : levels.back();
      // Each level is made from the full triangles, not from the level before, so losses do not
      // add up. The first level not enough smaller than its predecessor ends the list, and a
      // cluster that gains no level keeps those it had.
      std::vector<std::uint32_t> level = piece_shells(mesh, clusters, own, share, SHELL_FEWEST);
      if (level.empty() || static_cast<float>(level.size()) > LEVEL_WORTHWHILE * static_cast<float>(before.size())) break;
      levels.push_back(std::move(level));
    }
    if (!levels.empty()) shelled.emplace_back(k, std::move(levels));
  }
  return with_levels(clusters, shelled);
}

}  // namespace maps::forest_levels
