#pragma once

// Bucket grids over the forest square (-200..200 m in x and z): 50 x 50 cells of 8 m, each listing
// the items whose rectangle touches it, in source order. A user computes the cell of a point with
// the same rule and checks each listed item itself.

#include <array>
#include <cstdint>
#include <vector>

#include "game/maps/forest_manifest.h"

namespace maps::forest_grid {

inline constexpr int CELLS = 50;
inline constexpr float CELL_SIZE = 8.0f;

// The column of x (or row of z): floor((c + 200) x 0.125) clamped to 0..49; not-a-number gives 0.
int cell_of(float c);
inline int cell_index(int row, int column) { return row * CELLS + column; }

template <class T>
struct BucketGrid {
  std::vector<std::vector<T>> cells = std::vector<std::vector<T>>(CELLS * CELLS);

  // Appends `item` to every cell of the rectangle [x0, x1] x [z0, z1], rows outer, columns inner.
  void add(float x0, float z0, float x1, float z1, const T& item) {
    for (int row = cell_of(z0); row <= cell_of(z1); ++row) {
      for (int column = cell_of(x0); column <= cell_of(x1); ++column) cells[cell_index(row, column)].push_back(item);
    }
  }
  const std::vector<T>& at(float x, float z) const { return cells[cell_index(cell_of(z), cell_of(x))]; }
};

using PointGrid = BucketGrid<std::array<float, 2>>;
using IndexGrid = BucketGrid<std::uint16_t>;

// Canopy points (objects whose mesh's material begins "Canopy / saffron" or "Canopy / copper"), each
// listed 5 m around; obstacle indices listed over their boxes widened by `margin`.
PointGrid canopy_grid(const forest::Manifest& manifest);
IndexGrid obstacle_grid(const forest::Manifest& manifest, float margin);

inline constexpr float CANOPY_REACH = 5.0f;
inline constexpr float FINE_MARGIN = 0.05f;
inline constexpr float COARSE_MARGIN = 1.0f;

}  // namespace maps::forest_grid

namespace maps::forest_ground {
const forest_grid::PointGrid& canopy_cells();
}

namespace maps::forest_life {
// The coarse obstacle grid (1.0 m margin) of placements, blocking and trails.
const forest_grid::IndexGrid& obstacle_cells();
}  // namespace maps::forest_life
