#pragma once

// Survival: fighter 0 holds out against a swarm of hovering drones that keep spawning, faster and
// faster; on the forest map they spawn in rings around the player. The run ends when the player dies.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"
#include "game/warmup/range.h"

namespace survival {

struct Run {
  std::vector<warmup::Drone> drones;  // at most 6; a dead record is reused by the next spawn
  std::vector<glm::vec3> anchors;     // spawn points (not used on the forest map)
  std::uint64_t live_count = 0;
  float clock = 0.0f;
  std::uint32_t kills = 0;  // saturating
  float spawn_timer = 4.0f;
  std::uint32_t spawns = 0;
  std::uint64_t shot_counter = 0;
  float final_time = 0.0f;
  std::uint8_t active = 0;
  std::uint8_t forest = 0;
  std::uint8_t over = 0;
  std::uint8_t hold = 0;  // the step does nothing while set
};

// Lifts floor points into free air, in place: each keeps x and z and hangs 1.7 to 3.2 m above its floor
// (1.2 to 2.7 m above a base 0.5 over it, by the ceiling overhead); over a hole the point's own height
// stands for the floor.
std::vector<glm::vec3> measure_headroom(std::vector<glm::vec3> points, const world::Arena& arena);

simulation::Simulation start(Run& run, const world::Arena& arena, MapId map);
std::vector<warmup::Event> step(Run& run, simulation::Simulation& sim, const world::Arena& arena, float dt);
// Tests fighter 0's shots of this step against the live swarm.
std::vector<warmup::Event> shot_hits(Run& run, simulation::Simulation& sim);
// Back to idle.
void clear(Run& run);
// The survival check's set-up: one still drone 14 m along the fighter's view.
void place_check_drone(Run& run, const simulation::Fighter& fighter);
// The survival check's shot: one straight shot 14 m from fighter 0's eye along its view, without the
// rifle's spread, tested against the swarm like the step's own shots.
std::vector<warmup::Event> check_shot(Run& run, simulation::Simulation& sim);

}  // namespace survival
