#pragma once

// Spawn rolls between rounds. The roll draws from the calling thread's own generator.

#include <cstdint>
#include <random>

#include "game/simulation/simulation.h"

namespace simulation {

// The calling thread's generator for spawn rolls.
std::mt19937_64& thread_rng();

// New `spawn_index` values: never the old index when a side has two or more start points.
void roll_spawns(Simulation& sim, const world::Arena& arena, std::mt19937_64& rng);
// Unless spawns are fixed: new spawn indices, then a fresh round on them.
void respawn_duelists(Simulation& sim, const world::Arena& arena, std::mt19937_64& rng);
// Rolls once, on the step that ended a round; returns whether it rolled.
bool reroll_spawns_between_rounds(Simulation& sim, MatchPhase phase_before_step, const world::Arena& arena,
                                  std::mt19937_64& rng);

}  // namespace simulation
