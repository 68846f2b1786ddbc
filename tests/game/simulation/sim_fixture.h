#pragma once

// Small arenas and helpers shared by the match tests.

#include <cmath>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace sim_test {

// An open square with one start point per side, 30 m apart along z.
inline world::Arena open_arena(float half = 40.0f) {
  world::Arena arena;
  arena.hx = half;
  arena.hz = half;
  arena.starts[0] = {glm::vec3(0.0f, 0.0f, 15.0f)};
  arena.starts[1] = {glm::vec3(0.0f, 0.0f, -15.0f)};
  arena.side_spawns = {glm::vec3(0.0f, 0.0f, 15.0f), glm::vec3(0.0f, 0.0f, -15.0f)};
  return arena;
}

inline world::ColliderBox box(glm::vec3 min, glm::vec3 max, bool pass_through = false) {
  return world::ColliderBox{min, max, pass_through};
}

// A duel already in play (warm-up over) on the arena.
inline simulation::Simulation active_duel(const world::Arena& arena, bool two_v_two = false) {
  auto sim = simulation::Simulation::create(arena, false, MapId::Switchyard, two_v_two);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = 90.0f;
  return sim;
}

// The input that keeps a fighter's current view and presses nothing.
inline simulation::FighterInput hold_still(const simulation::Fighter& f) {
  simulation::FighterInput in;
  in.yaw = f.yaw;
  in.pitch = f.pitch;
  in.drone_mode = 1;
  return in;
}

// The view that looks from one point at another.
inline void aim_at(simulation::FighterInput& in, glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  in.yaw = std::atan2(-d.x, -d.z);
  in.pitch = std::asin(d.y / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
}

template <class Kind>
int count_events(const simulation::Simulation& sim) {
  int n = 0;
  for (const auto& e : sim.events) n += std::holds_alternative<Kind>(e) ? 1 : 0;
  return n;
}

}  // namespace sim_test
