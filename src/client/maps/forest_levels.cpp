#include "client/maps/forest_levels.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "client/maps/forest_geometry.h"

namespace maps::forest_levels {

namespace {

// The place of vertex `v`: a mesh vertex's own, an added one's source's.
glm::vec3 place_of(const render::Mesh& mesh, const render::ClusteredMesh& clusters, std::uint32_t v) {
  const std::size_t own = mesh.positions.size();
  if (v < own) return mesh.positions[v];
  return mesh.positions[clusters.added[v - own].source];
}

struct Piece {
  float area = 0.0f;
  std::uint32_t triangles = 0;
};

// Whether a mesh's one-cluster parts (or the mesh, one cluster) have the levels made by collapsing their
// edges: unskinned triangles with levels' distances, no cells and no chosen levels.
bool collapsed_levels(const render::Mesh& mesh) {
  const std::size_t triangles = mesh.indices.empty() ? mesh.positions.size() / 3 : mesh.indices.size() / 3;
  const bool celled = mesh.cluster_cell > 0.0f && std::isfinite(mesh.cluster_cell);
  return mesh.topology == render::Topology::Triangles && !mesh.lod_distances.empty() && mesh.joints.empty() && !celled &&
         mesh.triangle_levels.size() != triangles;
}

// The coarser levels of cluster `c` brought to their shares by pieces, finest first; none when no
// level changes.
using Levels = std::vector<std::vector<std::uint32_t>>;
std::optional<Levels> thinned_levels(const render::Mesh& mesh, const render::ClusteredMesh& clusters, const render::Cluster& c) {
  const auto run = [&clusters](const render::IndexRange& r) {
    return std::vector<std::uint32_t>(clusters.indices.begin() + r.first, clusters.indices.begin() + r.first + r.count);
  };
  const std::vector<std::uint32_t> own = run(c.triangles);
  const auto full = static_cast<float>(own.size() / 3);
  Levels levels;
  bool changed = false;
  for (std::size_t k = 0; k < render::kSmallLevelShares.size(); ++k) {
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
    if (static_cast<float>(level.size()) > LEVEL_WORTHWHILE * static_cast<float>(before.size())) break;
    levels.push_back(std::move(level));
  }
  if (!changed) return std::nullopt;
  return levels;
}

}  // namespace

std::vector<std::uint32_t> biggest_pieces(const render::Mesh& mesh, const render::ClusteredMesh& clusters,
                                          std::span<const std::uint32_t> corners, float target) {
  const std::size_t vertices = mesh.positions.size() + clusters.added.size();
  const std::size_t triangles = corners.size() / 3;
  if (triangles == 0 || std::any_of(corners.begin(), corners.end(), [vertices](std::uint32_t i) { return i >= vertices; })) {
    return {corners.begin(), corners.end()};
  }
  // Each corner's vertex numbered densely; vertices at one place count as one.
  std::unordered_map<std::uint32_t, std::uint32_t> dense;
  std::vector<std::uint32_t> vertex_of(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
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
  std::vector<Piece> pieces;
  std::vector<std::uint32_t> piece_of(triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto [it, added] = piece_of_root.try_emplace(root(vertex_of[3 * t]), static_cast<std::uint32_t>(pieces.size()));
    if (added) pieces.emplace_back();
    Piece& piece = pieces[it->second];
    const glm::vec3 a = place_of(mesh, clusters, corners[3 * t]), b = place_of(mesh, clusters, corners[3 * t + 1]),
                    c = place_of(mesh, clusters, corners[3 * t + 2]);
    piece.area += 0.5f * glm::length(glm::cross(b - a, c - a));
    ++piece.triangles;
    piece_of[t] = it->second;
  }
  // Pieces in the order of their first triangles, so equal areas keep the earlier one.
  std::vector<std::uint32_t> order(pieces.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&pieces](std::uint32_t a, std::uint32_t b) { return pieces[a].area > pieces[b].area; });
  std::vector<bool> kept(pieces.size(), false);
  std::uint32_t held = 0;
  const float biggest = pieces[order.front()].area;
  for (const std::uint32_t p : order) {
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
  // The one-cluster pieces: every such part of a mesh of parts, or the whole mesh.
  std::vector<std::uint32_t> single;
  if (clusters.parts.empty()) {
    if (clusters.clusters.size() == 1) single.push_back(0);
  } else {
    for (const render::ClusteredPart& part : clusters.parts) {
      if (part.cluster_count == 1 && part.first_cluster < clusters.clusters.size()) single.push_back(part.first_cluster);
    }
  }
  if (single.empty()) return std::nullopt;
  std::vector<std::pair<std::uint32_t, Levels>> thinned;
  for (const std::uint32_t k : single) {
    if (std::optional<Levels> levels = thinned_levels(mesh, clusters, clusters.clusters[k])) thinned.emplace_back(k, std::move(*levels));
  }
  if (thinned.empty()) return std::nullopt;
  std::optional<render::ClusteredMesh> out = clusters;
  for (const auto& [k, levels] : thinned) {
    render::Cluster& c = out->clusters[k];
    c.coarser = {};
    c.coarser_count = 0;
    for (const std::vector<std::uint32_t>& level : levels) {
      c.coarser[c.coarser_count++] = {static_cast<std::uint32_t>(out->indices.size()), static_cast<std::uint32_t>(level.size())};
      out->indices.insert(out->indices.end(), level.begin(), level.end());
    }
  }
  return out;
}

}  // namespace maps::forest_levels
