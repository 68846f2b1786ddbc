/*
 * Runs the cargo that the two sides' drones fight over. update_cargo either moves it with its
 * carrier, ending in a delivery or a drop, or times the drones near it until one takes it or it
 * returns to its start. Position, carrier, pickup timers and idle time live in the Simulation, and
 * each change of hands resets the times that no longer apply.
 */
#include <cmath>

#include "game/simulation/checked.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace simulation {

namespace {

constexpr float REACH = 2.5f;
constexpr float PICKUP_SECONDS = 1.0f;
constexpr float RETURN_AFTER = 5.0f;
constexpr float AT_START = 0.05f;
constexpr float REST_ABOVE_FLOOR = 0.19f;
constexpr float DROP_FLOOR_STEP = 100.0f;
constexpr std::uint8_t WINNING_SCORE = 3;
constexpr float DECIDED_PAUSE = 2.5f;

// The drone must be on the Haul order and free of stun and stagger, with its own fighter alive;
// losing any of these makes a carrier drop the cargo on the next update.
bool can_carry(const Simulation& sim, std::size_t side) {
  const Drone& d = sim.drones[side];
  return d.active && d.stun == 0.0f && d.stagger == 0.0f && d.order == DroneOrder::Haul &&
         support::alive(sim.fighters[side]);
}

void deliver(Simulation& sim, std::size_t side) {
  sim.cargo.position = CARGO_START;
  sim.cargo.carried = false;
  sim.pickup_timers = {0.0f, 0.0f};
  sim.cargo_idle = 0.0f;
  // Outside the active phase the cargo still goes back, but no point is added.
  if (sim.phase == MatchPhase::Active) sim.scores[side] = support::saturating_increment(sim.scores[side]);
  const bool first = sim.scores[0] >= WINNING_SCORE;
  const bool second = sim.scores[1] >= WINNING_SCORE;
  if (!first && !second) return;
  // Both totals are tested, not just the deliverer's, so two sides at 3 or more end in a draw.
  if (first && second) {
    sim.draw = true;
  } else {
    sim.draw = false;
    sim.winner = first ? 0 : 1;
  }
  sim.phase = MatchPhase::RoundOver;
  sim.timer = DECIDED_PAUSE;
}

}  // namespace

std::array<bool, 2> cargo_pickup_candidates(const Simulation& sim) {
  std::array<bool, 2> out{};
  for (std::size_t s = 0; s < 2; ++s) {
    out[s] = can_carry(sim, s) && distance(sim.drones[s].position, sim.cargo.position) <= REACH;
  }
  return out;
}

void drop_cargo(Simulation& sim, const world::Arena& arena, std::size_t side) {
  const glm::vec3 p = at(sim.drones, side).position;
  // The cargo drops straight down from the drone to the floor, raised slightly so it rests on top.
  // `carrier` keeps its old value, which update_cargo ignores while `carried` is false.
  sim.cargo.position = {p.x, arena.floor_height(p, DROP_FLOOR_STEP) + REST_ABOVE_FLOOR, p.z};
  sim.cargo.carried = false;
  sim.cargo_idle = 0.0f;
}

namespace step_parts {

void update_cargo(Simulation& sim, const world::Arena& arena, float dt) {
  Cargo& cargo = sim.cargo;
  if (cargo.carried) {
    const std::size_t c = checked_side(cargo.carrier);
    if (can_carry(sim, c)) {
      cargo.position = sim.drones[c].position;
      if (distance(sim.drones[c].position, DELIVERY_POINTS[c]) <= REACH) deliver(sim, c);
      return;
    }
    // No return here: the dropped cargo can start the other drone's pickup timer in this same
    // update.
    drop_cargo(sim, arena, c);
  }

  const auto candidates = cargo_pickup_candidates(sim);
  auto& timers = sim.pickup_timers;
  // With both drones in reach no branch runs and the timers freeze. If side 0 has 0.6 s when side
  // 1 arrives, it keeps 0.6 and resumes once alone; if side 0 leaves instead, its time is cleared.
  if (candidates[0] && !candidates[1]) {
    timers[0] += dt;
    timers[1] = 0.0f;
  } else if (candidates[1] && !candidates[0]) {
    timers[1] += dt;
    timers[0] = 0.0f;
  } else if (!candidates[0] && !candidates[1]) {
    timers = {0.0f, 0.0f};
  }
  const int taker = timers[0] >= PICKUP_SECONDS ? 0 : timers[1] >= PICKUP_SECONDS ? 1 : -1;
  if (taker >= 0) {
    cargo.carried = true;
    cargo.carrier = static_cast<std::uint8_t>(taker);
    cargo.position = sim.drones[static_cast<std::size_t>(taker)].position;
    timers = {0.0f, 0.0f};
    sim.cargo_idle = 0.0f;
    return;
  }

  // The return clock needs the cargo away from its start and both drones out of contention; one
  // candidate sets it back to 0.
  if (!candidates[0] && !candidates[1] && distance(cargo.position, CARGO_START) >= AT_START) {
    sim.cargo_idle += dt;
    if (sim.cargo_idle >= RETURN_AFTER) {
      cargo.position = CARGO_START;
      sim.cargo_idle = 0.0f;
    }
  } else {
    sim.cargo_idle = 0.0f;
  }
}

}  // namespace step_parts

}  // namespace simulation
