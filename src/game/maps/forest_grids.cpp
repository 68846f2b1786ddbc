/*
 * Fills bucket grids from the forest manifest and keeps one canopy grid and one obstacle grid,
 * each built on first use. Insertion and lookup both clamp through cell_of, so a point inside an
 * item's rectangle finds that item even beyond the edge of the forest square.
 */
#include "game/maps/forest_grids.h"

#include <cmath>

#include "base/authored/once.h"
#include "game/maps/forest_queries.h"

namespace maps::forest_grid {

int cell_of(float c) {
  // A coordinate of 13 gives floor(213 x 0.125) = 26. The limits are tested while the value is
  // still a float, because converting one that int cannot hold is undefined.
  const float cell = std::floor((c + 200.0f) * 0.125f);
  if (!(cell > 0.0f)) return 0;  // negative or not a number
  if (cell > static_cast<float>(CELLS - 1)) return CELLS - 1;
  return static_cast<int>(cell);
}

PointGrid canopy_grid(const forest::Manifest& manifest) {
  PointGrid grid;
  for (const forest::CanopySite& site : forest::canopy_sites(manifest)) {
    const float x = site.position[0], z = site.position[2];
    grid.add(x - CANOPY_REACH, z - CANOPY_REACH, x + CANOPY_REACH, z + CANOPY_REACH, {x, z});
  }
  return grid;
}

IndexGrid obstacle_grid(const forest::Manifest& manifest, float margin) {
  IndexGrid grid;
  for (std::size_t i = 0; i < manifest.obstacles.size(); ++i) {
    const auto& o = manifest.obstacles[i];
    // The index is stored in 16 bits, so the manifest may hold at most 65536 obstacles.
    grid.add(o.min[0] - margin, o.min[2] - margin, o.max[0] + margin, o.max[2] + margin, static_cast<std::uint16_t>(i));
  }
  return grid;
}

}  // namespace maps::forest_grid

namespace maps::forest_ground {
namespace {
forest_grid::PointGrid build() { return forest_grid::canopy_grid(forest::manifest()); }
constinit authored::Lazy<forest_grid::PointGrid> CANOPY_CELLS(build);
}  // namespace
const forest_grid::PointGrid& canopy_cells() { return CANOPY_CELLS.get(); }
}  // namespace maps::forest_ground

namespace maps::forest_life {
namespace {
forest_grid::IndexGrid build() { return forest_grid::obstacle_grid(forest::manifest(), forest_grid::COARSE_MARGIN); }
constinit authored::Lazy<forest_grid::IndexGrid> OBSTACLE_CELLS(build);
}  // namespace
const forest_grid::IndexGrid& obstacle_cells() { return OBSTACLE_CELLS.get(); }
}  // namespace maps::forest_life
