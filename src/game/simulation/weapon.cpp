/*
 * Steps a fighter's rifle and knife and turns their state into shots. tick_weapon runs the timers
 * and requests first and the walk last; shot_spread then reads the stance, speed, sway and scope
 * that result, and fire_shot bends the view by that spread. trigger_fires answers whether the
 * timers permit a shot, while fire_shot and local_fire_gate both restart the bolt and lower the
 * scope until it is back. predicted_trace rehearses one step on a copy, so the caller's fighter
 * stays as it was.
 */
#include "game/simulation/weapon.h"

#include <algorithm>
#include <cmath>

#include "game/simulation/geometry.h"
#include "game/simulation/walk_physics.h"
#include "game/world/arena.h"

namespace simulation {

namespace {

constexpr float PITCH_LIMIT = 1.55f;
constexpr float SWAY_TAU_CROUCHED = 0.247f;
constexpr float SWAY_TAU_STANDING = 0.345f;
constexpr float SWAY_FLOOR = 1e-5f;
constexpr float SCOPE_SETTLE_SECONDS = 0.18f;
constexpr float RECOIL_DECAY = 3.7f;
constexpr float STRIDE_CROUCHED = 2.3f;
constexpr float STRIDE_STANDING = 1.65f;

constexpr std::uint64_t GOLDEN = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t SHOT_STEP = 0xd1b54a32d192ed03ULL;

// The nearest point of a segment to a centre is within the radius.
bool segment_near(glm::vec3 a, glm::vec3 b, glm::vec3 centre, float radius) {
  const glm::vec3 d = b - a;
  const float len2 = glm::dot(d, d);
  // A segment of no length keeps t at 0 and is tested as the point a, so nothing divides by zero.
  const float t = len2 > 0.0f ? std::clamp(glm::dot(centre - a, d) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::distance(a + d * t, centre) < radius;
}

}  // namespace

void toggle_knife(Fighter& f, std::uint8_t index, std::vector<SimEvent>& events) {
  // The timer is chosen from the state before the flip: 0.55 s when the knife goes away, 0.25 s
  // when it comes out. Flipping first would exchange the two.
  f.swap_timer = f.knife_out ? KNIFE_HOLSTER_SECONDS : KNIFE_DRAW_SECONDS;
  f.knife_out = !f.knife_out;
  f.scope = 0;
  f.scope_after_bolt = 0;
  // Rounds move when a reload ends, so stopping one here leaves magazine and reserve as they were.
  f.reload_timer = 0.0f;
  events.emplace_back(event::WeaponSwapped{index});
}

glm::vec3 view_forward(const Fighter& fighter) { return forward_of(fighter.yaw, fighter.pitch); }

std::pair<glm::vec3, glm::vec3> shown_shot_ends(const Fighter& f, const Fighter& rival, bool hit, const world::Arena& arena,
                                                float range) {
  // A zero vector stands for an end that was not recorded; each end is filled in independently of
  // the other.
  const glm::vec3 a = f.last_shot_from != glm::vec3(0.0f) ? f.last_shot_from : eye_point(f);
  glm::vec3 b = f.last_shot_to;
  if (b == glm::vec3(0.0f)) {
    if (hit) {
      b = chest_point(rival);
    } else {
      const glm::vec3 dir = view_forward(f);
      const std::optional<float> d = arena.ray_cast(eye_point(f), dir, range, true);
      b = eye_point(f) + dir * d.value_or(range);
    }
  }
  return {a, b};
}

std::optional<std::pair<glm::vec3, glm::vec3>> predicted_trace(const Fighter& shooter, const FighterInput& in,
                                                               const Fighter& rival, const Drone& rival_drone,
                                                               const world::Arena& arena, float range, float impact_range) {
  if (in.scope || in.reload) return std::nullopt;
  Fighter copy = shooter;
  copy.yaw = in.yaw;
  copy.pitch = std::clamp(in.pitch, -PITCH_LIMIT, PITCH_LIMIT);
  FighterInput walk = in;
  // The walk gets a level pitch, so the look is set again after it, before the eye, view and
  // spread are taken.
  walk.pitch = 0.0f;
  walk_physics(copy, walk, arena, STEP_SECONDS);
  copy.yaw = in.yaw;
  copy.pitch = std::clamp(in.pitch, -PITCH_LIMIT, PITCH_LIMIT);
  const glm::vec3 eye = eye_point(copy);
  const glm::vec3 dir = view_forward(copy);
  const world::ShotTrace centre = arena.trace_shot(eye, dir, range);
  if (!centre.hit || centre.distance > impact_range) return std::nullopt;
  const glm::vec3 end = eye + dir * centre.distance;
  const float sigma = shot_spread(copy).first;
  const float pitch = copy.pitch;
  // The rim rays lie 45 degrees apart at the full spread. If one slips past an edge and ends
  // elsewhere, the real shot could do so too, and no trace is promised.
  for (int k = 0; k < 8; ++k) {
    const float angle = static_cast<float>(k) * 2.0f * 3.14159265f / 8.0f;
    const glm::vec3 d = forward_of(copy.yaw + sigma * std::cos(angle), pitch + sigma * std::sin(angle));
    const world::ShotTrace ray = arena.trace_shot(eye, d, range);
    const glm::vec3 ray_end = eye + d * (ray.hit ? ray.distance : range);
    if (glm::distance(ray_end, end) > 0.3f) return std::nullopt;
  }
  // Hidden opponents rule the trace out at any distance; the tests below apply to visible ones,
  // within 2.5 of the rival's middle and 1.25 of the drone.
  if ((rival.health > 0 && rival.hidden) || (rival_drone.active && rival_drone.hidden)) return std::nullopt;
  if (rival.health > 0 && segment_near(eye, end, rival.feet + glm::vec3(0.0f, 0.9f, 0.0f), 2.5f)) return std::nullopt;
  if (rival_drone.active && segment_near(eye, end, rival_drone.position, 1.25f)) return std::nullopt;
  return std::pair{eye, end};
}

int local_fire_gate(Fighter& f, MatchPhase phase, std::deque<float>& recent, float now, float max_age) {
  while (!recent.empty() && now - recent.front() > max_age) recent.pop_front();
  // A shot still in the queue blocks the next, so this function never adds a second entry.
  if (!recent.empty()) return 0;
  if (f.health == 0 || phase != MatchPhase::Active || f.knife_out || f.swap_timer > 0.0f || f.bolt_timer > 0.0f ||
      f.reload_timer > 0.0f)
    return 0;
  if (f.magazine == 0) return f.reserve == 0 ? 2 : 0;
  --f.magazine;
  f.bolt_timer = 1.455f;
  f.recoil = 1.0f;
  f.scope_after_bolt = f.scope;
  f.scope = 0;
  recent.push_back(now);
  return 1;
}

void tick_weapon(Fighter& f, std::uint8_t index, const FighterInput& input, const world::Arena& arena, float dt,
                 std::vector<SimEvent>& events) {
  if (f.health == 0) return;
  f.yaw = input.yaw;
  f.pitch = clampf(input.pitch, -PITCH_LIMIT, PITCH_LIMIT);

  const float tau = f.crouched ? SWAY_TAU_CROUCHED : SWAY_TAU_STANDING;
  // Raising 0.1 to dt / tau makes the decay independent of the step length: two half steps give
  // the same factor as one whole step. The floor below ends the otherwise endless tail.
  f.sway = f.sway * std::pow(0.1f, dt / tau);
  if (f.sway < SWAY_FLOOR) f.sway = 0.0f;

  f.scope_settle = decay(f.scope_settle, dt);
  f.recoil = std::fmax(f.recoil - RECOIL_DECAY * dt, 0.0f);
  f.swap_timer = decay(f.swap_timer, dt);
  f.throw_cooldown = decay(f.throw_cooldown, dt);

  if (input.swap == 1) toggle_knife(f, index, events);

  const float old_bolt = f.bolt_timer;
  f.bolt_timer = decay(old_bolt, dt);
  // Reports the crossing once: the old value must lie above 0.9 and the new one at or below it.
  // From a full 1.455 s that is about 0.555 s after the shot.
  if (old_bolt > BOLT_CLOSING_AT && !(f.bolt_timer > BOLT_CLOSING_AT)) events.emplace_back(event::BoltClosing{index});
  if (f.bolt_timer == 0.0f && old_bolt > 0.0f && f.scope_after_bolt != 0) {
    f.scope = f.scope_after_bolt;
    f.scope_after_bolt = 0;
  }

  if (f.reload_timer > 0.0f) {
    f.reload_timer = decay(f.reload_timer, dt);
    if (f.reload_timer == 0.0f) {
      // Takes what fits or what is left: magazine 2 with reserve 10 gains 3 rounds, with reserve 1
      // just that one.
      const auto n = std::min<std::uint16_t>(f.reserve, static_cast<std::uint16_t>(MAGAZINE_SIZE - f.magazine));
      f.reserve = static_cast<std::uint16_t>(f.reserve - n);
      f.magazine = static_cast<std::uint8_t>(f.magazine + n);
    }
  }

  if (input.scope == 1 && f.reload_timer == 0.0f && !f.knife_out) {
    // A press while the bolt runs cancels the scope's return instead of changing the zoom.
    // Otherwise presses go through 0, 1, 2 and back to 0.
    if (f.bolt_timer > 0.0f) {
      f.scope_after_bolt = 0;
    } else {
      f.scope = static_cast<std::uint8_t>((f.scope + 1) % 3);
      f.scope_settle = SCOPE_SETTLE_SECONDS;
      events.emplace_back(event::ScopeChanged{index});
    }
  }

  // Standing after the bolt and reload updates, this lets an empty magazine start reloading in the
  // same tick the bolt comes back.
  if (f.bolt_timer == 0.0f && f.reload_timer == 0.0f && f.magazine < MAGAZINE_SIZE &&
      (f.magazine == 0 || input.reload == 1) && !f.knife_out && f.swap_timer == 0.0f && f.reserve != 0) {
    f.reload_timer = RELOAD_SECONDS;
    f.scope = 0;
    f.scope_after_bolt = 0;
    events.emplace_back(event::ReloadStarted{index});
  }

  walk_physics(f, input, arena, dt);

  f.stride += horizontal_length(f.velocity) * dt;
  // Distance also builds up in the air but is spent on the ground, so a landing can give a step at
  // once. Quiet movement resets the stride too, so no stored step sounds when crouch or walk is
  // released.
  if (f.grounded && f.stride > (f.crouched ? STRIDE_CROUCHED : STRIDE_STANDING)) {
    f.stride = 0.0f;
    if (input.crouch == 0 && input.walk == 0) events.emplace_back(event::Footstep{index});
  }
}

std::pair<float, float> shot_spread(const Fighter& f) {
  const bool scoped = f.scope > 0;
  const float base = scoped ? (f.crouched ? 0.00019f : 0.00025f) : (f.crouched ? 0.06f : 0.08f);
  const float reference = scoped ? 2.54f : (f.knife_out ? 5.334f : 5.08f);
  // Speed up to 0.34 of the reference costs nothing, and the penalty is full from 0.95. Standing
  // with the rifle unscoped, that is about 1.73 and 4.83; at full penalty 0.08 + 0.176 gives 0.256
  // before sway.
  const float excess = horizontal_length(f.velocity) - 0.34f * reference;
  const float movement = excess > 0.005f ? 0.176f * std::fmin(excess / (0.61f * reference), 1.0f) : 0.0f;
  float total = base + movement;
  if (!f.grounded) total += 0.134f;
  if (scoped && f.scope_settle > 0.0f) total += 0.009f;
  total += f.sway;
  return {total, base + movement};
}

ShotRay fire_shot(Fighter& f, std::uint64_t tick, std::uint64_t index) {
  const float sigma = shot_spread(f).first;
  const glm::vec3 origin = eye_point(f);
  const glm::vec3 forward = view_forward(f);
  const glm::vec3 right = right_of(f.yaw);
  glm::vec3 up = glm::cross(right, forward);
  const float up_length = length(up);
  up = (up_length > 0.0f && std::isfinite(up_length)) ? up / up_length : glm::vec3(0.0f);

  // The seed uses the shot count before it is raised, so the same tick, index and fighter state
  // give the same ray again. The unsigned arithmetic may wrap.
  const std::uint64_t seed = tick * GOLDEN + index + f.shots * SHOT_STEP + 1;
  const float u_r = unit_from_mix(splitmix_mix(seed + GOLDEN));
  const float u_a = unit_from_mix(splitmix_mix(seed + 2 * GOLDEN));
  const float angle = u_a * 6.2831855f;
  // The radius is linear in the draw, without the square root that would cover the disc evenly, so
  // shots gather towards the centre.
  const float radius = u_r * sigma;
  const glm::vec3 direction =
      unit_or_zero(forward + radius * (right * std::cos(angle) + up * std::sin(angle)));

  // The caller must make sure a round is left: the cast would turn 0 - 1 into 255.
  f.magazine = static_cast<std::uint8_t>(f.magazine - 1);
  f.bolt_timer = BOLT_CYCLE_SECONDS;
  f.recoil = 1.0f;
  f.shots += 1;
  f.scope_after_bolt = f.scope;
  f.scope = 0;
  return {origin, direction};
}

std::optional<Knife> throw_knife(Fighter& f, std::uint64_t index) {
  if (f.health == 0 || !f.knife_out || f.swap_timer > 0.0f || f.throw_cooldown > 0.0f) return std::nullopt;
  f.throw_cooldown = THROW_COOLDOWN_SECONDS;
  f.knives_thrown += 1;
  const glm::vec3 d = view_forward(f);
  return Knife{index, f.knives_thrown, eye_point(f) + KNIFE_START_OFFSET * d, KNIFE_SPEED * d, 0.0f};
}

bool trigger_fires(const Fighter& f, bool fire_pressed, float& fire_hold, float dt) {
  const float prior = fire_hold;
  fire_hold = decay(fire_hold, dt);
  if (!fire_pressed && !(prior > 0.0f)) return false;
  const float busy = std::fmax(std::fmax(f.bolt_timer, f.reload_timer), f.swap_timer);
  if (busy > 0.0f) {
    // A pull with 0.1 s of bolt left is held for 0.1 + dt, so the hold outlasts the timer; with
    // 0.2 s left it sets no hold. An empty magazine may hold a pull during a reload, as rounds are
    // on their way.
    if (fire_pressed && f.health > 0 && (f.magazine > 0 || f.reload_timer > 0.0f) && busy <= FIRE_HOLD_WINDOW) {
      fire_hold = busy + dt;
    }
    return false;
  }
  // Clearing the hold lets one early pull fire once. True speaks for the timers alone, not for
  // health, rounds or a drawn knife.
  fire_hold = 0.0f;
  return true;
}

}  // namespace simulation
