/*
 * Turns a bot's intent and sight into one tick of fighter controls. The drive function first
 * settles whether the bot may act, then aims and turns, then decides the weapon presses, and last
 * picks a goal and walks to it through follow_path. DriverMemory carries latches, timers, the path
 * and the held goal from tick to tick, so each seat needs its own. Randomness comes from a pure
 * function of seed, seat, counter and salt, so equal inputs replay equally.
 */
#include "bots/bot_driver/driver.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/simulation/weapon.h"
#include "game/simulation/simulation.h"

namespace bot_driver {

using simulation::Fighter;
using simulation::FighterInput;
using simulation::MatchPhase;

namespace {

// Steadiness and stuck timers add this per call instead of measuring time, so drive has to run
// exactly once per simulation step.
constexpr float STEP = 1.0f / 144.0f;
constexpr float PI = 3.14159265f;
constexpr float TAU = 6.2831853f;

// The salts keep draws with the same counter apart: noise radius and angle share a block number
// and would otherwise be the same value.
constexpr std::uint64_t SALT_REACTION = 0xBA163E4C629DEF08ULL;
constexpr std::uint64_t SALT_NOISE_RADIUS = 0x36F7F8AED5C45A8AULL;
constexpr std::uint64_t SALT_NOISE_ANGLE = 0x8A391F9B2288A236ULL;
constexpr std::uint64_t SALT_SIDESTEP = 0xE3B6D1C2890012DEULL;

constexpr float REACTION_BASE = 0.22f;
constexpr float REACTION_SPREAD = 0.1f;
constexpr float FLINCH_SECONDS = 0.3f;
constexpr float BODY_STANDING = 1.25f;
constexpr float BODY_CROUCHED = 0.8f;
constexpr float LEAD_SECONDS = 0.08f;
constexpr float RIFLE_TOLERANCE = 0.0015f;
constexpr float KNIFE_TOLERANCE = 0.02f;
constexpr float KNIFE_DROP = 2.5f;
constexpr float KNIFE_DROP_RANGE = 45.0f;
constexpr std::uint64_t NOISE_BLOCK_TICKS = 22;
constexpr float NOISE_SCALE = 0.0035f;
constexpr float NOISE_SETTLED = 0.0023f;
constexpr float STEADY_FULL = 0.6f;
constexpr float TURN_SCOPED = 1.2f;
constexpr float TURN_UNSCOPED = 3.5f;
constexpr float PITCH_TURN_SHARE = 0.6f;
constexpr float PITCH_LIMIT = 1.5f;
constexpr std::uint8_t RELOAD_AT_OR_BELOW = 4;
constexpr float STILL_ENOUGH_TO_FIRE = simulation::STILL_SPEED;
constexpr float SHOT_QUALITY_TO_FIRE = 0.45f;
constexpr float KNIFE_RANGE = 25.0f;
constexpr float GOAL_MOVED = 1.5f;
constexpr float ARRIVED = 1.0f;
constexpr float OFF_PATH = 3.0f;
constexpr float REPLAN_GOAL_MOVED = 2.0f;
constexpr float HIGH_WAYPOINT_AFTER = 0.5f;
constexpr float HIGH_WAYPOINT = simulation::CLIMB_HEIGHT + 0.1f;
constexpr float REPLAN_EVERY = 2.0f;
constexpr float WAYPOINT_REACHED = 0.6f;
constexpr float WAYPOINT_BELOW = 1.2f;
constexpr std::uint64_t SHORTCUT_LOOKAHEAD = 10;
constexpr float SHORTCUT_HEIGHT = 0.4f;
constexpr float JUMP_ABOVE = 0.4f;
constexpr float JUMP_WITHIN = 1.3f;
constexpr float STEER_DEAD_ZONE = 0.6f;
constexpr float GAVE_UP_FARTHER_THAN = 3.0f;
constexpr float PROGRESS_CHECK = 1.0f;
constexpr float PROGRESS_NEEDED = 0.3f;
constexpr float SIDESTEP_SECONDS = 0.5f;
constexpr float LINE_SAMPLE = 0.4f;
constexpr float LINE_FLOOR_RAISE = 0.1f;
constexpr float LINE_STEP = 0.4f;
constexpr float LINE_DROP = 0.35f;
constexpr float WIDE_SHIFT = 0.4f;

// A wrap into [-pi, pi): fmod by 2 pi, +2 pi when negative, then -pi.
float wrap(float a) {
  // fmod keeps the sign of its dividend, hence the correction on the next line.
  float w = std::fmod(a + PI, TAU);
  if (w < 0.0f) w += TAU;
  return w - PI;
}

float horizontal(glm::vec3 a, glm::vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }

// Compares exactly: a timer with any remainder still blocks the press.
bool idle(float timer) { return timer == 0.0f; }

glm::vec3 body_point(const Fighter& f) { return f.feet + glm::vec3(0.0f, f.crouched ? BODY_CROUCHED : BODY_STANDING, 0.0f); }

// Infinity means no reference yet; step 19 then takes the current distance as its start.
void reset_progress(DriverMemory& m) {
  m.progress_ref = INF;
  m.progress_timer = 0.0f;
}

// Steps 16: the point to steer at this tick, with the jump press; none to stand still.
std::optional<glm::vec3> follow_path(DriverMemory& m, const bot_nav::NavGraph& graph, const world::Arena& arena,
                                     const Fighter& f, glm::vec3 goal, float t, FighterInput& out) {
  const glm::vec3 feet = f.feet;
  const bool index_in_path = m.path_index < m.path.size();
  bool replan = false;
  if (index_in_path && horizontal(feet, m.path[m.path_index]) > OFF_PATH) replan = true;
  if (!m.planned_goal || glm::length(goal - *m.planned_goal) > REPLAN_GOAL_MOVED) replan = true;
  // Catches a waypoint out of climbing reach while the bot stands on the ground. The wait since
  // the last plan keeps this from replanning every tick.
  if (f.grounded && index_in_path && t - m.planned_at > HIGH_WAYPOINT_AFTER &&
      m.path[m.path_index].y - feet.y > HIGH_WAYPOINT) {
    replan = true;
  }
  if (t - m.planned_at > REPLAN_EVERY) replan = true;
  if (replan) {
    // No route leaves the path empty, and the function then returns the goal itself. The plan time
    // and goal are stored even so, so a failed search is not repeated each tick.
    m.path = graph.find_path(feet, goal, true).value_or(std::vector<glm::vec3>{});
    m.path_index = 0;
    m.planned_at = t;
    m.planned_goal = goal;
  }
  // Several waypoints may be passed in one tick. One that is horizontally near but 1.2 or more
  // above the feet does not count as reached.
  while (m.path_index < m.path.size()) {
    const glm::vec3 w = m.path[m.path_index];
    if (horizontal(feet, w) < WAYPOINT_REACHED && w.y - feet.y < WAYPOINT_BELOW) {
      ++m.path_index;
    } else {
      break;
    }
  }
  if (m.path_index >= m.path.size()) {
    // With the waypoints used up, the last stretch is walked only if the straight line allows it;
    // returning none makes step 18 treat the walk as ended.
    if (m.path.empty() || walkable_line(arena, feet, goal)) return goal;
    return std::nullopt;
  }
  std::uint64_t steer = m.path_index;
  const std::uint64_t end = std::min<std::uint64_t>(m.path_index + SHORTCUT_LOOKAHEAD, m.path.size());
  // Cuts corners by steering at the last of up to ten waypoints that can be walked to directly.
  // The search ends at the first failure, and if that is the current waypoint, it remains the
  // target.
  for (std::uint64_t i = m.path_index; i < end; ++i) {
    const glm::vec3 w = m.path[i];
    if (std::fabs(w.y - feet.y) > SHORTCUT_HEIGHT || !wide_walkable_line(arena, feet, w)) break;
    steer = i;
  }
  const glm::vec3 target = m.path[steer];
  if (f.grounded && target.y - feet.y > JUMP_ABOVE && horizontal(feet, target) < JUMP_WITHIN) out.jump = 1;
  return target;
}

}  // namespace

DriverMemory DriverMemory::fresh(std::uint64_t seat, std::uint64_t seed) {
  DriverMemory m;
  m.seat = seat;
  m.seed = seed;
  return m;
}

void reset_memory(DriverMemory& memory) {
  DriverMemory fresh = DriverMemory::fresh(memory.seat, memory.seed);
  fresh.rifle_shots = memory.rifle_shots;
  fresh.knife_throws = memory.knife_throws;
  memory = std::move(fresh);
}

// Falls linearly with steadiness: 0.0035 at 0 s, 0.00235 at 0.3 s and 0.0012 from 0.6 s on. During
// a flinch the full scale applies.
float aim_noise_scale(const DriverMemory& m, float now) {
  if (now < m.flinch_until) return NOISE_SCALE;
  return NOISE_SCALE - NOISE_SETTLED * std::fmin(m.steady / STEADY_FULL, 1.0f);
}

// Mixes the inputs into 64 bits and keeps the top 24, which a float holds exactly, so the largest
// result stays below 1. Rotating the seed before the xor keeps seed 1, seat 0 distinct from seed
// 0, seat 1.
float draw(std::uint64_t seed, std::uint64_t seat, std::uint64_t counter, std::uint64_t salt) {
  std::uint64_t x = counter * 0x9E3779B97F4A7C15ULL + (std::rotl(seed, 17) ^ seat) * 0xD1B54A32D192ED03ULL + salt;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return static_cast<float>(x >> 40) / 16777216.0f;
}

bool walkable_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  if (!world::eye_line_clear(arena, from, to)) return false;
  const float length = horizontal(from, to);
  // A length of 1.0 gives three samples. The lower bound covers a zero length, the upper one keeps
  // the cast to int in range.
  const int n = std::max(1, static_cast<int>(std::fmin(std::ceil(length / LINE_SAMPLE), 100000.0f)));
  const world::FloorProbe floor_at = arena.floor_probe();
  for (int i = 1; i <= n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    const glm::vec3 sample = from + (to - from) * f;
    const float floor = floor_at.height(sample + glm::vec3(0.0f, LINE_FLOOR_RAISE, 0.0f), LINE_STEP);
    // The floor may lie up to 0.35 below the straight line. Written as a negation so that a NaN
    // height fails too.
    if (!(floor >= sample.y - LINE_DROP)) return false;
  }
  return true;
}

bool wide_walkable_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  if (!walkable_line(arena, from, to)) return false;
  const glm::vec3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  // A purely vertical segment has no sideways direction, and dividing by its length would give
  // NaN.
  if (!(length > 0.0f)) return true;
  // The horizontal direction turned by a quarter and scaled to 0.4. Only clearance is tested on
  // the shifted lines; the floor is probed along the middle one.
  const glm::vec3 side = glm::vec3(-d.z, 0.0f, d.x) / length * WIDE_SHIFT;
  return world::eye_line_clear(arena, from + side, to + side) && world::eye_line_clear(arena, from - side, to - side);
}

// The steps depend on their order: weapon presses need the aim result, walking needs the new yaw,
// and the netted case overrides what came before. A null graph is allowed and makes the bot walk
// straight at its goal.
void drive(FighterInput& out, DriverMemory& m, const simulation::Simulation& sim, const world::Arena& arena,
           const bot_nav::NavGraph* graph, const BotIntent& intent, const BotSight& sight) {
  const float t = sim.elapsed;
  const std::uint64_t tick = sim.tick;
  const std::size_t seat = m.seat & 1u;
  const Fighter& f = sim.fighters[seat];
  const Fighter& r = sim.fighters[seat ^ 1u];

  // 1-2. A new match, neutral controls.
  if (m.last_time > t) reset_memory(m);
  m.last_time = t;
  out = FighterInput{};
  // Controls carry absolute view angles, so neutral means the present ones; zeros would ask for a
  // different view.
  out.yaw = f.yaw;
  out.pitch = f.pitch;
  out.drone_mode = 1;

  // 3. Idle.
  if (!((sim.phase == MatchPhase::Active || sim.phase == MatchPhase::RoundOver) && f.health != 0)) {
    m.engaged = false;
    m.steady = 0.0f;
    m.stuck_stage = 0;
    m.held_tactic = NO_TACTIC;
    m.zoom_latch = m.swap_latch = m.fire_latch = false;
    // Recorded while idle as well, so a health change between rounds is not taken for a hit in
    // step 4.
    m.last_health = f.health;
    reset_progress(m);
    return;
  }

  // 4. Flinch.
  if (f.health < m.last_health) {
    m.flinch_until = t + FLINCH_SECONDS;
    m.steady = 0.0f;
  }
  m.last_health = f.health;

  // 5. Engagement.
  if (sight.target_visible) {
    // The delay, 0.22 to 0.32 s, is drawn once per sighting. Losing sight for a single tick ends
    // the engagement and starts a new delay.
    if (!m.engaged) {
      m.engaged = true;
      m.engaged_since = t;
      m.reaction = REACTION_BASE + REACTION_SPREAD * draw(m.seed, m.seat, tick, SALT_REACTION);
    }
  } else {
    m.engaged = false;
    m.steady = 0.0f;
  }
  const bool reacted = sight.target_visible && t - m.engaged_since >= m.reaction;

  // 6. Aim point and tolerance.
  const glm::vec3 eye = simulation::eye_point(f);
  glm::vec3 point;
  // Infinite tolerance makes on_target true before the bot has reacted, so steps 9 and 13 test
  // reacted as well.
  float tolerance = INF;
  if (reacted) {
    point = sight.has_aim_point ? sight.aim_point : body_point(r);
    point -= LEAD_SECONDS * r.velocity;
    tolerance = RIFLE_TOLERANCE;
    if (f.knife_out) {
      const float d = glm::length(point - eye);
      // Raises the aim with the square of the distance: 2.5 at 45, but 0.625 at 22.5.
      point.y += KNIFE_DROP * (d / KNIFE_DROP_RANGE) * (d / KNIFE_DROP_RANGE);
      tolerance = KNIFE_TOLERANCE;
    }
  } else {
    point = sight.look_point + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f);
  }

  // 7. Wanted angles, with noise.
  const glm::vec3 v = point - eye;
  // Yaw 0 looks along -z and grows towards -x; step 17 relies on the same convention.
  float want_yaw = std::atan2(-v.x, -v.z);
  // The floor on the length avoids dividing by zero, and the clamp keeps rounding from pushing
  // asin outside its domain.
  float want_pitch = std::asin(std::clamp(v.y / std::fmax(glm::length(v), 0.001f), -1.0f, 1.0f));
  if (reacted && !f.knife_out) {
    // Noise slides from one block's draw to the next, so it has no jump at a block's edge: tick 55
    // is block 2 at p = 0.5, halfway between draws 2 and 3.
    const float p = static_cast<float>(tick % NOISE_BLOCK_TICKS) / static_cast<float>(NOISE_BLOCK_TICKS);
    const std::uint64_t q = tick / NOISE_BLOCK_TICKS;
    auto radius = [&](std::uint64_t b) {
      // Box-Muller radius; the floor on the draw keeps the logarithm finite and the radius below
      // about 5.3.
      return std::sqrt(-2.0f * std::log(std::fmax(draw(m.seed, m.seat, b, SALT_NOISE_RADIUS), 0.000001f)));
    };
    auto angle = [&](std::uint64_t b) { return TAU * draw(m.seed, m.seat, b, SALT_NOISE_ANGLE); };
    const float r0 = radius(q), a0 = angle(q), r1 = radius(q + 1), a1 = angle(q + 1);
    const float noise_yaw = (1.0f - p) * r0 * std::cos(a0) + p * r1 * std::cos(a1);
    const float noise_pitch = (1.0f - p) * r0 * std::sin(a0) + p * r1 * std::sin(a1);
    const float scale = aim_noise_scale(m, t);
    want_yaw += scale * noise_yaw;
    want_pitch += scale * noise_pitch;
  }

  // 8. Turning.
  const bool scoped = f.scope != 0;
  const float rate = (scoped ? TURN_SCOPED : TURN_UNSCOPED) / 144.0f;
  // Wrapping the difference turns the short way: from 3.0 to -3.0 it is -6.0, wrapped to about
  // 0.28, so yaw rises. Unscoped, one tick turns at most about 0.024 rad.
  const float new_yaw = f.yaw + std::clamp(wrap(want_yaw - f.yaw), -rate, rate);
  const float pitch_rate = PITCH_TURN_SHARE * rate;
  const float new_pitch = std::clamp(f.pitch + std::clamp(want_pitch - f.pitch, -pitch_rate, pitch_rate), -PITCH_LIMIT, PITCH_LIMIT);
  out.yaw = new_yaw;
  out.pitch = new_pitch;

  // 9. On target.
  const bool on_target = std::fabs(wrap(want_yaw - new_yaw)) < tolerance && std::fabs(want_pitch - new_pitch) < tolerance;
  // A tick off target pauses steadiness without clearing it; a flinch, lost sight or idling clears
  // it.
  if (reacted && on_target) m.steady += STEP;

  // 10. Weapon swap.
  const bool knife_rush = intent.tactic == static_cast<std::uint8_t>(Tactic::KnifeRush);
  const bool want_knife = knife_rush || intent.knife;
  bool pressed = false;
  // The latch makes each press last one tick, with a released tick before the next.
  if (want_knife != f.knife_out && idle(f.swap_timer) && !m.swap_latch) pressed = true;
  out.swap = pressed ? 1 : 0;
  m.swap_latch = pressed;

  // 11. Scope.
  const bool want_scope = (want_knife || f.knife_out) ? false : (intent.scope || (intent.fire && sight.target_visible));
  pressed = false;
  // The press toggles the scope, so it is sent only when the wanted and present states differ.
  if (scoped != want_scope && !m.zoom_latch && idle(f.bolt_timer) && idle(f.reload_timer) && !f.knife_out) pressed = true;
  out.scope = pressed ? 1 : 0;
  m.zoom_latch = pressed;

  // 12. Reload.
  if (!f.knife_out && intent.reload && f.magazine <= RELOAD_AT_OR_BELOW && f.reserve != 0 && idle(f.bolt_timer) &&
      idle(f.reload_timer)) {
    out.reload = 1;
  }

  // 13. Fire.
  if (sim.phase == MatchPhase::Active && !m.fire_latch) {
    pressed = false;
    const float speed = std::sqrt(f.velocity.x * f.velocity.x + f.velocity.z * f.velocity.z);
    if (!f.knife_out) {
      // The scoped flag was read from the fighter, so a press to scope in during this tick does
      // not yet permit a shot.
      if (scoped && f.grounded && speed <= STILL_ENOUGH_TO_FIRE && intent.fire && reacted && on_target &&
          idle(f.bolt_timer) && idle(f.reload_timer) && idle(f.scope_settle) && idle(f.swap_timer) && f.magazine != 0 &&
          sight.shot_quality >= SHOT_QUALITY_TO_FIRE) {
        pressed = true;
        m.rifle_shots += 1;
      }
    } else if (reacted && (knife_rush || intent.fire) && on_target && sight.target_distance < KNIFE_RANGE &&
               idle(f.swap_timer) && idle(f.throw_cooldown)) {
      pressed = true;
      m.knife_throws += 1;
    }
    out.fire = pressed ? 1 : 0;
    m.fire_latch = pressed;
  } else {
    m.fire_latch = false;
  }

  // 14. Goal.
  std::optional<glm::vec3> goal;
  const bool holds_spot = intent.tactic == static_cast<std::uint8_t>(Tactic::CoverA) ||
                          intent.tactic == static_cast<std::uint8_t>(Tactic::CoverB);
  if (knife_rush) {
    goal = sight.target_visible ? r.feet : sight.look_point;
  } else if (holds_spot) {
    // A cover spot stays fixed while the bot is on its way, even if the intent's goal shifts.
    // After it has arrived, or on a change of cover tactic, the current goal is taken.
    if (m.held_tactic == intent.tactic && !m.arrived) {
      goal = m.held_goal;
    } else {
      goal = intent.has_goal ? std::optional<glm::vec3>(intent.goal) : std::nullopt;
      m.held_goal = goal;
      m.held_tactic = goal ? intent.tactic : NO_TACTIC;
    }
  } else {
    m.held_tactic = NO_TACTIC;
    goal = intent.has_goal ? std::optional<glm::vec3>(intent.goal) : std::nullopt;
  }
  // Compared with the stored goal, not last tick's, so slow drift adds up: two shifts of 1.0 in
  // one direction reach 2.0 and restart the walk.
  if (!m.walk_goal || !goal || glm::length(*goal - *m.walk_goal) > GOAL_MOVED) {
    m.walk_goal = goal;
    m.arrived = false;
    m.stuck_stage = 0;
    reset_progress(m);
  }

  // 15. Standing still.
  std::optional<glm::vec3> steer;
  // The rifle fires only at or below STILL_ENOUGH_TO_FIRE, so the bot has to stop first.
  const bool stops_to_shoot = !f.knife_out && sight.target_visible && intent.fire;
  if (!m.walk_goal || stops_to_shoot) {
    reset_progress(m);
  } else if (horizontal(f.feet, *m.walk_goal) <= ARRIVED) {
    // The flag stays set until the walk goal changes, so the event is raised once per goal.
    if (!m.arrived) {
      m.arrived = true;
      m.arrived_event = true;
    }
    reset_progress(m);
  } else {
    // 16. Path.
    steer = graph ? follow_path(m, *graph, arena, f, *m.walk_goal, t, out) : m.walk_goal;

    // 17. Steering.
    glm::vec2 move(0.0f);
    if (steer) {
      const glm::vec2 d(steer->x - f.feet.x, steer->z - f.feet.z);
      if (glm::length(d) >= STEER_DEAD_ZONE) {
        // Projects the world direction onto the view sent this tick. At yaw 0 a target towards -z
        // gives right 0 and forward 1; d.y holds the z difference.
        const float right = std::cos(new_yaw) * d.x - std::sin(new_yaw) * d.y;
        const float forward = -std::sin(new_yaw) * d.x - std::cos(new_yaw) * d.y;
        const float length = std::sqrt(right * right + forward * forward);
        if (length > 0.0f && std::isfinite(1.0f / length)) move = glm::vec2(right, forward) / length;
      }
    }

    if (move == glm::vec2(0.0f)) {
      // 18. Stopping.
      if (!m.arrived) {
        m.arrived = true;
        // Stopping more than 3 from a goal that came from an answer is reported as giving up; any
        // other stop counts as arrival.
        if (horizontal(f.feet, *m.walk_goal) > GAVE_UP_FARTHER_THAN && intent.from_answer) {
          m.gave_up_event = true;
        } else {
          m.arrived_event = true;
        }
      }
      reset_progress(m);
    } else {
      // 19. Stuck handling.
      if (t < m.unstick_until) move = glm::vec2(m.unstick_side, 0.0f);
      const float distance = horizontal(f.feet, *m.walk_goal);
      if (!std::isfinite(m.progress_ref)) m.progress_ref = distance;
      m.progress_timer += STEP;
      if (m.progress_timer >= PROGRESS_CHECK) {
        // Each second must bring the bot 0.3 nearer: going from 10.0 to 9.8 fails. Failures in a
        // row escalate from a jump to a half-second sidestep to the give-up event, and one good
        // second starts the count over.
        if (m.progress_ref - distance < PROGRESS_NEEDED) {
          m.stuck_stage += 1;
          if (m.stuck_stage == 1) {
            out.jump = 1;
          } else if (m.stuck_stage == 2) {
            m.unstick_until = t + SIDESTEP_SECONDS;
            m.unstick_side = draw(m.seed, m.seat, tick, SALT_SIDESTEP) < 0.5f ? -1.0f : 1.0f;
          } else if (m.stuck_stage >= 3) {
            m.gave_up_event = true;
            m.stuck_stage = 0;
          }
        } else {
          m.stuck_stage = 0;
        }
        m.progress_ref = distance;
        m.progress_timer = 0.0f;
      }
      out.move_right = move.x;
      out.move_forward = move.y;
    }
  }

  // 20. Netted: cut free with the knife.
  if (f.netted) {
    // Replaces movement and weapon presses but keeps the view from step 8. The knife is drawn
    // first, then used once its timers are idle.
    out.move_right = out.move_forward = 0.0f;
    out.jump = out.scope = out.reload = 0;
    out.swap = f.knife_out ? 0 : 1;
    out.fire = (f.knife_out && idle(f.swap_timer) && idle(f.throw_cooldown)) ? 1 : 0;
  }
}

}  // namespace bot_driver
