/*
 * Sorts collider boxes into square columns of an x/z grid and marches rays through those columns,
 * so that a ray tests only boxes near its path. build_box_grid stores one flat index list with a
 * start offset per cell, and march_ray and gather_region_boxes read it back through cell_items.
 * The grid holds indices, not boxes, so callers must pass the same list it was built from. A
 * fingerprint of a few sampled boxes, taken at build time, lets fingerprint_matches tell whether a
 * list still fits.
 */
#include "game/world/box_grid.h"

#include <bit>
#include <cmath>
#include <limits>

#include "game/world/arena.h"
#include "game/world/convert.h"
#include "game/world/fminmax.h"
#include "game/world/ray_filter.h"

namespace world {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr std::uint32_t MAX_CELLS_PER_AXIS = 128;

std::uint32_t cell_count(float extent, float inv_cell) {
  const std::uint32_t n = saturating_u32(std::ceil(extent * inv_cell));
  return std::clamp<std::uint32_t>(n, 1, MAX_CELLS_PER_AXIS);
}

std::uint64_t fnv_word(std::uint64_t h, std::uint32_t word) { return (h ^ word) * 0x100000001b3ull; }

// Hashes the bit patterns, not the values: 0.0 and -0.0 count as different, while a NaN with
// unchanged bits still matches.
std::uint64_t fnv_box(std::uint64_t h, const ColliderBox& b) {
  for (float v : {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z}) h = fnv_word(h, std::bit_cast<std::uint32_t>(v));
  return fnv_word(h, b.pass_through ? 1u : 0u);
}

}  // namespace

// One bit per box, rounded up to whole words: 65 boxes take two. Short lists use the in-object
// array and avoid an allocation, and only the words needed are cleared.
BoxMarks::BoxMarks(std::size_t box_count) {
  if (box_count > local_.size() * 64) {
    heap_.assign((box_count + 63) / 64, 0);
    words_ = heap_.data();
  } else {
    std::fill_n(local_.begin(), (box_count + 63) / 64, 0);
    words_ = local_.data();
  }
}

namespace {

// The boxes the fingerprint reads, in its order: first, middle, last and the watched one.
template <class Each>
void for_each_fingerprinted(std::span<const ColliderBox> boxes, bool has_watched, std::uint32_t watched, Each&& each) {
  // Positions may coincide: a list of one box is visited three times. The order must stay the same
  // between build and check, because fingerprint_matches pairs boxes with kept bits by call count.
  if (boxes.empty()) return;
  each(boxes.front());
  each(boxes[boxes.size() / 2]);
  each(boxes.back());
  if (has_watched && watched < boxes.size()) each(boxes[watched]);
}

std::array<std::uint32_t, 7> box_bits(const ColliderBox& b) {
  return {std::bit_cast<std::uint32_t>(b.min.x), std::bit_cast<std::uint32_t>(b.min.y),
          std::bit_cast<std::uint32_t>(b.min.z), std::bit_cast<std::uint32_t>(b.max.x),
          std::bit_cast<std::uint32_t>(b.max.y), std::bit_cast<std::uint32_t>(b.max.z), b.pass_through ? 1u : 0u};
}

}  // namespace

// Reads the box count and the sampled boxes only, which keeps the check cheap enough to repeat for
// each query. After changing any other box, call Arena::reset_box_grid(), since the match does not
// depend on it.
bool fingerprint_matches(const BoxGrid& grid, std::span<const ColliderBox> boxes) {
  // The direct bit comparison saves hashing in the usual case. It applies only while the stored
  // fingerprint is the one from the build; a grid whose fingerprint was altered falls through to
  // the hash below.
  if (grid.fingerprint == grid.built_fingerprint && boxes.size() == grid.box_count) {
    bool same = true;
    std::size_t n = 0;
    for_each_fingerprinted(boxes, grid.has_watched, grid.watched, [&](const ColliderBox& b) {
      const std::array<std::uint32_t, 7> bits = box_bits(b);
      const std::array<std::uint32_t, 7>& kept = grid.fingerprinted[n++];
      std::uint32_t differ = 0;
      for (std::size_t w = 0; w < bits.size(); ++w) differ |= bits[w] ^ kept[w];
      same = same && differ == 0;
    });
    if (same) return true;
  }
  return box_list_fingerprint(boxes, grid.has_watched, grid.watched) == grid.fingerprint;
}

std::uint64_t box_list_fingerprint(std::span<const ColliderBox> boxes, bool has_watched, std::uint32_t watched) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  if (boxes.empty()) return h;
  h ^= boxes.size();
  h = fnv_box(h, boxes.front());
  h = fnv_box(h, boxes[boxes.size() / 2]);
  h = fnv_box(h, boxes.back());
  if (has_watched && watched < boxes.size()) h = fnv_box(h, boxes[watched]);
  return h;
}

BoxGrid build_box_grid(std::span<const ColliderBox> boxes, float cell) {
  BoxGrid g;
  g.box_count = static_cast<std::uint32_t>(boxes.size());
  g.min_x = g.min_y = g.min_z = INF;
  g.max_x = g.max_y = g.max_z = -INF;
  for (std::uint32_t i = 0; i < boxes.size(); ++i) {
    const ColliderBox& b = boxes[i];
    g.min_x = min_ignoring_nan(g.min_x, b.min.x);
    g.min_y = min_ignoring_nan(g.min_y, b.min.y);
    g.min_z = min_ignoring_nan(g.min_z, b.min.z);
    g.max_x = max_ignoring_nan(g.max_x, b.max.x);
    g.max_y = max_ignoring_nan(g.max_y, b.max.y);
    g.max_z = max_ignoring_nan(g.max_z, b.max.z);
    if (b.pass_through) g.pass_boxes.push_back(i);
  }
  // Only x and z are widened here, because the cells are laid out from them; march_ray widens y
  // when it clips the ray.
  g.min_x -= GRID_WIDEN;
  g.min_z -= GRID_WIDEN;
  g.max_x += GRID_WIDEN;
  g.max_z += GRID_WIDEN;

  const float x_extent = g.max_x - g.min_x;
  const float z_extent = g.max_z - g.min_z;
  const float extent = max_ignoring_nan(x_extent, z_extent);
  // About as many divisions along the longer side as the square root of the box count. 100 boxes
  // over 60 m give 10 divisions and 6 m cells; no automatically chosen cell is under 2 m.
  const float divisions = std::clamp(std::sqrt(static_cast<float>(boxes.size())), 8.0f, 64.0f);
  g.cell = cell > 0.0f ? cell : max_ignoring_nan(max_ignoring_nan(extent, 4.0f) / divisions, 2.0f);
  g.inv_cell = 1.0f / g.cell;
  g.nx = cell_count(x_extent, g.inv_cell);
  g.nz = cell_count(z_extent, g.inv_cell);

  // Visits each cell that the widened box touches. The counting and filling passes must share it,
  // or the filling would overrun the space counted for a cell.
  const auto cover = [&](const ColliderBox& b, auto&& each_cell) {
    const std::uint32_t ix0 = cell_index(b.min.x - GRID_WIDEN - g.min_x, g.inv_cell, g.nx);
    const std::uint32_t ix1 = cell_index(b.max.x + GRID_WIDEN - g.min_x, g.inv_cell, g.nx);
    const std::uint32_t iz0 = cell_index(b.min.z - GRID_WIDEN - g.min_z, g.inv_cell, g.nz);
    const std::uint32_t iz1 = cell_index(b.max.z + GRID_WIDEN - g.min_z, g.inv_cell, g.nz);
    for (std::uint32_t iz = iz0; iz <= iz1; ++iz) {
      for (std::uint32_t ix = ix0; ix <= ix1; ++ix) each_cell(iz * g.nx + ix);
    }
  };
  const std::uint32_t cells = g.nx * g.nz;
  // Counts go in one place to the right, so the running sum turns them into start offsets. Counts
  // 2, 0, 1 become 0, 2, 2, 3: cell 0 owns items 0 and 1, cell 1 none, cell 2 item 2.
  g.cell_starts.assign(cells + 1, 0);
  for (const ColliderBox& b : boxes) cover(b, [&](std::uint32_t c) { ++g.cell_starts[c + 1]; });
  for (std::uint32_t c = 0; c < cells; ++c) g.cell_starts[c + 1] += g.cell_starts[c];
  g.items.resize(g.cell_starts[cells]);
  // A moving write position per cell, copied so that cell_starts stays intact. Boxes are placed by
  // rising index, so each cell's items are ascending.
  std::vector<std::uint32_t> fill(g.cell_starts.begin(), g.cell_starts.end() - 1);
  for (std::uint32_t i = 0; i < boxes.size(); ++i) cover(boxes[i], [&](std::uint32_t c) { g.items[fill[c]++] = i; });

  g.has_watched = !g.pass_boxes.empty();
  g.watched = g.has_watched ? g.pass_boxes.front() : 0;
  g.fingerprint = box_list_fingerprint(boxes, g.has_watched, g.watched);
  g.built_fingerprint = g.fingerprint;
  std::size_t n = 0;
  for_each_fingerprinted(boxes, g.has_watched, g.watched, [&](const ColliderBox& b) { g.fingerprinted[n++] = box_bits(b); });
  return g;
}

void gather_region_boxes(const BoxGrid& grid, std::size_t, const BoxGrid::CellRange& range,
                         std::vector<std::uint32_t>& out) {
  for (std::uint32_t iz = range.iz0; iz <= range.iz1; ++iz) {
    for (std::uint32_t ix = range.ix0; ix <= range.ix1; ++ix) {
      const std::span<const std::uint32_t> items = grid.cell_items(iz * grid.nx + ix);
      out.insert(out.end(), items.begin(), items.end());
    }
  }
  // A box is listed in every cell it touches, so duplicates are removed; sorting first also gives
  // the ascending order. Indices already in `out` are merged in too.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Clips the ray to the grid's bounds, then steps from column to column in the order the ray
// crosses them. With stop_at_first the result only says that something blocks; otherwise it is the
// nearest hit below max_distance.
std::optional<float> BoxGrid::march_ray(std::span<const ColliderBox> boxes, glm::vec3 origin, glm::vec3 direction,
                                        float max_distance, bool include_pass_through, bool stop_at_first) const {
  if (!(max_distance > 0.0f)) return std::nullopt;
  float start = 0.0f;
  float end = max_distance;
  const float lo[3] = {min_x, min_y - GRID_WIDEN, min_z};
  const float hi[3] = {max_x, max_y + GRID_WIDEN, max_z};
  for (int a = 0; a < 3; ++a) {
    const float o = origin[a], d = direction[a];
    // A ray parallel to this pair of planes never crosses them, so it is either between them all
    // along or misses; dividing by d would be meaningless.
    if (std::fabs(d) < 1e-7f) {
      if (!(lo[a] <= o && o <= hi[a])) return std::nullopt;
      continue;
    }
    const float t1 = (lo[a] - o) / d;
    const float t2 = (hi[a] - o) / d;
    start = max_ignoring_nan(start, min_ignoring_nan(t1, t2));
    end = min_ignoring_nan(end, max_ignoring_nan(t1, t2));
    if (start > end + 0.0001f) return std::nullopt;
  }

  const float t0 = max_ignoring_nan(start - 0.0001f, 0.0f);
  const glm::vec3 p = origin + direction * t0;
  std::uint32_t ix = cell_index(p.x - min_x, inv_cell, nx);
  std::uint32_t iz = cell_index(p.z - min_z, inv_cell, nz);
  const auto boundary = [&](std::uint32_t index, float grid_min, float o, float d) {
    if (std::fabs(d) < 1e-7f) return INF;
    // Distance to the cell's far side as seen along the ray. In cell 3 of 2 m cells from 0,
    // spanning 6 to 8, a ray at 7 with d = 0.5 leaves after (8 - 7) / 0.5 = 2.
    return (static_cast<float>(index + (d > 0.0f ? 1u : 0u)) * cell + grid_min - o) / d;
  };
  const float t_end = min_ignoring_nan(end + 0.0001f, max_distance);

  const RayFilter filter(origin, direction);
  BoxMarks visited(boxes.size());
  float best = max_distance;
  bool hit = false;
  float next_x = boundary(ix, min_x, origin.x, direction.x);
  float next_z = boundary(iz, min_z, origin.z, direction.z);
  for (;;) {
    for (std::uint32_t i : cell_items(iz * nx + ix)) {
      // A box spanning several columns is tested once, in the first one reached; its test covers
      // the whole box, so later columns add nothing.
      if (!visited.mark(i)) continue;
      const ColliderBox& box = boxes[i];
      if (box.pass_through && !include_pass_through) continue;
      if (!filter.may_hit(box.min, box.max, best)) continue;
      // No hit is recorded in this mode, so `best` is still max_distance; the returned value is
      // not the distance to the box.
      if (stop_at_first) {
        // Any hit answers, so the nearest point of this box need not be found (hits are never negative).
        if (ray_rounded_box_within(box, origin, direction, best)) return best;
        continue;
      }
      const std::optional<float> t = ray_rounded_box(origin, direction, box);
      if (t && *t >= 0.0f && *t < best) {
        best = *t;
        hit = true;
      }
    }
    const float next = min_ignoring_nan(next_x, next_z);
    // A hit may lie beyond the current column, so the march goes on until the next boundary passes
    // it: a hit at 9 found in a column left at 4 can still lose to a box at 5. A vertical ray has
    // both boundaries at infinity and ends after one column.
    if (next > min_ignoring_nan(best, t_end) + 0.001f) break;
    // Each boundary is computed from its cell index; only the axis that steps needs a new one.
    if (next_z >= next_x) {
      if (direction.x > 0.0f) {
        if (++ix >= nx) break;
      } else {
        // The index is unsigned, so the edge is checked before stepping down.
        if (ix == 0) break;
        --ix;
      }
      next_x = boundary(ix, min_x, origin.x, direction.x);
    } else {
      if (direction.z > 0.0f) {
        if (++iz >= nz) break;
      } else {
        if (iz == 0) break;
        --iz;
      }
      next_z = boundary(iz, min_z, origin.z, direction.z);
    }
  }
  if (hit) return best;
  return std::nullopt;
}

}  // namespace world
