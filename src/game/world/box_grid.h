#pragma once

// A uniform grid over the horizontal plane listing which collider boxes touch each cell, so that ray,
// floor and body queries over large arenas visit only the boxes near them.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "game/world/convert.h"

namespace world {

struct ColliderBox;

// Visited marks of one query: a 4096-bit set on the stack, a heap set above that many boxes.
class BoxMarks {
 public:
  explicit BoxMarks(std::size_t box_count);
  // Marks box i; false when it was already marked.
  bool mark(std::uint32_t i) {
    std::uint64_t& word = words_[i >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (i & 63);
    if (word & bit) return false;
    word |= bit;
    return true;
  }

 private:
  std::array<std::uint64_t, 64> local_;  // only the words of box_count bits are cleared
  std::vector<std::uint64_t> heap_;
  std::uint64_t* words_ = nullptr;
};

// How far the grid reaches past its boxes, and each box and region past its own edges, metres.
inline constexpr float GRID_WIDEN = 0.001f;

// The clamped cell index of a coordinate (signed floor, negative gives 0).
inline std::uint32_t cell_index(float offset, float inv_cell, std::uint32_t count) {
  return floor_index(offset * inv_cell, count - 1);
}

struct BoxGrid {
  bool has_watched = false;
  std::uint32_t watched = 0;  // first pass-through box
  std::vector<std::uint32_t> cell_starts;
  std::vector<std::uint32_t> items;
  std::vector<std::uint32_t> pass_boxes;
  std::uint64_t fingerprint = 0;
  // The boxes the fingerprint was taken from, bit for bit, as the grid was built: while they and the
  // fingerprint are unchanged, the list still has that fingerprint without hashing it again.
  std::uint64_t built_fingerprint = 0;
  std::array<std::array<std::uint32_t, 7>, 4> fingerprinted{};
  std::uint32_t box_count = 0;
  std::uint32_t nx = 1, nz = 1;
  float min_x = 0.0f, max_x = 0.0f;
  float min_y = 0.0f, max_y = 0.0f;
  float min_z = 0.0f, max_z = 0.0f;
  float cell = 2.0f;
  float inv_cell = 0.5f;

  std::span<const std::uint32_t> cell_items(std::uint32_t c) const {
    return {items.data() + cell_starts[c], items.data() + cell_starts[c + 1]};
  }
  std::span<const std::uint32_t> cell_boxes(float x, float z) const;
  // The index of the cell whose boxes cell_boxes(x, z) gives; none off the grid (where it gives none).
  std::optional<std::uint32_t> cell_of(float x, float z) const;

  // The box part of ray_cast (stop_at_first false) and of ray_blocked (stop_at_first true: only whether
  // a value comes back counts, not the value).
  std::optional<float> march_ray(std::span<const ColliderBox> boxes, glm::vec3 origin, glm::vec3 direction,
                                 float max_distance, bool include_pass_through, bool stop_at_first) const;

  // The cell index range covering x0..x1 by z0..z1; none when the rectangle misses the grid.
  struct CellRange {
    std::uint32_t ix0, ix1, iz0, iz1;
  };
  std::optional<CellRange> region_cells(float x0, float z0, float x1, float z1) const;

  // Calls visit(index) for each box of the cells covering the rectangle, once each, ascending.
  template <class Visit>
  void for_each_region_box(std::size_t box_total, float x0, float z0, float x1, float z1, Visit&& visit) const;
};

// With `cell` above 0 the cells are of that many metres (at most 128 along an axis: the last ones take the
// rest), otherwise sized by the boxes' spread and count; any cell size gives every query the same answers.
BoxGrid build_box_grid(std::span<const ColliderBox> boxes, float cell = 0.0f);
// Whether the box list still has the grid's fingerprint.
bool fingerprint_matches(const BoxGrid& grid, std::span<const ColliderBox> boxes);
std::uint64_t box_list_fingerprint(std::span<const ColliderBox> boxes, bool has_watched, std::uint32_t watched);

// Gathers the region's candidates when more than four cells are involved (sorted, unique).
void gather_region_boxes(const BoxGrid& grid, std::size_t box_total, const BoxGrid::CellRange& range,
                         std::vector<std::uint32_t>& out);

// Per point and region of the hot loops, so inline.
inline std::optional<std::uint32_t> BoxGrid::cell_of(float x, float z) const {
  if (!(min_x <= x && x <= max_x && min_z <= z && z <= max_z)) return std::nullopt;
  return cell_index(z - min_z, inv_cell, nz) * nx + cell_index(x - min_x, inv_cell, nx);
}

inline std::span<const std::uint32_t> BoxGrid::cell_boxes(float x, float z) const {
  const std::optional<std::uint32_t> c = cell_of(x, z);
  return c ? cell_items(*c) : std::span<const std::uint32_t>{};
}

inline std::optional<BoxGrid::CellRange> BoxGrid::region_cells(float x0, float z0, float x1, float z1) const {
  if (!(x1 >= min_x && x0 <= max_x && z1 >= min_z && z0 <= max_z)) return std::nullopt;
  return CellRange{cell_index(x0 - GRID_WIDEN - min_x, inv_cell, nx), cell_index(x1 + GRID_WIDEN - min_x, inv_cell, nx),
                   cell_index(z0 - GRID_WIDEN - min_z, inv_cell, nz), cell_index(z1 + GRID_WIDEN - min_z, inv_cell, nz)};
}

template <class Visit>
void BoxGrid::for_each_region_box(std::size_t box_total, float x0, float z0, float x1, float z1,
                                  Visit&& visit) const {
  const std::optional<CellRange> range = region_cells(x0, z0, x1, z1);
  if (!range) return;
  const std::uint32_t cells = (range->ix1 - range->ix0 + 1) * (range->iz1 - range->iz0 + 1);
  if (cells == 1) {
    for (std::uint32_t i : cell_items(range->iz0 * nx + range->ix0)) visit(i);
    return;
  }
  if (cells <= 4) {
    // Merge up to four sorted lists without duplicates.
    std::array<std::span<const std::uint32_t>, 4> lists{};
    std::size_t count = 0;
    for (std::uint32_t iz = range->iz0; iz <= range->iz1; ++iz) {
      for (std::uint32_t ix = range->ix0; ix <= range->ix1; ++ix) lists[count++] = cell_items(iz * nx + ix);
    }
    std::array<std::size_t, 4> at{};
    for (;;) {
      std::uint32_t next = UINT32_MAX;
      for (std::size_t k = 0; k < count; ++k) {
        if (at[k] < lists[k].size()) next = std::min(next, lists[k][at[k]]);
      }
      if (next == UINT32_MAX) return;
      for (std::size_t k = 0; k < count; ++k) {
        if (at[k] < lists[k].size() && lists[k][at[k]] == next) ++at[k];
      }
      visit(next);
    }
  }
  if (box_total <= 4096) {
    std::array<std::uint64_t, 64> seen{};
    for (std::uint32_t iz = range->iz0; iz <= range->iz1; ++iz) {
      for (std::uint32_t ix = range->ix0; ix <= range->ix1; ++ix) {
        for (std::uint32_t i : cell_items(iz * nx + ix)) seen[i >> 6] |= std::uint64_t{1} << (i & 63);
      }
    }
    for (std::uint32_t w = 0; w < seen.size(); ++w) {
      std::uint64_t bits = seen[w];
      while (bits != 0) {
        const int b = std::countr_zero(bits);
        bits &= bits - 1;
        visit(w * 64 + static_cast<std::uint32_t>(b));
      }
    }
    return;
  }
  std::vector<std::uint32_t> gathered;
  gather_region_boxes(*this, box_total, *range, gathered);
  for (std::uint32_t i : gathered) visit(i);
}

}  // namespace world
