/*
 * Supplies the forest's terrain and turns wished x-z points into clear places to stand. The site
 * and start functions take one ForestTerrain, then pass each wish to find_clear_ground, which
 * tries points at growing distances and asks blocked about each. forest::terrain_height stands
 * apart from that path and reads the height grid directly.
 */
#include "game/maps/forest_ground.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/maps/forest_manifest.h"
#include "game/maps/forest_sites.h"

namespace maps {
namespace {

constexpr int TRIES = 160;
constexpr float GOLDEN_ANGLE = 2.399963f;
constexpr int TRIES_PER_METRE = 16;
constexpr float FLAT = 0.035f;       // an obstacle no higher than this above the ground never blocks
constexpr float HEADROOM = 1.8f;     // nor one that begins this high above it
constexpr float CLEARANCE = 0.8f;

using forest_sites::DEN_SITES;
using forest_sites::RING_SITES;
using forest_sites::START_WISH;
constexpr float PAIR_STEP = 2.0f;

bool blocked(const std::vector<world::ColliderBox>& obstacles, float cx, float cz, float h) {
  for (const world::ColliderBox& box : obstacles) {
    // With the ground at 2.0, a box topping out at 2.035 or lower, or starting at 3.8 or higher,
    // is ignored.
    if (h >= box.max.y - FLAT || box.min.y >= h + HEADROOM) continue;
    // Clamping the centre to the box finds the nearest footprint point; inside the footprint the
    // distance is 0, which blocks.
    const float dx = std::clamp(cx, box.min.x, box.max.x) - cx;
    const float dz = std::clamp(cz, box.min.z, box.max.z) - cz;
    if (std::sqrt(dx * dx + dz * dz) <= CLEARANCE) return true;
  }
  return false;
}

template <std::size_t N>
std::vector<glm::vec3> sites_on_clear_ground(MapId map, const std::array<std::array<float, 2>, N>& wishes) {
  if (map != MapId::LanternWilds) return {};
  const ForestTerrain terrain = forest_terrain();
  std::vector<glm::vec3> out;
  for (const auto& w : wishes) out.push_back(find_clear_ground(terrain.heights, terrain.obstacles, w[0], w[1]));
  return out;
}

}  // namespace

namespace {

// The shared grid as a height field: 1 m cells from (-200, -200).
world::HeightField forest_field() {
  return world::HeightField::borrow(forest::heights(), forest::HEIGHT_GRID_SIDE, -200.0f, 1.0f);
}

}  // namespace

// The height field's query written out for the forest's grid alone (the same values to the bit, a
// test holds them together): called per placement, per ground sound and per bot probe.
float forest::terrain_height(float x, float z) {
  constexpr std::uint32_t SIDE = forest::HEIGHT_GRID_SIDE;
  constexpr float HALF = 0.5f * static_cast<float>(SIDE - 1);
  static const float* const grid = forest::heights().data();
  const auto coord = [](float w) {
    const float u = w + HALF;
    return u > 0.0f ? std::min(u, 2.0f * HALF) : 0.0f;  // not-a-number too
  };
  const float u = coord(x), v = coord(z);
  // Stopping at SIDE - 2 keeps the right and lower neighbours within the grid: on the far edge fu
  // becomes 1 instead of i moving on.
  const std::uint32_t i = std::min(static_cast<std::uint32_t>(u), SIDE - 2);
  const std::uint32_t j = std::min(static_cast<std::uint32_t>(v), SIDE - 2);
  const float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
  const float* h = grid + std::size_t{j} * SIDE + i;
  const float h00 = h[0], h10 = h[1], h01 = h[SIDE], h11 = h[SIDE + 1];
  // Each cell is two flat triangles split along the h10 to h01 diagonal. Heights h00 = 1, h10 = 2
  // and h01 = 3 at fu = 0.25, fv = 0.5 give 1 + 0.25 + 1 = 2.25.
  if (fu + fv <= 1.0f) return h00 + fu * (h10 - h00) + fv * (h01 - h00);
  return h11 + (1.0f - fu) * (h01 - h11) + (1.0f - fv) * (h10 - h11);
}

// Each call copies the whole obstacle list, so code with several wishes should fetch the terrain
// once, as sites_on_clear_ground does.
ForestTerrain forest_terrain() {
  ForestTerrain terrain{forest_field(), {}};
  const auto& obstacles = forest::manifest().obstacles;
  terrain.obstacles.reserve(obstacles.size());
  for (const auto& o : obstacles) {
    terrain.obstacles.push_back({glm::vec3(o.min[0], o.min[1], o.min[2]), glm::vec3(o.max[0], o.max[1], o.max[2]), false});
  }
  return terrain;
}

glm::vec3 find_clear_ground(const world::HeightField& heights, const std::vector<world::ColliderBox>& obstacles,
                            float x, float z) {
  if (obstacles.empty()) return {x, heights.height_at(x, z), z};
  glm::vec3 candidate{x, 0.0f, z};
  for (int i = 0; i < TRIES; ++i) {
    // The integer division keeps r at 0 for the first 16 tries, so the wished point comes first;
    // tries 16 to 31 circle it at 1 m and the last 16 at 9 m.
    const auto r = static_cast<float>(i / TRIES_PER_METRE);
    const float a = static_cast<float>(i) * GOLDEN_ANGLE;
    const float cx = x + r * std::cos(a), cz = z + r * std::sin(a);
    const float h = heights.height_at(cx, cz);
    candidate = {cx, h, cz};
    if (!blocked(obstacles, cx, cz, h)) return candidate;
  }
  // When no try is clear, the result is the last point tried, which is still blocked.
  return candidate;
}

std::vector<glm::vec3> forest_spawn_sites(MapId map) { return sites_on_clear_ground(map, RING_SITES); }
std::vector<glm::vec3> forest_den_sites(MapId map) { return sites_on_clear_ground(map, DEN_SITES); }

glm::vec3 forest_start_point() {
  const ForestTerrain terrain = forest_terrain();
  return find_clear_ground(terrain.heights, terrain.obstacles, START_WISH[0], START_WISH[1]);
}

glm::vec3 forest_start_pair() {
  const ForestTerrain terrain = forest_terrain();
  const glm::vec3 p = find_clear_ground(terrain.heights, terrain.obstacles, START_WISH[0], START_WISH[1]);
  const float length = std::sqrt(p.x * p.x + p.z * p.z);
  float nx = 0.0f, nz = 0.0f;
  // The second wish lies 2 m from the first start toward the origin: p at x = 6, z = 8 gives (4.8,
  // 6.4). At the origin itself the direction stays zero and the wish is p.
  if (length > 0.0f && std::isfinite(length)) nx = p.x / length, nz = p.z / length;
  return find_clear_ground(terrain.heights, terrain.obstacles, p.x - PAIR_STEP * nx, p.z - PAIR_STEP * nz);
}

}  // namespace maps
