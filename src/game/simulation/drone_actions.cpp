/*
 * Decides whether a side's drone may use its net, smoke, rocket or EMP, carries the action out,
 * and flies the nets and rockets until they strike or run out. A request first goes through
 * action_if_allowed, which turns a refused one into None; carry_out_action does not repeat that
 * check and starts the cooldown. What it adds to the simulation's nets and rockets is then moved
 * by fly_nets and fly_rockets, which write hits into the opposing fighter and drone and record
 * events. Readiness and launch share the same aiming code, so both must see the same tick to get
 * the same jittered aim point.
 */
#include <cmath>

#include "game/simulation/checked.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/pilot.h"
#include "game/simulation/step_support.h"
#include "game/world/arena.h"

namespace simulation {

using support::alive;
using support::other;

namespace {

// Also sets a net's lifetime, which is its range divided by this speed, so changing it alters the
// flight time but not the nominal reach.
constexpr float NET_SPEED = 22.0f;
constexpr float NET_FALL = 3.0f;
constexpr float NET_START = 0.5f;
constexpr float NET_CATCH = 0.8f;
constexpr float NET_BODY_LOW = 0.2f;
constexpr float ROCKET_START = 0.5f;
constexpr float PILOT_ROCKET_START = 0.4f;
constexpr float PILOT_ROCKET_SPEED = 30.0f;
constexpr float SMOKE_LIFT = 1.1f;
constexpr float EMP_STUN_PILOTED = 3.5f;
constexpr float EMP_STUN_UNPILOTED = 6.0f;
constexpr float ROCKET_PROXIMITY = 1.0f;
constexpr float SPLASH_RADIUS = 2.8f;
constexpr float SPLASH_DRONE_RADIUS = 1.5f;
constexpr float DUEL_SPLASH = 35.0f;
constexpr float TWO_V_TWO_SPLASH = 30.0f;
constexpr float OUT_OF_ARENA = 5.0f;
constexpr float LOST_BELOW = -1.0f;

constexpr std::uint64_t JITTER_STEP = 0x9E3779B97F4A7C15ULL;

// The two smoke actions share one cooldown, and so do the two rocket actions: using either blocks
// both. None also maps to 0, the net's slot, so callers must filter it out before they touch a
// cooldown.
std::size_t slot_of(DroneAction action) {
  switch (action) {
    case DroneAction::Net: return 0;
    case DroneAction::SmokeOwner:
    case DroneAction::SmokeEnemy: return 1;
    case DroneAction::Rocket:
    case DroneAction::RocketDrone: return 2;
    case DroneAction::Emp: return 3;
    case DroneAction::None: break;
  }
  return 0;
}

bool steady_and_cooled(const Simulation& sim, const Drone& d, DroneAction action) {
  // The timers are compared with exactly zero, so whatever counts them down has to stop at 0.0; a
  // small remainder on either side would keep the drone from acting.
  return d.active && d.stun == 0.0f && d.stagger == 0.0f && d.spawn_protection == 0.0f &&
         d.cooldowns[slot_of(action)] == 0.0f && sim.phase == MatchPhase::Active;
}

// Deterministic jitter in [-0.5, 0.5) per axis, the same on server and client.
glm::vec3 aim_jitter(const Simulation& sim, std::size_t side) {
  // The sum wraps as unsigned arithmetic, which is well defined, so every machine gets the same
  // bits. Each axis then adds its own constant before mixing, or all three would share one offset.
  const std::uint64_t a = side + sim.tick * JITTER_STEP;
  auto offset = [](std::uint64_t v) { return unit_from_mix(splitmix_mix(v)) - 0.5f; };
  return {offset(a - 0x7B1AE6834C3F9207ULL), offset(a + 0x231C9336330AEA0EULL), offset(a + 0x569A63AF85535AFCULL)};
}

// In two-versus-two a piloted drone is stunned for less time and keeps its velocity, while the
// others are also stopped dead. The duel_stun argument counts in a duel alone.
void stun_by_emp(Drone& target, bool two_v_two, float duel_stun) {
  if (two_v_two && target.piloted) {
    target.stun = EMP_STUN_PILOTED;
    return;
  }
  target.stun = two_v_two ? EMP_STUN_UNPILOTED : duel_stun;
  target.velocity = glm::vec3(0.0f);
}

// Closest approach of two segments: the distance and the fraction along the first.
std::pair<float, float> segment_closest(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
  // Solves for the closest points on both lines, then clamps to the segments. For (0,0,0)-(2,0,0)
  // against (1,0,1)-(1,2,1): a = 4, e = 4, b = 0, c = -2 and f = 0, so s = 8/16 = 0.5, t = 0, and
  // the result is a distance of 1 at fraction 0.5.
  const glm::vec3 d1 = q1 - p1;
  const glm::vec3 d2 = q2 - p2;
  const glm::vec3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  constexpr float EPS = 1e-12f;
  // Segments shorter than about a millionth are treated as points, which keeps the divisions by a
  // and e below from meeting zero.
  if (a <= EPS && e <= EPS) {
    return {length(p1 - p2), 0.0f};
  }
  if (a <= EPS) {
    t = clampf(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= EPS) {
      s = clampf(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      // Parallel segments give a zero denominator; any s would do there, so the start of the first
      // segment is taken and t follows from it.
      s = denom != 0.0f ? clampf((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t falls off the second segment it is pinned to that end, and s must be worked out
      // again for the pinned point, as the earlier s belonged to a point outside the segment.
      if (t < 0.0f) {
        t = 0.0f;
        s = clampf(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = clampf((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return {length((p1 + d1 * s) - (p2 + d2 * t)), s};
}

bool outside_arena(const world::Arena& arena, glm::vec3 p) {
  return std::fabs(p.x) > arena.hx + OUT_OF_ARENA || std::fabs(p.z) > arena.hz + OUT_OF_ARENA;
}

}  // namespace

bool drone_sight_clear(const Simulation& sim, const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  return !support::segment_blocked(arena, from, to) && !support::segment_in_smoke(sim, from, to);
}

glm::vec3 history_aim_point(const Simulation& sim, std::size_t side) {
  const std::size_t opponent = other(side);
  const auto& history = sim.chest_history[opponent];
  // With no history recorded yet, the opponent's present chest stands in, so there is a point to
  // aim at from the first tick.
  const glm::vec3 base = history.empty() ? chest_point(sim.fighters[opponent]) : history.front();
  return base + aim_jitter(sim, side);
}

glm::vec3 net_lead_point(const Simulation& sim, std::size_t side) {
  const Fighter& enemy = sim.fighters[other(side)];
  const glm::vec3 drone = sim.drones[side].position;
  glm::vec3 c;
  glm::vec3 u(0.0f);
  if (sim.two_v_two) {
    c = history_aim_point(sim, side);
  } else {
    c = chest_point(enemy);
    u = {enemy.velocity.x, 0.0f, enemy.velocity.z};
  }
  glm::vec3 p = c;
  // Flight time depends on the aim point and the aim point on flight time, so three passes refine
  // it. The raise makes up for the net's fall: at 11 m, t = 0.5 s and the point goes up by 0.5 * 3
  // * 0.25 = 0.375 m. In two-versus-two u stays zero, so there is no lead for movement.
  for (int i = 0; i < 3; ++i) {
    const float t = distance(drone, p) / NET_SPEED;
    p = c + u * t + glm::vec3(0.0f, 0.5f * NET_FALL * t * t, 0.0f);
  }
  return p;
}

bool drone_action_ready(const Simulation& sim, const world::Arena& arena, std::size_t side, DroneAction action) {
  const Drone& d = at(sim.drones, side);
  if (action == DroneAction::None || !steady_and_cooled(sim, d, action)) return false;
  const DroneTuning& t = tuning_of(sim, side);
  const glm::vec3 D = d.position;
  const Fighter& own = sim.fighters[side];
  const Fighter& enemy = sim.fighters[other(side)];
  const Drone& enemy_drone = sim.drones[other(side)];
  const glm::vec3 chest = chest_point(enemy);
  switch (action) {
    case DroneAction::Net:
      // Range is measured to the lead point, where the net will be sent, but sight is tested to
      // where the chest is now.
      return alive(enemy) && !enemy.netted && distance(D, net_lead_point(sim, side)) <= t.net_range &&
             drone_sight_clear(sim, arena, D, chest);
    case DroneAction::SmokeOwner: return alive(own);
    case DroneAction::SmokeEnemy: return !sim.two_v_two && alive(enemy) && distance(D, chest) <= t.smoke_enemy_range;
    case DroneAction::Rocket:
      return alive(enemy) && distance(D, chest) <= t.rocket_range && drone_sight_clear(sim, arena, D, chest);
    case DroneAction::Emp:
      // An EMP is refused on a drone that is already stunned, so stuns can't be chained without a
      // gap. A duel asks for range alone; two-versus-two adds a clear line and no spawn
      // protection.
      if (!enemy_drone.active || enemy_drone.stun != 0.0f || distance(D, enemy_drone.position) > t.emp_range) {
        return false;
      }
      return !sim.two_v_two ||
             (enemy_drone.spawn_protection <= 0.0f && drone_sight_clear(sim, arena, D, enemy_drone.position));
    case DroneAction::RocketDrone:
      return enemy_drone.active && (!sim.two_v_two || enemy_drone.spawn_protection <= 0.0f) &&
             distance(D, enemy_drone.position) <= t.rocket_range &&
             drone_sight_clear(sim, arena, D, enemy_drone.position);
    case DroneAction::None: break;
  }
  return false;
}

DroneAction action_if_allowed(const Simulation& sim, const world::Arena& arena, std::size_t side,
                              const DroneRequest& request) {
  if (request.action == DroneAction::None) return DroneAction::None;
  bool allowed = false;
  switch (request.control) {
    case DroneControl::HumanPilot: allowed = pilot::action_ready(sim, arena, side, request.action); break;
    case DroneControl::MovementPilot:
      // A rocket under this control skips the range, sight and living-target tests, because
      // launch_rocket sends it along the pilot's own view when there is input for the side. The
      // other actions keep the full test.
      allowed = request.action == DroneAction::Rocket ? steady_and_cooled(sim, sim.drones[side], request.action)
                                                      : drone_action_ready(sim, arena, side, request.action);
      break;
    case DroneControl::Scripted: allowed = drone_action_ready(sim, arena, side, request.action); break;
  }
  return allowed ? request.action : DroneAction::None;
}

Net launch_net(const Simulation& sim, std::size_t side, std::uint64_t serial) {
  const Drone& d = at(sim.drones, side);
  const DroneTuning& t = tuning_of(sim, side);
  glm::vec3 f;
  // The direction comes from the first source that applies: the piloted drone's own heading, then
  // the movement pilot's view, then the computed lead point.
  if (d.piloted) {
    f = drone_forward(d);
  } else if (const auto& input = sim.pilot_moves[side]) {
    f = forward_of(input->yaw, input->pitch);
  } else {
    f = unit_or_zero(net_lead_point(sim, side) - d.position);
  }
  // The lifetime is the time needed to cover the range at launch speed: a range of 11 would give
  // 11 / 22 = 0.5 s.
  return Net{side, serial, d.position + NET_START * f, NET_SPEED * f, t.net_range / NET_SPEED};
}

Rocket launch_rocket(const Simulation& sim, std::size_t side, DroneAction action, std::uint64_t serial) {
  const Drone& d = at(sim.drones, side);
  const DroneTuning& t = tuning_of(sim, side);
  const glm::vec3 D = d.position;
  glm::vec3 f(0.0f);
  bool at_drone = false;
  if (action == DroneAction::RocketDrone) {
    const Drone& enemy = sim.drones[other(side)];
    glm::vec3 p = enemy.position;
    // Same three-pass refinement as for the net, but with the tuning's rocket speed and gravity
    // and the full velocity of the target, vertical part included, since a drone also climbs and
    // sinks.
    for (int i = 0; i < 3; ++i) {
      const float time = distance(D, p) / t.rocket_speed;
      p = enemy.position + enemy.velocity * time + glm::vec3(0.0f, 0.5f * t.rocket_gravity * time * time, 0.0f);
    }
    if (sim.two_v_two) p += aim_jitter(sim, side);
    f = unit_or_zero(p - D);
    at_drone = true;
  } else if (action == DroneAction::Rocket) {
    if (const auto& input = sim.pilot_moves[side]) {
      f = forward_of(input->yaw, input->pitch);
    } else {
      const glm::vec3 p = sim.two_v_two ? history_aim_point(sim, side) : chest_point(sim.fighters[other(side)]);
      f = unit_or_zero(p - D);
    }
  } else {
    Rocket none;
    // The value 2 marks "no rocket"; carry_out_action tests for it before adding anything to the
    // list.
    none.from_pilot = 2;
    return none;
  }
  return Rocket{side, serial, D + ROCKET_START * f, t.rocket_speed * f, 0.0f, at_drone, 0};
}

namespace step_parts {

void carry_out_action(Simulation& sim, std::size_t side, DroneAction action, DroneControl control) {
  Drone& d = sim.drones[side];
  Drone& enemy_drone = sim.drones[other(side)];
  // The projectile or smoke mark carries this number, but the drone stores it only at the end, so
  // an action that returns early uses up neither a serial nor a cooldown.
  const std::uint64_t serial = d.action_serial + 1;
  const std::size_t slot = slot_of(action);
  if (control == DroneControl::HumanPilot) {
    switch (action) {
      // Passing true selects the two-versus-two stuns whatever the mode: 3.5 s for a piloted
      // target, 6 s for another.
      case DroneAction::Emp: stun_by_emp(enemy_drone, true, EMP_STUN_UNPILOTED); break;
      case DroneAction::Rocket: {
        const glm::vec3 f = drone_forward(d);
        sim.rockets.push_back(
            Rocket{side, serial, d.position + PILOT_ROCKET_START * f, PILOT_ROCKET_SPEED * f, 0.0f, false, 1});
        break;
      }
      case DroneAction::Net: sim.nets.push_back(launch_net(sim, side, serial)); break;
      // Smoke, the drone-seeking rocket and None do nothing under a human pilot, and leave
      // cooldown, serial and events untouched.
      default: return;
    }
    d.cooldowns[slot] = PILOTED_DRONE.cooldowns[slot];
  } else {
    const DroneTuning& t = tuning_of(sim, side);
    switch (action) {
      case DroneAction::Net: sim.nets.push_back(launch_net(sim, side, serial)); break;
      case DroneAction::SmokeOwner:
      case DroneAction::SmokeEnemy: {
        const Fighter& target = sim.fighters[action == DroneAction::SmokeOwner ? side : other(side)];
        sim.marks.push_back(Mark{side, serial, target.feet + glm::vec3(0.0f, SMOKE_LIFT, 0.0f), t.smoke_duration});
        support::keep_newest(sim.marks, MAX_SMOKE_MARKS);
        break;
      }
      case DroneAction::Rocket:
      case DroneAction::RocketDrone: {
        const Rocket rocket = launch_rocket(sim, side, action, serial);
        if (rocket.from_pilot != 2) sim.rockets.push_back(rocket);
        break;
      }
      case DroneAction::Emp: stun_by_emp(enemy_drone, sim.two_v_two, t.emp_stun); break;
      case DroneAction::None: return;
    }
    d.cooldowns[slot] = t.cooldowns[slot];
  }
  d.action_serial = serial;
  d.last_action = action;
  sim.events.emplace_back(event::DroneActed{action, static_cast<std::uint8_t>(side)});
}

void fly_rockets(Simulation& sim, const world::Arena& arena, float dt) {
  // The index moves on only when the rocket survives; after an erase the next rocket has slid into
  // the same place, and advancing would skip it.
  for (std::size_t i = 0; i < sim.rockets.size();) {
    Rocket& r = sim.rockets[i];
    const DroneTuning& t = !sim.two_v_two ? DUEL_DRONE : (r.from_pilot == 1 ? PILOTED_DRONE : TWO_V_TWO_DRONE);
    const std::size_t victim = other(static_cast<std::size_t>(std::min<std::uint64_t>(r.owner, 2)));
    r.age += dt;
    // Gravity acts before the move, and the whole path from p0 to p1 is tested, so a fast rocket
    // can't jump over a thin target between ticks. The floor on L avoids dividing by zero when it
    // hardly moves.
    r.velocity.y -= t.rocket_gravity * dt;
    const glm::vec3 p0 = r.position;
    const glm::vec3 p1 = p0 + r.velocity * dt;
    const float L = distance(p0, p1);
    const glm::vec3 d = (p1 - p0) / std::fmax(L, 1e-4f);

    const auto world = support::world_hit(arena, p0, d, L);
    Fighter& fighter = sim.fighters[victim];
    Drone& drone = sim.drones[victim];

    std::optional<float> body;
    if (alive(fighter)) {
      if (const auto hit = support::body_hit(p0, d, body_pose(fighter), L)) {
        // A body behind the wall hit is ignored, as is a drone below, so cover met first shields
        // both.
        if (!world || hit->distance < *world) body = hit->distance;
      }
    }
    std::optional<float> drone_at;
    if (drone.active && (!sim.two_v_two || drone.spawn_protection <= 0.0f)) {
      const float radius = r.at_drone ? t.rocket_drone_hit_radius : t.hit_radius;
      float td = 0.0f;
      if (ray_sphere(p0, d, drone.position, radius, td) && td <= L && (!world || td < *world)) drone_at = td;
    }
    const bool proximity = !r.at_drone && alive(fighter) && distance(p1, chest_point(fighter)) < ROCKET_PROXIMITY;

    std::optional<float> burst;
    bool drone_direct = false;
    // Order decides the burst: a direct hit on body or drone, the nearer one first and the body on
    // a tie, then proximity, then the wall. A proximity burst happens at the wall if the step met
    // one, otherwise at the step's end.
    if (body) {
      burst = body;
      if (drone_at && *drone_at < *body) {
        burst = drone_at;
        drone_direct = true;
      }
    } else if (drone_at) {
      burst = drone_at;
      drone_direct = true;
    } else if (proximity) {
      burst = world ? *world : L;
    } else if (world) {
      burst = world;
    }

    if (!burst) {
      r.position = p1;
      // A rocket lost this way vanishes without a blast or an event.
      if (p1.y < LOST_BELOW || r.age > t.rocket_life || outside_arena(arena, p1)) {
        sim.rockets.erase(sim.rockets.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
      continue;
    }

    // The copy is needed because erasing makes r refer to another rocket or to nothing, while
    // owner, serial and pilot mark are still used below.
    const Rocket spent = r;
    sim.rockets.erase(sim.rockets.begin() + static_cast<std::ptrdiff_t>(i));
    const glm::vec3 P = p0 + d * *burst;
    // Sight tests for the splash start 0.1 back along the path, so that the surface the rocket
    // struck does not itself block them.
    const glm::vec3 Q = P - 0.1f * d;

    const glm::vec3 chest = chest_point(fighter);
    const float reach = distance(chest, P);
    if (alive(fighter) && reach < SPLASH_RADIUS && (!sim.two_v_two || !support::segment_blocked(arena, Q, chest))) {
      const float scale = sim.two_v_two ? TWO_V_TWO_SPLASH : DUEL_SPLASH;
      // Splash falls from full scale at the centre to 35% at the rim. In a duel, reach 1.4 gives
      // (0.5 * 0.65 + 0.35) * 35 = 23.6, rounded to 24; the two-versus-two scale of 30 gives 20.
      const std::uint16_t damage = support::saturating_damage(
          std::round(((1.0f - reach / SPLASH_RADIUS) * 0.65f + 0.35f) * scale));
      support::take_damage(fighter, damage);
      fighter.hits_taken += 1;
      fighter.blast_hits_taken += 1;
      fighter.last_hit_head = false;
      sim.events.emplace_back(event::Hurt{static_cast<std::uint8_t>(victim)});
    }

    // Spawn protection spares the drone even from a direct hit, which a duel's flight test above
    // does not rule out. A direct hit skips the radius and sight tests.
    if (drone.active && drone.spawn_protection <= 0.0f &&
        (drone_direct || (distance(drone.position, P) < SPLASH_DRONE_RADIUS &&
                          !support::segment_blocked(arena, Q, drone.position)))) {
      if (sim.two_v_two) {
        damage_drone(sim, arena, victim, drone.hit_points, spent.from_pilot);
      } else {
        destroy_drone(sim, arena, victim);
      }
    }

    sim.blasts.push_back(Blast{spent.owner, spent.serial, P});
    support::keep_newest(sim.blasts, MAX_BLASTS);
    sim.events.emplace_back(event::Exploded{P});
  }
}

void fly_nets(Simulation& sim, const world::Arena& arena, float dt) {
  for (std::size_t i = 0; i < sim.nets.size();) {
    Net& n = sim.nets[i];
    const std::size_t victim = other(static_cast<std::size_t>(std::min<std::uint64_t>(n.owner, 2)));
    n.seconds_left -= dt;
    n.velocity.y -= NET_FALL * dt;
    const glm::vec3 p0 = n.position;
    const glm::vec3 p1 = p0 + n.velocity * dt;
    const float L = distance(p0, p1);
    const glm::vec3 d = (p1 - p0) / std::fmax(L, 1e-4f);
    const auto world = support::world_hit(arena, p0, d, L);

    Fighter& fighter = sim.fighters[victim];
    if (alive(fighter) && !fighter.netted) {
      // The catch compares the net's path in this step with a line from just above the feet to the
      // eyes, so a net crossing at any body height within 0.8 counts.
      const auto [gap, fraction] =
          segment_closest(p0, p1, fighter.feet + glm::vec3(0.0f, NET_BODY_LOW, 0.0f), eye_point(fighter));
      // The fraction times L is how far along the step the net comes closest; a wall met at or
      // before that point stops the catch.
      if (gap <= NET_CATCH && (!world || *world > L * fraction)) {
        sim.nets.erase(sim.nets.begin() + static_cast<std::ptrdiff_t>(i));
        fighter.netted = true;
        // Only sideways motion is cancelled, so a fighter caught in mid-air keeps its vertical
        // speed.
        fighter.velocity.x = 0.0f;
        fighter.velocity.z = 0.0f;
        sim.events.emplace_back(event::Netted{static_cast<std::uint8_t>(victim)});
        continue;
      }
    }
    n.position = p1;
    // Expiry is checked after the catch, so a net gets one last chance in the tick its time runs
    // out.
    if (world || p1.y < LOST_BELOW || n.seconds_left <= 0.0f) {
      sim.nets.erase(sim.nets.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace step_parts

}  // namespace simulation
