#pragma once

// Internal helpers of the match steps: the arena and body questions they ask in one form.

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "game/simulation/checked.h"
#include "game/simulation/hit_zone.h"
#include "game/simulation/simulation.h"

namespace simulation::support {

// The other side of a side index (checked).
inline std::size_t other(std::size_t side) { return checked_side(side) ^ 1u; }

struct ZoneHit {
  HitZone zone = HitZone::None;
  float distance = 0.0f;
};
// The zone a ray strikes on a body within `max_distance`, none when no zone counts.
std::optional<ZoneHit> body_hit(glm::vec3 origin, glm::vec3 direction, const RewoundPose& body, float max_distance);

// Distance of the nearest arena hit (thin cover counted) along a unit direction within `max_distance`.
std::optional<float> world_hit(const world::Arena& arena, glm::vec3 origin, glm::vec3 direction, float max_distance);

// The segment runs into the arena (skipped when shorter than 1e-4).
bool segment_blocked(const world::Arena& arena, glm::vec3 from, glm::vec3 to);
// The segment passes through a smoke cloud.
bool segment_in_smoke(const Simulation& sim, glm::vec3 from, glm::vec3 to);

inline bool alive(const Fighter& f) { return f.health > 0; }

template <class List>
void keep_newest(List& list, std::size_t cap) {
  while (list.size() > cap) list.erase(list.begin());
}

inline std::uint8_t saturating_increment(std::uint8_t v) { return v == 255 ? v : static_cast<std::uint8_t>(v + 1); }

inline std::uint16_t saturating_damage(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(value);
}

inline void take_damage(Fighter& f, std::uint16_t damage) {
  f.health = damage >= f.health ? 0 : static_cast<std::uint16_t>(f.health - damage);
}

}  // namespace simulation::support
