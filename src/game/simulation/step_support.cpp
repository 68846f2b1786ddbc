/*
 * Small adapters between the match steps and the geometry: hit tests become optionals, and segment
 * tests become yes or no answers from the arena's rays or the smoke marks, with no state kept
 * between calls.
 */
#include "game/simulation/step_support.h"

#include <cmath>

#include "game/simulation/body.h"
#include "game/simulation/geometry.h"
#include "game/world/arena.h"

namespace simulation::support {

std::optional<ZoneHit> body_hit(glm::vec3 origin, glm::vec3 direction, const RewoundPose& body, float max_distance) {
  const auto hit = ray_hit_zone(origin, direction, body, max_distance);
  if (hit.zone == HitZone::None) return std::nullopt;
  return ZoneHit{hit.zone, hit.distance};
}

std::optional<float> world_hit(const world::Arena& arena, glm::vec3 origin, glm::vec3 direction, float max_distance) {
  return arena.ray_cast(origin, direction, max_distance, true);
}

bool segment_blocked(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  const float d = distance(from, to);
  // The division below needs a length clearly above zero, so a tiny segment counts as open.
  if (d < 1e-4f) return false;
  return arena.ray_cast(from, (to - from) / d, d, true).has_value();
}

bool segment_in_smoke(const Simulation& sim, glm::vec3 from, glm::vec3 to) {
  return line_through_smoke(sim.marks, from, to);
}

}  // namespace simulation::support
