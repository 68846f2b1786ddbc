/*
 * Compares each drone's use counter with the value kept from the last frame and, when it has risen
 * without the simulation holding the matching rocket or net, starts a local flight from the
 * simulation's own launch functions. During active play with the menu closed, new flights are
 * added first and then every flight takes one capped step under gravity; a step that returns false
 * removes its flight. The simulation and arena are read through const references, and DuelFlights
 * holds the state that lasts between frames.
 */
#include "client/effects/flights.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/simulation/drones.h"

namespace effects {

namespace {

using simulation::DroneAction;
using simulation::DroneSlot;

constexpr float MIN_STEP = 0.0001f;

// Counter 65537 matches counter 1, since both leave 1 in the low 16 bits; the owner has to agree
// in full.
bool same_use(std::uint64_t owner, std::uint64_t shot, std::uint64_t other_owner, std::uint64_t other_shot) {
  return owner == other_owner && (shot & 0xFFFFu) == (other_shot & 0xFFFFu);
}

template <class List>
bool carries(const List& list, std::uint64_t owner, std::uint64_t shot) {
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return same_use(e.owner, e.serial, owner, shot); });
}

float cooldown(const simulation::Drone& drone, DroneSlot slot) { return drone.cooldowns[static_cast<std::size_t>(slot)]; }

// Any owner other than 0 maps to fighter 0, so the index stays at 0 or 1.
const simulation::Fighter& target_of(const simulation::Simulation& sim, const Flight& flight) {
  return sim.fighters[flight.owner == 0 ? 1 : 0];
}

float distance_to_segment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  // t is the projection of p held to the segment's ends: from (0,0,0) to (0,1,0), a point at
  // height 3 gives t = 1 and a distance of 2. The 1e-12 floor keeps a segment of zero length from
  // dividing by zero.
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
  return glm::distance(p, a + t * ab);
}

// Gravity, the arena ray and the move shared by both kinds; false when the flight meets a surface.
bool fall_and_move(const FlightContext& c, Flight& f, float gravity, bool check_floor) {
  // Velocity changes before the step is formed, so the ray covers exactly the move that follows
  // it.
  f.velocity.y -= gravity * c.dt;
  const glm::vec3 step = f.velocity * c.dt;
  const float length = glm::length(step);
  const glm::vec3 dir = step / std::max(length, MIN_STEP);
  // This tests the height reached by earlier steps, so a net can dip below the floor for one step
  // before it ends.
  if (check_floor && f.position.y < FLIGHT_FLOOR) return false;
  if (c.arena.ray_cast(f.position, dir, length, true)) return false;
  f.position += step;
  return true;
}

// Only the drone's last action is known here, so several uses between two frames give at most one
// flight, under the newest counter. A counter that went down starts nothing.
void notice_use(DuelFlights& flights, const simulation::Simulation& sim, std::size_t side, std::uint64_t old_count) {
  const simulation::Drone& d = sim.drones[side];
  const std::uint64_t c = d.action_serial;
  if (c <= old_count) return;
  const DroneAction gear = d.last_action;
  if ((gear == DroneAction::Rocket || gear == DroneAction::RocketDrone) && !sim.two_v_two && !carries(sim.rockets, side, c) &&
      !carries(sim.blasts, side, c) && !d.hidden && cooldown(d, DroneSlot::Rocket) > FRESH_ROCKET_COOLDOWN) {
    const simulation::Rocket r = simulation::launch_rocket(sim, side, gear, c);
    if (r.from_pilot != 2) flights.rockets.push_back(Flight{side, c, r.position, r.velocity, 0.0f, r.at_drone});
  }
  const float fresh_net = d.piloted && sim.two_v_two ? FRESH_PILOT_NET_COOLDOWN : FRESH_NET_COOLDOWN;
  if (gear == DroneAction::Net && !carries(sim.nets, side, c) && !d.hidden && !sim.fighters[side == 0 ? 1 : 0].netted &&
      cooldown(d, DroneSlot::Net) > fresh_net) {
    const simulation::Net n = simulation::launch_net(sim, side, c);
    flights.nets.push_back(Flight{side, c, n.position, n.velocity, n.seconds_left, false});
  }
}

}  // namespace

bool advance_net_flight(const FlightContext& c, Flight& f) {
  const simulation::Fighter& target = target_of(c.sim, f);
  // A net ends once its target is netted or dead, whereas a rocket flies on past a dead target.
  if (target.netted || target.health == 0) return false;
  f.clock -= c.dt;
  if (f.clock <= 0.0f) return false;
  if (!fall_and_move(c, f, NET_FLIGHT_GRAVITY, true)) return false;
  const glm::vec3 foot = target.feet + glm::vec3(0.0f, BODY_LINE_FOOT, 0.0f);
  const glm::vec3 head = target.feet + glm::vec3(0.0f, simulation::eye_height(target.crouched), 0.0f);
  return distance_to_segment(f.position, foot, head) > NET_REACH;
}

bool advance_rocket_flight(const FlightContext& c, Flight& f) {
  if (carries(c.sim.blasts, f.owner, f.shot)) return false;
  f.clock += c.dt;
  if (f.clock > c.row.rocket_life) return false;
  if (!fall_and_move(c, f, c.row.rocket_gravity, false)) return false;
  const simulation::Fighter& target = target_of(c.sim, f);
  if (target.health == 0 || f.direct) return true;
  return glm::distance(f.position, simulation::chest_point(target)) >= ROCKET_REACH;
}

void step_duel_flights(DuelFlights& flights, const simulation::Simulation& sim, const world::Arena& arena, bool menu_open,
                       float frame_delta) {
  // Copying the counters while paused keeps uses made in that time from launching when play
  // resumes.
  if (menu_open || sim.phase != simulation::MatchPhase::Active) {
    flights.rockets.clear();
    flights.nets.clear();
    for (std::size_t side = 0; side < 2; ++side) flights.last_shot[side] = sim.drones[side].action_serial;
    return;
  }
  // After a 0.2 s hitch the flights advance by 0.05 s, which bounds the length of a single step.
  const float dt = std::min(frame_delta, FLIGHT_STEP_CAP);
  for (std::size_t side = 0; side < 2; ++side) {
    const std::uint64_t c = sim.drones[side].action_serial;
    if (c == flights.last_shot[side]) continue;
    const std::uint64_t old_count = flights.last_shot[side];
    flights.last_shot[side] = c;
    notice_use(flights, sim, side, old_count);
  }
  const FlightContext context{sim, dt, arena, simulation::DUEL_DRONE};
  std::erase_if(flights.nets, [&](Flight& f) { return !advance_net_flight(context, f); });
  std::erase_if(flights.rockets, [&](Flight& f) { return !advance_rocket_flight(context, f); });
}

void duel_flights(ecs::Res<ecs::Time> time, ecs::Res<simulation::Simulation> sim, ecs::Res<world::Arena> arena,
                  ecs::Res<ViewState> view, ecs::ResMut<DuelFlights> flights) {
  step_duel_flights(*flights, *sim, *arena, view->menu_open, time->delta_secs());
}

}  // namespace effects
