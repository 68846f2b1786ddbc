/*
 * Turns each wished x-z point into a start through find_clear_ground, using one copy of the
 * terrain and its obstacles. The result goes into a single Arena that FOREST_ARENA holds and
 * arena() hands out.
 */
#include "game/maps/forest_arena.h"

#include <array>

#include "base/authored/once.h"
#include "game/maps/forest_ground.h"

namespace maps::forest {
namespace {

constexpr std::array<float, 2> SPAWN_A = {-6, 61};
constexpr std::array<float, 2> SPAWN_B = {11, -35};
// Further starts of side 1, after its spawn point (side 0 starts at its spawn point only).
constexpr std::array<std::array<float, 2>, 6> MORE_STARTS = {{{-30, 35}, {25, 25}, {45, -20}, {-40, -35}, {80, -80}, {-90, 90}}};
constexpr float HALF_EXTENT = 200.0f;

constinit authored::Lazy<world::Arena> FOREST_ARENA(build_forest_arena);

}  // namespace

world::Arena build_forest_arena() {
  ForestTerrain terrain = forest_terrain();
  auto clear = [&](std::array<float, 2> wish) { return find_clear_ground(terrain.heights, terrain.obstacles, wish[0], wish[1]); };
  world::Arena arena;
  const glm::vec3 a = clear(SPAWN_A), b = clear(SPAWN_B);
  arena.starts[0].push_back(a);
  arena.starts[1].push_back(b);
  for (const auto& wish : MORE_STARTS) arena.starts[1].push_back(clear(wish));
  arena.side_spawns = {a, b};
  arena.hx = HALF_EXTENT;
  arena.hz = HALF_EXTENT;
  arena.terrain = terrain.heights;
  // The move takes the vector that clear reads by reference, so each clear call has to come before
  // this line. The box count below is read from arena.boxes for the same reason.
  arena.boxes = std::move(terrain.obstacles);
  if (arena.boxes.size() >= world::BOX_GRID_MIN_BOXES) arena.ensure_box_grid();
  return arena;
}

const world::Arena& arena() { return FOREST_ARENA.get(); }

}  // namespace maps::forest
