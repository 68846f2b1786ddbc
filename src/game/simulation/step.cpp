// The 144 Hz step of a duel, payload or two-against-two match.

#include <cmath>
#include <optional>

#include "game/maps/shuttle.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
#include "game/simulation/step_support.h"
#include "game/simulation/weapon.h"
#include "game/world/arena.h"

namespace simulation {

using support::alive;

namespace {

constexpr float ROUND_SECONDS = 90.0f;
constexpr float SWAP_NOTICE_UNTIL = 88.0f;  // the notice shows for the first 2 s of a round
constexpr float LATER_COUNTDOWN_FIXED = 0.4f;
constexpr float PAUSE_TIME_OUT = 2.0f;
// After a duel round the wait depends on how it ended: 2 s with both fighters alive, 2.5 s after a
// death, 1.2 s after a death with fixed spawns. end_round picks the value.
constexpr float PAUSE_AFTER_DEATH = 2.5f;
constexpr float PAUSE_AFTER_DEATH_FIXED = 1.2f;
constexpr float PAUSE_MATCH_DECIDED = 5.0f;
constexpr std::uint8_t DUEL_WINS = 5;
constexpr std::uint8_t PAYLOAD_WINS = 3;
constexpr std::uint8_t SWAP_AT = 3;
constexpr float SHOT_RANGE = 150.0f;
constexpr float PASS_THROUGH_FACTOR = 0.9f;
constexpr float DUEL_DRONE_RADIUS = 0.45f;
constexpr float TWO_V_TWO_DRONE_RADIUS = 0.55f;
constexpr float KNIFE_GRAVITY = 5.0f;
constexpr float KNIFE_LIFE = 1.1f;
constexpr float LOST_BELOW = -1.0f;
constexpr float OUT_OF_ARENA = 5.0f;
constexpr std::uint8_t DRONE_KNIFE_DAMAGE = 34;
constexpr std::uint8_t RIFLE_HITS_TO_DESTROY = 3;
// Seconds a drone stays exposed after a rifle hit that did not destroy it.
constexpr float DUEL_KNIFE_WINDOW = 1.0f;
constexpr float DRONE_PITCH_LIMIT = 1.45f;

// The arena of this tick: the shared one, or a copy with the night shuttle's car moved for the tick.
const world::Arena& arena_for_tick(const world::Arena& shared, const Simulation& sim,
                                   std::optional<world::Arena>& moved) {
  // Only the night shuttle map pays for a copy of the arena. The copy lives in the caller's
  // `moved`, so the returned reference is good only as long as that optional is.
  if (sim.map != MapId::NightShuttle) return shared;
  moved.emplace(shared);
  maps::move_shuttle_car(*moved, sim.map, sim.tick, !sim.fixed_spawns);
  return *moved;
}

// Fighters can turn and swap to or from the knife during the countdown, but nothing moves, flies
// or fires. The step in which the timer reaches zero also opens the round.
void warmup_step(Simulation& sim, const std::array<const FighterInput*, 2>& inputs, float dt) {
  sim.timer -= dt;
  for (std::size_t i = 0; i < 2; ++i) {
    Fighter& f = sim.fighters[i];
    f.yaw = inputs[i]->yaw;
    f.pitch = inputs[i]->pitch;
    f.swap_timer = decay(f.swap_timer, dt);
    if (inputs[i]->swap == 1 && f.health != 0) toggle_knife(f, static_cast<std::uint8_t>(i), sim.events);
  }
  if (sim.two_v_two) {
    for (std::size_t s = 0; s < 2; ++s) {
      const auto& command = sim.pilot_commands[s];
      Drone& d = sim.drones[s];
      if (!command || !d.active) continue;
      // A yaw or pitch that is not finite is dropped and the drone keeps its last angle, so a NaN
      // never gets into the drone's state.
      if (std::isfinite(command->yaw)) d.yaw = command->yaw;
      const float pitch = clampf(command->pitch, -DRONE_PITCH_LIMIT, DRONE_PITCH_LIMIT);
      if (std::isfinite(pitch)) d.pitch = pitch;
    }
  }
  if (sim.timer <= 0.0f) {
    sim.phase = MatchPhase::Active;
    sim.timer = ROUND_SECONDS;
    sim.swap_notice = false;
    sim.events.emplace_back(event::MatchStarted{});
  }
}

void knife_action(Simulation& sim, std::size_t i, const FighterInput& input) {
  Fighter& f = sim.fighters[i];
  if (input.fire != 1 || !f.knife_out) return;
  if (!alive(f) || f.swap_timer > 0.0f || f.throw_cooldown > 0.0f) return;
  // For a netted fighter the knife cuts the net and the step ends there, so throwing takes another
  // step with fire set.
  if (f.netted) {
    f.netted = false;
    sim.events.emplace_back(event::NetCut{static_cast<std::uint8_t>(i)});
    return;
  }
  if (auto knife = throw_knife(f, i)) {
    sim.knives.push_back(*knife);
    sim.events.emplace_back(event::KnifeThrown{static_cast<std::uint8_t>(i)});
  }
}

// The sphere a knife or rifle shot can strike on a drone, none when the drone is not a target.
std::optional<float> drone_target_radius(const Simulation& sim, const Drone& d, bool rifle) {
  if (!d.active) return std::nullopt;
  if (sim.two_v_two) {
    if (d.spawn_protection > 0.0f) return std::nullopt;
    return TWO_V_TWO_DRONE_RADIUS;
  }
  // Outside two-against-two a rifle can strike an active drone at any time, but a knife only while
  // `exposed` is running, which a rifle hit starts.
  if (!rifle && !(d.exposed > 0.0f)) return std::nullopt;
  return DUEL_DRONE_RADIUS;
}

// Each knife is swept along its whole path for the step, and the nearest of drone, body and world
// takes it. A knife that hits anything is removed at once, so it can score only one hit.
void fly_knives(Simulation& sim, const world::Arena& arena, float dt) {
  // The index moves on only when the knife survives. Erasing shifts the next knife into slot k,
  // and advancing then would skip it.
  for (std::size_t k = 0; k < sim.knives.size();) {
    Knife& knife = sim.knives[k];
    // The cap at 2 comes before the narrowing, so a huge owner value cannot wrap round to 0 or 1
    // where size_t is 32 bits.
    const std::size_t thrower = checked_side(static_cast<std::size_t>(std::min<std::uint64_t>(knife.owner, 2)));
    const std::size_t v = thrower ^ 1u;
    knife.age += dt;
    // Gravity is added before the move, so the new velocity already counts in this step's path. At
    // 144 Hz that is about 0.035 of downward speed per step.
    knife.velocity.y -= KNIFE_GRAVITY * dt;
    const glm::vec3 p0 = knife.position;
    const glm::vec3 p1 = p0 + knife.velocity * dt;
    const float L = distance(p0, p1);
    // The floor on the length avoids a division by zero for a knife that does not move; its
    // direction is then the zero vector.
    const glm::vec3 d = (p1 - p0) / std::fmax(L, 1e-4f);

    const auto world = support::world_hit(arena, p0, d, L);
    Fighter& victim = sim.fighters[v];
    std::optional<support::ZoneHit> body;
    if (alive(victim)) {
      body = support::body_hit(p0, d, body_pose(victim), L);
      // The body must be strictly nearer than the world. At equal distance the wall wins and the
      // fighter is unhurt.
      if (body && world && !(body->distance < *world)) body.reset();
    }
    bool drone_struck = false;
    Drone& drone = sim.drones[v];
    if (const auto radius = drone_target_radius(sim, drone, false)) {
      float t = 0.0f;
      // The drone counts only within this step's path and strictly in front of both the wall and
      // the body.
      drone_struck = ray_sphere(p0, d, drone.position, *radius, t) && t <= L && (!world || t < *world) &&
                     (!body || t < body->distance);
    }

    // After this call `knife` no longer refers to the knife being handled, so everything needed
    // from it must be read first, as the wall mark below does.
    auto remove = [&] { sim.knives.erase(sim.knives.begin() + static_cast<std::ptrdiff_t>(k)); };
    if (drone_struck) {
      drone.hits = static_cast<std::uint8_t>(drone.hits + 1);
      remove();
      if (sim.two_v_two) {
        // An exposed drone is charged all its remaining hit points. Otherwise a knife costs 34, so
        // a drone with 100 points would need three knives (102).
        const std::uint8_t amount = drone.exposed > 0.0f ? drone.hit_points : DRONE_KNIFE_DAMAGE;
        damage_drone(sim, arena, v, amount, DAMAGE_BY_KNIFE);
      } else {
        destroy_drone(sim, arena, v);
      }
      continue;
    }
    if (body) {
      support::take_damage(victim, KNIFE_DAMAGE[static_cast<std::size_t>(body->zone)]);
      victim.hits_taken += 1;
      victim.knife_hits_taken += 1;
      victim.last_hit_head = body->zone == HitZone::Head;
      sim.events.emplace_back(event::Hurt{static_cast<std::uint8_t>(v)});
      sim.events.emplace_back(event::KnifeHit{static_cast<std::uint8_t>(thrower)});
      remove();
      continue;
    }
    if (world) {
      const glm::vec3 point = p0 + d * *world;
      sim.knife_marks.push_back(KnifeMark{knife.owner, knife.serial, point, d});
      support::keep_newest(sim.knife_marks, MAX_KNIFE_MARKS);
      sim.events.emplace_back(event::KnifeStuck{point});
      remove();
      continue;
    }
    // The position is written only when nothing was struck; until here p1 is just a proposal.
    knife.position = p1;
    // Age is counted in seconds, so at 144 Hz a knife that hits nothing goes after about 159 steps
    // (1.1 * 144 = 158.4).
    if (p1.y < LOST_BELOW || knife.age > KNIFE_LIFE || std::fabs(p1.x) > arena.hx + OUT_OF_ARENA ||
        std::fabs(p1.z) > arena.hz + OUT_OF_ARENA) {
      remove();
    } else {
      ++k;
    }
  }
}

void update_smoke(Simulation& sim, float dt) {
  for (Mark& m : sim.marks) m.seconds_left -= dt;
  std::erase_if(sim.marks, [](const Mark& m) { return m.seconds_left <= 0.0f; });
}

// `unseen[i]` is how long fighter i has gone without a clear eye-to-eye line to the other. One
// clear step sets it back to zero, and a dead opponent counts as hidden.
void update_sight_timers(Simulation& sim, const world::Arena& arena, float dt) {
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& other = sim.fighters[i ^ 1u];
    const glm::vec3 from = eye_point(sim.fighters[i]);
    const glm::vec3 to = eye_point(other);
    const bool hidden =
        !alive(other) || support::segment_blocked(arena, from, to) || support::segment_in_smoke(sim, from, to);
    sim.unseen[i] = hidden ? sim.unseen[i] + dt : 0.0f;
  }
}

void update_two_v_two_timers(Simulation& sim, const world::Arena& arena, float dt) {
  for (std::size_t s = 0; s < 2; ++s) {
    SpotMark& mark = sim.spot_marks[s];
    if (mark.active != 0) {
      mark.seconds_left -= dt;
      if (mark.seconds_left <= 0.0f) {
        mark.seconds_left = 0.0f;
        mark.active = 0;
      }
    }
    sim.spot_cooldown[s] = decay(sim.spot_cooldown[s], dt);
    auto& history = sim.chest_history[s];
    // The newest chest point goes in at the back and the oldest drop off the front, so the history
    // stays in time order and bounded.
    history.push_back(chest_point(sim.fighters[s]));
    while (history.size() > CHEST_HISTORY_LENGTH) history.pop_front();
  }
  step_parts::update_exposure(sim, arena, dt);
}

// Drone says that the drone was struck, not that the fighter was spared: in two-against-two such a
// result can carry body damage too. DryFire has no meaningful points or damage.
enum class ShotKind : std::uint8_t { Fighter, Drone, DryFire };

struct ShotResult {
  ShotKind kind = ShotKind::Fighter;
  glm::vec3 origin{0.0f};
  glm::vec3 end{0.0f};
  std::uint16_t damage = 0;
  bool headshot = false;
};

// Works out what side s's shot hits without harming anyone; apply_shot does that later. It does
// change the shooter's own state, through the fire hold and fire_shot, so it must run once per
// side and step.
std::optional<ShotResult> decide_shot(Simulation& sim, const world::Arena& arena, std::size_t s,
                                      const FighterInput& input, bool was_active, const std::array<bool, 2>& alive_at_check,
                                      float dt) {
  Fighter& f = sim.fighters[s];
  if (f.knife_out) {
    // Holding the knife clears the hold, so one begun with the rifle does not carry over a weapon
    // swap.
    sim.fire_hold[s] = 0.0f;
    return std::nullopt;
  }
  if (!trigger_fires(f, input.fire == 1, sim.fire_hold[s], dt)) return std::nullopt;
  // Life is judged by the flags taken before the knives flew, so a fighter killed by a knife in
  // this step still gets the shot off.
  if (!was_active || !alive_at_check[s] || f.knife_out || f.swap_timer > 0.0f || f.bolt_timer > 0.0f ||
      f.reload_timer > 0.0f) {
    return std::nullopt;
  }
  if (f.magazine == 0) {
    // The dry click needs both magazine and reserve empty. With rounds in reserve an empty
    // magazine just does not fire.
    if (f.reserve == 0) return ShotResult{ShotKind::DryFire};
    return std::nullopt;
  }

  const ShotRay ray = fire_shot(f, sim.tick, s);
  const glm::vec3 o = ray.origin;
  const glm::vec3 d = ray.direction;
  const world::ShotTrace trace = arena.trace_shot(o, d, SHOT_RANGE);
  // Where the world stops the shot, or the range limit. It bounds the body and drone tests below,
  // so nothing behind that point can be hit.
  const float D = trace.distance;

  const std::size_t v = s ^ 1u;
  // The target is tested where the rewound pose puts it, if one was given for this step, and
  // otherwise where it stands now.
  const RewoundPose pose = sim.rewound_poses[v] ? *sim.rewound_poses[v] : body_pose(sim.fighters[v]);
  const auto body = support::body_hit(o, d, pose, D);

  std::optional<float> drone_t;
  const Drone& drone = sim.drones[v];
  if (const auto radius = drone_target_radius(sim, drone, true)) {
    // Bit 0 of `valid` marks the rewound drone position as usable. Other modes test the drone at
    // its current place.
    const bool rewound = sim.two_v_two && (sim.rewound_drones[v].valid & 1u) != 0;
    const glm::vec3 centre = rewound ? sim.rewound_drones[v].position : drone.position;
    float t = 0.0f;
    if (ray_sphere(o, d, centre, *radius, t) && t < D && (!body || t < body->distance)) drone_t = t;
  }

  ShotResult result;
  result.origin = o;
  // Reads `body` unchecked, so call it only where a body hit exists. With a base damage of 100,
  // two crossed spans give 81, and a drone in the way as an extra step gives 72.9, rounded to 73.
  auto body_damage = [&](int extra_steps) -> std::uint16_t {
    if (!alive_at_check[v]) return 0;
    float damage = static_cast<float>(RIFLE_DAMAGE[static_cast<std::size_t>(body->zone)]);
    int crossed = 0;
    for (const auto& span : trace.spans) {
      // Only spans entered before the body weaken the shot, and at most two of them, however many
      // the trace holds.
      if (crossed < 2 && span.entry < body->distance) {
        damage *= PASS_THROUGH_FACTOR;
        ++crossed;
      }
    }
    for (int i = 0; i < extra_steps; ++i) damage *= PASS_THROUGH_FACTOR;
    return support::saturating_damage(std::round(damage));
  };

  if (!sim.two_v_two) {
    // Outside two-against-two the drone stops the shot, so a fighter behind it takes no damage.
    if (drone_t) {
      result.kind = ShotKind::Drone;
      result.end = o + *drone_t * d;
    } else if (body) {
      result.damage = body_damage(0);
      result.headshot = body->zone == HitZone::Head;
      result.end = o + body->distance * d;
    } else {
      result.end = o + D * d;
    }
    return result;
  }
  // In two-against-two the shot goes on through the drone and can strike both. The end point is
  // then the body or the wall, not the drone.
  if (body) {
    result.damage = body_damage(drone_t ? 1 : 0);
    result.headshot = body->zone == HitZone::Head;
    result.end = o + body->distance * d;
    if (drone_t) result.kind = ShotKind::Drone;
  } else {
    result.end = o + D * d;
    if (drone_t) result.kind = ShotKind::Drone;
  }
  return result;
}

// The first two rifle hits stagger the drone, each with its own table entry, and open it to the
// knife. The third finishes it: in two-against-two by charging all its hit points, otherwise by
// destroying it outright.
void strike_drone_by_rifle(Simulation& sim, const world::Arena& arena, std::size_t v) {
  Drone& drone = sim.drones[v];
  drone.hits = static_cast<std::uint8_t>(drone.hits + 1);
  drone.rifle_hits = support::saturating_increment(drone.rifle_hits);
  if (drone.rifle_hits >= RIFLE_HITS_TO_DESTROY) {
    if (sim.two_v_two) {
      damage_drone(sim, arena, v, drone.hit_points, DAMAGE_BY_RIFLE);
    } else {
      destroy_drone(sim, arena, v);
    }
    return;
  }
  drone.stagger = DRONE_RIFLE_STAGGER[drone.rifle_hits >= 2 ? 1 : 0];
  drone.exposed = DUEL_KNIFE_WINDOW;
}

// Applies a decided shot without checking again who is alive, so two fighters can kill each other
// in one step. A miss still records the shot line and sends a Shot event.
void apply_shot(Simulation& sim, const world::Arena& arena, std::size_t s, const ShotResult& r) {
  if (r.kind == ShotKind::DryFire) {
    sim.events.emplace_back(event::DryFire{static_cast<std::uint8_t>(s)});
    return;
  }
  const std::size_t v = s ^ 1u;
  Fighter& shooter = sim.fighters[s];
  shooter.last_shot_from = r.origin;
  shooter.last_shot_to = r.end;
  if (r.kind == ShotKind::Drone) strike_drone_by_rifle(sim, arena, v);
  if (r.damage != 0) {
    Fighter& victim = sim.fighters[v];
    support::take_damage(victim, r.damage);
    victim.hits_taken += 1;
    victim.last_hit_head = r.headshot;
    sim.events.emplace_back(event::Hurt{static_cast<std::uint8_t>(v)});
  }
  sim.events.emplace_back(event::Shot{r.damage != 0, r.headshot, r.kind == ShotKind::Drone, r.origin, r.end,
                                      static_cast<std::uint8_t>(s)});
}

// After the swap the sides trade spawns, so side 0 gets entry 1 and side 1 gets entry 0.
glm::vec3 base_point(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  return arena.side_spawns[sim.sides_swapped ? side ^ 1u : side];
}

// In payload mode a dead fighter returns at once at its own base, facing the other base. The kill
// goes to the opponent whatever caused the death.
void payload_respawn(Simulation& sim, const world::Arena& arena, std::size_t i) {
  Fighter& f = sim.fighters[i];
  const std::size_t other = i ^ 1u;
  sim.kills[other] = support::saturating_increment(sim.kills[other]);
  // The cargo is dropped before the fighter is replaced below, while its old position is still in
  // place.
  if (sim.cargo.carried && sim.cargo.carrier == i) drop_cargo(sim, arena, i);
  Drone& drone = sim.drones[i];
  // Raises the drone's stun to at least 6 s; a longer one already running is kept.
  drone.stun = std::fmax(drone.stun, 6.0f);
  drone.velocity = glm::vec3(0.0f);

  // Everything not copied here falls back to the defaults of a new fighter. The running counters
  // are carried over, so a counter added to Fighter that must outlive a death has to be copied
  // too.
  Fighter fresh;
  fresh.shots = f.shots;
  fresh.hits_taken = f.hits_taken;
  fresh.knife_hits_taken = f.knife_hits_taken;
  fresh.blast_hits_taken = f.blast_hits_taken;
  fresh.feet = base_point(sim, arena, i);
  const glm::vec3 toward = base_point(sim, arena, other) - fresh.feet;
  fresh.yaw = yaw_toward(toward.x, toward.z);
  // The length floor avoids dividing by zero when the bases coincide, and the clamp keeps rounding
  // from pushing asin out of its domain.
  fresh.pitch = std::asin(clampf(toward.y / std::fmax(length(toward), 0.001f), -1.0f, 1.0f));
  f = fresh;
}

bool match_decided_by(const Simulation& sim, std::size_t winner) {
  return sim.scores[winner] >= (sim.payload ? PAYLOAD_WINS : DUEL_WINS);
}

// Returns without changes while the round goes on; otherwise it scores the round and starts the
// pause. Payload rounds end on the clock alone, others on the clock or a death.
void end_round(Simulation& sim, const std::array<std::uint8_t, 2>& scores_before) {
  const Fighter& f0 = sim.fighters[0];
  const Fighter& f1 = sim.fighters[1];
  float pause = 0.0f;
  std::optional<std::size_t> winner;
  bool award = true;
  if (sim.payload) {
    if (sim.timer > 0.0f) return;
    pause = PAUSE_TIME_OUT;
    const int gain0 = sim.scores[0] - scores_before[0];
    const int gain1 = sim.scores[1] - scores_before[1];
    if (gain0 != 0 || gain1 != 0) {
      // Points gained during this step are already in the scores, so no further one is awarded.
      // Equal gains on both sides make a draw.
      award = false;
      if (gain0 != gain1) winner = gain0 > gain1 ? 0 : 1;
    } else if (f0.health != f1.health) {
      winner = f0.health > f1.health ? 0 : 1;
    }
  } else {
    const bool both_alive = alive(f0) && alive(f1);
    if (both_alive && sim.timer > 0.0f) return;
    pause = both_alive ? PAUSE_TIME_OUT : (sim.fixed_spawns ? PAUSE_AFTER_DEATH_FIXED : PAUSE_AFTER_DEATH);
    // Covers both endings: a dead fighter's zero loses to any health left, and on time 60 beats
    // 40. Equal health, both dead included, is a draw.
    if (f0.health != f1.health) winner = f0.health > f1.health ? 0 : 1;
  }

  bool decided = false;
  if (!winner) {
    // `winner` keeps its old value on a draw, so check `draw` before reading it.
    sim.draw = true;
  } else {
    const std::size_t w = *winner;
    sim.draw = false;
    sim.winner = w;
    if (award) {
      sim.scores[w] = support::saturating_increment(sim.scores[w]);
      // A win on time with the loser still alive adds a score but no kill.
      if (sim.fighters[w ^ 1u].health == 0) sim.kills[w] = support::saturating_increment(sim.kills[w]);
    }
    decided = match_decided_by(sim, w);
  }
  // With both sides at 3 the match is settled even if this round was a draw. round_over_step makes
  // the same test and must agree with this one.
  if (sim.payload && sim.scores[0] >= PAYLOAD_WINS && sim.scores[1] >= PAYLOAD_WINS) decided = true;
  sim.knives.clear();
  sim.nets.clear();
  sim.fighters[0].netted = false;
  sim.fighters[1].netted = false;

  // The swap happens at most once: at 3 to 1, for example, the flag is set, and it blocks this
  // block from then on. The notice stays up until the next round's clock falls to 88 s.
  if (!sim.payload && !sim.fixed_spawns && !sim.sides_swapped) {
    for (std::size_t s = 0; s < 2; ++s) {
      if (sim.scores[s] == SWAP_AT && sim.scores[s ^ 1u] < DUEL_WINS) {
        sim.sides_swapped = true;
        sim.swap_notice = true;
      }
    }
  }
  sim.phase = MatchPhase::RoundOver;
  sim.timer = decided && !sim.fixed_spawns ? PAUSE_MATCH_DECIDED : pause;
}

// Runs one step of live play, and the order matters: weapons tick first, then knives, drones,
// rockets and nets move, then the rifle shots are settled, and only then is the round judged.
void active_step(Simulation& sim, const world::Arena& arena, const FighterInput& input0, FighterInput& input1,
                 bool bot_drives_side1, float dt) {
  const std::array<std::uint8_t, 2> scores_before = sim.scores;
  sim.timer -= dt;
  if (sim.timer <= SWAP_NOTICE_UNTIL && sim.swap_notice) sim.swap_notice = false;
  // The bot's input replaces the caller's `input1`, so this must come before anything reads side
  // 1's input.
  if (bot_drives_side1 && !sim.fixed_spawns) input1 = sim.bot_aim(arena, dt);
  const std::array<const FighterInput*, 2> inputs{&input0, &input1};

  tick_weapon(sim.fighters[0], 0, input0, arena, dt, sim.events);
  tick_weapon(sim.fighters[1], 1, input1, arena, dt, sim.events);
  // Taken before the knives fly and used for both shots, as shooter and as target, so harm done
  // later in this step does not change who may shoot or be shot.
  const std::array<bool, 2> alive_at_check{alive(sim.fighters[0]), alive(sim.fighters[1])};

  knife_action(sim, 0, input0);
  knife_action(sim, 1, input1);
  fly_knives(sim, arena, dt);
  update_smoke(sim, dt);
  if (sim.two_v_two || sim.payload) step_parts::respawn_drones(sim, arena, dt);
  update_sight_timers(sim, arena, dt);
  if (sim.two_v_two) update_two_v_two_timers(sim, arena, dt);
  step_parts::run_drones(sim, arena, dt);
  if (sim.payload) step_parts::update_cargo(sim, arena, dt);
  step_parts::fly_rockets(sim, arena, dt);
  step_parts::fly_nets(sim, arena, dt);

  // Both shots are decided before either is applied, so two fighters can hit each other in one step.
  const bool was_active = true;
  std::array<std::optional<ShotResult>, 2> shots;
  for (std::size_t s = 0; s < 2; ++s) shots[s] = decide_shot(sim, arena, s, *inputs[s], was_active, alive_at_check, dt);
  for (std::size_t s = 0; s < 2; ++s) {
    if (shots[s]) apply_shot(sim, arena, s, *shots[s]);
  }
  sim.rewound_poses = {};
  sim.rewound_drones = {};

  if (sim.payload) {
    for (std::size_t i = 0; i < 2; ++i) {
      // Respawning comes before end_round, and a payload round ends by time, so a death does not
      // stop play.
      if (sim.fighters[i].health == 0) payload_respawn(sim, arena, i);
    }
  }
  if (sim.phase == MatchPhase::Active) end_round(sim, scores_before);
}

// While the pause runs only the weapons tick. When it ends, the match is closed or the next round
// set up.
void round_over_step(Simulation& sim, const world::Arena& arena, const FighterInput& input0,
                     const FighterInput& input1, float dt) {
  sim.timer -= dt;
  if (sim.timer > 0.0f) {
    tick_weapon(sim.fighters[0], 0, input0, arena, dt, sim.events);
    tick_weapon(sim.fighters[1], 1, input1, arena, dt, sim.events);
    return;
  }
  bool over = false;
  if (sim.fixed_spawns) {
    // Depends on the fighters being left as the round ended, so it must be read before
    // start_round. With fixed spawns one death ends the match, while a round that timed out is
    // played again.
    over = !alive(sim.fighters[0]) || !alive(sim.fighters[1]);
  } else if (sim.payload && sim.scores[0] >= PAYLOAD_WINS && sim.scores[1] >= PAYLOAD_WINS) {
    over = true;
  } else if (!sim.draw && match_decided_by(sim, static_cast<std::size_t>(std::min<std::uint64_t>(sim.winner, 1)))) {
    over = true;
  }
  if (over) {
    sim.phase = MatchPhase::MatchOver;
    return;
  }
  sim.start_round(arena);
  if (sim.fixed_spawns) {
    // Phase and timer are set after start_round so that these values stand. With fixed spawns a
    // 0.4 s countdown comes first; other modes go straight into play.
    sim.phase = MatchPhase::Warmup;
    sim.timer = LATER_COUNTDOWN_FIXED;
  } else {
    sim.phase = MatchPhase::Active;
    sim.timer = ROUND_SECONDS;
  }
  sim.events.emplace_back(event::MatchStarted{});
}

}  // namespace

void Simulation::step(const world::Arena& shared_arena, const FighterInput& input0, FighterInput& input1,
                      bool bot_drives_side1, float dt) {
  // Events are cleared on entry, not on exit, so the caller can read one step's events until the
  // next step begins.
  events.clear();
  drone_modes = {input0.drone_mode, input1.drone_mode};
  // The tick moves on before the arena is built, so the shuttle car is placed for the new tick.
  tick += 1;
  elapsed += dt;
  std::optional<world::Arena> moved;
  const world::Arena& arena = arena_for_tick(shared_arena, *this, moved);
  switch (phase) {
    case MatchPhase::Warmup: warmup_step(*this, {&input0, &input1}, dt); break;
    case MatchPhase::Active: active_step(*this, arena, input0, input1, bot_drives_side1, dt); break;
    case MatchPhase::RoundOver: round_over_step(*this, arena, input0, input1, dt); break;
    case MatchPhase::MatchOver: break;
  }
  // Cleared in every phase, so a rewound pose given for one step can never be used for a shot in a
  // later one.
  rewound_poses = {};
  rewound_drones = {};
}

}  // namespace simulation
