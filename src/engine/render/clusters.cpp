#include "engine/render/clusters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

namespace render {

namespace {

std::uint32_t corner(const Mesh& mesh, std::size_t i) {
  return mesh.indices.empty() ? static_cast<std::uint32_t>(i) : mesh.indices[i];
}

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// What the levels of detail need of every cluster: its box, and which vertices it shares.
struct Sharing {
  std::vector<std::uint32_t> owner;  // the first cluster using each vertex
  std::vector<std::uint8_t> border;  // 1: used by more than one cluster
  std::vector<glm::vec3> lows, highs;
};

// The index list of `order`'s triangles [begin, end) appended to `out`, and its cluster, noted in
// `sharing` as cluster number `id`.
Cluster append_cluster(const Mesh& mesh, const std::vector<std::uint32_t>& order, std::size_t begin,
                       std::size_t end, std::vector<std::uint32_t>& out, std::uint32_t id, Sharing& sharing) {
  Cluster c;
  c.triangles.first = static_cast<std::uint32_t>(out.size());
  glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (std::size_t t = begin; t < end; ++t) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = corner(mesh, std::size_t{order[t]} * 3 + k);
      out.push_back(v);
      low = glm::min(low, mesh.positions[v]);
      high = glm::max(high, mesh.positions[v]);
      std::uint32_t& owner = sharing.owner[v];
      if (owner == kNone) {
        owner = id;
      } else if (owner != id) {
        sharing.border[v] = 1;
      }
    }
  }
  sharing.lows.push_back(low);
  sharing.highs.push_back(high);
  c.triangles.count = static_cast<std::uint32_t>(out.size()) - c.triangles.first;
  c.centre = (low + high) * 0.5f;
  float radius_squared = 0.0f;
  for (std::size_t i = c.triangles.first; i < out.size(); ++i) {
    const glm::vec3 d = mesh.positions[out[i]] - c.centre;
    radius_squared = std::max(radius_squared, glm::dot(d, d));
  }
  c.radius = std::sqrt(radius_squared);
  return c;
}

// A triangle's centre beside its number: the splits move these records, not indices into a table.
struct Centred {
  glm::vec3 centre;
  std::uint32_t triangle;
};

// Splits [begin, end) across the longest extent of its centres' box, at the share of the extent that
// leaves whole clusters' worth on each side were the triangles spread evenly (one pass, no sort),
// until every part holds at most kClusterTriangles. A child's box is its parent's cut at the split.
void split_by_halves(std::vector<Centred>& items, std::vector<std::pair<std::size_t, std::size_t>>& parts) {
  struct Part {
    std::size_t begin, end;
    glm::vec3 low, high;
  };
  glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const Centred& c : items) {
    low = glm::min(low, c.centre);
    high = glm::max(high, c.centre);
  }
  std::vector<Part> todo{{0, items.size(), low, high}};
  while (!todo.empty()) {
    const Part part = todo.back();
    todo.pop_back();
    const std::size_t n = part.end - part.begin;
    if (n <= kClusterTriangles) {
      if (n > 0) parts.emplace_back(part.begin, part.end);
      continue;
    }
    const glm::vec3 extent = part.high - part.low;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    const std::size_t clusters = (n + kClusterTriangles - 1) / kClusterTriangles;
    const float cut = part.low[axis] + extent[axis] * static_cast<float>(clusters / 2) / static_cast<float>(clusters);
    const auto at = [&](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
    auto middle = static_cast<std::size_t>(
        std::partition(at(part.begin), at(part.end), [&](const Centred& c) { return c.centre[axis] < cut; }) - items.begin());
    if (middle == part.begin || middle == part.end) {
      // All centres on one side (a box of no extent along any axis): halve by position in the list.
      middle = part.begin + n / 2;
    }
    Part left{part.begin, middle, part.low, part.high}, right{middle, part.end, part.low, part.high};
    left.high[axis] = cut;
    right.low[axis] = cut;
    todo.push_back(left);
    todo.push_back(right);
  }
  std::sort(parts.begin(), parts.end());
}

// Groups the triangles by the cell of their centres, cells in order of their coordinates.
void split_by_cells(const std::vector<glm::vec3>& centres, float cell, std::vector<std::uint32_t>& order,
                    std::vector<std::pair<std::size_t, std::size_t>>& parts) {
  const auto key = [&](std::uint32_t t) {
    const glm::vec3 c = glm::floor(centres[t] / cell);
    return std::tuple<float, float, float>(c.x, c.y, c.z);
  };
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  for (std::size_t begin = 0; begin < order.size();) {
    std::size_t end = begin + 1;
    while (end < order.size() && key(order[end]) == key(order[begin])) ++end;
    parts.emplace_back(begin, end);
    begin = end;
  }
}

// Appends every cluster's coarser levels to `out` (vertex clustering on a grid over each cluster;
// vertices used by more than one cluster are kept as they are).
void append_levels(const Mesh& mesh, const Sharing& sharing, std::vector<Cluster>& clusters,
                   std::vector<std::uint32_t>& out) {
  // A level that keeps more than this share of the level before it is not worth its indices.
  constexpr float kWorthwhile = 0.8f;
  const std::size_t n = mesh.positions.size();
  const std::vector<std::uint8_t>& border = sharing.border;
  // Each vertex's stand-in at the level being made: border vertices stand for themselves throughout,
  // the others are set while their cluster is made and cleared after it.
  std::vector<std::uint32_t> merged(n, kNone);
  for (std::uint32_t v = 0; v < n; ++v) {
    if (border[v]) merged[v] = v;
  }
  std::vector<std::uint32_t> cells, touched, assigned;
  std::vector<bool> alive(clusters.size(), true);
  for (std::size_t level = 0; level < kCoarserLevels; ++level) {
    const std::uint32_t g = kLevelCells[level];
    cells.assign(std::size_t{g} * g * g, kNone);
    for (std::size_t c = 0; c < clusters.size(); ++c) {
      Cluster& cluster = clusters[c];
      if (!alive[c]) continue;
      // Each level merges the one before it on a grid half as fine.
      const IndexRange before = cluster_level(cluster, static_cast<std::uint32_t>(level));
      const glm::vec3 low = sharing.lows[c], high = sharing.highs[c];
      const float per_metre = static_cast<float>(g) / std::max({high.x - low.x, high.y - low.y, high.z - low.z, 1e-6f});
      touched.clear();
      assigned.clear();
      const auto representative = [&](std::uint32_t v) {
        if (merged[v] != kNone) return merged[v];  // a border vertex, or one met before
        const glm::uvec3 at = glm::min(glm::uvec3((mesh.positions[v] - low) * per_metre), glm::uvec3(g - 1));
        std::uint32_t& cell = cells[(std::size_t{at.z} * g + at.y) * g + at.x];
        if (cell == kNone) {
          cell = v;
          touched.push_back((at.z * g + at.y) * g + at.x);
        }
        assigned.push_back(v);
        return merged[v] = cell;
      };
      IndexRange coarse{static_cast<std::uint32_t>(out.size()), 0};
      for (std::uint32_t i = before.first; i + 2 < before.first + before.count; i += 3) {
        const std::uint32_t a = representative(out[i]), b = representative(out[i + 1]), d = representative(out[i + 2]);
        if (a == b || b == d || a == d) continue;
        out.insert(out.end(), {a, b, d});
      }
      coarse.count = static_cast<std::uint32_t>(out.size()) - coarse.first;
      // Undo this cluster's marks for the next one.
      for (const std::uint32_t cell : touched) cells[cell] = kNone;
      for (const std::uint32_t v : assigned) merged[v] = kNone;
      if (coarse.count == 0 || static_cast<float>(coarse.count) > kWorthwhile * static_cast<float>(before.count)) {
        out.resize(coarse.first);
        alive[c] = false;
        continue;
      }
      cluster.coarser[cluster.coarser_count++] = coarse;
    }
  }
}

}  // namespace

std::optional<ClusteredMesh> cluster_mesh(const Mesh& mesh, float cell) {
  const std::size_t n = mesh.positions.size();
  const std::size_t corners = mesh.indices.empty() ? n : mesh.indices.size();
  const std::size_t triangles = corners / 3;
  if (mesh.topology != Topology::Triangles || triangles <= kClusterTriangles || !mesh.joints.empty()) return std::nullopt;
  if (std::any_of(mesh.indices.begin(), mesh.indices.end(), [n](std::uint32_t i) { return i >= n; })) return std::nullopt;
  const auto centre = [&](std::size_t t) {
    return (mesh.positions[corner(mesh, 3 * t)] + mesh.positions[corner(mesh, 3 * t + 1)] +
            mesh.positions[corner(mesh, 3 * t + 2)]) / 3.0f;
  };
  std::vector<std::uint32_t> order(triangles);
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  if (cell > 0.0f && std::isfinite(cell)) {
    std::vector<glm::vec3> centres(triangles);
    for (std::size_t t = 0; t < triangles; ++t) centres[t] = centre(t);
    std::iota(order.begin(), order.end(), 0u);
    split_by_cells(centres, cell, order, parts);
  } else {
    std::vector<Centred> items(triangles);
    for (std::uint32_t t = 0; t < triangles; ++t) items[t] = {centre(t), t};
    split_by_halves(items, parts);
    for (std::size_t t = 0; t < triangles; ++t) order[t] = items[t].triangle;
  }
  ClusteredMesh out;
  out.indices.reserve(triangles * 3 + triangles * 3 / 4);  // the coarser levels add about a seventh
  out.clusters.reserve(parts.size());
  Sharing sharing{std::vector<std::uint32_t>(n, kNone), std::vector<std::uint8_t>(n, 0), {}, {}};
  for (const auto& [begin, end] : parts) {
    const auto id = static_cast<std::uint32_t>(out.clusters.size());
    out.clusters.push_back(append_cluster(mesh, order, begin, end, out.indices, id, sharing));
  }
  append_levels(mesh, sharing, out.clusters, out.indices);
  return out;
}

}  // namespace render
