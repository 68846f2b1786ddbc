/*
 * Thins the cells of a flat mesh within a height bound and packs cells as clusters with one
 * coarser level. cell_forms builds a CellSurface of the full cell and hands render::simplify a
 * test that calls keeps_to_surface, first for the near form and then, starting from that, for the
 * far form. Both passes measure against the full cell, so their errors don't add up. cell_clusters
 * works separately, on a mesh already divided into parts and one coarse index list per part.
 */
#include "client/maps/forest_shore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/render/simplify.h"

namespace maps::forest_shore {

namespace {

// A coarser level kept sparing less than this share of its cell's triangles is not worth a level.
constexpr float LEVEL_WORTHWHILE = 0.8f;
// Float slack of the height test, and the least footprint (twice its area, m²) a triangle may have.
constexpr float SLACK = 1e-4f;
constexpr float FLATTEST = 1e-6f;
constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Joins the exact bits of x and z and leaves out the height, so vertices above one another share a
// place. Lookups need coordinates copied unchanged: a recomputed x that differs in its last bit
// misses, and so does -0.0 against 0.0.
std::uint64_t place_key(glm::vec3 p) {
  return std::uint64_t{std::bit_cast<std::uint32_t>(p.x)} << 32 | std::bit_cast<std::uint32_t>(p.z);
}

// Finds the root of a piece, halving the path on the way: with 3→2→1→0, the walk from 3 links 3 to
// 1 and goes on from there. A root is its own parent, which ends the loop.
std::uint32_t root_of(std::vector<std::uint32_t>& parent, std::uint32_t v) {
  while (parent[v] != v) v = parent[v] = parent[parent[v]];
  return v;
}

}  // namespace

CellSurface cell_surface(const render::Mesh& mesh, std::span<const std::uint32_t> corners) {
  CellSurface s;
  const std::size_t n = mesh.positions.size();
  // The cell's vertices numbered densely, one a place.
  std::unordered_map<std::uint64_t, std::uint32_t> dense;
  std::vector<std::uint32_t> of_corner;
  of_corner.reserve(corners.size());
  for (const std::uint32_t v : corners) {
    // An index outside the mesh gives an empty surface, and keeps_to_surface refuses every
    // triangle on that.
    if (v >= n) return {};
    const glm::vec3 p = mesh.positions[v];
    // The number offered is the next free index in places, used only if the key is new. The first
    // vertex at a place sets its height.
    const auto [it, added] = dense.try_emplace(place_key(p), static_cast<std::uint32_t>(s.places.size()));
    if (added) s.places.push_back(p);
    of_corner.push_back(it->second);
  }
  std::vector<std::uint32_t> parent(s.places.size());
  for (std::uint32_t v = 0; v < parent.size(); ++v) parent[v] = v;
  for (std::size_t i = 0; i + 2 < of_corner.size(); i += 3) {
    for (std::size_t k = 1; k < 3; ++k) {
      const std::uint32_t a = root_of(parent, of_corner[i]), b = root_of(parent, of_corner[i + k]);
      // The smaller root wins, so a piece ends up numbered by its lowest place.
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  s.piece_of.resize(s.places.size());
  for (std::uint32_t v = 0; v < parent.size(); ++v) s.piece_of[v] = root_of(parent, v);
  for (const auto& [key, v] : dense) s.piece_at.emplace(key, s.piece_of[v]);
  if (s.places.empty()) return s;
  glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const glm::vec3& p : s.places) {
    low = glm::min(low, glm::vec2(p.x, p.z));
    high = glm::max(high, glm::vec2(p.x, p.z));
  }
  s.low = low;
  // The added one makes room for the far edge: a width of 1.2 m over 0.5 m buckets gives
  // floor(2.4) + 1 = 3 columns.
  s.columns = static_cast<std::uint32_t>(std::floor((high.x - low.x) / BUCKET)) + 1;
  s.rows = static_cast<std::uint32_t>(std::floor((high.y - low.y) / BUCKET)) + 1;
  s.buckets.resize(std::size_t{s.columns} * s.rows);
  for (std::uint32_t v = 0; v < s.places.size(); ++v) {
    const auto c = std::min(static_cast<std::uint32_t>((s.places[v].x - low.x) / BUCKET), s.columns - 1);
    const auto r = std::min(static_cast<std::uint32_t>((s.places[v].z - low.y) / BUCKET), s.rows - 1);
    s.buckets[std::size_t{r} * s.columns + c].push_back(v);
  }
  return s;
}

bool keeps_to_surface(const CellSurface& s, const std::array<glm::vec3, 3>& corners, float bound) {
  const glm::vec2 a(corners[0].x, corners[0].z), b(corners[1].x, corners[1].z), c(corners[2].x, corners[2].z);
  const float twice_area = cross2(b - a, c - a);
  // Written as a negated comparison so that a not-a-number area is refused too. The area also
  // divides the weights below.
  if (!(std::abs(twice_area) > FLATTEST) || s.buckets.empty()) return false;
  std::uint32_t piece = NONE;
  for (const glm::vec3& corner : corners) {
    const auto it = s.piece_at.find(place_key(corner));
    if (it == s.piece_at.end() || (piece != NONE && it->second != piece)) return false;
    piece = it->second;
  }
  const glm::vec2 low = glm::min(a, glm::min(b, c)), high = glm::max(a, glm::max(b, c));
  const auto bucket = [&s](float w, float from, std::uint32_t count) {
    const float k = std::floor((w - from) / BUCKET);
    // Clamped as a float before the cast, since converting a negative value to unsigned is
    // undefined.
    return static_cast<std::uint32_t>(std::clamp(k, 0.0f, static_cast<float>(count - 1)));
  };
  const std::uint32_t c0 = bucket(low.x, s.low.x, s.columns), c1 = bucket(high.x, s.low.x, s.columns);
  const std::uint32_t r0 = bucket(low.y, s.low.y, s.rows), r1 = bucket(high.y, s.low.y, s.rows);
  // A little below zero, so that vertices on the triangle's edges are tested in spite of rounding.
  constexpr float EDGE = -1e-6f;
  for (std::uint32_t r = r0; r <= r1; ++r) {
    for (std::uint32_t col = c0; col <= c1; ++col) {
      for (const std::uint32_t v : s.buckets[std::size_t{r} * s.columns + col]) {
        if (s.piece_of[v] != piece) continue;
        const glm::vec2 p(s.places[v].x, s.places[v].z);
        // Dividing by the signed area makes the weights independent of the winding. For a (0,0), b
        // (2,0), c (0,2) and p (0.5,0.5), twice the area is 4, so wb = wc = 0.25 and wa = 0.5.
        const float wb = cross2(p - a, c - a) / twice_area, wc = cross2(b - a, p - a) / twice_area, wa = 1.0f - wb - wc;
        if (wa < EDGE || wb < EDGE || wc < EDGE) continue;
        const float h = wa * corners[0].y + wb * corners[1].y + wc * corners[2].y;
        // With those weights and corner heights 1.00, 1.02 and 1.00, h is 1.005; over a vertex at
        // 1.00 that passes HEIGHT_BOUND but not NEAR_BOUND.
        if (std::abs(h - s.places[v].y) > bound + SLACK) return false;
      }
    }
  }
  return true;
}

CellForms cell_forms(const render::Mesh& mesh, std::span<const std::uint32_t> corners, std::span<const std::uint8_t> seam) {
  const std::size_t n = mesh.positions.size();
  // With an index out of range nothing is collapsed, and both forms are the corners as given.
  if (std::any_of(corners.begin(), corners.end(), [n](std::uint32_t i) { return i >= n; })) {
    return {{corners.begin(), corners.end()}, {corners.begin(), corners.end()}};
  }
  const CellSurface surface = cell_surface(mesh, corners);
  const auto collapsed = [&](std::span<const std::uint32_t> from, float bound, float outline) {
    render::CollapseBounds bounds;
    bounds.pinned = seam;
    bounds.keeps = [&surface, bound](const std::array<glm::vec3, 3>& t) { return keeps_to_surface(surface, t, bound); };
    bounds.outline_cosine = outline;
    return render::simplify(mesh, from, 0.0f, bounds);
  };
  CellForms forms;
  forms.near = collapsed(corners, NEAR_BOUND, NEAR_OUTLINE);
  forms.far = collapsed(forms.near, HEIGHT_BOUND, FAR_OUTLINE);
  return forms;
}

std::optional<render::ClusteredMesh> cell_clusters(const render::Mesh& mesh, std::span<const std::vector<std::uint32_t>> coarse) {
  const std::size_t n = mesh.positions.size(), corners = mesh.indices.size();
  const std::size_t parts = mesh.parts.size();
  if (parts == 0 || coarse.size() != parts || mesh.parts.front() != 0 || corners % 3 != 0 || !mesh.joints.empty() ||
      mesh.topology != render::Topology::Triangles ||
      std::any_of(mesh.indices.begin(), mesh.indices.end(), [n](std::uint32_t i) { return i >= n; })) {
    return std::nullopt;
  }
  // parts holds the first index of each part, and a part ends where the next begins: {0, 6, 15}
  // with 24 indices means 0–6, 6–15 and 15–24. Empty, descending or split-triangle parts are
  // refused before any output is made.
  for (std::size_t k = 0; k < parts; ++k) {
    const std::size_t end = k + 1 < parts ? mesh.parts[k + 1] : corners;
    if (mesh.parts[k] % 3 != 0 || end <= mesh.parts[k] || end > corners) return std::nullopt;
  }
  render::ClusteredMesh out;
  out.indices = mesh.indices;
  for (std::size_t k = 0; k < parts; ++k) {
    const std::uint32_t first = mesh.parts[k];
    const auto end = static_cast<std::uint32_t>(k + 1 < parts ? mesh.parts[k + 1] : corners);
    render::ClusteredPart part{static_cast<std::uint32_t>(k), 1, glm::vec3(std::numeric_limits<float>::max()),
                               glm::vec3(-std::numeric_limits<float>::max())};
    for (std::uint32_t i = first; i < end; ++i) {
      part.low = glm::min(part.low, mesh.positions[mesh.indices[i]]);
      part.high = glm::max(part.high, mesh.positions[mesh.indices[i]]);
    }
    render::Cluster cluster;
    cluster.triangles = {first, end - first};
    cluster.centre = (part.low + part.high) * 0.5f;
    float radius_squared = 0.0f;
    // A second pass, because the centre is known only once the box is complete. The sphere then
    // reaches just to the farthest vertex.
    for (std::uint32_t i = first; i < end; ++i) {
      const glm::vec3 d = mesh.positions[mesh.indices[i]] - cluster.centre;
      radius_squared = std::max(radius_squared, glm::dot(d, d));
    }
    cluster.radius = std::sqrt(radius_squared);
    cluster.half_extent = (part.high - part.low) * 0.5f;
    out.clusters.push_back(cluster);
    out.parts.push_back(part);
  }
  for (std::size_t k = 0; k < parts; ++k) {
    const std::vector<std::uint32_t>& level = coarse[k];
    render::Cluster& cluster = out.clusters[k];
    const bool valid = !level.empty() && level.size() % 3 == 0 &&
                       std::all_of(level.begin(), level.end(), [n](std::uint32_t i) { return i < n; });
    // Both sides count indices: a part of 300 takes a level of 210 but not one of 270. A skipped
    // level leaves the cluster with its full triangles only.
    if (!valid || static_cast<float>(level.size()) > LEVEL_WORTHWHILE * static_cast<float>(cluster.triangles.count)) continue;
    // The start is read before the insert. Levels go behind all the parts' own indices, so the
    // ranges already stored in the clusters stay valid.
    cluster.coarser[cluster.coarser_count++] = {static_cast<std::uint32_t>(out.indices.size()), static_cast<std::uint32_t>(level.size())};
    out.indices.insert(out.indices.end(), level.begin(), level.end());
  }
  return out;
}

}  // namespace maps::forest_shore
