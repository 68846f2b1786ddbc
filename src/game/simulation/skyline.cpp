/*
 * Compares a piloted drone's height with a clearance grid built from the map's arena, which is
 * costly enough to be kept between calls.
 */
#include "game/simulation/skyline.h"

#include <optional>
#include <string>

#include "game/arena/courtyard.h"
#include "base/fatal/fatal.h"
#include "game/maps/assembly.h"
#include "game/simulation/simulation.h"
#include "game/world/clearance.h"

namespace world {

namespace {

constexpr float SKYLINE_MARGIN = 0.3f;

struct CachedClearance {
  MapId map;
  ClearanceGrid grid;
};

const ClearanceGrid& clearance_for(MapId map) {
  thread_local std::optional<CachedClearance> cache;
  // The cache holds one map, so a thread that alternates between two maps rebuilds the grid on
  // every call. The returned reference is good until the same thread asks for another map.
  if (!cache || cache->map != map) {
    // The servers' match worlds use the courtyard's inset variant; the skyline is judged against it.
    const Arena arena = map == MapId::Courtyard ? arena::courtyard_arena(true) : maps::build_arena(map);
    cache = CachedClearance{map, build_clearance_grid(arena)};
  }
  return cache->grid;
}

}  // namespace

bool above_clearance(const simulation::Simulation& sim, unsigned side) {
  if (side > 1) fatal::end("index out of bounds: the len is 2 but the index is " + std::to_string(side));
  const simulation::Drone& drone = sim.drones[side];
  // Fetched before the mode and drone checks, so even a call that ends in false can build the
  // grid.
  const ClearanceGrid& grid = clearance_for(sim.map);
  if (!sim.two_v_two || !drone.active || !drone.piloted) return false;
  return drone.position.y > grid.at(drone.position.x, drone.position.z) + SKYLINE_MARGIN;
}

}  // namespace world
