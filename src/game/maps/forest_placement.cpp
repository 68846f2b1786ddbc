/*
 * Picks the points where the forest's small features stand, using hashes of counters rather than a
 * running random state. Each generator walks its own candidates, such as lattice points, seed
 * objects or trunks, and keeps those that pass the tests it needs for bounds, water, obstacles and
 * grass. `build_placements` runs the generators over one `ForestGround` and collects their lists.
 * The embedded ground and its placements sit in two lazy holders, and filling the second pulls in
 * the first. A draw depends only on its counter and salt, so changing either moves the spots.
 */
#include "game/maps/forest_placement.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include "base/authored/once.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_queries.h"
#include "game/world/convert.h"

namespace maps::forest_life {

// For a fixed salt each step can be undone (odd multipliers, xor with a shifted copy), so two
// different counters never share a hash.
std::uint32_t forest_hash(std::uint32_t n, std::uint32_t salt) {
  std::uint32_t x = (n * 0x9E3779B1u) ^ std::rotl(salt * 0x85EBCA77u, 13);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return x;
}

float forest_unit(std::uint32_t n, std::uint32_t salt) {
  // Dropping 8 bits leaves 24, which a float holds exactly. The largest result is (2^24 - 1) /
  // 2^24, so rounding can never produce 1.0.
  return static_cast<float>(forest_hash(n, salt) >> 8) * 0x1.0p-24f;
}

float forest_noise(float x, float z, std::uint32_t salt) {
  const float flx = std::floor(x), flz = std::floor(z);
  // Negative cells wrap to large unsigned values, and `ix + 1` wraps back. At x = -0.25 the cell
  // is -1 with fx = 0.75, and its right corner is 0, the same corner the cell to its right starts
  // from, so the noise has no seam at zero.
  const auto ix = static_cast<std::uint32_t>(world::saturating_i32(flx));
  const auto iz = static_cast<std::uint32_t>(world::saturating_i32(flz));
  const float fx = x - flx, fz = z - flz;
  const auto corner = [salt](std::uint32_t i, std::uint32_t k) {
    return forest_unit((i * 73856093u) ^ (k * 19349663u), salt);
  };
  const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  // Smoothstep weights: 0.25 becomes 2.5 * 0.0625 = 0.156. Their slope is zero at both ends, so
  // neighbouring cells meet without a crease.
  const float sx = (3.0f - 2.0f * fx) * fx * fx, sz = (3.0f - 2.0f * fz) * fz * fz;
  const float a = lerp(corner(ix, iz), corner(ix + 1, iz), sx);
  const float b = lerp(corner(ix, iz + 1), corner(ix + 1, iz + 1), sx);
  return lerp(a, b, sz);
}

float ground_height(float x, float z) {
  return forest::terrain_height(std::clamp(x, -EDGE, EDGE), std::clamp(z, -EDGE, EDGE));
}

}  // namespace maps::forest_life

namespace maps::forest {
namespace {

using forest_life::ground_height;

constexpr float STANDING_HEADROOM = 1.5f;  // a box beginning this high above the ground never blocks

// The pointers are borrowed, so what they refer to must outlive this ground. The values follow the
// field order of `ForestGround`, and the start point's height is dropped.
ForestGround build_embedded_ground() {
  const glm::vec3 start = forest_start_point();
  return {&manifest(), &forest_life::obstacle_cells(), &forest_life::albedo_masks(), start.x, start.z};
}
constinit authored::Lazy<ForestGround> EMBEDDED_GROUND(build_embedded_ground);

}  // namespace

bool inside_scatter(float x, float z) { return std::max(std::abs(x), std::abs(z)) < SCATTER_BOUND; }

const ForestGround& embedded_ground() { return EMBEDDED_GROUND.get(); }

// With the ground at 2.0, a box beginning at 3.4 blocks and one beginning at 3.5 does not. Box
// tops are not looked at. Only the boxes in the point's bucket are tested, and those were widened
// by 1 m when bucketed, so a larger margin could miss a neighbour.
bool blocked_at(const ForestGround& ground, float x, float z, float margin) {
  const float h = ground_height(x, z);
  for (const std::uint16_t index : ground.buckets->at(x, z)) {
    const ForestObstacle& o = ground.manifest->obstacles.at(index);
    if (h + STANDING_HEADROOM > o.min[1] && o.min[0] - margin < x && x < o.max[0] + margin && o.min[2] - margin < z &&
        z < o.max[2] + margin) {
      return true;
    }
  }
  return false;
}

bool blocked_at(float x, float z, float margin) { return blocked_at(embedded_ground(), x, z, margin); }

std::vector<TrunkCentre> standing_trunks(const Manifest& manifest) {
  std::vector<TrunkCentre> out;
  for (std::size_t i = 0; i < manifest.obstacles.size(); ++i) {
    const ForestObstacle& o = manifest.obstacles[i];
    if (o.kind != "trunk") continue;
    // The centre's `y` holds world z. The manifest index is kept because `trunk_spots` needs it to
    // find the box again; it differs from the trunk's place in this list.
    if (const std::optional<glm::vec2> c = grounded_obstacle_centre(o)) out.push_back({c->x, c->y, static_cast<std::uint32_t>(i)});
  }
  return out;
}

}  // namespace maps::forest

namespace maps::forest_life {
namespace {

using forest::ForestGround;
using forest_life::ground_height;
using forest::inside_scatter;

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
constexpr float CLUMP_START_CLEARANCE = 14.0f;
constexpr float NEAR_START_CLEARANCE = 4.8f;
constexpr float CLUMP_MARGIN = 0.3f;
constexpr float MEADOW_MARGIN = 0.8f;

// Seed clumps: two tries per seed object.
constexpr float SEED_CLUMP_MIN = 1.0f;
constexpr float SEED_CLUMP_SPREAD = 2.8f;
// Shore clumps: a 27 x 67 lattice of 2.5 m over the creek's reach, 40 % of it tried.
constexpr int SHORE_ROWS = 27, SHORE_COLUMNS = 67;
// Jitters are full widths centred on the lattice point, so 2.2 means up to 1.1 m either way.
constexpr float SHORE_STEP = 2.5f, SHORE_X0 = -32.0f, SHORE_Z0 = -74.0f, SHORE_JITTER = 2.2f, SHORE_SHARE = 0.4f;
constexpr std::array<float, 2> SHORE_PROBES = {1.5f, 3.0f};
constexpr int SHORE_DIRECTIONS = 8;
// Halo clumps: ten on an ellipse around the ring's footprint.
constexpr int HALO_SPOTS = 10;
constexpr float HALO_X = 11.0f, HALO_Z = -33.0f, HALO_RX = 12.5f, HALO_RZ = 6.5f, HALO_JITTER = 0.6f;
// The start ring.
constexpr int RING_SPOTS = 8;
constexpr float RING_RADIUS = 4.3f;
// Meadows: a 131 x 131 lattice of 3 m, patches of 27 m.
constexpr int MEADOW_SIDE = 131;
constexpr float MEADOW_STEP = 3.0f, MEADOW_ORIGIN = -196.0f, MEADOW_JITTER = 2.6f, MEADOW_PATCH = 27.0f;
constexpr float MEADOW_NOISE = 0.7f, MEADOW_SPARSE = 0.02f, MEADOW_MIN_HEIGHT = 0.3f, MEADOW_SLOPE = 0.3f;
constexpr float SLOPE_PROBE = 0.6f;
// The square of 2.5 m, compared with squared distances to spare a root per trunk.
constexpr float MEADOW_TRUNK_SQUARED = 6.25f;
// Trunk spots.
constexpr float TRUNK_SHARE = 0.35f, TRUNK_GAP = 0.35f, TRUNK_GAP_SPREAD = 0.4f;

float distance(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

bool grass(const ForestGround& g, float x, float z) { return grass_at(*g.masks, x, z); }

bool dry(float x, float z) { return ground_height(x, z) >= WATER_LINE; }

// Central differences over 1.2 m, taking the steeper of the two axes rather than the length of the
// gradient. A rise of 0.36 m across the probe gives 0.3, the meadow limit.
float slope_at(float x, float z) {
  const float sx = std::abs(ground_height(x + SLOPE_PROBE, z) - ground_height(x - SLOPE_PROBE, z));
  const float sz = std::abs(ground_height(x, z + SLOPE_PROBE) - ground_height(x, z - SLOPE_PROBE));
  return std::max(sx, sz) / (2.0f * SLOPE_PROBE);
}

// The distance to the start is not tested here; `build_placements` removes clumps that are too
// close afterwards.
void seed_clumps(const ForestGround& g, std::vector<Spot>& out) {
  std::uint32_t i = 0;
  for (const auto& object : g.manifest->objects) {
    if (!forest::is_amber_seed(*g.manifest, object)) continue;
    for (std::uint32_t k = 0; k < 2; ++k) {
      // Salts 1 and 2 serve the angles and 3 and 4 the radii, so the two tries draw independently.
      // The radius runs from 1.0 to 3.8 m.
      const float angle = forest_unit(i, k + 1) * TAU;
      const float radius = SEED_CLUMP_MIN + forest_unit(i, k + 3) * SEED_CLUMP_SPREAD;
      const float x = object.position[0] + radius * std::cos(angle), z = object.position[2] + radius * std::sin(angle);
      if (inside_scatter(x, z) && dry(x, z) && !forest::blocked_at(g, x, z, CLUMP_MARGIN) && grass(g, x, z)) {
        out.push_back({x, z});
      }
    }
    // Counts amber seeds only, whether or not a try succeeded, so other objects in the manifest do
    // not shift the draws.
    ++i;
  }
}

// Sixteen samples at most, on two circles around the point. Water lying wholly between the samples
// goes unnoticed.
bool water_near(float x, float z) {
  for (int d = 0; d < SHORE_DIRECTIONS; ++d) {
    const float a = static_cast<float>(d) * TAU / static_cast<float>(SHORE_DIRECTIONS);
    for (const float reach : SHORE_PROBES) {
      if (!dry(x + reach * std::cos(a), z + reach * std::sin(a))) return true;
    }
  }
  return false;
}

void shore_clumps(const ForestGround& g, std::vector<Spot>& out) {
  for (int r = 0; r < SHORE_ROWS; ++r) {
    for (int c = 0; c < SHORE_COLUMNS; ++c) {
      // Unique per lattice point because there are fewer than 100 columns. Row 2, column 10 gives
      // n = 210 and a point near (-27, -49).
      const auto n = static_cast<std::uint32_t>(r * 100 + c);
      if (!(forest_unit(n, 7) < SHORE_SHARE)) continue;
      const float x = static_cast<float>(r) * SHORE_STEP + SHORE_X0 + (forest_unit(n, 5) - 0.5f) * SHORE_JITTER;
      const float z = static_cast<float>(c) * SHORE_STEP + SHORE_Z0 + (forest_unit(n, 6) - 0.5f) * SHORE_JITTER;
      // The tests stop at the first failure, so the many samples of `water_near` are taken only
      // for points that passed the rest.
      if (inside_scatter(x, z) && dry(x, z) && !forest::blocked_at(g, x, z, CLUMP_MARGIN) && grass(g, x, z) &&
          water_near(x, z) && distance(x, z, g.start_x, g.start_z) >= CLUMP_START_CLEARANCE) {
        out.push_back({x, z});
      }
    }
  }
}

void halo_clumps(const ForestGround& g, std::vector<Spot>& out) {
  for (std::uint32_t k = 0; k < HALO_SPOTS; ++k) {
    // The jitter only moves a spot forward, by less than 0.6 of its 36 degree step. Spot 3 lies
    // between 108 and 129.6 degrees and spot 4 starts at 144, so they keep their order. These are
    // angles before the ellipse stretches them.
    const float angle = (static_cast<float>(k) + forest_unit(k, 8) * HALO_JITTER) * TAU / static_cast<float>(HALO_SPOTS);
    const float x = HALO_X + HALO_RX * std::cos(angle), z = HALO_Z + HALO_RZ * std::sin(angle);
    // Unlike the seed and shore clumps, these need no grass.
    if (inside_scatter(x, z) && dry(x, z) && !forest::blocked_at(g, x, z, CLUMP_MARGIN)) out.push_back({x, z});
  }
}

std::vector<Spot> start_ring(const ForestGround& g) {
  std::vector<Spot> out;
  for (int k = 0; k < RING_SPOTS; ++k) {
    // The half step puts the first spot at 22.5 degrees, with the others 45 degrees apart. Blocked
    // or wet spots are left out, not moved.
    const float angle = (static_cast<float>(k) + 0.5f) * TAU / static_cast<float>(RING_SPOTS);
    const float x = g.start_x + RING_RADIUS * std::cos(angle), z = g.start_z + RING_RADIUS * std::sin(angle);
    if (inside_scatter(x, z) && dry(x, z) && !forest::blocked_at(g, x, z, 0.0f)) out.push_back({x, z});
  }
  return out;
}

// Rounding centres the patches on multiples of 27 m, the corners of the meadow noise's cells: 40 /
// 27 = 1.48 falls in patch 1, which covers about 13.5 to 40.5.
std::int32_t patch_of(float v) { return world::saturating_i32(std::round(v / MEADOW_PATCH)); }

bool meadow_keeps(const ForestGround& g, const std::vector<forest::TrunkCentre>& trunks, std::uint32_t n, float x,
                  float z) {
  // Broad meadows grow where the noise is high; elsewhere about 2 % of the points survive as
  // stragglers.
  if (!(forest_noise(x / MEADOW_PATCH, z / MEADOW_PATCH, 63) >= MEADOW_NOISE || forest_unit(n, 64) < MEADOW_SPARSE)) {
    return false;
  }
  if (!inside_scatter(x, z) || !dry(x, z) || forest::blocked_at(g, x, z, MEADOW_MARGIN)) return false;
  // Written as negated comparisons so that a NaN height or slope rejects the point.
  if (!(ground_height(x, z) >= MEADOW_MIN_HEIGHT) || !(slope_at(x, z) <= MEADOW_SLOPE) || !grass(g, x, z)) return false;
  if (!(distance(x, z, g.start_x, g.start_z) >= NEAR_START_CLEARANCE)) return false;
  // Scans the whole trunk list, so it comes after the tests that reject a point sooner.
  for (const auto& t : trunks) {
    const float dx = x - t.x, dz = z - t.z;
    if (dx * dx + dz * dz < MEADOW_TRUNK_SQUARED) return false;
  }
  return true;
}

std::vector<MeadowSpot> meadow_spots(const ForestGround& g, const std::vector<forest::TrunkCentre>& trunks) {
  std::vector<MeadowSpot> out;
  for (int gx = 0; gx < MEADOW_SIDE; ++gx) {
    for (int gz = 0; gz < MEADOW_SIDE; ++gz) {
      // Unique while the side stays below 1000. The outermost points can be jittered past the
      // scatter square, and `meadow_keeps` drops them.
      const auto n = static_cast<std::uint32_t>(gx * 1000 + gz);
      const float x = static_cast<float>(gx) * MEADOW_STEP + MEADOW_ORIGIN + (forest_unit(n, 61) - 0.5f) * MEADOW_JITTER;
      const float z = static_cast<float>(gz) * MEADOW_STEP + MEADOW_ORIGIN + (forest_unit(n, 62) - 0.5f) * MEADOW_JITTER;
      if (!meadow_keeps(g, trunks, n, x, z)) continue;
      const auto rx = static_cast<std::uint32_t>(patch_of(x)), rz = static_cast<std::uint32_t>(patch_of(z));
      // Hashes the patch, not the point, so neighbours share a variant. The mask keeps the two low
      // bits, giving 0 to 3.
      const auto variant = static_cast<std::uint8_t>(forest_hash((rx * 73856093u) ^ (rz * 19349663u), 65) & 3u);
      out.push_back({x, z, variant});
    }
  }
  return out;
}

// `trunks` must come from the same manifest as `g`, since its obstacle indices are looked up
// there.
std::vector<Spot> trunk_spots(const ForestGround& g, const std::vector<forest::TrunkCentre>& trunks) {
  std::vector<Spot> out;
  for (std::uint32_t t = 0; t < trunks.size(); ++t) {
    if (!(forest_unit(t, 71) < TRUNK_SHARE)) continue;
    const forest::ForestObstacle& o = g.manifest->obstacles.at(trunks[t].obstacle);
    const float angle = forest_unit(t, 72) * TAU;
    // Half the box's wider side plus 0.35 to 0.75 m: a 1.2 by 0.8 box gives 0.95 to 1.35. Beside a
    // wide box a diagonal spot can still land inside: a 4 by 4 box has its corners 2.83 out, while
    // the reach starts at 2.35. `open_ground` then rejects it.
    const float reach = std::max(o.max[0] - o.min[0], o.max[2] - o.min[2]) * 0.5f + TRUNK_GAP +
                        forest_unit(t, 73) * TRUNK_GAP_SPREAD;
    const float x = trunks[t].x + reach * std::cos(angle), z = trunks[t].z + reach * std::sin(angle);
    if (forest::open_ground(g, x, z) && distance(x, z, g.start_x, g.start_z) >= NEAR_START_CLEARANCE) {
      out.push_back({x, z});
    }
  }
  return out;
}

// Only the scatter bound is tested, so a canopy over water or an obstacle still gets its spot.
std::vector<CanopySpot> canopy_spots(const forest::Manifest& m) {
  std::vector<CanopySpot> out;
  for (const forest::CanopySite& site : forest::canopy_sites(m)) {
    const float x = site.position[0], z = site.position[2];
    if (inside_scatter(x, z)) out.push_back({x, z, static_cast<std::uint8_t>(site.saffron ? 1 : 0)});
  }
  return out;
}

LifePlacements build_embedded() { return build_placements(forest::embedded_ground()); }
constinit authored::Lazy<LifePlacements> PLACEMENTS(build_embedded);

}  // namespace

// All three pointers of `g` must be set; they are followed without a check.
LifePlacements build_placements(const forest::ForestGround& g) {
  LifePlacements p;
  seed_clumps(g, p.clump_spots);
  shore_clumps(g, p.clump_spots);
  halo_clumps(g, p.clump_spots);
  // Needed for the seed and halo clumps; the shore clumps have already passed this test.
  std::erase_if(p.clump_spots, [&](const Spot& s) { return distance(s.x, s.z, g.start_x, g.start_z) < CLUMP_START_CLEARANCE; });
  p.start_ring = start_ring(g);
  const std::vector<forest::TrunkCentre> trunks = forest::standing_trunks(*g.manifest);
  p.meadow_spots = meadow_spots(g, trunks);
  p.trunk_spots = trunk_spots(g, trunks);
  p.canopy_spots = canopy_spots(*g.manifest);
  return p;
}

const LifePlacements& placements() { return PLACEMENTS.get(); }

}  // namespace maps::forest_life
