/*
 * Advances the drones through a step, from flight and timers to action requests, damage,
 * destruction and respawn. run_drones lets update_drone pick one way of flying per side (landing,
 * human pilot, movement input or script), and only then filters and carries out the returned
 * requests. The flight code here eases velocity toward a desired value, then limits position to
 * the floor, ceiling and arena edges. Destruction and landing both clear the active flag and start
 * drone_respawn, which respawn_drones counts down before placing the drone again.
 */
#include "game/simulation/drones.h"

#include <cmath>

#include "game/simulation/checked.h"
#include "game/simulation/geometry.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace simulation {

using support::alive;
using support::other;

namespace {

constexpr float SLOT_HEIGHT = 2.6f;
constexpr float SLOT_BACK = 1.3f;
constexpr float SLOT_SIDE = 0.9f;
constexpr float RESPAWN_AFTER_DESTRUCTION = 8.0f;
constexpr float RESPAWN_AFTER_LANDING = 4.0f;
constexpr float RESPAWN_PROTECTION = 1.0f;
constexpr float DUEL_FLOOR_STEP = 100.0f;
constexpr float TWO_V_TWO_FLOOR_STEP = 0.35f;
constexpr float CARRYING_CRUISE = 6.0f;
constexpr float STUNNED_HOVER = 0.7f;
constexpr float FLOOR_CLEARANCE = 0.6f;
constexpr float OBSTACLE_PROBE = 1.2f;
constexpr float SCOUT_SHORT_OF_ENEMY = 12.0f;
constexpr float SCOUT_MAX_AHEAD = 18.0f;
constexpr float SCOUT_HEIGHT = 3.2f;
constexpr float RETREAT_DISTANCE = 2.6f;
constexpr float RETREAT_HEIGHT = 1.9f;
constexpr float SPOT_RANGE = 60.0f;
constexpr float SPOT_SECONDS = 3.0f;
constexpr float SPOT_COOLDOWN = 1.0f;
constexpr float MOVE_PILOT_SPEED = 9.0f;
constexpr float MOVE_PILOT_CARRY_SPEED = 6.0f;
constexpr float MOVE_PILOT_CLIMB = 4.5f;
constexpr float MOVE_PILOT_RATE = 4.0f;
constexpr float MOVE_PILOT_MARGIN = 0.45f;
constexpr float DRONE_CEILING = 7.5f;

// The payload route.
constexpr float CARRY_LIFT = 1.2f;
constexpr float BACK_LINE = 19.85f;
constexpr float BACK_EXIT_Z = 28.2f;
constexpr float BACK_DEEP = 27.4f;
constexpr float BACK_LANE_X = 0.8f;
constexpr float BACK_RETURN_Z = 19.75f;
constexpr float BLOCK_HALF_X = 1.2f;
constexpr float BLOCK_HALF_Z = 8.0f;
constexpr float LOW_GOAL = 3.5f;
constexpr float DETOUR_X = 9.2f;
constexpr float DETOUR_CENTRE = 0.75f;
constexpr float DETOUR_REACHED = 2.2f;

// Only one action comes out per step, so with several buttons held the earliest test wins: fire
// beats scope, scope beats reload, reload beats swap.
DroneAction action_of_buttons(const FighterInput& input) {
  if (input.fire == 1) return DroneAction::Rocket;
  if (input.scope == 1) return DroneAction::Net;
  if (input.reload == 1) return DroneAction::SmokeOwner;
  if (input.swap == 1) return DroneAction::Emp;
  return DroneAction::None;
}

// Weapon numbers above 2 give no action, so neither smoke action nor RocketDrone can be requested
// through this path.
DroneAction action_of_weapon(std::uint8_t weapon) {
  switch (weapon) {
    case 0: return DroneAction::Rocket;
    case 1: return DroneAction::Net;
    case 2: return DroneAction::Emp;
    default: return DroneAction::None;
  }
}

void decay_cooldowns(Drone& d, float dt) {
  for (float& c : d.cooldowns) c = decay(c, dt);
}

// The horizontal segment from a to b crosses the central block of the valley.
bool crosses_central_block(glm::vec3 a, glm::vec3 b) {
  // lo and hi bound the fraction of the segment that lies inside the slabs tested so far. Going
  // from z = -16 to z = 16 at x = 0, the x slab keeps 0 to 1 and the z slab narrows it to 0.25 to
  // 0.75, so the segment crosses. An empty range, with lo above hi, means it misses.
  float lo = 0.0f;
  float hi = 1.0f;
  auto slab = [&](float start, float delta, float half) {
    // A segment almost parallel to the slab is inside it for its whole length or not at all;
    // testing this first avoids dividing by nearly zero.
    if (std::fabs(delta) < 1e-6f) return std::fabs(start) <= half;
    float t1 = (-half - start) / delta;
    float t2 = (half - start) / delta;
    // A negative delta enters through the far face, so the two crossings must be put in order
    // first.
    if (t1 > t2) std::swap(t1, t2);
    lo = std::fmax(lo, t1);
    hi = std::fmin(hi, t2);
    return lo <= hi;
  };
  return slab(a.x, b.x - a.x, BLOCK_HALF_X) && slab(a.z, b.z - a.z, BLOCK_HALF_Z);
}

// Picks the final goal from who holds the cargo: the delivery point when this drone carries it,
// the enemy drone when that one does, otherwise a point above the loose case. The rest replaces
// that goal with an intermediate point while the drone is behind the back line or the central
// block is in the way.
glm::vec3 haul_target(const Simulation& sim, std::size_t side) {
  const Drone& d = sim.drones[side];
  // Mirrors z so that one set of back-line constants serves both ends; side 0 has its back at
  // negative z.
  const float sign = side == 0 ? -1.0f : 1.0f;
  const bool own_carries = sim.cargo.carried && sim.cargo.carrier == side;
  const bool enemy_carries = sim.cargo.carried && sim.cargo.carrier != side;
  const glm::vec3 goal = own_carries     ? DELIVERY_POINTS[side] + glm::vec3(0.0f, CARRY_LIFT, 0.0f)
                         : enemy_carries ? sim.drones[other(side)].position
                                         : sim.cargo.position + glm::vec3(0.0f, CARRY_LIFT, 0.0f);
  const glm::vec3 p = d.position;
  // Leaving the back area takes two stages. For side 1 at x = 3, z = 28, the target is x = 0, z =
  // 28.2, until x is within 0.8 of the centre. Then it becomes z = 19.75, just short of the 19.85
  // line, so this branch stops applying once the drone gets there.
  if (sign * p.z > BACK_LINE) {
    const bool deep = std::fabs(p.x) > BACK_LANE_X && sign * p.z > BACK_DEEP;
    return {0.0f, p.y, sign * (deep ? BACK_EXIT_Z : BACK_RETURN_Z)};
  }
  if (goal.y < LOW_GOAL && crosses_central_block(p, goal)) {
    // Keeps to the side the drone is already on, so x = -2 goes round at -9.2. Within 0.75 of the
    // centre it always takes the positive side, so small changes of sign there cannot flip the
    // route.
    const float w = std::fabs(p.x) < DETOUR_CENTRE ? DETOUR_X : std::copysign(DETOUR_X, p.x);
    const glm::vec3 waypoint{w, goal.y, 0.0f};
    // Within 2.2 of the waypoint the drone heads for the goal directly instead of settling at the
    // corner.
    return distance(p, waypoint) > DETOUR_REACHED ? waypoint : goal;
  }
  return goal;
}

// Scripted flight: turns the current order into a target point, the target into a desired
// velocity, and then moves with smoothing. Being stunned overrides the order and leaves only a
// slow descent.
void fly_self(Simulation& sim, const world::Arena& arena, std::size_t side, bool stunned, float dt) {
  Drone& d = sim.drones[side];
  const DroneTuning& t = tuning_of(sim, side);
  const float allowance = sim.two_v_two ? TWO_V_TWO_FLOOR_STEP : DUEL_FLOOR_STEP;
  const bool carrying = sim.cargo.carried && sim.cargo.carrier == side;
  const float speed = carrying ? CARRYING_CRUISE : t.cruise_speed;
  const Fighter& own = sim.fighters[side];
  const Fighter& enemy = sim.fighters[other(side)];

  glm::vec3 target;
  if (stunned) {
    target = {d.position.x, arena.floor_height(d.position, allowance) + STUNNED_HOVER, d.position.z};
  } else {
    switch (d.order) {
      case DroneOrder::Guard: target = formation_slot(own, side); break;
      case DroneOrder::Scout: {
        const glm::vec3 offset{enemy.feet.x - own.feet.x, 0.0f, enemy.feet.z - own.feet.z};
        const float dist = horizontal_length(offset);
        const glm::vec3 u = dist > 0.0f ? offset / dist : glm::vec3(0.0f);
        // Moves toward the enemy but stops 12 short, and never goes more than 18 ahead of its own
        // fighter. An enemy 25 away gives 13 ahead, one 10 away gives 0, and one 40 away gives 18.
        target = own.feet + clampf(dist - SCOUT_SHORT_OF_ENEMY, 0.0f, SCOUT_MAX_AHEAD) * u;
        target.y = own.feet.y + SCOUT_HEIGHT;
        break;
      }
      case DroneOrder::Retreat: {
        const glm::vec3 offset{own.feet.x - enemy.feet.x, 0.0f, own.feet.z - enemy.feet.z};
        const float dist = horizontal_length(offset);
        // Fighters at the same horizontal spot would divide by zero here; a zero direction puts
        // the target straight above the fighter instead.
        const glm::vec3 u = dist > 0.0f ? offset / dist : glm::vec3(0.0f);
        // The offset points away from the enemy, which keeps the fighter between the enemy and the
        // drone.
        target = own.feet + RETREAT_DISTANCE * u;
        target.y = own.feet.y + RETREAT_HEIGHT;
        break;
      }
      case DroneOrder::Haul: target = haul_target(sim, side); break;
    }
  }

  glm::vec3 desired(0.0f);
  if (!stunned) {
    const float ox = target.x - d.position.x;
    const float oz = target.z - d.position.z;
    const float dist = std::sqrt(ox * ox + oz * oz);
    // Beyond one unit the speed is constant. Closer in, the offset is multiplied by speed times
    // distance, so speed falls with the square of the distance: at 0.5 away it is a quarter of
    // full. This branch also avoids dividing by zero on arrival.
    const float scale = dist > 1.0f ? speed / dist : speed * dist;
    desired.x = ox * scale;
    desired.z = oz * scale;
    desired.y = clampf(3.0f * (target.y - d.position.y), -t.climb_speed, t.climb_speed);
  } else {
    // The upper limit of zero means a stunned drone can sink but never tries to climb, even when
    // it is below the hover height.
    desired.y = clampf(3.0f * (target.y - d.position.y), -2.0f, 0.0f);
  }

  const float planar = std::sqrt(desired.x * desired.x + desired.z * desired.z);
  if (planar > 0.1f) {
    const glm::vec3 dir{desired.x / planar, 0.0f, desired.z / planar};
    // With a wall close ahead, the drone stops pushing forward and climbs until the probe is
    // clear, even if its target is lower.
    if (support::world_hit(arena, d.position, dir, OBSTACLE_PROBE)) {
      desired.x = 0.0f;
      desired.z = 0.0f;
      desired.y = t.climb_speed;
    }
  }

  // The exponential form keeps the blend below 1 for a positive response and step, so a long step
  // approaches the desired velocity without overshooting it.
  const float k = 1.0f - std::exp(-t.velocity_response * dt);
  d.velocity += (desired - d.velocity) * k;
  d.position += d.velocity * dt;

  const float floor = arena.floor_height(d.position, allowance) + FLOOR_CLEARANCE;
  // Raising the ceiling to at least the floor keeps the second clamp from pushing the drone back
  // under high ground.
  const float ceiling = std::fmax(t.ceiling, floor);
  if (d.position.y < floor) d.position.y = floor;
  if (d.position.y > ceiling) d.position.y = ceiling;
  d.position.x = clampf(d.position.x, 1.0f - arena.hx, arena.hx - 1.0f);
  d.position.z = clampf(d.position.z, 1.0f - arena.hz, arena.hz - 1.0f);

  if (!stunned) {
    // Looks at a living enemy, otherwise along its own motion. Offsets of 0.2 or less leave the
    // yaw alone, so the heading does not jitter when there is hardly any direction to follow.
    const glm::vec3 facing = alive(enemy) ? glm::vec3(enemy.feet.x - d.position.x, 0.0f, enemy.feet.z - d.position.z)
                                          : glm::vec3(d.velocity.x, 0.0f, d.velocity.z);
    if (horizontal_length(facing) > 0.2f) d.yaw = yaw_toward(facing.x, facing.z);
  }
  if (sim.two_v_two) d.pitch = 0.0f;
}

DroneRequest fly_human(Simulation& sim, const world::Arena& arena, std::size_t side, const PilotCommand& command,
                       bool stunned, float dt) {
  Drone& d = sim.drones[side];
  // Movement is stepped even when nothing is pressed; the early return below skips only weapons
  // and spotting.
  step_flyer(d, command, arena, dt, stunned);
  DroneRequest request{DroneAction::None, DroneControl::HumanPilot};
  if (!command.pressed) return request;
  if (d.spawn_protection <= 0.0f) request.action = action_of_weapon(command.weapon);
  if (command.spot == 1 && sim.spot_cooldown[side] <= 0.0f && d.active && d.spawn_protection <= 0.0f &&
      d.stun <= 0.0f) {
    const glm::vec3 forward = drone_forward(d);
    if (const auto hit = support::world_hit(arena, d.position, forward, SPOT_RANGE)) {
      // The serial wraps from 65535 to 0, and the same value goes into the mark. A ray that hits
      // nothing uses up neither the serial nor the cooldown.
      sim.spot_serials[side] = static_cast<std::uint16_t>(sim.spot_serials[side] + 1);
      sim.spot_marks[side] = SpotMark{1, d.position + forward * *hit, SPOT_SECONDS, sim.spot_serials[side]};
      sim.spot_cooldown[side] = SPOT_COOLDOWN;
      sim.events.emplace_back(event::Spotted{static_cast<std::uint8_t>(side)});
    }
  }
  return request;
}

// Resets the same drone fields as destroy_drone, but with the shorter 4-second delay and no
// DroneDown event.
void remove_after_landing(Simulation& sim, const world::Arena& arena, std::size_t side) {
  Drone& d = sim.drones[side];
  if (sim.cargo.carried && sim.cargo.carrier == side) drop_cargo(sim, arena, side);
  d.active = false;
  d.stagger = 0.0f;
  d.exposed = 0.0f;
  d.rifle_hits = 0;
  d.velocity = glm::vec3(0.0f);
  sim.drone_respawn[side] = RESPAWN_AFTER_LANDING;
  sim.landing[side] = 0.0f;
}

// Runs one side's step and returns what it wants to do without doing it. Timers are decayed before
// any flying, so the movement below sees this step's values.
DroneRequest update_drone(Simulation& sim, const world::Arena& arena, std::size_t side, float dt) {
  DroneCommand intake = sim.drone_orders[side];
  const auto& move_input = sim.pilot_moves[side];
  if (move_input) {
    // Movement input replaces both the stored order and the stored action, so the buttons alone
    // decide the request.
    intake.order = sim.payload ? DroneOrder::Haul : DroneOrder::Guard;
    intake.action = action_of_buttons(*move_input);
  }
  // The action was already copied into intake, so clearing it makes a stored action last one step.
  // This happens before the active check, so an action given to a downed drone is dropped and does
  // not fire after respawn.
  sim.drone_orders[side].action = DroneAction::None;

  Drone& d = sim.drones[side];
  if (!d.active) return {};
  d.order = (intake.order == DroneOrder::Haul && !sim.payload) ? DroneOrder::Guard : intake.order;
  d.stagger = decay(d.stagger, dt);
  d.exposed = decay(d.exposed, dt);
  // Cooldowns stand still while the drone is stunned. The stunned flag is read after the decay, so
  // on the step where the stun runs out the drone already flies normally, while its cooldowns
  // resume one step later.
  if (d.stun > 0.0f) {
    d.stun = decay(d.stun, dt);
  } else {
    decay_cooldowns(d, dt);
  }
  const bool stunned = d.stun > 0.0f;

  if (sim.two_v_two) {
    d.spawn_protection = decay(d.spawn_protection, dt);
    // Landing comes before the pilot command: an empty command is stepped with the stunned flag
    // set, and no action can be requested until the drone has been removed.
    if (sim.landing[side] > 0.0f) {
      sim.landing[side] = decay(sim.landing[side], dt);
      step_flyer(d, PilotCommand{}, arena, dt, true);
      if (sim.landing[side] == 0.0f) remove_after_landing(sim, arena, side);
      return {};
    }
    if (const auto& command = sim.pilot_commands[side]) return fly_human(sim, arena, side, *command, stunned, dt);
  }

  // A hold suppresses the action but not the movement. It affects the two returns below, not the
  // request already returned from fly_human.
  const bool held = sim.hold_actions[side];
  if (move_input) {
    const FighterInput input = *move_input;
    pilot_drone_move(sim, arena, side, input, dt);
    return {held ? DroneAction::None : intake.action, DroneControl::MovementPilot};
  }
  fly_self(sim, arena, side, stunned, dt);
  return {held ? DroneAction::None : intake.action, DroneControl::Scripted};
}

}  // namespace

const DroneTuning& tuning_of(const Simulation& sim, std::size_t side) {
  return drone_tuning(sim.two_v_two, at(sim.drones, side).piloted);
}

glm::vec3 drone_forward(const Drone& drone) { return forward_of(drone.yaw, drone.pitch); }

glm::vec3 formation_slot(const Fighter& fighter, std::size_t side) {
  // Side 0 keeps its drone to the fighter's right and side 1 to the left.
  const float across = checked_side(side) == 0 ? SLOT_SIDE : -SLOT_SIDE;
  return fighter.feet + glm::vec3(0.0f, SLOT_HEIGHT, 0.0f) + SLOT_BACK * back_of(fighter.yaw) +
         across * right_of(fighter.yaw);
}

// Drops any cargo this drone holds and takes it out of play for 8 seconds. Stun, hit points and
// cooldowns are left as they are: respawn_drones resets the first two, and cooldowns keep running
// down in the meantime.
void destroy_drone(Simulation& sim, const world::Arena& arena, std::size_t side) {
  Drone& d = at(sim.drones, side);
  if (sim.cargo.carried && sim.cargo.carrier == side) drop_cargo(sim, arena, side);
  d.active = false;
  d.stagger = 0.0f;
  d.exposed = 0.0f;
  d.rifle_hits = 0;
  d.velocity = glm::vec3(0.0f);
  sim.drone_respawn[side] = RESPAWN_AFTER_DESTRUCTION;
  sim.landing[side] = 0.0f;
  sim.events.emplace_back(event::DroneDown{static_cast<std::uint8_t>(side)});
}

void damage_drone(Simulation& sim, const world::Arena& arena, std::size_t side, std::uint8_t amount,
                  std::uint8_t source) {
  Drone& d = at(sim.drones, side);
  if (!d.active || d.spawn_protection > 0.0f) return;
  const std::uint8_t before = d.hit_points;
  // Hit points are unsigned, so a plain subtraction could wrap. With 30 left, a hit of 40 gives 0
  // and the drone is destroyed, while the event still reports the full 40.
  d.hit_points = amount >= before ? 0 : static_cast<std::uint8_t>(before - amount);
  sim.events.emplace_back(event::DroneHurt{amount, source, static_cast<std::uint8_t>(side)});
  if (amount >= before) {
    destroy_drone(sim, arena, side);
  } else if (!d.piloted) {
    d.stagger = DRONE_RIFLE_STAGGER[0];
  }
}

// Rebuilds from a packet just the fields that drone movement needs; everything else, ascend
// included, keeps its FighterInput default. Any bit left by the button mask becomes 1, because the
// climb arithmetic uses crouch as a number.
FighterInput pilot_replay_input(const network::InputPacket& packet) {
  FighterInput in;
  in.move_right = packet.movement[0];
  in.move_forward = packet.movement[1];
  in.yaw = packet.look[0];
  in.drone_mode = 1;
  in.crouch = packet.buttons & network::BUTTON_CROUCH ? 1 : 0;
  in.jump = packet.buttons & network::BUTTON_JUMP ? 1 : 0;
  return in;
}

// Flies a drone from fighter-style input. It does not test whether the drone is active, so callers
// must: update_drone returns early for an inactive one, and pilot_drone_if_live checks it along
// with the match phase.
void pilot_drone_move(Simulation& sim, const world::Arena& arena, std::size_t side, const FighterInput& input,
                      float dt) {
  Drone& d = at(sim.drones, side);
  const float speed = sim.cargo.carried && sim.cargo.carrier == side ? MOVE_PILOT_CARRY_SPEED : MOVE_PILOT_SPEED;
  float mx = input.move_right;
  float mz = input.move_forward;
  const float m = std::sqrt(mx * mx + mz * mz);
  // Only inputs longer than 1 are shortened. A diagonal of (1, 1) becomes about (0.71, 0.71),
  // while a gentle 0.3 stays 0.3.
  if (m > 1.0f) {
    mx /= m;
    mz /= m;
  }
  const glm::vec3 planar = mx * right_of(input.yaw) + mz * glm::vec3(-std::sin(input.yaw), 0.0f, -std::cos(input.yaw));
  glm::vec3 desired = speed * planar;
  // Jump and ascend together still count as one climb, and holding crouch as well cancels it to
  // zero.
  const std::uint8_t climb = input.jump != 0 || input.ascend != 0 ? 1 : 0;
  desired.y = MOVE_PILOT_CLIMB * (static_cast<float>(climb) - static_cast<float>(input.crouch));
  if (d.stun > 0.0f) desired = glm::vec3(0.0f, -2.0f, 0.0f);
  d.velocity += (desired - d.velocity) * (1.0f - std::exp(-MOVE_PILOT_RATE * dt));

  // Each axis is moved and tested alone, so a wall stops only the motion into it and the drone
  // slides along. Later axes probe from the position already moved.
  for (int axis : {0, 1, 2}) {
    const float step = d.velocity[axis] * dt;
    if (std::fabs(step) < 1e-5f) continue;
    glm::vec3 dir(0.0f);
    dir[axis] = step > 0.0f ? 1.0f : -1.0f;
    if (const auto hit = support::world_hit(arena, d.position, dir, std::fabs(step) + MOVE_PILOT_MARGIN)) {
      // Stops 0.45 short of the surface. A step of 0.15 with a hit at 0.5 moves only 0.05; a hit
      // closer than the margin moves nothing, since the lower limit of 0 prevents a push
      // backwards.
      d.position[axis] += dir[axis] * std::fmax(*hit - MOVE_PILOT_MARGIN, 0.0f);
      d.velocity[axis] = 0.0f;
    } else {
      d.position[axis] += step;
    }
  }
  const float floor = arena.floor_height(d.position, DUEL_FLOOR_STEP) + FLOOR_CLEARANCE;
  if (d.position.y < floor) d.position.y = floor;
  const float ceiling = std::fmax(DRONE_CEILING, floor);
  if (d.position.y > ceiling) d.position.y = ceiling;
  d.position.x = clampf(d.position.x, 1.0f - arena.hx, arena.hx - 1.0f);
  d.position.z = clampf(d.position.z, 1.0f - arena.hz, arena.hz - 1.0f);
  d.yaw = input.yaw;
}

void pilot_drone_if_live(Simulation& sim, const world::Arena& arena, std::size_t side, const FighterInput& input,
                         float dt) {
  if (sim.phase == MatchPhase::Active && at(sim.drones, side).active) pilot_drone_move(sim, arena, side, input, dt);
}

namespace step_parts {

void respawn_drones(Simulation& sim, const world::Arena& arena, float dt) {
  for (std::size_t s = 0; s < 2; ++s) {
    Drone& d = sim.drones[s];
    // An inactive drone whose timer is already zero is skipped, so only a running timer brings one
    // back.
    if (d.active || !(sim.drone_respawn[s] > 0.0f)) continue;
    sim.drone_respawn[s] = decay(sim.drone_respawn[s], dt);
    decay_cooldowns(d, dt);
    if (sim.drone_respawn[s] != 0.0f) continue;
    // The counter wraps from 255 to 0 and also shifts the choice of start point. A count of 3 with
    // spawn_index 2 and four starts gives 5 % 4, entry 1. An empty list uses the side spawn, which
    // also avoids a modulo by zero.
    sim.drone_respawns[s] = static_cast<std::uint8_t>(sim.drone_respawns[s] + 1);
    const std::size_t list_side = sim.sides_swapped ? s ^ 1u : s;
    const auto& list = arena.starts[list_side];
    const glm::vec3 point =
        list.empty() ? arena.side_spawns[list_side]
                     : list[(std::size_t{sim.drone_respawns[s]} + sim.spawn_index[list_side]) % list.size()];
    d.active = true;
    d.position = point + glm::vec3(0.0f, SLOT_HEIGHT, 0.0f);
    d.velocity = glm::vec3(0.0f);
    // Faces the opposite side's spawn, taking swapped sides into account.
    const glm::vec3 facing = arena.side_spawns[list_side ^ 1u] - d.position;
    d.yaw = yaw_toward(facing.x, facing.z);
    d.stun = 0.0f;
    d.stagger = 0.0f;
    d.exposed = 0.0f;
    d.rifle_hits = 0;
    d.hit_points = DRONE_SPAWN_HIT_POINTS;
    if (sim.two_v_two) {
      d.pitch = 0.0f;
      // Protection is granted only in two_v_two, the mode in which update_drone counts it down; in
      // the other mode it would never expire here.
      d.spawn_protection = RESPAWN_PROTECTION;
    }
    sim.pickup_timers[s] = 0.0f;
  }
}

// Measures how long each drone has had an unbroken view of the enemy's chest. A single step with a
// wall, smoke, a dead enemy or an inactive drone resets it to zero, so drone_decision's 0.4-second
// test needs continuous sight.
void update_exposure(Simulation& sim, const world::Arena& arena, float dt) {
  for (std::size_t s = 0; s < 2; ++s) {
    const Drone& d = sim.drones[s];
    const Fighter& enemy = sim.fighters[other(s)];
    const glm::vec3 chest = chest_point(enemy);
    const bool open = d.active && alive(enemy) && !support::segment_blocked(arena, d.position, chest) &&
                      !support::segment_in_smoke(sim, d.position, chest);
    sim.exposure[s] = open ? sim.exposure[s] + dt : 0.0f;
  }
}

void carry_out_action(Simulation& sim, std::size_t side, DroneAction action, DroneControl control);

// Three separate passes keep the sides even: both drones move before either request is judged, and
// both are judged before either is carried out. Merging the loops would let side 0's action change
// whether side 1's is allowed in the same step.
void run_drones(Simulation& sim, const world::Arena& arena, float dt) {
  std::array<DroneRequest, 2> requests{};
  for (std::size_t s = 0; s < 2; ++s) requests[s] = update_drone(sim, arena, s, dt);
  std::array<DroneAction, 2> allowed{};
  for (std::size_t s = 0; s < 2; ++s) allowed[s] = action_if_allowed(sim, arena, s, requests[s]);
  for (std::size_t s = 0; s < 2; ++s) {
    if (allowed[s] != DroneAction::None) carry_out_action(sim, s, allowed[s], requests[s].control);
  }
}

}  // namespace step_parts

}  // namespace simulation
