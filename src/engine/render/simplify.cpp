#include "engine/render/simplify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <queue>
#include <tuple>
#include <utility>

namespace render {

namespace {

// An open edge's plane (through it, across its triangle) weighs this many times a triangle's own
// plane, edge length squared against area: the outline bends only where nothing else is left.
constexpr double kBorderWeight = 10.0;
// A collapse that turns a remaining triangle's normal further than this (cosine) from where it stood,
// or from where it first stood, is refused: the surface would fold over.
constexpr float kFoldCosine = 0.2f;
// A separate part of the mesh keeps about this many triangles at least: a closed one an eight-sided
// lump, so a crown of several tufts stays as many tufts; an open one (a frond, a blade) a quad.
constexpr std::size_t kFewestPerClosedPart = 8;
constexpr std::size_t kFewestPerOpenPart = 2;
// Vertices closer than this share of the mesh's size count as one place (a seam's rounding apart).
constexpr float kWeldShare = 1e-5f;

// The summed squared distances from a set of planes, as the ten terms of its symmetric 4 x 4 matrix.
struct Quadric {
  std::array<double, 10> q{};

  void add_plane(glm::dvec3 n, double d, double weight) {
    const std::array<double, 10> terms = {n.x * n.x, n.x * n.y, n.x * n.z, n.x * d, n.y * n.y,
                                          n.y * n.z, n.y * d,   n.z * n.z, n.z * d, d * d};
    for (std::size_t i = 0; i < q.size(); ++i) q[i] += weight * terms[i];
  }
  void add(const Quadric& o) {
    for (std::size_t i = 0; i < q.size(); ++i) q[i] += o.q[i];
  }
  double at(glm::dvec3 p) const {
    return q[0] * p.x * p.x + 2.0 * q[1] * p.x * p.y + 2.0 * q[2] * p.x * p.z + 2.0 * q[3] * p.x + q[4] * p.y * p.y +
           2.0 * q[5] * p.y * p.z + 2.0 * q[6] * p.y + q[7] * p.z * p.z + 2.0 * q[8] * p.z + q[9];
  }
};

struct Candidate {
  double cost;
  std::uint32_t from, to;
  std::uint32_t from_stamp, to_stamp;
  // The cheapest first; ties by vertex numbers, so the order never depends on the heap.
  bool operator<(const Candidate& o) const { return std::tie(cost, from, to) > std::tie(o.cost, o.from, o.to); }
};

// An edge by its two ends, the lower first.
using Edge = std::uint64_t;
Edge edge(std::uint32_t a, std::uint32_t b) {
  return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

glm::vec3 face_normal(glm::vec3 a, glm::vec3 b, glm::vec3 c) { return glm::cross(b - a, c - a); }

// The welded mesh being collapsed.
struct Collapse {
  std::vector<glm::vec3> at;                           // each merged vertex's place
  std::vector<std::vector<std::uint32_t>> sources;     // the mesh's vertices at it
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::vector<glm::vec3> facing;                       // each triangle's unit normal as it came
  std::vector<std::uint8_t> alive;
  std::vector<std::vector<std::uint32_t>> around;      // each vertex's triangles, dead ones too
  std::vector<Quadric> quadrics;
  std::vector<std::uint8_t> open, pinned, removed;
  std::vector<std::uint32_t> stamps;
  std::unordered_map<Edge, std::uint32_t> edge_uses;
  mutable std::vector<std::uint32_t> of_from, of_to, common;  // scratch of `safe`
  std::size_t live = 0;
  const std::function<bool(const std::array<glm::vec3, 3>&)>* keeps = nullptr;
  float outline_cosine = -2.0f;  // any turn

  // Whether `v`, on the outline, has exactly two open edges that run on within outline_cosine.
  bool runs_straight(std::uint32_t v) const {
    std::array<std::uint32_t, 2> ends{};
    std::size_t found = 0;
    for (const std::uint32_t t : around[v]) {
      if (!alive[t]) continue;
      for (const std::uint32_t w : triangles[t]) {
        const auto it = w == v ? edge_uses.end() : edge_uses.find(edge(v, w));
        if (it == edge_uses.end() || it->second != 1 || std::find(ends.begin(), ends.begin() + found, w) != ends.begin() + found) continue;
        if (found == 2) return false;  // a third open edge
        ends[found++] = w;
      }
    }
    if (found != 2) return false;
    const glm::vec3 in = at[v] - at[ends[0]], out = at[ends[1]] - at[v];
    const float li = glm::length(in), lo = glm::length(out);
    return li > 0.0f && lo > 0.0f && glm::dot(in, out) >= outline_cosine * li * lo;
  }

  bool has(std::uint32_t t, std::uint32_t v) const {
    const auto& tri = triangles[t];
    return tri[0] == v || tri[1] == v || tri[2] == v;
  }

  template <class Visit>
  void neighbours(std::uint32_t v, Visit&& visit) const {
    for (const std::uint32_t t : around[v]) {
      if (!alive[t]) continue;
      for (const std::uint32_t w : triangles[t]) {
        if (w != v) visit(w);
      }
    }
  }

  // Whether both ends meet on exactly the triangles they share (no two sheets joined) and no
  // remaining triangle of `from` folds over once it stands at `to`.
  bool safe(std::uint32_t from, std::uint32_t to) const {
    if (outline_cosine > -1.0f && open[from] && !runs_straight(from)) return false;
    of_from.clear();
    of_to.clear();
    common.clear();
    neighbours(from, [&](std::uint32_t w) { of_from.push_back(w); });
    neighbours(to, [&](std::uint32_t w) { of_to.push_back(w); });
    std::sort(of_from.begin(), of_from.end());
    std::sort(of_to.begin(), of_to.end());
    of_from.erase(std::unique(of_from.begin(), of_from.end()), of_from.end());
    of_to.erase(std::unique(of_to.begin(), of_to.end()), of_to.end());
    std::set_intersection(of_from.begin(), of_from.end(), of_to.begin(), of_to.end(), std::back_inserter(common));
    std::size_t shared = 0;
    for (const std::uint32_t t : around[from]) {
      if (!alive[t]) continue;
      if (has(t, to)) {
        // A triangle with a second open edge would go with its corner of the outline.
        std::uint32_t open_edges = 0;
        for (std::size_t k = 0; k < 3; ++k) {
          const auto it = edge_uses.find(edge(triangles[t][k], triangles[t][(k + 1) % 3]));
          open_edges += it != edge_uses.end() && it->second == 1 ? 1 : 0;
        }
        if (open_edges > 1) return false;
        ++shared;
        continue;
      }
      std::array<glm::vec3, 3> before{}, after{};
      for (std::size_t k = 0; k < 3; ++k) {
        before[k] = at[triangles[t][k]];
        after[k] = triangles[t][k] == from ? at[to] : before[k];
      }
      const glm::vec3 n0 = face_normal(before[0], before[1], before[2]);
      const glm::vec3 n1 = face_normal(after[0], after[1], after[2]);
      const float l0 = glm::length(n0), l1 = glm::length(n1);
      if (l1 <= 1e-12f || l0 <= 1e-12f || glm::dot(n0, n1) < kFoldCosine * l0 * l1 ||
          glm::dot(facing[t], n1) < kFoldCosine * l1) {
        return false;
      }
      if (keeps && *keeps && !(*keeps)(after)) return false;
    }
    return shared > 0 && common.size() == shared;
  }

  void push(std::priority_queue<Candidate>& heap, std::uint32_t from, std::uint32_t to) const {
    if (pinned[from] || removed[from] || removed[to]) return;
    // An end on the outline moves only along it.
    if (open[from]) {
      const auto it = edge_uses.find(edge(from, to));
      if (it == edge_uses.end() || it->second != 1) return;
    }
    Quadric sum = quadrics[from];
    sum.add(quadrics[to]);
    heap.push({std::max(sum.at(glm::dvec3(at[to])), 0.0), from, to, stamps[from], stamps[to]});
  }

  void apply(std::uint32_t from, std::uint32_t to) {
    removed[from] = 1;
    for (const std::uint32_t t : around[from]) {
      if (!alive[t]) continue;
      const auto& tri = triangles[t];
      for (std::size_t k = 0; k < 3; ++k) {
        const Edge e = edge(tri[k], tri[(k + 1) % 3]);
        if (--edge_uses[e] == 0) edge_uses.erase(e);
      }
      if (has(t, to)) {
        alive[t] = 0;
        --live;
        continue;
      }
      for (std::uint32_t& v : triangles[t]) {
        if (v == from) v = to;
      }
      for (std::size_t k = 0; k < 3; ++k) ++edge_uses[edge(tri[k], tri[(k + 1) % 3])];
      around[to].push_back(t);
    }
    std::erase_if(around[to], [&](std::uint32_t t) { return !alive[t]; });
    quadrics[to].add(quadrics[from]);
    ++stamps[to];
  }
};

Collapse welded(const Mesh& mesh, std::span<const std::uint32_t> corners, std::span<const std::uint8_t> pinned) {
  Collapse c;
  glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const std::uint32_t v : corners) {
    low = glm::min(low, mesh.positions[v]);
    high = glm::max(high, mesh.positions[v]);
  }
  const float step = std::max(kWeldShare * glm::length(high - low), std::numeric_limits<float>::min());
  std::map<std::array<std::int64_t, 3>, std::uint32_t> index_of;
  const auto weld = [&](std::uint32_t v) {
    const glm::vec3 p = mesh.positions[v];
    const glm::vec3 cell = glm::round((p - low) / step);
    const std::array<std::int64_t, 3> key = {static_cast<std::int64_t>(cell.x), static_cast<std::int64_t>(cell.y),
                                             static_cast<std::int64_t>(cell.z)};
    const auto [it, added] = index_of.try_emplace(key, static_cast<std::uint32_t>(c.at.size()));
    if (added) {
      c.at.push_back(p);
      c.sources.emplace_back();
    }
    std::vector<std::uint32_t>& sources = c.sources[it->second];
    if (std::find(sources.begin(), sources.end(), v) == sources.end()) sources.push_back(v);
    return it->second;
  };
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    const std::array<std::uint32_t, 3> tri = {weld(corners[i]), weld(corners[i + 1]), weld(corners[i + 2])};
    if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) continue;
    c.triangles.push_back(tri);
    const glm::vec3 n = face_normal(c.at[tri[0]], c.at[tri[1]], c.at[tri[2]]);
    const float length = glm::length(n);
    c.facing.push_back(length > 0.0f ? n / length : glm::vec3(0.0f));
  }
  const std::size_t n = c.at.size();
  c.alive.assign(c.triangles.size(), 1);
  c.live = c.triangles.size();
  c.around.resize(n);
  c.quadrics.resize(n);
  c.open.assign(n, 0);
  c.pinned.assign(n, 0);
  c.removed.assign(n, 0);
  c.stamps.assign(n, 0);
  for (std::uint32_t v = 0; v < n; ++v) {
    for (const std::uint32_t s : c.sources[v]) {
      if (s < pinned.size() && pinned[s]) c.pinned[v] = 1;
    }
  }
  for (std::uint32_t t = 0; t < c.triangles.size(); ++t) {
    const auto& tri = c.triangles[t];
    for (std::size_t k = 0; k < 3; ++k) {
      c.around[tri[k]].push_back(t);
      ++c.edge_uses[edge(tri[k], tri[(k + 1) % 3])];
    }
    const glm::dvec3 a(c.at[tri[0]]), b(c.at[tri[1]]), d(c.at[tri[2]]);
    const glm::dvec3 cross = glm::cross(b - a, d - a);
    const double twice_area = glm::length(cross);
    if (twice_area <= 0.0) continue;
    const glm::dvec3 normal = cross / twice_area;
    for (const std::uint32_t v : tri) c.quadrics[v].add_plane(normal, -glm::dot(normal, a), twice_area * 0.5);
  }
  for (std::uint32_t t = 0; t < c.triangles.size(); ++t) {
    const auto& tri = c.triangles[t];
    const glm::dvec3 a(c.at[tri[0]]), b(c.at[tri[1]]), d(c.at[tri[2]]);
    const glm::dvec3 cross = glm::cross(b - a, d - a);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = tri[k], w = tri[(k + 1) % 3];
      const std::uint32_t uses = c.edge_uses[edge(v, w)];
      if (uses > 2) c.pinned[v] = c.pinned[w] = 1;
      if (uses != 1) continue;
      c.open[v] = c.open[w] = 1;
      const glm::dvec3 p(c.at[v]), q(c.at[w]);
      const glm::dvec3 across = glm::cross(q - p, cross);
      const double length = glm::length(across);
      if (length <= 0.0) continue;
      const glm::dvec3 m = across / length;
      const double weight = kBorderWeight * glm::dot(q - p, q - p);
      c.quadrics[v].add_plane(m, -glm::dot(m, p), weight);
      c.quadrics[w].add_plane(m, -glm::dot(m, p), weight);
    }
  }
  return c;
}

// The mesh's vertex at `v`'s place whose normal is nearest `normal`, the first of them without normals.
std::uint32_t source_for(const Mesh& mesh, const Collapse& c, std::uint32_t v, glm::vec3 normal) {
  const std::vector<std::uint32_t>& sources = c.sources[v];
  if (mesh.normals.size() != mesh.positions.size()) return sources.front();
  std::uint32_t best = sources.front();
  float nearest = -2.0f;
  for (const std::uint32_t s : sources) {
    const float d = glm::dot(mesh.normals[s], normal);
    if (d > nearest) {
      nearest = d;
      best = s;
    }
  }
  return best;
}

// The fewest triangles the separate parts of the welded mesh (triangles joined by their vertices) keep.
std::size_t fewest_of(const Collapse& c) {
  std::vector<std::uint32_t> root(c.at.size());
  for (std::uint32_t v = 0; v < root.size(); ++v) root[v] = v;
  const auto find = [&](std::uint32_t v) {
    while (root[v] != v) v = root[v] = root[root[v]];
    return v;
  };
  for (const auto& tri : c.triangles) {
    for (std::size_t k = 1; k < 3; ++k) {
      const std::uint32_t a = find(tri[0]), b = find(tri[k]);
      if (a != b) root[std::max(a, b)] = std::min(a, b);
    }
  }
  std::vector<std::uint8_t> open(root.size(), 0);
  for (std::uint32_t v = 0; v < root.size(); ++v) open[find(v)] |= c.open[v];
  std::size_t fewest = 0;
  for (std::uint32_t v = 0; v < root.size(); ++v) {
    if (find(v) == v && !c.around[v].empty()) fewest += open[v] ? kFewestPerOpenPart : kFewestPerClosedPart;
  }
  return fewest;
}

std::vector<std::uint32_t> collapsed(const Mesh& mesh, std::span<const std::uint32_t> corners, float share,
                                     const CollapseBounds* bounds) {
  Collapse c = welded(mesh, corners, bounds ? bounds->pinned : std::span<const std::uint8_t>{});
  if (bounds) {
    c.keeps = &bounds->keeps;
    c.outline_cosine = bounds->outline_cosine;
  }
  const auto wanted = static_cast<std::size_t>(std::max(share, 0.0f) * static_cast<float>(corners.size() / 3));
  const std::size_t target = bounds ? wanted : std::max(wanted, fewest_of(c));
  std::priority_queue<Candidate> heap;
  // Edges in the order of the triangles, so the heap's ties never depend on the table's order.
  for (const auto& tri : c.triangles) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t a = tri[k], b = tri[(k + 1) % 3];
      if (a < b || c.edge_uses[edge(a, b)] == 1) {
        c.push(heap, a, b);
        c.push(heap, b, a);
      }
    }
  }
  std::vector<std::uint32_t> touched;
  std::vector<std::vector<std::uint32_t>> refused(c.at.size());  // each vertex's unsafe collapses
  while (c.live > target && !heap.empty()) {
    const Candidate next = heap.top();
    heap.pop();
    if (c.removed[next.from] || c.removed[next.to] || next.from_stamp != c.stamps[next.from] ||
        next.to_stamp != c.stamps[next.to]) {
      continue;
    }
    if (!c.safe(next.from, next.to)) {
      refused[next.from].push_back(next.to);
      continue;
    }
    c.apply(next.from, next.to);
    touched.clear();
    c.neighbours(next.to, [&](std::uint32_t w) { touched.push_back(w); });
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // The costs at the kept end changed, and a collapse refused near it may now be safe: those of its
    // ring are weighed again.
    for (const std::uint32_t w : touched) {
      c.push(heap, next.to, w);
      c.push(heap, w, next.to);
      for (const std::uint32_t x : refused[w]) {
        if (x != next.to) c.push(heap, w, x);
      }
      refused[w].clear();
    }
    refused[next.to].clear();
  }
  std::vector<std::uint32_t> out;
  out.reserve(c.live * 3);
  for (std::uint32_t t = 0; t < c.triangles.size(); ++t) {
    if (!c.alive[t]) continue;
    const auto& tri = c.triangles[t];
    const glm::vec3 n = face_normal(c.at[tri[0]], c.at[tri[1]], c.at[tri[2]]);
    const float length = glm::length(n);
    const glm::vec3 unit = length > 0.0f ? n / length : glm::vec3(0.0f);
    for (const std::uint32_t v : tri) out.push_back(source_for(mesh, c, v, unit));
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> simplify(const Mesh& mesh, std::span<const std::uint32_t> corners, float share) {
  return collapsed(mesh, corners, share, nullptr);
}

std::vector<std::uint32_t> simplify(const Mesh& mesh, std::span<const std::uint32_t> corners, float share,
                                    const CollapseBounds& bounds) {
  return collapsed(mesh, corners, share, &bounds);
}

}  // namespace render
