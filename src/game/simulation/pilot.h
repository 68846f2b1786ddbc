#pragma once

// Small rules about a side's drone that the pilot step, the snapshot encoder and the dedicated runner ask.

#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"

namespace world {
struct ClearanceGrid;
}

namespace simulation::pilot {

// The drone is sheltered under a roof with a clear way back to its formation slot.
bool covered_near_slot(const Simulation& sim, const world::Arena& arena, std::size_t side);
// A human pilot may use the action (by its code) now.
bool action_ready(const Simulation& sim, const world::Arena& arena, std::size_t side, DroneAction action);
// The drone's aim lies within 15 degrees of the target point.
bool aim_within_cone(const Simulation& sim, std::size_t side, glm::vec3 target);
// A piloted drone floats more than 0.3 above the clearance grid's height at its cell.
bool drone_exposed(const Simulation& sim, const world::ClearanceGrid& grid, std::size_t side);

// One update of the side's drone under its pilot's last command, outside the match step: a room runs it
// when a human pilot hands the drone back. Moves only an active drone of a live two-against-two match that
// has a pilot command and no enforced landing. Reports whether the drone has settled: active and sheltered
// near its slot (`covered_near_slot`), where the room lands it rather than let the commander fly it out.
bool step(Simulation& sim, const world::Arena& arena, std::size_t side);

}  // namespace simulation::pilot
