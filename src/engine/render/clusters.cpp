#include "engine/render/clusters.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include "engine/render/simplify.h"

namespace render {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// How many corners on the loops over a mesh's corners ask for the tables' rows they will read.
constexpr std::uint32_t kAhead = 48;

// What the levels of detail need of every cluster: its box, and which vertices it shares.
struct Sharing {
  std::vector<std::uint32_t> owner;  // the first cluster using each vertex
  std::vector<std::uint8_t> border;  // 1: used by more than one cluster
  std::vector<glm::vec3> lows, highs;
  std::vector<std::uint32_t> met;  // one cluster's vertices while it is made
};

// A triangle's centre beside its number: the splits move these records, not indices into a table.
struct Centred {
  glm::vec3 centre;
  std::uint32_t triangle;
};

// The index list of `order`'s triangles [begin, end) appended to `out`, and its cluster, noted in
// `sharing` as cluster number `id`.
Cluster append_cluster(const Mesh& mesh, const std::vector<std::uint32_t>& order, std::size_t begin,
                       std::size_t end, std::vector<std::uint32_t>& out, std::uint32_t id, Sharing& sharing) {
  Cluster c;
  c.triangles.first = static_cast<std::uint32_t>(out.size());
  out.resize(out.size() + (end - begin) * 3);
  // Plain pointers in the loops below: this runs over every corner of a mesh of millions.
  std::uint32_t* const written = out.data() + c.triangles.first;
  std::uint32_t* at = written;
  const glm::vec3* const positions = mesh.positions.data();
  std::uint32_t* const owners = sharing.owner.data();
  std::uint8_t* const border = sharing.border.data();
  const std::uint32_t* const indices = mesh.indices.empty() ? nullptr : mesh.indices.data();
  const std::uint32_t* const triangles = order.data();
  // The box and the sphere take each vertex once (a vertex of a grid is in about six triangles): the
  // ones this cluster is the first to use are met once, those of an earlier cluster at every use.
  std::vector<std::uint32_t>& met = sharing.met;
  met.clear();
  glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (std::size_t t = begin; t < end; ++t) {
    // The corners of triangles further on are asked for now, and the vertex rows of nearer ones.
    if (indices && t + kAhead / 3 < end) {
      __builtin_prefetch(indices + std::size_t{triangles[t + kAhead / 3]} * 3);
      const std::uint32_t near = indices[std::size_t{triangles[t + kAhead / 6]} * 3];
      __builtin_prefetch(owners + near);
      __builtin_prefetch(positions + near);
    }
    const std::size_t base = std::size_t{triangles[t]} * 3;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = indices ? indices[base + k] : static_cast<std::uint32_t>(base + k);
      *at++ = v;
      std::uint32_t& owner = owners[v];
      if (owner == id) continue;
      if (owner == kNone) {
        owner = id;
      } else {
        border[v] = 1;
      }
      met.push_back(v);
      low = glm::min(low, positions[v]);
      high = glm::max(high, positions[v]);
    }
  }
  sharing.lows.push_back(low);
  sharing.highs.push_back(high);
  c.triangles.count = static_cast<std::uint32_t>(at - written);
  c.centre = (low + high) * 0.5f;
  c.half_extent = glm::max(high - low, glm::vec3(0.0f)) * 0.5f;
  float radius_squared = 0.0f;
  for (const std::uint32_t v : met) {
    const glm::vec3 d = positions[v] - c.centre;
    radius_squared = std::max(radius_squared, glm::dot(d, d));
  }
  c.radius = std::sqrt(radius_squared);
  return c;
}

// Splits [begin, end) across the longest extent of its centres' box, at the share of the extent that
// leaves whole clusters' worth on each side were the triangles spread evenly (one pass, no sort),
// until every part holds at most kClusterTriangles. A child's box is its parent's cut at the split.
void split_by_halves(std::span<Centred> items, std::vector<std::pair<std::size_t, std::size_t>>& parts) {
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
    // One predicate per axis: a coordinate picked by number is a switch on every record.
    const auto split = [&](auto coordinate) {
      return static_cast<std::size_t>(
          std::partition(at(part.begin), at(part.end), [&](const Centred& c) { return coordinate(c.centre) < cut; }) - items.begin());
    };
    auto middle = axis == 0   ? split([](const glm::vec3& p) { return p.x; })
                  : axis == 1 ? split([](const glm::vec3& p) { return p.y; })
                              : split([](const glm::vec3& p) { return p.z; });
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
void split_by_cells(std::span<Centred> items, float cell, std::vector<std::pair<std::size_t, std::size_t>>& parts) {
  const auto key = [&](const Centred& t) {
    const glm::vec3 c = glm::floor(t.centre / cell);
    return std::tuple<float, float, float>(c.x, c.y, c.z);
  };
  std::stable_sort(items.begin(), items.end(), [&](const Centred& a, const Centred& b) { return key(a) < key(b); });
  for (std::size_t begin = 0; begin < items.size();) {
    std::size_t end = begin + 1;
    while (end < items.size() && key(items[end]) == key(items[begin])) ++end;
    parts.emplace_back(begin, end);
    begin = end;
  }
}

// Appends every cluster's coarser levels to `out` (vertex clustering on a grid over each cluster;
// vertices used by more than one cluster are kept as they are).
void append_levels(const Mesh& mesh, Sharing& sharing, std::vector<Cluster>& clusters,
                   std::vector<std::uint32_t>& out) {
  // A level that keeps more than this share of the level before it is not worth its indices.
  constexpr float kWorthwhile = 0.8f;
  const std::size_t n = mesh.positions.size();
  const std::vector<std::uint8_t>& border = sharing.border;
  const glm::vec3* const positions = mesh.positions.data();
  // Each vertex's stand-in at the level being made: border vertices stand for themselves throughout,
  // the others are set while their cluster is made and cleared after it.
  // (Made in the owners' table, which is done with: one big table less to fill.)
  std::vector<std::uint32_t> merged = std::move(sharing.owner);
  for (std::uint32_t v = 0; v < n; ++v) merged[v] = border[v] ? v : kNone;
  // One cluster's level is made in `coarse` (never longer than the level before it), then appended.
  std::vector<std::uint32_t> cells, touched, assigned, coarse;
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
      // Plain arrays with room for every mark (a cell is touched once, a corner's vertex assigned once):
      // the loop below runs over every corner of a mesh of millions.
      if (coarse.size() < before.count) coarse.resize(before.count);
      if (assigned.size() < before.count) assigned.resize(before.count);
      if (touched.size() < cells.size()) touched.resize(cells.size());
      std::uint32_t* const stand_ins = merged.data();
      std::uint32_t* const cell_of = cells.data();
      std::uint32_t* touched_end = touched.data();
      std::uint32_t* assigned_end = assigned.data();
      const std::uint32_t* const corners = out.data() + before.first;
      std::uint32_t* made = coarse.data();
      for (std::uint32_t i = 0; i + 2 < before.count; i += 3) {
        // The vertices a few triangles on are asked for now: their rows are spread over the tables.
        if (i + kAhead < before.count) {
          __builtin_prefetch(stand_ins + corners[i + kAhead]);
          __builtin_prefetch(positions + corners[i + kAhead]);
        }
        std::array<std::uint32_t, 3> stand_in{};
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint32_t v = corners[i + k];
          std::uint32_t m = stand_ins[v];  // a border vertex, or one met before
          if (m == kNone) {
            const glm::uvec3 at = glm::min(glm::uvec3((positions[v] - low) * per_metre), glm::uvec3(g - 1));
            const std::uint32_t index = (at.z * g + at.y) * g + at.x;
            std::uint32_t& cell = cell_of[index];
            if (cell == kNone) {
              cell = v;
              *touched_end++ = index;
            }
            *assigned_end++ = v;
            m = stand_ins[v] = cell;
          }
          stand_in[k] = m;
        }
        if (stand_in[0] == stand_in[1] || stand_in[1] == stand_in[2] || stand_in[0] == stand_in[2]) continue;
        made = std::copy(stand_in.begin(), stand_in.end(), made);
      }
      const auto count = static_cast<std::uint32_t>(made - coarse.data());
      // Undo this cluster's marks for the next one.
      for (const std::uint32_t* cell = touched.data(); cell != touched_end; ++cell) cell_of[*cell] = kNone;
      for (const std::uint32_t* v = assigned.data(); v != assigned_end; ++v) stand_ins[*v] = kNone;
      if (count == 0 || static_cast<float>(count) > kWorthwhile * static_cast<float>(before.count)) {
        alive[c] = false;
        continue;
      }
      cluster.coarser[cluster.coarser_count++] = IndexRange{static_cast<std::uint32_t>(out.size()), count};
      out.insert(out.end(), coarse.data(), made);
    }
  }
}

// Appends every cluster's coarser levels to `out` as subsets of its own triangles: level k keeps those
// whose entry in `levels` is at least k. A level that spares no triangle stands as the one before it
// (the same run), so a coarser one may still spare some; those at the end that spare none are left out.
void append_chosen_levels(const std::vector<std::uint8_t>& levels, const std::vector<std::uint32_t>& order,
                          const std::vector<std::pair<std::size_t, std::size_t>>& parts, std::vector<Cluster>& clusters,
                          std::vector<std::uint32_t>& out) {
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    Cluster& cluster = clusters[c];
    const auto [begin, end] = parts[c];
    for (std::uint32_t level = 1; level <= kCoarserLevels; ++level) {
      const IndexRange before = cluster_level(cluster, level - 1);
      IndexRange made{static_cast<std::uint32_t>(out.size()), 0};
      // The cluster's own corners are its triangles in `order`, three each.
      for (std::size_t t = begin; t < end; ++t) {
        if (levels[order[t]] < level) continue;
        const std::size_t at = cluster.triangles.first + (t - begin) * 3;
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint32_t v = out[at + k];  // read before the append may move `out`
          out.push_back(v);
        }
      }
      made.count = static_cast<std::uint32_t>(out.size()) - made.first;
      if (made.count == before.count) {
        out.resize(made.first);
        made = before;
      }
      cluster.coarser[cluster.coarser_count++] = made;
      if (made.count == 0) break;
    }
    // Each level is a subset of the one before: as many triangles are the same triangles.
    while (cluster.coarser_count > 0 &&
           cluster_level(cluster, cluster.coarser_count).count == cluster_level(cluster, cluster.coarser_count - 1).count) {
      cluster.coarser[--cluster.coarser_count] = IndexRange{};
    }
  }
}

// Which vertices of a skinned mesh may merge into one: those of the joint that weighs most on each (so
// a coarser level never ties a vertex to a limb it does not follow), each joint's vertices on a grid
// over their own box along their own main axes (a slanted limb keeps its girth).
struct Parts {
  std::vector<std::uint32_t> of;  // per vertex
  std::vector<glm::mat3> to_local;  // per part: from mesh space to its axes
  std::vector<glm::vec3> lows, highs;  // per part, along its axes
};

// The eigenvectors (columns) of a symmetric 3 x 3 matrix, by Jacobi rotations: always a rotation.
glm::mat3 principal_axes(glm::mat3 a) {
  glm::mat3 axes(1.0f);
  constexpr int kSweeps = 12;
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        const float apq = a[q][p];
        if (std::abs(apq) <= 1e-12f * (std::abs(a[p][p]) + std::abs(a[q][q]))) continue;
        const float theta = (a[q][q] - a[p][p]) / (2.0f * apq);
        const float t = (theta >= 0.0f ? 1.0f : -1.0f) / (std::abs(theta) + std::sqrt(theta * theta + 1.0f));
        const float c = 1.0f / std::sqrt(t * t + 1.0f), sn = t * c;
        glm::mat3 turn(1.0f);
        turn[p][p] = c;
        turn[q][q] = c;
        turn[q][p] = sn;
        turn[p][q] = -sn;
        a = glm::transpose(turn) * a * turn;
        axes = axes * turn;
      }
    }
  }
  return axes;
}

Parts parts_of(const Mesh& mesh, std::span<const std::uint32_t> corners) {
  Parts parts;
  const bool weighed = mesh.weights.size() == mesh.positions.size();
  parts.of.resize(mesh.positions.size());
  std::uint32_t count = 0;
  for (std::size_t v = 0; v < parts.of.size(); ++v) {
    std::size_t k = 0;
    if (weighed) {
      for (std::size_t i = 1; i < 4; ++i) k = mesh.weights[v][i] > mesh.weights[v][k] ? i : k;
    }
    parts.of[v] = mesh.joints[v][k];
    count = std::max(count, parts.of[v] + 1);
  }
  // Each part's mean and spread (over its corners: a vertex counts as often as triangles use it).
  std::vector<glm::dvec4> sums(count, glm::dvec4(0.0));
  for (const std::uint32_t v : corners) sums[parts.of[v]] += glm::dvec4(glm::dvec3(mesh.positions[v]), 1.0);
  std::vector<glm::dmat3> spreads(count, glm::dmat3(0.0));
  for (const std::uint32_t v : corners) {
    const glm::dvec4 sum = sums[parts.of[v]];
    const glm::dvec3 d = glm::dvec3(mesh.positions[v]) - glm::dvec3(sum) / sum.w;
    spreads[parts.of[v]] += glm::outerProduct(d, d);
  }
  parts.to_local.resize(count);
  for (std::uint32_t p = 0; p < count; ++p) parts.to_local[p] = glm::transpose(principal_axes(glm::mat3(spreads[p])));
  parts.lows.assign(count, glm::vec3(std::numeric_limits<float>::max()));
  parts.highs.assign(count, glm::vec3(-std::numeric_limits<float>::max()));
  for (const std::uint32_t v : corners) {
    const std::uint32_t p = parts.of[v];
    const glm::vec3 local = parts.to_local[p] * mesh.positions[v];
    parts.lows[p] = glm::min(parts.lows[p], local);
    parts.highs[p] = glm::max(parts.highs[p], local);
  }
  return parts;
}

// What the merges of one mesh reuse from pass to pass: each cell met gets a number in the order its
// first vertex is met, and the lists by number are plain arrays.
struct GridScratch {
  std::vector<std::uint32_t> number;  // per vertex: its cell's number in this pass; kNone while unmet
  std::vector<std::uint32_t> met;     // the vertices met in this pass
  std::vector<std::uint32_t> dense;  // by cell, while the cells of all parts are few enough; kNone: unmet
  std::unordered_map<std::uint64_t, std::uint32_t> numbers;  // by cell, otherwise
  std::vector<glm::vec4> sums;      // by number: the positions summed over the corners, and their count
  std::vector<float> nearest;       // by number: the chosen vertex's squared distance from the mean
  std::vector<std::uint32_t> chosen;  // by number
};

// The triangles of `corners` merged on a grid of `g` cells along each side of their part's box (a thin
// or flat part keeps its thickness): each cell's vertices stand in for by the one nearest their mean,
// triangles that collapse are dropped.
void merge_on_grid(const Mesh& mesh, std::span<const std::uint32_t> corners, const Parts& parts, std::uint32_t g,
                   GridScratch& scratch, std::vector<std::uint32_t>& made) {
  const auto cell_of = [&](std::uint32_t v) {
    const std::uint32_t part = parts.of[v];
    const glm::vec3 low = parts.lows[part];
    const glm::vec3 per_metre = static_cast<float>(g) / glm::max(parts.highs[part] - low, glm::vec3(1e-6f));
    const glm::vec3 local = parts.to_local[part] * mesh.positions[v];
    const glm::uvec3 at = glm::min(glm::uvec3(glm::max(local - low, glm::vec3(0.0f)) * per_metre), glm::uvec3(g - 1));
    return std::uint64_t{part} * g * g * g + (std::uint64_t{at.z} * g + at.y) * g + at.x;
  };
  // Up to this many cells over all parts are numbered through a plain table.
  constexpr std::uint64_t kDenseCells = std::uint64_t{1} << 21;
  const std::uint64_t space = std::uint64_t{g} * g * g * parts.lows.size();
  const bool dense = space <= kDenseCells;
  if (dense && scratch.dense.size() < space) scratch.dense.resize(space, kNone);
  std::vector<std::uint32_t>& number = scratch.number;
  number.resize(mesh.positions.size(), kNone);
  scratch.met.clear();
  scratch.numbers.clear();
  scratch.sums.clear();
  // Each cell's mean (summed corner by corner), then its vertex nearest the mean (the first of equals).
  for (const std::uint32_t v : corners) {
    if (number[v] == kNone) {
      const std::uint64_t cell = cell_of(v);
      const auto next = static_cast<std::uint32_t>(scratch.sums.size());
      std::uint32_t& found = dense ? scratch.dense[cell] : scratch.numbers.try_emplace(cell, kNone).first->second;
      if (found == kNone) {
        found = next;
        scratch.sums.emplace_back(0.0f);
      }
      number[v] = found;
      scratch.met.push_back(v);
    }
    scratch.sums[number[v]] += glm::vec4(mesh.positions[v], 1.0f);
  }
  if (dense) {
    for (const std::uint32_t v : scratch.met) scratch.dense[cell_of(v)] = kNone;
  }
  scratch.nearest.assign(scratch.sums.size(), 0.0f);
  scratch.chosen.assign(scratch.sums.size(), kNone);
  for (const std::uint32_t v : corners) {
    const std::uint32_t k = number[v];
    const glm::vec4 sum = scratch.sums[k];
    const glm::vec3 d = mesh.positions[v] - glm::vec3(sum) / sum.w;
    const float distance = glm::dot(d, d);
    if (scratch.chosen[k] == kNone || distance < scratch.nearest[k]) {
      scratch.nearest[k] = distance;
      scratch.chosen[k] = v;
    }
  }
  made.clear();
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    std::array<std::uint32_t, 3> stand_in{};
    for (std::size_t k = 0; k < 3; ++k) stand_in[k] = scratch.chosen[number[corners[i + k]]];
    if (stand_in[0] == stand_in[1] || stand_in[1] == stand_in[2] || stand_in[0] == stand_in[2]) continue;
    made.insert(made.end(), stand_in.begin(), stand_in.end());
  }
  for (const std::uint32_t v : scratch.met) number[v] = kNone;
}

// Whether the mesh's faces are flat: the normal of nearly every corner its triangle's.
bool faceted(const Mesh& mesh, std::span<const std::uint32_t> corners) {
  constexpr float kFlatCosine = 0.999f;
  constexpr float kFlatShare = 0.9f;
  if (mesh.normals.size() != mesh.positions.size()) return false;
  std::size_t flat = 0;
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    const glm::vec3 a = mesh.positions[corners[i]], b = mesh.positions[corners[i + 1]], c = mesh.positions[corners[i + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    if (length <= 0.0f) continue;
    for (std::size_t k = 0; k < 3; ++k) flat += glm::dot(mesh.normals[corners[i + k]], n / length) >= kFlatCosine ? 1 : 0;
  }
  return static_cast<float>(flat) >= kFlatShare * static_cast<float>(corners.size());
}

// A flat mesh's coarser triangles `made` on vertices of their own normal where the mesh has none there:
// each such corner becomes an added vertex.
void flatten(const Mesh& mesh, std::vector<std::uint32_t>& made, std::vector<AddedVertex>& added) {
  constexpr float kSameCosine = 0.9999f;
  const auto own = static_cast<std::uint32_t>(mesh.positions.size());
  for (std::size_t i = 0; i + 2 < made.size(); i += 3) {
    const glm::vec3 a = mesh.positions[made[i]], b = mesh.positions[made[i + 1]], c = mesh.positions[made[i + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    if (length <= 0.0f) continue;
    const glm::vec3 unit = n / length;
    for (std::size_t k = 0; k < 3; ++k) {
      if (glm::dot(mesh.normals[made[i + k]], unit) >= kSameCosine) continue;
      added.push_back({made[i + k], unit});
      made[i + k] = own + static_cast<std::uint32_t>(added.size() - 1);
    }
  }
}

// The levels of a skinned mesh that is one cluster: for each share, the finest grid (from the cluster's own
// vertex count down to one cell) that keeps no more than that share of its triangles, or the fewest
// a grid keeps when none does.
void append_joint_levels(const Mesh& mesh, Cluster& cluster, std::vector<std::uint32_t>& out) {
  const Parts parts = parts_of(mesh, std::span<const std::uint32_t>(out.data() + cluster.triangles.first, cluster.triangles.count));
  constexpr float kWorthwhile = 0.8f;
  GridScratch scratch;
  std::vector<std::uint32_t> made, best;
  const auto full = static_cast<float>(cluster.triangles.count / 3);
  const auto finest = static_cast<std::uint32_t>(std::clamp<std::size_t>(mesh.positions.size(), 1, 24));
  for (const float share : kSmallLevelShares) {
    const IndexRange before = cluster_level(cluster, cluster.coarser_count);
    best.clear();
    for (std::uint32_t g = finest; g >= 1; --g) {
      merge_on_grid(mesh, std::span<const std::uint32_t>(out.data() + before.first, before.count), parts, g, scratch, made);
      if (!made.empty() && (best.empty() || made.size() < best.size())) best = made;
      if (!made.empty() && static_cast<float>(made.size() / 3) <= share * full) break;
    }
    if (best.empty() || static_cast<float>(best.size()) > kWorthwhile * static_cast<float>(before.count)) return;
    cluster.coarser[cluster.coarser_count++] = IndexRange{static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(best.size())};
    out.insert(out.end(), best.begin(), best.end());
  }
}

// The levels of an unskinned mesh that is one cluster: for each share, its own triangles simplified to about
// that share of them (each level from the one before it).
void append_share_levels(const Mesh& mesh, Cluster& cluster, std::vector<std::uint32_t>& out,
                         std::vector<AddedVertex>& added) {
  constexpr float kWorthwhile = 0.8f;
  std::vector<std::uint32_t> last(out.begin() + cluster.triangles.first,
                                  out.begin() + cluster.triangles.first + cluster.triangles.count);
  const bool flat = faceted(mesh, last);
  float kept = 1.0f;
  for (const float share : kSmallLevelShares) {
    const IndexRange before = cluster_level(cluster, cluster.coarser_count);
    std::vector<std::uint32_t> made = simplify(mesh, last, share / kept);
    if (made.empty() || static_cast<float>(made.size()) > kWorthwhile * static_cast<float>(before.count)) return;
    last = made;
    kept = share;
    if (flat) flatten(mesh, made, added);
    cluster.coarser[cluster.coarser_count++] = IndexRange{static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(made.size())};
    out.insert(out.end(), made.begin(), made.end());
  }
}

// Whether a skinned mesh's joint_levels may stand for the levels append_joint_levels makes.
bool made_levels_fit(const Mesh& mesh) {
  const std::size_t n = mesh.positions.size();
  return !mesh.joint_levels.empty() && mesh.joint_levels.size() <= kSmallLevelShares.size() &&
         std::all_of(mesh.joint_levels.begin(), mesh.joint_levels.end(), [n](const std::vector<std::uint32_t>& level) {
           return !level.empty() && level.size() % 3 == 0 &&
                  std::all_of(level.begin(), level.end(), [n](std::uint32_t i) { return i < n; });
         });
}

// Whether one_cluster takes a skinned mesh's joint_levels or makes its levels anew.
enum class MadeLevels : std::uint8_t { Take, Ignore };

// A small or skinned mesh as one cluster with its share levels.
ClusteredMesh one_cluster(const Mesh& mesh, std::size_t triangles, MadeLevels made) {
  ClusteredMesh out;
  std::vector<std::uint32_t> order(triangles);
  std::iota(order.begin(), order.end(), 0u);
  Sharing sharing{std::vector<std::uint32_t>(mesh.positions.size(), kNone), std::vector<std::uint8_t>(mesh.positions.size(), 0), {}, {}, {}};
  out.clusters.push_back(append_cluster(mesh, order, 0, triangles, out.indices, 0, sharing));
  Cluster& cluster = out.clusters[0];
  if (mesh.joints.empty()) {
    append_share_levels(mesh, cluster, out.indices, out.added);
  } else if (made == MadeLevels::Take && made_levels_fit(mesh)) {
    for (const std::vector<std::uint32_t>& level : mesh.joint_levels) {
      cluster.coarser[cluster.coarser_count++] = IndexRange{static_cast<std::uint32_t>(out.indices.size()), static_cast<std::uint32_t>(level.size())};
      out.indices.insert(out.indices.end(), level.begin(), level.end());
    }
  } else {
    append_joint_levels(mesh, cluster, out.indices);
  }
  return out;
}

std::optional<ClusteredMesh> cluster_mesh(const Mesh& mesh, float cell, MadeLevels made) {
  const std::size_t n = mesh.positions.size();
  const std::size_t corners = mesh.indices.empty() ? n : mesh.indices.size();
  const std::size_t triangles = corners / 3;
  // A mesh that chooses its levels per triangle is split like a big one, so each part picks its own; so
  // is one that asks for cells, so each part is culled on its own.
  const bool chosen = mesh.triangle_levels.size() == triangles;
  const bool celled = cell > 0.0f && std::isfinite(cell);
  const bool small = triangles <= kClusterTriangles && !chosen && !celled;
  const bool skinned = !mesh.joints.empty();
  if (mesh.topology != Topology::Triangles || ((small || skinned) && mesh.lod_distances.empty()) || triangles == 0 ||
      (skinned && mesh.joints.size() != n)) {
    return std::nullopt;
  }
  if (std::any_of(mesh.indices.begin(), mesh.indices.end(), [n](std::uint32_t i) { return i >= n; })) return std::nullopt;
  if (small || skinned) return one_cluster(mesh, triangles, made);
  // The triangles in cluster order; the records the splits moved are let go before the output is
  // made, which keeps the build's memory (and the fresh pages it touches) to what it was before.
  std::vector<std::uint32_t> order(triangles);
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  {
    // Filled in one plain loop over every triangle (not zeroed first, nor checked for room).
    const std::unique_ptr<Centred[]> records(new Centred[triangles]);
    const std::span<Centred> items(records.get(), triangles);
    const glm::vec3* const positions = mesh.positions.data();
    const std::uint32_t* const indices = mesh.indices.empty() ? nullptr : mesh.indices.data();
    for (std::size_t t = 0; t < triangles; ++t) {
      const std::size_t base = 3 * t;
      const auto at = [&](std::size_t k) { return positions[indices ? indices[base + k] : base + k]; };
      items[t] = {(at(0) + at(1) + at(2)) / 3.0f, static_cast<std::uint32_t>(t)};
    }
    if (celled) {
      split_by_cells(items, cell, parts);
    } else {
      split_by_halves(items, parts);
    }
    for (std::size_t t = 0; t < triangles; ++t) order[t] = items[t].triangle;
  }
  ClusteredMesh out;
  out.indices.reserve(triangles * 3 + triangles * 3 / 4);  // the coarser levels add about a seventh
  out.clusters.reserve(parts.size());
  Sharing sharing{std::vector<std::uint32_t>(n, kNone), std::vector<std::uint8_t>(n, 0), {}, {}, {}};
  for (const auto& [begin, end] : parts) {
    const auto id = static_cast<std::uint32_t>(out.clusters.size());
    out.clusters.push_back(append_cluster(mesh, order, begin, end, out.indices, id, sharing));
  }
  if (chosen) {
    append_chosen_levels(mesh.triangle_levels, order, parts, out.clusters, out.indices);
  } else {
    append_levels(mesh, sharing, out.clusters, out.indices);
  }
  return out;
}

// Whether the mesh's parts split an unskinned indexed triangle list in order (see Mesh::parts).
bool parts_valid(const Mesh& mesh) {
  const std::size_t n = mesh.positions.size(), corners = mesh.indices.size();
  if (mesh.parts.empty() || mesh.parts.front() != 0 || mesh.topology != Topology::Triangles || !mesh.joints.empty() ||
      corners == 0 || corners % 3 != 0) {
    return false;
  }
  for (std::size_t k = 0; k < mesh.parts.size(); ++k) {
    const std::size_t end = k + 1 < mesh.parts.size() ? mesh.parts[k + 1] : corners;
    if (mesh.parts[k] % 3 != 0 || end <= mesh.parts[k] || end > corners) return false;
  }
  return std::all_of(mesh.indices.begin(), mesh.indices.end(), [n](std::uint32_t i) { return i < n; });
}

// The entries of `list` at `at`, or none when the list is not one per vertex.
template <class T>
std::vector<T> gathered(const std::vector<T>& list, std::size_t vertices, const std::vector<std::uint32_t>& at) {
  std::vector<T> out;
  if (list.size() != vertices) return out;
  out.reserve(at.size());
  for (const std::uint32_t v : at) out.push_back(list[v]);
  return out;
}

// The part [first, end) of the mesh's index list as a mesh of its own: the vertices it names, in their
// order of first use (`global`: their numbers in the mesh; `local`: the mesh's vertices' numbers in the
// part, kNone for the others, left as it was found).
Mesh part_mesh(const Mesh& mesh, std::uint32_t first, std::uint32_t end, std::vector<std::uint32_t>& local,
               std::vector<std::uint32_t>& global) {
  Mesh part;
  global.clear();
  part.indices.reserve(end - first);
  for (std::uint32_t i = first; i < end; ++i) {
    std::uint32_t& at = local[mesh.indices[i]];
    if (at == kNone) {
      at = static_cast<std::uint32_t>(global.size());
      global.push_back(mesh.indices[i]);
    }
    part.indices.push_back(at);
  }
  for (const std::uint32_t v : global) local[v] = kNone;
  const std::size_t n = mesh.positions.size();
  part.positions = gathered(mesh.positions, n, global);
  part.normals = gathered(mesh.normals, n, global);
  part.uv0 = gathered(mesh.uv0, n, global);
  part.uv1 = gathered(mesh.uv1, n, global);
  part.tangents = gathered(mesh.tangents, n, global);
  part.colors = gathered(mesh.colors, n, global);
  part.lod_distances = mesh.lod_distances;
  if (mesh.triangle_levels.size() == mesh.indices.size() / 3) {
    part.triangle_levels.assign(mesh.triangle_levels.begin() + first / 3, mesh.triangle_levels.begin() + end / 3);
  }
  return part;
}

// A part's triangles as one cluster without coarser levels.
ClusteredMesh whole_part(const Mesh& part) {
  ClusteredMesh out;
  std::vector<std::uint32_t> order(part.indices.size() / 3);
  std::iota(order.begin(), order.end(), 0u);
  Sharing sharing{std::vector<std::uint32_t>(part.positions.size(), kNone), std::vector<std::uint8_t>(part.positions.size(), 0), {}, {}, {}};
  out.clusters.push_back(append_cluster(part, order, 0, order.size(), out.indices, 0, sharing));
  return out;
}

// One part clustered on its own: its clusters on its own vertices, which of the mesh's vertices those
// are, and the box around them.
struct PartClusters {
  ClusteredMesh made;
  std::vector<std::uint32_t> global;
  glm::vec3 low{std::numeric_limits<float>::max()};
  glm::vec3 high{-std::numeric_limits<float>::max()};
};

// The index list's end of the mesh's part k.
std::uint32_t part_end(const Mesh& mesh, std::size_t k) {
  return static_cast<std::uint32_t>(k + 1 < mesh.parts.size() ? mesh.parts[k + 1] : mesh.indices.size());
}

// The mesh's parts named in `order` from `next` on (each taken once, by whichever thread asks first)
// clustered into `out`; `local` is this thread's vertex map, all kNone.
void cluster_some_parts(const Mesh& mesh, float cell, const std::vector<std::size_t>& order, std::atomic<std::size_t>& next,
                        std::vector<std::uint32_t>& local, std::vector<PartClusters>& out) {
  for (std::size_t taken = next++; taken < order.size(); taken = next++) {
    const std::size_t k = order[taken];
    const std::uint32_t end = part_end(mesh, k);
    PartClusters& at = out[k];
    const Mesh part = part_mesh(mesh, mesh.parts[k], end, local, at.global);
    std::optional<ClusteredMesh> made = cluster_mesh(part, cell, MadeLevels::Take);
    at.made = made ? std::move(*made) : whole_part(part);
    for (const glm::vec3& v : part.positions) {
      at.low = glm::min(at.low, v);
      at.high = glm::max(at.high, v);
    }
  }
}

// A mesh of valid parts clustered part by part (the parts shared by up to `threads` threads, the
// caller's included), then each part's clusters, runs and added vertices renumbered, in the parts'
// order, into the whole mesh's lists: the same whatever the count.
ClusteredMesh cluster_parts(const Mesh& mesh, float cell, unsigned threads) {
  const std::size_t n = mesh.positions.size();
  std::vector<PartClusters> made(mesh.parts.size());
  // The biggest parts first, so no thread is left with a big one at the end.
  std::vector<std::size_t> order(mesh.parts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&mesh](std::size_t a, std::size_t b) {
    return part_end(mesh, a) - mesh.parts[a] > part_end(mesh, b) - mesh.parts[b];
  });
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::vector<std::uint32_t> local(n, kNone);
    cluster_some_parts(mesh, cell, order, next, local, made);
  };
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), mesh.parts.size()) - 1;
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < helpers; ++t) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();

  ClusteredMesh out;
  for (const PartClusters& part : made) {
    // The part's own vertices are the mesh's; those its levels add follow every vertex added so far.
    const auto own = static_cast<std::uint32_t>(part.global.size());
    const auto added_base = static_cast<std::uint32_t>(n + out.added.size());
    const auto mesh_vertex = [&](std::uint32_t v) { return v < own ? part.global[v] : added_base + (v - own); };
    for (const AddedVertex& a : part.made.added) out.added.push_back({mesh_vertex(a.source), a.normal});
    const auto shift = static_cast<std::uint32_t>(out.indices.size());
    out.parts.push_back({static_cast<std::uint32_t>(out.clusters.size()), static_cast<std::uint32_t>(part.made.clusters.size()),
                         part.low, part.high});
    for (Cluster c : part.made.clusters) {
      c.triangles.first += shift;
      for (std::uint32_t level = 0; level < c.coarser_count; ++level) c.coarser[level].first += shift;
      out.clusters.push_back(c);
    }
    for (const std::uint32_t i : part.made.indices) out.indices.push_back(mesh_vertex(i));
  }
  return out;
}

}  // namespace

std::optional<ClusteredMesh> cluster_mesh(const Mesh& mesh, float cell) {
  if (parts_valid(mesh)) return cluster_parts(mesh, cell, 1);
  return cluster_mesh(mesh, cell, MadeLevels::Take);
}

std::shared_ptr<const ClusteredMesh> make_clusters(const Mesh& mesh, unsigned threads) {
  std::optional<ClusteredMesh> made;
  if (parts_valid(mesh)) {
    made = cluster_parts(mesh, mesh.cluster_cell, threads);
  } else {
    made = cluster_mesh(mesh, mesh.cluster_cell, MadeLevels::Take);
  }
  if (!made) return nullptr;
  return std::make_shared<const ClusteredMesh>(std::move(*made));
}

namespace {

// Whether clusters made ahead can be `mesh`'s own (see upload_clusters).
bool made_clusters_fit(const Mesh& mesh, const ClusteredMesh& made) {
  const std::size_t own = mesh.positions.size();
  const std::size_t corners = mesh.indices.empty() ? own : mesh.indices.size();
  const std::size_t vertices = own + made.added.size();
  const std::size_t indices = made.indices.size();
  const auto within = [indices](const IndexRange& r) {
    return r.count % 3 == 0 && r.first <= indices && r.count <= indices - r.first;
  };
  std::size_t triangles = 0;
  for (const Cluster& c : made.clusters) {
    if (!within(c.triangles) || c.coarser_count > kCoarserLevels) return false;
    for (std::uint32_t k = 0; k < c.coarser_count; ++k) {
      if (!within(c.coarser[k])) return false;
    }
    triangles += c.triangles.count / 3;
  }
  const std::size_t own_parts = parts_valid(mesh) ? mesh.parts.size() : 0;
  if (made.parts.size() != own_parts) return false;
  for (const ClusteredPart& part : made.parts) {
    if (part.first_cluster > made.clusters.size() || part.cluster_count > made.clusters.size() - part.first_cluster) return false;
  }
  return mesh.topology == Topology::Triangles && !made.clusters.empty() && triangles == corners / 3 &&
         std::all_of(made.indices.begin(), made.indices.end(), [vertices](std::uint32_t i) { return i < vertices; }) &&
         std::all_of(made.added.begin(), made.added.end(), [own](const AddedVertex& a) { return a.source < own; });
}

}  // namespace

std::optional<ClusteredMesh> upload_clusters(const Mesh& mesh) {
  if (mesh.made_clusters && made_clusters_fit(mesh, *mesh.made_clusters)) return *mesh.made_clusters;
  return cluster_mesh(mesh, mesh.cluster_cell);
}

namespace {

// The winding of a grid mesh's triangles in grid space (column right, row up): 1 counter-clockwise, -1
// clockwise, 0 when they are not all alike or the mesh is not laid out as the grid says.
int grid_winding(const Mesh& mesh, GridLayout grid) {
  const std::uint64_t row = std::uint64_t{grid.columns} + 1;
  if (mesh.topology != Topology::Triangles || !mesh.joints.empty() || grid.columns == 0 || grid.rows == 0 ||
      mesh.positions.size() != row * (std::uint64_t{grid.rows} + 1) ||
      mesh.indices.size() != std::uint64_t{6} * grid.columns * grid.rows) {
    return 0;
  }
  int winding = 0;
  for (std::uint32_t r = 0; r < grid.rows; ++r) {
    for (std::uint32_t c = 0; c < grid.columns; ++c) {
      const std::uint64_t low = r * row + c;
      const std::uint32_t* quad = mesh.indices.data() + (std::uint64_t{r} * grid.columns + c) * 6;
      for (std::size_t t = 0; t < 2; ++t) {
        std::array<glm::ivec2, 3> at{};
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint64_t v = quad[3 * t + k];
          if (v != low && v != low + 1 && v != low + row && v != low + row + 1) return 0;
          at[k] = glm::ivec2(static_cast<int>(v % row), static_cast<int>(v / row));
        }
        const glm::ivec2 a = at[1] - at[0], b = at[2] - at[0];
        const int cross = a.x * b.y - a.y * b.x;
        const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (sign == 0 || (winding != 0 && sign != winding)) return 0;
        winding = sign;
      }
    }
  }
  return winding;
}

// One block of a grid: quads [c0, c1) x [r0, r1).
struct GridBlock {
  std::uint32_t c0, c1, r0, r1;
};

// The block's triangles at `stride` (see grid_clusters), appended to `out`.
void append_grid_level(const Mesh& mesh, GridLayout grid, const GridBlock& b, std::uint32_t stride, int winding,
                       std::vector<std::uint32_t>& out) {
  const std::uint32_t row = grid.columns + 1;
  const auto lines = [stride](std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> at;
    for (std::uint32_t x = from; x < to; x += stride) at.push_back(x);
    at.push_back(to);
    return at;
  };
  const std::vector<std::uint32_t> xs = lines(b.c0, b.c1), ys = lines(b.r0, b.r1);
  std::vector<glm::uvec2> polygon;
  for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const std::uint32_t x0 = xs[i], x1 = xs[i + 1], y0 = ys[j], y1 = ys[j + 1];
      // The cell's sides on the block's outline keep every vertex: bottom, right, top, left.
      const std::array<bool, 4> fine = {y0 == b.r0 && x1 - x0 > 1, x1 == b.c1 && y1 - y0 > 1, y1 == b.r1 && x1 - x0 > 1,
                                        x0 == b.c0 && y1 - y0 > 1};
      // The corners counter-clockwise from (x0, y0); corner k starts side k and ends side k - 1.
      const std::array<glm::uvec2, 4> corners = {glm::uvec2(x0, y0), glm::uvec2(x1, y0), glm::uvec2(x1, y1), glm::uvec2(x0, y1)};
      std::size_t apex = 4;
      for (std::size_t k = 0; k < 4 && apex == 4; ++k) {
        if (!fine[k] && !fine[(k + 3) % 4]) apex = k;
      }
      if (apex == 4) {
        for (std::uint32_t r = y0; r < y1; ++r) {
          for (std::uint32_t c = x0; c < x1; ++c) {
            const std::uint32_t* quad = mesh.indices.data() + (std::size_t{r} * grid.columns + c) * 6;
            out.insert(out.end(), quad, quad + 6);
          }
        }
        continue;
      }
      polygon.clear();
      for (std::size_t n = 0; n < 4; ++n) {
        const std::size_t k = (apex + n) % 4;
        const glm::uvec2 from = corners[k], to = corners[(k + 1) % 4];
        polygon.push_back(from);
        if (!fine[k]) continue;
        const glm::ivec2 step = glm::sign(glm::ivec2(to) - glm::ivec2(from));
        for (glm::ivec2 p = glm::ivec2(from) + step; p != glm::ivec2(to); p += step) polygon.push_back(glm::uvec2(p));
      }
      const auto vertex = [row](glm::uvec2 p) { return p.y * row + p.x; };
      for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
        const glm::uvec2 a = polygon[k], c = polygon[k + 1];
        out.push_back(vertex(polygon[0]));
        out.push_back(vertex(winding > 0 ? a : c));
        out.push_back(vertex(winding > 0 ? c : a));
      }
    }
  }
}

}  // namespace

std::optional<ClusteredMesh> grid_clusters(const Mesh& mesh, GridLayout grid, std::uint32_t block) {
  static_assert(kGridStrides.size() <= kCoarserLevels);
  const int winding = grid_winding(mesh, grid);
  if (winding == 0 || block == 0) return std::nullopt;
  constexpr float kWorthwhile = 0.8f;
  const std::uint32_t row = grid.columns + 1;
  std::vector<GridBlock> blocks;
  for (std::uint32_t r0 = 0; r0 < grid.rows; r0 += block) {
    for (std::uint32_t c0 = 0; c0 < grid.columns; c0 += block) {
      blocks.push_back({c0, std::min(c0 + block, grid.columns), r0, std::min(r0 + block, grid.rows)});
    }
  }
  ClusteredMesh out;
  out.indices.reserve(mesh.indices.size() + mesh.indices.size() / 3);
  for (const GridBlock& b : blocks) {
    Cluster c;
    c.triangles.first = static_cast<std::uint32_t>(out.indices.size());
    glm::vec3 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    for (std::uint32_t r = b.r0; r < b.r1; ++r) {
      const std::uint32_t* quads = mesh.indices.data() + (std::size_t{r} * grid.columns + b.c0) * 6;
      out.indices.insert(out.indices.end(), quads, quads + std::size_t{b.c1 - b.c0} * 6);
    }
    for (std::uint32_t r = b.r0; r <= b.r1; ++r) {
      for (std::uint32_t x = b.c0; x <= b.c1; ++x) {
        low = glm::min(low, mesh.positions[r * row + x]);
        high = glm::max(high, mesh.positions[r * row + x]);
      }
    }
    c.triangles.count = static_cast<std::uint32_t>(out.indices.size()) - c.triangles.first;
    c.centre = (low + high) * 0.5f;
    c.half_extent = glm::max(high - low, glm::vec3(0.0f)) * 0.5f;
    float radius_squared = 0.0f;
    for (std::uint32_t r = b.r0; r <= b.r1; ++r) {
      for (std::uint32_t x = b.c0; x <= b.c1; ++x) {
        const glm::vec3 d = mesh.positions[r * row + x] - c.centre;
        radius_squared = std::max(radius_squared, glm::dot(d, d));
      }
    }
    c.radius = std::sqrt(radius_squared);
    out.clusters.push_back(c);
  }
  std::vector<bool> alive(blocks.size(), true);
  for (std::size_t level = 0; level < kGridStrides.size(); ++level) {
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      if (!alive[k]) continue;
      Cluster& c = out.clusters[k];
      const std::uint32_t before = cluster_level(c, static_cast<std::uint32_t>(level)).count;
      const auto first = static_cast<std::uint32_t>(out.indices.size());
      append_grid_level(mesh, grid, blocks[k], kGridStrides[level], winding, out.indices);
      const auto count = static_cast<std::uint32_t>(out.indices.size()) - first;
      if (count == 0 || static_cast<float>(count) > kWorthwhile * static_cast<float>(before)) {
        out.indices.resize(first);
        alive[k] = false;
        continue;
      }
      c.coarser[c.coarser_count++] = IndexRange{first, count};
    }
  }
  return out;
}

namespace {

// A skirt hangs this share of a grid cell below the lowest outline vertex beside it.
constexpr float kSkirtMargin = 0.05f;

// Appends copies of vertex `v` (all its lists) to the mesh, at height `y`; returns the copy's number.
std::uint32_t append_copy(Mesh& mesh, std::uint32_t v, float y) {
  const std::size_t n = mesh.positions.size();
  const auto copy = [n, v](auto& list) {
    if (list.size() == n) list.push_back(list[v]);
  };
  copy(mesh.normals);
  copy(mesh.uv0);
  copy(mesh.uv1);
  copy(mesh.tangents);
  copy(mesh.colors);
  glm::vec3 at = mesh.positions[v];
  at.y = y;
  mesh.positions.push_back(at);
  return static_cast<std::uint32_t>(n);
}

// The lines from `from` to `to` every `stride`, `to` last.
std::vector<std::uint32_t> stride_lines(std::uint32_t from, std::uint32_t to, std::uint32_t stride) {
  std::vector<std::uint32_t> at;
  for (std::uint32_t x = from; x < to; x += stride) at.push_back(x);
  at.push_back(to);
  return at;
}

}  // namespace

std::optional<ClusteredMesh> skirted_grid_clusters(Mesh& mesh, GridLayout grid, std::uint32_t block) {
  std::optional<ClusteredMesh> out = grid_clusters(mesh, grid, block);
  if (!out) return out;
  const int winding = grid_winding(mesh, grid);
  const std::uint32_t row = grid.columns + 1;
  const std::uint32_t stride = kGridStrides.back();
  const auto vertex = [row](std::uint32_t x, std::uint32_t y) { return y * row + x; };
  const auto height = [&mesh](std::uint32_t v) { return mesh.positions[v].y; };
  // The blocks, as grid_clusters lays them out.
  std::vector<GridBlock> blocks;
  for (std::uint32_t r0 = 0; r0 < grid.rows; r0 += block) {
    for (std::uint32_t c0 = 0; c0 < grid.columns; c0 += block) {
      blocks.push_back({c0, std::min(c0 + block, grid.columns), r0, std::min(r0 + block, grid.rows)});
    }
  }
  // Each side of a coarsest block, between two of its kept outline vertices, as the grid vertices along it.
  using Side = std::vector<std::uint32_t>;
  const auto sides_of = [&](const GridBlock& b) {
    std::vector<Side> sides;
    const std::vector<std::uint32_t> xs = stride_lines(b.c0, b.c1, stride), ys = stride_lines(b.r0, b.r1, stride);
    // Counter-clockwise in grid space: bottom, right, top, left.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      Side s;
      for (std::uint32_t x = xs[i]; x <= xs[i + 1]; ++x) s.push_back(vertex(x, b.r0));
      sides.push_back(std::move(s));
    }
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      Side s;
      for (std::uint32_t y = ys[j]; y <= ys[j + 1]; ++y) s.push_back(vertex(b.c1, y));
      sides.push_back(std::move(s));
    }
    for (std::size_t i = xs.size() - 1; i > 0; --i) {
      Side s;
      for (std::uint32_t x = xs[i]; x >= xs[i - 1] && x <= xs[i]; --x) s.push_back(vertex(x, b.r1));
      sides.push_back(std::move(s));
    }
    for (std::size_t j = ys.size() - 1; j > 0; --j) {
      Side s;
      for (std::uint32_t y = ys[j]; y >= ys[j - 1] && y <= ys[j]; --y) s.push_back(vertex(b.c0, y));
      sides.push_back(std::move(s));
    }
    return sides;
  };
  // The blocks whose coarsest level is at the last stride, and how far each kept outline vertex rises
  // and how low its skirt hangs, over every side it ends.
  std::vector<bool> skirted(blocks.size(), false);
  std::map<std::uint32_t, std::pair<float, float>> ends;  // vertex: (rise, lowest)
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    skirted[k] = out->clusters[k].coarser_count == kGridStrides.size();
    if (!skirted[k]) continue;
    for (const Side& side : sides_of(blocks[k])) {
      const float h0 = height(side.front()), h1 = height(side.back());
      float rise = 0.0f, lowest = std::min(h0, h1);
      for (std::size_t i = 1; i + 1 < side.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(side.size() - 1);
        rise = std::max(rise, height(side[i]) - (h0 + t * (h1 - h0)));
        lowest = std::min(lowest, height(side[i]));
      }
      for (const std::uint32_t v : {side.front(), side.back()}) {
        const auto [it, added] = ends.try_emplace(v, rise, lowest);
        if (!added) it->second = {std::max(it->second.first, rise), std::min(it->second.second, lowest)};
      }
    }
  }
  const float cell = glm::length(mesh.positions[1] - mesh.positions[0]);
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> copies;  // vertex: (raised, hanging)
  for (const auto& [v, e] : ends) {
    const std::uint32_t raised = append_copy(mesh, v, height(v) + e.first);
    copies[v] = {raised, append_copy(mesh, v, e.second - kSkirtMargin * cell)};
  }
  // The mesh's triangles face where (b - a) x (c - a) points: up or down alike, by its winding.
  const auto& p = mesh.positions;
  const glm::vec3 first_normal = glm::cross(p[mesh.indices[1]] - p[mesh.indices[0]], p[mesh.indices[2]] - p[mesh.indices[0]]);
  const float facing = first_normal.y >= 0.0f ? 1.0f : -1.0f;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (!skirted[k]) continue;
    const GridBlock& b = blocks[k];
    Cluster& c = out->clusters[k];
    const auto first = static_cast<std::uint32_t>(out->indices.size());
    const std::vector<std::uint32_t> xs = stride_lines(b.c0, b.c1, stride), ys = stride_lines(b.r0, b.r1, stride);
    const auto corner = [&](std::uint32_t x, std::uint32_t y) {
      const std::uint32_t v = vertex(x, y);
      const bool on_outline = x == b.c0 || x == b.c1 || y == b.r0 || y == b.r1;
      return on_outline ? copies.at(v).first : v;
    };
    const auto triangle = [&](glm::uvec2 a, glm::uvec2 m, glm::uvec2 z) {
      const glm::ivec2 u = glm::ivec2(m) - glm::ivec2(a), w = glm::ivec2(z) - glm::ivec2(a);
      const bool as_mesh = (u.x * w.y - u.y * w.x > 0) == (winding > 0);
      out->indices.push_back(corner(a.x, a.y));
      out->indices.push_back(corner(as_mesh ? m.x : z.x, as_mesh ? m.y : z.y));
      out->indices.push_back(corner(as_mesh ? z.x : m.x, as_mesh ? z.y : m.y));
    };
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const glm::uvec2 a(xs[i], ys[j]), d(xs[i + 1], ys[j]), e(xs[i], ys[j + 1]), f(xs[i + 1], ys[j + 1]);
        triangle(a, d, e);
        triangle(d, f, e);
      }
    }
    const glm::vec3 middle = c.centre;
    for (const Side& side : sides_of(b)) {
      const auto [top0, low0] = copies.at(side.front());
      const auto [top1, low1] = copies.at(side.back());
      const glm::vec3 along = p[side.back()] - p[side.front()];
      glm::vec3 outward = p[side.front()] + 0.5f * along - middle;
      outward.y = 0.0f;
      const glm::vec3 n = glm::cross(p[low0] - p[top0], p[top1] - p[top0]);
      const bool as_is = glm::dot(n, outward) * facing > 0.0f;
      for (const std::array<std::uint32_t, 3>& t : {std::array<std::uint32_t, 3>{top0, low0, top1}, std::array<std::uint32_t, 3>{top1, low0, low1}}) {
        out->indices.insert(out->indices.end(), {t[0], as_is ? t[1] : t[2], as_is ? t[2] : t[1]});
      }
    }
    c.coarser[kGridStrides.size() - 1] = IndexRange{first, static_cast<std::uint32_t>(out->indices.size()) - first};
  }
  return out;
}

std::vector<std::vector<std::uint32_t>> make_joint_levels(const Mesh& mesh) {
  if (mesh.joints.empty()) return {};
  const std::optional<ClusteredMesh> made = cluster_mesh(mesh, 0.0f, MadeLevels::Ignore);
  if (!made) return {};
  const Cluster& one = made->clusters.front();
  std::vector<std::vector<std::uint32_t>> levels;
  for (std::uint32_t level = 1; level <= one.coarser_count; ++level) {
    const IndexRange& r = cluster_level(one, level);
    levels.emplace_back(made->indices.begin() + r.first, made->indices.begin() + r.first + r.count);
  }
  return levels;
}

namespace {

// One side of a triangle's edge between welded vertices: `key` the pair, lower first, and `turn` 1 when
// the triangle runs from the lower to the higher, -1 the other way.
struct EdgeSide {
  std::uint64_t key = 0;
  int turn = 0;
};

// Appends the edges of the triangles `corners` names (three a triangle, on welded vertex ids) that
// are not degenerate to `sides`.
void append_edge_sides(std::span<const std::uint32_t> corners, const std::vector<std::uint32_t>& weld,
                       std::vector<EdgeSide>& sides) {
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    const std::uint32_t v[3] = {weld[corners[t]], weld[corners[t + 1]], weld[corners[t + 2]]};
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t a = v[e], b = v[(e + 1) % 3];
      sides.push_back({(std::uint64_t{std::min(a, b)} << 32) | std::max(a, b), a < b ? 1 : -1});
    }
  }
}

// The edges of `sides` not met equally often both ways, each with its surplus, in order of their key.
std::vector<EdgeSide> border_of(std::vector<EdgeSide>& sides) {
  std::sort(sides.begin(), sides.end(), [](const EdgeSide& a, const EdgeSide& b) { return a.key < b.key; });
  std::vector<EdgeSide> border;
  for (std::size_t i = 0; i < sides.size();) {
    std::size_t j = i;
    int turn = 0;
    for (; j < sides.size() && sides[j].key == sides[i].key; ++j) turn += sides[j].turn;
    if (turn != 0) border.push_back({sides[i].key, turn});
    i = j;
  }
  return border;
}

std::uint32_t root_of(std::vector<std::uint32_t>& parent, std::uint32_t v) {
  while (parent[v] != v) v = parent[v] = parent[parent[v]];
  return v;
}

// Whether every connected piece of the triangles `corners` names encloses a positive volume (its
// triangles wind counter-clockwise seen from outside).
bool pieces_face_out(std::span<const std::uint32_t> corners, const std::vector<std::uint32_t>& weld,
                     std::span<const glm::vec3> at) {
  std::vector<std::uint32_t> parent(weld.size());
  std::iota(parent.begin(), parent.end(), 0u);
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    const std::uint32_t a = root_of(parent, weld[corners[t]]);
    parent[root_of(parent, weld[corners[t + 1]])] = a;
    parent[root_of(parent, weld[corners[t + 2]])] = a;
  }
  std::unordered_map<std::uint32_t, double> volume;
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    const glm::dvec3 p0(at[corners[t]]), p1(at[corners[t + 1]]), p2(at[corners[t + 2]]);
    volume[root_of(parent, weld[corners[t]])] += glm::dot(p0, glm::cross(p1, p2));
  }
  return std::all_of(volume.begin(), volume.end(), [](const auto& piece) { return piece.second > 0.0; });
}

}  // namespace

bool closed_surfaces(const Mesh& mesh, const ClusteredMesh* clustered) {
  if (mesh.topology != Topology::Triangles || !mesh.joints.empty() || mesh.positions.empty()) return false;
  const std::size_t own = mesh.positions.size();
  if ((mesh.indices.empty() ? own : mesh.indices.size()) / 3 > kMostClosedTriangles) return false;
  // Every vertex's position, the coarser levels' added ones at their sources'.
  std::vector<glm::vec3> at(mesh.positions);
  if (clustered) {
    for (const AddedVertex& a : clustered->added) {
      if (a.source >= own) return false;
      at.push_back(mesh.positions[a.source]);
    }
  }
  // Vertices at one position share the id of the first of them (-0 taken as 0).
  std::vector<std::uint32_t> order(at.size()), weld(at.size());
  std::iota(order.begin(), order.end(), 0u);
  const auto key = [&at](std::uint32_t i) {
    const glm::vec3 p = at[i] + glm::vec3(0.0f);
    return std::tuple(std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z));
  };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  for (std::size_t i = 0; i < order.size(); ++i) {
    weld[order[i]] = i > 0 && key(order[i]) == key(order[i - 1]) ? weld[order[i - 1]] : order[i];
  }
  // Whole triangles, each corner one of the vertices.
  const auto triangles = [&at](std::span<const std::uint32_t> corners) {
    return corners.size() % 3 == 0 &&
           std::all_of(corners.begin(), corners.end(), [&](std::uint32_t i) { return i < at.size(); });
  };
  std::vector<EdgeSide> sides;
  const auto closed_and_out = [&](std::span<const std::uint32_t> corners) {
    if (!triangles(corners)) return false;
    sides.clear();
    append_edge_sides(corners, weld, sides);
    return border_of(sides).empty() && pieces_face_out(corners, weld, at);
  };
  if (!clustered) {
    if (!mesh.indices.empty()) return closed_and_out(mesh.indices);
    std::vector<std::uint32_t> corners(own);
    std::iota(corners.begin(), corners.end(), 0u);
    return closed_and_out(corners);
  }
  const std::vector<std::uint32_t>& indices = clustered->indices;
  const auto run = [&indices](const IndexRange& r) {
    return r.first <= indices.size() && r.count <= indices.size() - r.first
               ? std::span<const std::uint32_t>(indices).subspan(r.first, r.count)
               : std::span<const std::uint32_t>();
  };
  // Each part whole at its own triangles.
  std::vector<ClusteredPart> pieces = clustered->parts;
  if (pieces.empty()) pieces.push_back({0, static_cast<std::uint32_t>(clustered->clusters.size())});
  for (const ClusteredPart& part : pieces) {
    if (part.first_cluster > clustered->clusters.size() || part.cluster_count > clustered->clusters.size() - part.first_cluster) {
      return false;
    }
    std::vector<std::uint32_t> corners;
    for (std::uint32_t c = part.first_cluster; c < part.first_cluster + part.cluster_count; ++c) {
      const std::span<const std::uint32_t> own_run = run(clustered->clusters[c].triangles);
      corners.insert(corners.end(), own_run.begin(), own_run.end());
    }
    if (!closed_and_out(corners)) return false;
  }
  // Each cluster's border the same at every level.
  for (const Cluster& c : clustered->clusters) {
    if (c.coarser_count > kCoarserLevels) return false;
    sides.clear();
    append_edge_sides(run(c.triangles), weld, sides);
    const std::vector<EdgeSide> border = border_of(sides);
    for (std::uint32_t k = 1; k <= c.coarser_count; ++k) {
      const std::span<const std::uint32_t> level = run(cluster_level(c, k));
      if (!triangles(level)) return false;
      sides.clear();
      append_edge_sides(level, weld, sides);
      const std::vector<EdgeSide> level_border = border_of(sides);
      if (!std::equal(border.begin(), border.end(), level_border.begin(), level_border.end(),
                      [](const EdgeSide& a, const EdgeSide& b) { return a.key == b.key && a.turn == b.turn; })) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace render
