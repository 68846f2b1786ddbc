/*
 * Answers whether a side's drone is sheltered, exposed or able to act, and moves it under its
 * pilot's last command outside the normal match step. The queries only read the Simulation; step
 * alone changes it, then reports shelter through covered_near_slot. action_ready builds on
 * aim_within_cone for the one action that needs a target.
 */
#include "game/simulation/pilot.h"

#include <cmath>

#include "game/simulation/checked.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"
#include "game/world/clearance.h"

namespace simulation::pilot {

namespace {
constexpr float SLOT_REACH = 18.0f;
constexpr float ROOF_STEP = 100.0f;
constexpr float STAND_STEP = 0.35f;
constexpr float ROOF_GAP = 0.1f;
constexpr float EMP_REACH = 12.0f;
constexpr float AIM_CONE = 0.2617994f;
constexpr float SKYLINE_MARGIN = 0.3f;
}  // namespace

bool covered_near_slot(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  const Drone& d = at(sim.drones, side);
  const glm::vec3 slot = formation_slot(sim.fighters[side], side);
  const float gap = distance(slot, d.position);
  // Written as a negated test so that a NaN distance is refused too.
  if (!(gap <= SLOT_REACH)) return false;
  if (support::segment_blocked(arena, d.position, slot)) return false;
  if (support::segment_in_smoke(sim, d.position, slot)) return false;
  // Probes the floor twice, with a large and a small step. A surface that only the large step
  // reaches, more than 0.1 higher, counts as a roof: 3 against 0 passes, while equal heights in
  // the open do not.
  return arena.floor_height(d.position, ROOF_STEP) > arena.floor_height(d.position, STAND_STEP) + ROOF_GAP;
}

bool action_ready(const Simulation& sim, const world::Arena& arena, std::size_t side, DroneAction action) {
  const Drone& d = at(sim.drones, side);
  if (!sim.two_v_two || sim.phase != MatchPhase::Active || sim.landing[side] > 0.0f || !d.active) return false;
  if (d.stun != 0.0f || d.stagger != 0.0f || d.spawn_protection != 0.0f) return false;
  // Picks the cooldown entry for the action. Passing it is not enough: the switch below allows
  // only Net, Rocket and Emp, and refuses every other action.
  const std::size_t slot = action == DroneAction::Net                                            ? 0
                           : action == DroneAction::Rocket || action == DroneAction::RocketDrone ? 2
                           : action == DroneAction::Emp                                          ? 3
                                                                                                 : 1;
  if (d.cooldowns[slot] != 0.0f) return false;
  switch (action) {
    case DroneAction::Net:
    case DroneAction::Rocket: return true;
    case DroneAction::Emp: {
      // Emp also needs a target it can affect: an active enemy drone, neither stunned nor
      // protected, in reach, inside the aim cone and in clear sight.
      const Drone& enemy = sim.drones[support::other(side)];
      return enemy.active && enemy.stun == 0.0f && enemy.spawn_protection <= 0.0f &&
             distance(enemy.position, d.position) <= EMP_REACH && aim_within_cone(sim, side, enemy.position) &&
             drone_sight_clear(sim, arena, d.position, enemy.position);
    }
    default: return false;
  }
}

bool aim_within_cone(const Simulation& sim, std::size_t side, glm::vec3 target) {
  const Drone& d = at(sim.drones, side);
  const glm::vec3 v = target - d.position;
  const float v2 = glm::dot(v, v);
  // A target within about a millimetre has no usable direction, and dividing by its length would
  // blow up.
  if (v2 <= 1e-6f) return false;
  const glm::vec3 forward = drone_forward(d);
  const float cosine = glm::dot(forward, v) / (length(forward) * std::sqrt(v2));
  // Rounding can push the cosine just past 1, where acos gives NaN and the comparison would fail
  // for a perfect aim.
  return std::acos(clampf(cosine, -1.0f, 1.0f)) <= AIM_CONE;
}

bool drone_exposed(const Simulation& sim, const world::ClearanceGrid& grid, std::size_t side) {
  const Drone& d = at(sim.drones, side);
  if (!sim.two_v_two || !d.piloted || !d.active) return false;
  return d.position.y > grid.at(d.position.x, d.position.z) + SKYLINE_MARGIN;
}

bool step(Simulation& sim, const world::Arena& arena, std::size_t side) {
  Drone& d = at(sim.drones, side);
  if (!sim.two_v_two || sim.phase != MatchPhase::Active || !d.active) return false;
  // Without a command, or during an enforced landing, the drone stays put but the shelter test
  // below still runs, so the result can be true with no movement.
  if (const auto& command = sim.pilot_commands[side]; command && sim.landing[side] <= 0.0f) {
    // Works on a copy, so the stored command keeps its own `pressed` value.
    PilotCommand steering = *command;
    steering.pressed = false;  // a hand-over moves the drone; it fires nothing
    step_flyer(d, steering, arena, STEP_SECONDS, d.stun > 0.0f);
  }
  return covered_near_slot(sim, arena, side);
}

}  // namespace simulation::pilot
