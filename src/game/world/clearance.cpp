/*
 * Spreads the tops of an arena's boxes and ramps over a height map in one build, then answers
 * point lookups from it. Each cell starts at 0 and is raised, never lowered, so the order of boxes
 * and ramps does not matter.
 */
#include "game/world/clearance.h"

#include <algorithm>
#include <cmath>

#include "game/world/arena.h"
#include "game/world/convert.h"

namespace world {

namespace {

constexpr float CLEARANCE_REACH = 8.0f;

}  // namespace

ClearanceGrid build_clearance_grid(const Arena& arena) {
  ClearanceGrid g;
  g.origin_x = -arena.hx;
  g.origin_z = -arena.hz;
  // At least one cell, so that w - 1 cannot wrap; hx = 10.25 gives ceil(20.5) = 21 cells.
  g.w = std::max<std::uint32_t>(saturating_u32(std::ceil(2.0f * arena.hx)), 1);
  g.d = std::max<std::uint32_t>(saturating_u32(std::ceil(2.0f * arena.hz)), 1);
  g.tops.assign(std::size_t{g.w} * g.d, 0.0f);

  // The clamped index range is a rectangle around the widened footprint; the distance test then
  // rounds its corners. A cell centre 6 m out on both axes is about 8.49 m away and is skipped.
  const auto raise = [&](float min_x, float max_x, float min_z, float max_z, float top) {
    const std::uint32_t i0 = floor_index(min_x - CLEARANCE_REACH + arena.hx, g.w - 1);
    const std::uint32_t i1 = floor_index(max_x + CLEARANCE_REACH + arena.hx, g.w - 1);
    const std::uint32_t j0 = floor_index(min_z - CLEARANCE_REACH + arena.hz, g.d - 1);
    const std::uint32_t j1 = floor_index(max_z + CLEARANCE_REACH + arena.hz, g.d - 1);
    for (std::uint32_t j = j0; j <= j1; ++j) {
      for (std::uint32_t i = i0; i <= i1; ++i) {
        const float cx = static_cast<float>(i) + 0.5f - arena.hx;
        const float cz = static_cast<float>(j) + 0.5f - arena.hz;
        const float dx = cx - std::clamp(cx, min_x, max_x);
        const float dz = cz - std::clamp(cz, min_z, max_z);
        float& cell = g.tops[std::size_t{j} * g.w + i];
        if (std::sqrt(dx * dx + dz * dz) <= CLEARANCE_REACH && top > cell) cell = top;
      }
    }
  };
  for (const ColliderBox& b : arena.boxes) raise(b.min.x, b.max.x, b.min.z, b.max.z, b.max.y);
  for (const Ramp& r : arena.ramps) raise(r.x0, r.x1, r.z0, r.z1, std::fmax(r.y0, r.y1));
  return g;
}

float ClearanceGrid::at(float x, float z) const {
  // Points outside the map read the nearest edge cell.
  const std::uint32_t i = floor_index(x - origin_x, w - 1);
  const std::uint32_t j = floor_index(z - origin_z, d - 1);
  return tops[std::size_t{j} * w + i];
}

}  // namespace world
