/*
 * Chooses one side's next drone command from a read-only view of the simulation, changing no state
 * itself. choose_order settles the movement order first, then drone_decision gathers which actions
 * are wanted from sight, enemy speed, cargo and line of fire. The first wanted action that is also
 * ready goes into the command, so the order of the final tests is the priority.
 */
#include <cmath>

#include "game/simulation/checked.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace simulation {

namespace {

constexpr std::uint8_t TWO_V_TWO_RETREAT_HIT_POINTS = 41;
constexpr std::uint8_t DUEL_RETREAT_RIFLE_HITS = 2;
constexpr std::uint16_t RETREAT_HEALTH = 46;
constexpr float SCOUT_AFTER_UNSEEN = 3.0f;
constexpr float CASE_GRAB_REACH = 2.5f;
constexpr float PILOT_THREAT_REACH = 20.0f;
constexpr float EXPOSED_LONG_ENOUGH = 0.4f;
constexpr float SLOW = 2.0f;
constexpr float NEARLY_STILL = 0.5f;

DroneOrder choose_order(const Simulation& sim, std::size_t s, bool enemy_visible) {
  const Drone& own_drone = sim.drones[s];
  const Fighter& own = sim.fighters[s];
  if (sim.two_v_two && own_drone.hit_points < TWO_V_TWO_RETREAT_HIT_POINTS) return DroneOrder::Retreat;
  // Two to 254 recorded hits trigger this rule; a count of 255 falls through to the health check
  // below.
  if (!sim.payload && !sim.two_v_two && own_drone.rifle_hits >= DUEL_RETREAT_RIFLE_HITS &&
      own_drone.rifle_hits <= 254) {
    return DroneOrder::Retreat;
  }
  if (own.health < RETREAT_HEALTH) return DroneOrder::Retreat;
  if (enemy_visible && own.reload_timer > 0.0f) return DroneOrder::Retreat;
  switch (sim.drone_modes[s]) {
    case 0: return DroneOrder::Scout;
    case 1:
      if (sim.payload) return DroneOrder::Haul;
      // Without a payload, scouting needs a living opponent unseen for at least 3 seconds;
      // otherwise the drone stays on guard.
      return support::alive(sim.fighters[support::other(s)]) && sim.unseen[s] >= SCOUT_AFTER_UNSEEN
                 ? DroneOrder::Scout
                 : DroneOrder::Guard;
    default: return DroneOrder::Guard;
  }
}

}  // namespace

DroneCommand drone_decision(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  const std::size_t s = checked_side(side);
  // Flips 0 to 1 and 1 to 0, which relies on checked_side having run first.
  const std::size_t e = s ^ 1u;
  const Fighter& own = sim.fighters[s];
  const Fighter& enemy = sim.fighters[e];
  const Drone& own_drone = sim.drones[s];
  const Drone& enemy_drone = sim.drones[e];
  const bool enemy_visible = support::alive(enemy) && sim.unseen[s] == 0.0f;

  DroneCommand command;
  command.order = choose_order(sim, s, enemy_visible);

  bool want_rocket_drone = false;
  if (sim.payload) {
    // A case carried by the enemy justifies the action at any distance, and one carried by this
    // side never does. A loose case counts only while the enemy drone is within 2.5 of it.
    want_rocket_drone = sim.cargo.carried ? sim.cargo.carrier == e
                                          : distance(enemy_drone.position, sim.cargo.position) <= CASE_GRAB_REACH;
  }
  if (!want_rocket_drone && sim.two_v_two && enemy_drone.piloted && enemy_drone.active &&
      distance(enemy_drone.position, chest_point(own)) <= PILOT_THREAT_REACH) {
    const glm::vec3 from = own_drone.position;
    const glm::vec3 to = enemy_drone.position;
    want_rocket_drone = !support::segment_blocked(arena, from, to) && !support::segment_in_smoke(sim, from, to);
  }

  // Outside two_v_two the exposure timer is ignored, so this is true at once.
  const bool exposure_ok = !sim.two_v_two || sim.exposure[s] >= EXPOSED_LONG_ENOUGH;
  const float enemy_speed = horizontal_length(enemy.velocity);
  bool want_rocket = false;
  bool want_net = false;
  bool want_smoke_owner = false;
  bool want_smoke_enemy = false;
  if (enemy_visible) {
    // At exactly 2.0 neither speed test passes, so only a scoped enemy can still attract the net.
    want_rocket = exposure_ok && enemy_speed < SLOW;
    want_net = exposure_ok && !enemy.netted && (enemy.scope != 0 || enemy_speed > SLOW);
    want_smoke_owner = own.reload_timer > 0.0f || own.health < RETREAT_HEALTH;
    want_smoke_enemy =
        !sim.two_v_two && enemy_speed < NEARLY_STILL && enemy.scope != 0 && own.bolt_timer > 0.0f;
  } else {
    // An enemy out of sight can still be netted while moving fast.
    want_net = exposure_ok && !enemy.netted && enemy_speed > SLOW;
  }

  auto ready = [&](DroneAction a) { return drone_action_ready(sim, arena, s, a); };
  // This action is gated on the fields directly instead of through ready(), and the timers must be
  // exactly zero.
  const bool smoke_owner_ready = own_drone.active && own_drone.stun == 0.0f && own_drone.stagger == 0.0f &&
                                 own_drone.spawn_protection == 0.0f && own_drone.cooldowns[1] == 0.0f &&
                                 sim.phase == MatchPhase::Active && support::alive(own);
  // Emp has no wanted flag, so it wins whenever it is ready.
  if (ready(DroneAction::Emp)) {
    command.action = DroneAction::Emp;
  } else if (want_rocket_drone && ready(DroneAction::RocketDrone)) {
    command.action = DroneAction::RocketDrone;
  } else if (want_rocket && ready(DroneAction::Rocket)) {
    command.action = DroneAction::Rocket;
  } else if (want_net && ready(DroneAction::Net)) {
    command.action = DroneAction::Net;
  } else if (want_smoke_owner && smoke_owner_ready) {
    command.action = DroneAction::SmokeOwner;
  } else if (want_smoke_enemy && ready(DroneAction::SmokeEnemy)) {
    command.action = DroneAction::SmokeEnemy;
  }
  return command;
}

}  // namespace simulation
