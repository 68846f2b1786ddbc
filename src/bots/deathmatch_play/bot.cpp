/*
 * Turns one bot's memory and the match state into the controls it presses for this tick.
 * bot_controls picks up a decision that is still running, lets choose_target refresh the target,
 * then fights a living target or wanders, and finally lays the decision's crouch and reload on
 * top. Without a decision the script chooses for itself; with one, the same aiming and walking
 * code serves the chosen target or plan. The route in the memory is shared by roaming and walking
 * to a point, so each must mark or clear whose route it is. Randomness is hashed from seats and
 * ticks, so equal inputs give equal behaviour.
 */
#include "bots/deathmatch_play/bot.h"

#include <cmath>

#include "bots/bot_nav/graph.h"
#include "game/simulation/geometry.h"
#include "game/simulation/simulation.h"
#include "game/simulation/weapon.h"
#include "game/world/arena.h"

namespace deathmatch_play {

namespace {

using simulation::Fighter;
using simulation::wrap_angle;

constexpr std::uint64_t G = 0x9E3779B97F4A7C15ULL;
// At the 144 ticks per second that the one-second decision implies, this is eight looks a second,
// and RECENT_HIT_TICKS below is one second.
constexpr std::uint64_t LOOK_EVERY = 18;
constexpr std::uint64_t RECENT_HIT_TICKS = 144;
constexpr std::uint64_t FRESH_SIGHTING_TICKS = 1440;
constexpr float SIGHT_HEIGHT = 1.25f;
constexpr float SIGHT_RANGE = 110.0f;
// Cosine of the half angle of view: 0.42 is about 65 degrees to either side of the view direction.
constexpr float FRONT_DOT = 0.42f;
constexpr float KNIFE_RANGE = 8.0f;
// Lies above KNIFE_RANGE on purpose of the rifle rules: between 8 and 9 the rifle is out but fires
// without the scope.
constexpr float SCOPE_BEYOND = 9.0f;
constexpr float TURN_RATE = 7.0f;
constexpr float AIM_NOISE = 0.09f;
constexpr float SETTLE_SECONDS = 0.45f;
constexpr float SETTLE_ERROR = 0.012f;
constexpr float KNIFE_PAIR_SHARE = 0.3f;
constexpr float LOOK_AROUND_RATE = 0.8f;
constexpr std::uint64_t LOOK_AROUND_TICKS = 720;
constexpr float WAYPOINT_REACHED = 0.7f;
constexpr float ROAM_REPLAN_SECONDS = 16.0f;
constexpr float STUCK_CHECK_SECONDS = 2.0f;
constexpr float STUCK_DISTANCE = 0.6f;
constexpr float SAME_DESTINATION = 2.0f;
constexpr float FACING_TO_WALK = 0.6f;
constexpr float JUMP_ABOVE = 0.4f;
constexpr float UNREACHABLE_ABOVE = simulation::CLIMB_HEIGHT + 0.1f;
constexpr float HUNT_ARRIVED = 3.0f;

float eye_height(const Fighter& f) {
  return f.crouched ? simulation::EYE_HEIGHT_CROUCHED : simulation::EYE_HEIGHT_STANDING;
}
glm::vec3 eye_of(const Fighter& f) { return f.feet + glm::vec3(0.0f, eye_height(f), 0.0f); }
glm::vec3 sight_point(const Fighter& f) { return f.feet + glm::vec3(0.0f, SIGHT_HEIGHT, 0.0f); }

float horizontal_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Gives 0 when the stored tick lies ahead, where the unsigned subtraction would wrap to a huge
// age.
std::uint64_t ticks_since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

// Turns the short way round, by at most limit. With limit 0.05, going from 3.1 to -3.1 wraps the
// difference of -6.2 to about +0.08 and returns 3.15, so the result itself may pass pi.
float turn_toward(float current, float wanted, float limit) {
  return current + std::fmin(std::fmax(wrap_angle(wanted - current), -limit), limit);
}

bool living(const DeathmatchSim& sim, std::size_t seat) {
  return sim.taken(seat) && sim.player(seat).fighter.health != 0;
}

// The newest hit of the last step on this seat: its shooter.
std::optional<std::size_t> latest_attacker(const DeathmatchSim& sim, std::size_t seat) {
  // Walks backwards so that the last of several hits on this seat wins.
  for (auto it = sim.hit_notices.rbegin(); it != sim.hit_notices.rend(); ++it) {
    if (it->victim == seat) return static_cast<std::size_t>(it->attacker);
  }
  return std::nullopt;
}

// The sight ray from E to S over d is clear of the arena (thin cover blocks).
bool ray_clear(const world::Arena& arena, glm::vec3 eye, glm::vec3 to, float d) {
  // Divides by d, so callers must first rule out a distance near zero.
  return !arena.ray_cast(eye, (to - eye) / d, d, true).has_value();
}

// Runs on every tick spent dead or outside active play. Copying hits_taken keeps old hits from
// counting as new ones afterwards, and clearing has_target makes the next target start with fresh
// aim timing.
void reset_memory(DmBotMemory& m, const Fighter& f) {
  m.has_target = false;
  m.path.clear();
  m.hits_seen = f.hits_taken;
  m.decision.reset();
  m.replan = false;
  m.seen_valid = false;
  m.walk_dest_set = false;
  m.attacker_known = false;
}

// Compares positions once per two seconds of walking. Clearing the route is the whole remedy:
// roaming then plans again in the same call, while walk_to_point waits for next_plan_tick.
void stuck_check(DmBotMemory& m, const Fighter& f, float dt) {
  m.stuck_timer += dt;
  if (m.stuck_timer < STUCK_CHECK_SECONDS) return;
  const float moved = simulation::distance(f.feet, m.stuck_position);
  m.stuck_position = f.feet;
  m.stuck_timer = 0.0f;
  if (moved < STUCK_DISTANCE) m.path.clear();
}

// Removes only the leading run of reached points and stops at the first one still ahead. Height is
// ignored, so a point directly above or below counts as reached.
void drop_reached(std::vector<glm::vec3>& path, const Fighter& f) {
  std::size_t n = 0;
  while (n < path.size() && horizontal_distance(path[n], f.feet) <= WAYPOINT_REACHED) ++n;
  path.erase(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
}

void look_around(const DmBotMemory& m, std::uint64_t tick, const Fighter& f, FighterInput& input, float dt) {
  // The direction flips every 720 ticks, a sweep of about 4 radians at 0.8 per second; the 89
  // ticks per seat keep bots from turning in step.
  const bool even = ((tick + 89 * m.seat) / LOOK_AROUND_TICKS) % 2 == 0;
  input.yaw = f.yaw + (even ? 1.0f : -1.0f) * LOOK_AROUND_RATE * dt;
  input.pitch = turn_toward(f.pitch, 0.0f, TURN_RATE * dt);
}

// Perception of this tick: hits, when to look, the nearest rival in view, and the target.
void choose_target(DmBotMemory& m, const DeathmatchSim& sim, const world::Arena& arena, const Fighter& f,
                   const std::optional<DmBotDecision>& decision) {
  const std::uint64_t tick = sim.tick;
  const std::size_t seat = m.seat;
  bool hit_now = false;
  if (f.hits_taken != m.hits_seen) {
    m.hits_seen = f.hits_taken;
    m.hit_noticed = true;
    m.hit_tick = tick;
    hit_now = true;
    const auto shooter = latest_attacker(sim, seat);
    m.attacker_known = shooter.has_value();
    if (shooter) m.attacker = *shooter;
  }
  bool replanned = false;
  // The replan mark is used up only while a decision runs, and it buys one immediate look so that
  // a new decision need not wait for the regular slot.
  if (decision) {
    replanned = m.replan;
    m.replan = false;
  }
  // Between looks the old target stays, even if it has just gone behind cover. Adding the seat
  // spreads the work: seat 0 looks at ticks 0 and 18, seat 1 at 17 and 35.
  if (!hit_now && !(decision && replanned) && (tick + seat) % LOOK_EVERY != 0) return;

  const bool recently_hit = m.hit_noticed && ticks_since(tick, m.hit_tick) < RECENT_HIT_TICKS;
  std::size_t attacker = m.attacker;
  bool relevant = m.attacker_known && recently_hit;
  // A hit still listed from the last step overrides the remembered attacker and needs no age
  // check.
  if (const auto shooter = latest_attacker(sim, seat)) {
    attacker = *shooter;
    relevant = true;
  }
  // Behind the bot only the attacker that matters now can be found.
  const bool exempt_attacker = (decision || hit_now) && relevant;

  const glm::vec3 eye = eye_of(f);
  const glm::vec3 view = simulation::view_forward(f);
  std::optional<Sighting> nearest;
  for (std::size_t j = 0; j < sim.players.size(); ++j) {
    if (j == seat || !living(sim, j)) continue;
    const glm::vec3 s = sight_point(sim.player(j).fighter);
    const float d = simulation::distance(s, eye);
    // The lower bound protects the divisions by d below; the negated form also rejects a distance
    // that is not a number.
    if (!(d > 0.001f) || !(d < SIGHT_RANGE)) continue;
    // A rival passes by being the exempt attacker, by being closer than 8 in any direction, or by
    // standing within the front cone.
    if (!(exempt_attacker && attacker == j) && !(d < KNIFE_RANGE) && !(glm::dot(view, (s - eye) / d) > FRONT_DOT)) continue;
    if (!ray_clear(arena, eye, s, d)) continue;
    if (!nearest || d < nearest->distance) nearest = Sighting{j, d};
  }
  // Recorded even when a decision names another target, because Hunt and Retreat in wander steer
  // by this position.
  if (nearest) {
    m.seen_valid = true;
    m.seen_position = sim.player(nearest->seat).fighter.feet;
    m.seen_tick = tick;
  }

  std::optional<std::size_t> target;
  if (decision) {
    // Under a decision the nearest rival is never substituted: another kind, or a named target out
    // of view, leaves no target and the bot wanders.
    if (decision->kind == 1) {
      const bool facing_free = decision->target == attacker && relevant;
      if (const auto seen = eye_line_clear(seat, sim, arena, f, decision->target, facing_free)) target = seen->seat;
    }
  } else if (nearest) {
    target = nearest->seat;
  }
  // True when a target is gained, lost or exchanged, but not when it stays the same or there was
  // none before either. Only then do settling time, shot count and aim lock start over.
  if (!(target && m.has_target && m.target == *target) && (target || m.has_target)) {
    m.time_on_target = 0.0f;
    m.shots_at_target = f.shots;
    m.aim_locked = false;
  }
  m.has_target = target.has_value();
  if (target) m.target = *target;
}

// Presses swap only once the previous swap has finished, and holds back the other weapon buttons
// meanwhile.
void swap_press(const Fighter& f, FighterInput& input) {
  if (f.swap_timer == 0.0f) input.swap = 1;
  input.fire = 0;
  input.scope = 0;
  input.reload = 0;
}

void fight(DmBotMemory& m, const DeathmatchSim& sim, const Fighter& f, const std::optional<DmBotDecision>& decision,
           FighterInput& input, float dt) {
  const std::uint64_t tick = sim.tick;
  const std::size_t seat = m.seat;
  const Fighter& target = sim.player(m.target).fighter;
  m.time_on_target += dt;
  const glm::vec3 eye = eye_of(f);
  const glm::vec3 aim = target.feet + glm::vec3(0.0f, target.crouched ? 0.8f : 1.25f, 0.0f);
  const glm::vec3 v = aim - eye;
  const float d = simulation::length(v);
  // Yaw 0 looks along negative z, hence both signs: a target straight towards negative x gives
  // atan2(1, 0), a quarter turn.
  const float wanted_yaw = std::atan2(-v.x, -v.z);
  // The clamp keeps rounding from pushing the ratio outside the range of asin.
  const float wanted_pitch = std::asin(std::fmin(std::fmax(v.y / std::fmax(d, 0.001f), -1.0f), 1.0f));

  float yaw_offset = 0.0f;
  float pitch_offset = 0.0f;
  // A locked offset is reused only until the shot count moves on from the value stored for this
  // target; afterwards the noise below applies again.
  if (m.aim_locked && f.shots == m.shots_at_target) {
    yaw_offset = m.locked_yaw;
    pitch_offset = m.locked_pitch;
  } else {
    // The error shrinks with time on target: yaw noise of up to 0.09 is at most about 0.037 after
    // 0.45 seconds and 0.012 after one second.
    const float scale = std::exp(-2.0f * m.time_on_target);
    // Dividing the tick by 20 holds one draw for 20 ticks, so the aim drifts in steps instead of
    // trembling every tick.
    const std::uint64_t key = ((static_cast<std::uint64_t>(m.target) << 32) ^ (tick / 20)) * G;
    yaw_offset = (mix(key + (81 * seat + 7) * 0xD1B54A32D192ED03ULL) - 0.5f) * 2.0f * AIM_NOISE * scale;
    pitch_offset = (mix(key + seat * 0x5A5C7A144F7CFDF3ULL - 0x7255AE69736897E8ULL) - 0.5f) * AIM_NOISE * scale;
  }
  const float limit = TURN_RATE * dt;
  input.yaw = turn_toward(f.yaw, wanted_yaw + yaw_offset, limit);
  input.pitch = turn_toward(f.pitch, wanted_pitch + pitch_offset, limit);
  // Both errors are measured against the true line to the target, not the noisy one, so a large
  // offset itself delays settling.
  const float pitch_error = std::fabs(wrap_angle(wanted_pitch - input.pitch));
  float error = std::fabs(wrap_angle(wanted_yaw - input.yaw));
  if (!std::isnan(pitch_error)) error = std::fmax(error, pitch_error);
  const bool settled = m.time_on_target >= SETTLE_SECONDS && error < SETTLE_ERROR;
  // Freezes the offset at the first settled tick, so that the next noise draw cannot pull the aim
  // away while the bot waits for scope or permission to fire.
  if (decision && f.shots == m.shots_at_target && settled && !m.aim_locked) {
    m.aim_locked = true;
    m.locked_yaw = yaw_offset;
    m.locked_pitch = pitch_offset;
  }
  bool strafing = false;
  if (decision && decision->strafe) {
    input.move_right = decision->strafe_dir;
    input.move_forward = 0.0f;
    strafing = true;
  }
  // A sidestep under a decision rules out shooting in the same tick, even when the decision says
  // shoot.
  const bool may_fire = !decision || (decision->shoot == 1 && !strafing);
  bool prefer_knife = false;
  if (!decision) {
    // Hashed from shooter and target without the tick, so a pair keeps its preference for the
    // whole match.
    prefer_knife = mix(seat * 0x5A5C7A144F7CFDF3ULL - m.target * 0x61C8864680B583EBULL - 0x5EFE56177F6554CAULL) <
                   KNIFE_PAIR_SHARE;
  } else {
    // The value 2 means keeping whichever weapon is in hand; values other than 1 and 2 choose the
    // rifle.
    prefer_knife = decision->knife == 1 || (decision->knife == 2 && f.knife_out);
  }

  auto rifle = [&] {
    if (f.bolt_timer != 0.0f || f.reload_timer != 0.0f || f.swap_timer != 0.0f) {
      input.fire = 0;
      input.scope = 0;
      if (decision) input.reload = 0;
      return;
    }
    // Asks for the scope only while it is down. Beyond 9 the shot then waits until the scope is up
    // and scope_settle has run out.
    input.scope = d > SCOPE_BEYOND && f.scope == 0;
    input.fire = settled && (f.scope != 0 || d <= SCOPE_BEYOND) && f.scope_settle == 0.0f && may_fire;
    if (decision) {
      if (f.magazine == 0) {
        input.fire = 0;
        input.reload = f.reserve != 0;
      } else {
        input.reload = 0;
      }
    }
  };
  auto knife = [&] { input.fire = f.swap_timer == 0.0f && f.throw_cooldown == 0.0f && settled && may_fire; };

  const bool within = d <= KNIFE_RANGE;
  // With no rounds left the knife is used in reach whatever the decision prefers. Out of reach the
  // rifle comes back out, although it cannot fire.
  if (decision && f.magazine == 0 && f.reserve == 0) {
    if (within) {
      f.knife_out ? knife() : swap_press(f, input);
    } else {
      f.knife_out ? swap_press(f, input) : rifle();
    }
  } else if (within) {
    if (prefer_knife != f.knife_out) {
      swap_press(f, input);
    } else {
      f.knife_out ? knife() : rifle();
    }
  } else {
    f.knife_out ? swap_press(f, input) : rifle();
  }
}

void wander(DmBotMemory& m, const DeathmatchSim& sim, const bot_nav::NavGraph& nav, const Fighter& f,
            const std::optional<DmBotDecision>& decision, FighterInput& input, float dt) {
  const std::uint64_t tick = sim.tick;
  const std::uint64_t seed = 81 * m.seat + 7;
  if (f.knife_out && f.swap_timer == 0.0f) input.swap = 1;
  if (!decision) {
    roam_between_starts(m, sim, nav, f, input, dt, seed);
    return;
  }
  // Drops a route whose next point is too high to climb, but only once planning is allowed again;
  // earlier, walk_to_point would be left without any route.
  if (f.grounded && tick >= m.next_plan_tick && !m.path.empty() && m.path.front().y > f.feet.y + UNREACHABLE_ABOVE) {
    m.path.clear();
  }
  const bool fresh = m.seen_valid && ticks_since(tick, m.seen_tick) < FRESH_SIGHTING_TICKS;
  switch (decision->plan) {
    case Plan::Hunt:
      if (fresh && horizontal_distance(f.feet, m.seen_position) > HUNT_ARRIVED) {
        walk_to_point(m, tick, nav, f, m.seen_position, input, dt);
      } else {
        // Forgetting the sighting on arrival, or when it is older than ten seconds, keeps the bot
        // from returning to an empty spot until it sees someone again.
        m.seen_valid = false;
        roam_between_starts(m, sim, nav, f, input, dt, seed);
      }
      break;
    case Plan::Roam:
      roam_between_starts(m, sim, nav, f, input, dt, seed);
      break;
    case Plan::Hold:
      look_around(m, tick, f, input, dt);
      // Returns early, so holding a position leaves the scope as it is, unlike the walking plans.
      return;
    case Plan::Retreat:
      if (fresh && !sim.starts.empty()) {
        const glm::vec3 goal = farthest_start(sim.starts, m.seen_position);
        if (horizontal_distance(f.feet, goal) <= WAYPOINT_REACHED) {
          look_around(m, tick, f, input, dt);
        } else {
          walk_to_point(m, tick, nav, f, goal, input, dt);
        }
      } else {
        roam_between_starts(m, sim, nav, f, input, dt, seed);
      }
      break;
  }
  input.scope = f.scope != 0 && f.bolt_timer == 0.0f && f.reload_timer == 0.0f;
}

// Must run after fight or wander, which write the same fields. Crouch is replaced outright, while
// reload is only ever forced on, so the script's own reload survives.
void apply_overrides(const std::optional<DmBotDecision>& decision, FighterInput& input) {
  if (!decision) return;
  input.crouch = decision->crouch;
  if (decision->reload == 1) input.reload = 1;
}

}  // namespace

float mix(std::uint64_t z) { return simulation::unit_from_mix(simulation::splitmix_mix(z)); }

// The end tick is exclusive: a decision until 500 still counts at 499 and no longer at 500.
std::optional<DmBotDecision> current_decision(const DmBotMemory& memory, std::uint64_t tick) {
  if (memory.decision && tick < memory.decision->until) return memory.decision;
  return std::nullopt;
}

std::optional<Sighting> eye_line_clear(std::size_t observer, const DeathmatchSim& sim, const world::Arena& arena,
                                       const Fighter& fighter, std::size_t target, bool facing_free) {
  if (target == observer || !living(sim, target)) return std::nullopt;
  const glm::vec3 eye = eye_of(fighter);
  const glm::vec3 s = sight_point(sim.player(target).fighter);
  const float d = simulation::distance(s, eye);
  if (!(d > 0.001f) || !(d < SIGHT_RANGE)) return std::nullopt;
  if (!facing_free && !(d < KNIFE_RANGE) &&
      !(glm::dot(simulation::view_forward(fighter), (s - eye) / d) > FRONT_DOT)) {
    return std::nullopt;
  }
  if (!ray_clear(arena, eye, s, d)) return std::nullopt;
  // Without any rounds only a rival in knife reach is worth naming as a target.
  if (fighter.magazine == 0 && fighter.reserve == 0 && d > KNIFE_RANGE) return std::nullopt;
  return Sighting{target, d};
}

FighterInput bot_controls(DmBotMemory& m, const DeathmatchSim& sim, const world::Arena& arena,
                          const bot_nav::NavGraph& nav, float dt) {
  FighterInput input;
  input.drone_mode = 1;
  const std::optional<DmBotDecision> decision = current_decision(m, sim.tick);
  // Comes before the fighter is read, since an empty seat has none to steer.
  if (!sim.taken(m.seat)) {
    apply_overrides(decision, input);
    return input;
  }
  const Fighter& f = sim.player(m.seat).fighter;
  input.yaw = f.yaw;
  input.pitch = f.pitch;
  if (f.health == 0 || sim.phase != simulation::MatchPhase::Active) {
    reset_memory(m, f);
    return input;
  }
  choose_target(m, sim, arena, f, decision);
  // The target may have died since the last look, so it is checked each tick and the bot wanders
  // at once instead of aiming at a body.
  if (m.has_target && living(sim, m.target)) {
    fight(m, sim, f, decision, input, dt);
  } else {
    m.has_target = false;
    wander(m, sim, nav, f, decision, input, dt);
  }
  apply_overrides(decision, input);
  return input;
}

void roam_between_starts(DmBotMemory& m, const DeathmatchSim& sim, const bot_nav::NavGraph& nav, const Fighter& f,
                         FighterInput& input, float dt, std::uint64_t seed) {
  // Marks the shared route as a roaming one, so walk_to_point will not mistake it for the way to
  // its own destination.
  m.walk_dest_set = false;
  m.since_roam_plan += dt;
  stuck_check(m, f, dt);
  drop_reached(m.path, f);
  if (!m.path.empty() && m.since_roam_plan <= ROAM_REPLAN_SECONDS) {
    steer_to_waypoint(m.path, f, input, dt);
    return;
  }
  const std::size_t n = sim.starts.size();
  if (n > 0) {
    const float draw = mix(seed * 0xD1B54A32D192ED03ULL - sim.tick * 0x61C8864680B583EBULL);
    // With 5 starts a draw of 0.73 gives 3.65 and so index 3; the min covers a product that rounds
    // up to n.
    const std::size_t index = std::min(n - 1, static_cast<std::size_t>(draw * static_cast<float>(n)));
    const bool decided = current_decision(m, sim.tick).has_value();
    // A failed search leaves the route empty, so roaming tries again with another draw on the next
    // tick.
    m.path = nav.find_path(f.feet, sim.starts[index], decided).value_or(std::vector<glm::vec3>{});
    m.next_plan_tick = sim.tick + 144;
  }
  m.since_roam_plan = 0.0f;
  if (!m.path.empty()) steer_to_waypoint(m.path, f, input, dt);
}

void walk_to_point(DmBotMemory& m, std::uint64_t tick, const bot_nav::NavGraph& nav, const Fighter& f,
                   glm::vec3 point, FighterInput& input, float dt) {
  stuck_check(m, f, dt);
  drop_reached(m.path, f);
  // Compares with the destination stored at planning time, so a goal that creeps away in small
  // steps still triggers a new route once it is more than 2 off.
  if (m.walk_dest_set && simulation::distance(m.walk_dest, point) <= SAME_DESTINATION && !m.path.empty()) {
    steer_to_waypoint(m.path, f, input, dt);
    return;
  }
  // Limits searches here to one per 144 ticks, failed ones included; until then the bot follows
  // whatever route is left.
  if (tick >= m.next_plan_tick) {
    m.path = nav.find_path(f.feet, point, true).value_or(std::vector<glm::vec3>{});
    m.walk_dest_set = true;
    m.walk_dest = point;
    m.next_plan_tick = tick + 144;
  }
  if (!m.path.empty()) steer_to_waypoint(m.path, f, input, dt);
}

void steer_to_waypoint(std::span<const glm::vec3> path, const Fighter& f, FighterInput& input, float dt) {
  if (path.empty()) return;
  const glm::vec3 w = path.front();
  const float wanted = std::atan2(-(w.x - f.feet.x), -(w.z - f.feet.z));
  const float limit = TURN_RATE * dt;
  input.yaw = turn_toward(f.yaw, wanted, limit);
  input.pitch = turn_toward(f.pitch, 0.0f, limit);
  // Beyond 0.6 radians, about 34 degrees, the bot turns before it presses forward, so it does not
  // walk off in the wrong direction.
  if (std::fabs(wrap_angle(wanted - input.yaw)) < FACING_TO_WALK) {
    input.move_right = 0.0f;
    input.move_forward = 1.0f;
  }
  input.jump = w.y > f.feet.y + JUMP_ABOVE && f.grounded;
  input.reload = f.magazine < 3 && f.reserve != 0;
}

// Needs at least one point. Starting from -1 accepts the first, and on equal distances the later
// point wins.
glm::vec3 farthest_start(std::span<const glm::vec3> points, glm::vec3 from) {
  glm::vec3 best = points.front();
  float best_d = -1.0f;
  for (const glm::vec3 p : points) {
    const float d = horizontal_distance(p, from);
    if (d >= best_d) {
      best = p;
      best_d = d;
    }
  }
  return best;
}

}  // namespace deathmatch_play
