/*
 * step_motion advances the caller's ViewmodelMotion by one frame and mixes it with the action pose
 * into one rifle transform. The action clock steps first, since the action weights are read from
 * its timers. After that, differences against the last_* fields give travel, turning, shots and
 * landings, so each must be taken before its field is overwritten. damp_toward eases values to a
 * target, while ring lets landings and shots swing. A pin overwrites the action timers, bob phase
 * and breathing clock, but the springs keep stepping beneath it and the pose reads the pinned
 * values instead.
 */
#include "client/rifle/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/rifle/spawn.h"

namespace rifle {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * PI;
constexpr glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

// The action clock.
constexpr float HOLD_LIMIT = 0.07f;          // the longest a timer is taken to have stood still
constexpr float JUST_RELOADED = 0.25f;       // a reload timer below this that reaches 0 has finished
constexpr float LEAST_LEFT = 0.0005f;        // a running timer never reads below this
// Motion.
constexpr float TELEPORT = 2.5f;             // metres in one frame that restart the motion
constexpr float RUN_SPEED = 5.08f;           // metres a second of a full move amount
constexpr float BOB_HALF_CYCLE = 1.65f;      // metres of travel per half bob cycle
constexpr float SWAY_GAIN = 0.01f;
// With SWAY_GAIN these limits are reached at turns of 7 rad/s in yaw and 5 rad/s in pitch.
constexpr float YAW_SWAY_LIMIT = 0.07f, PITCH_SWAY_LIMIT = 0.05f;
constexpr float FALL_SPEED = 6.8f;           // vertical metres a second of a full air offset
constexpr float LANDING_PUSH = 0.9f;         // rate taken off the landing dip on touching ground
constexpr float SHOT_RISE = 0.05f;           // a recoil rise above this is a shot
constexpr float SHOT_PUSH = 1.8f;            // rate given to the recoil kick by a shot
constexpr float MOVE_W = 9, SWAY_W = 14, LEAN_W = 8, AIR_W = 10, CROUCH_W = 11, SCOPE_W = 16;
// Both springs are underdamped, so they swing past zero before settling: c / (2 sqrt k) is 14 / 28
// = 0.5 for the dip and 17.92 / 64 = 0.28 for the kick.
constexpr float DIP_K = 196, DIP_C = 14, KICK_K = 1024, KICK_C = 17.92f;
constexpr float SUBSTEP = 1.0f / 240.0f;
constexpr int MAX_SUBSTEPS = 16;
// Breathing, cycles a second.
constexpr float BREATH_FAST = 0.22f, BREATH_SLOW = 0.11f;
// The knife draw.
constexpr float KNIFE_RISE = 22.0f;          // 1/s toward a drawn knife
constexpr float KNIFE_DRAW_TIME = 0.55f;     // draw timer of a knife fully away
constexpr float KNIFE_PITCH = -0.9f;
constexpr glm::vec3 KNIFE_SHIFT{0.05f, -0.42f, 0.12f};
constexpr float RECOIL_DAMPING_SCOPED = 0.2882353f;

// fmod keeps the sign of a, so a negative remainder moves up one turn. A tiny negative one can
// round to exactly 2 pi there, and the last test turns that into 0 to keep the range half open.
float wrap_two_pi(float a) {
  float r = std::fmod(a, TWO_PI);
  if (r < 0) r += TWO_PI;
  return r >= TWO_PI ? 0.0f : r;
}

float horizontal_length(glm::vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Copies the current inputs into the last_* fields, so the restarting frame sees no travel, turn,
// shot or landing, and puts the stance and scope blends straight on their targets. The action
// clock is left alone because step_action_clock has already set it for this frame.
void restart(ViewmodelMotion& m, const simulation::Fighter& f) {
  m.last_position = f.feet;
  m.last_yaw = f.yaw;
  m.last_pitch = f.pitch;
  m.bob_phase = 0;
  m.clock = 0;
  m.last_recoil = f.recoil;
  m.move_amount = m.yaw_sway = m.pitch_sway = m.lateral_lean = m.air_offset = {};
  m.landing_dip = m.recoil_kick = {};
  m.crouch_blend = {f.crouched ? 1.0f : 0.0f, 0.0f};
  m.scope_blend = {f.scope != 0 ? 1.0f : 0.0f, 0.0f};
  m.knife_blend = 0;
  m.started = true;
  m.was_grounded = f.grounded;
}

void pin_action_clock(ViewmodelMotion& m, const ViewPin& pin) {
  const ActionTimers t = pin_timers(pin.clock, pin.t);
  m.last_bolt = t.first;
  m.last_reload = t.second;
  m.held_for = t.third;
  m.reload_tail = t.settle;
  m.bolt_left = t.bolt;
  m.reload_left = t.reload;
}

// The rifle pose's inputs that the pin replaces.
struct Held {
  float yaw_sway, pitch_sway, move, lean, dip, kick;
};

}  // namespace

bool ViewPin::operator==(const ViewPin& o) const {
  return clock == o.clock && (clock == Clock::Ready || t == o.t) && kick == o.kick && sway[0] == o.sway[0] &&
         sway[1] == o.sway[1] && step == o.step && pace == o.pace && strafe == o.strafe && land == o.land && breath == o.breath;
}

ActionTimers pin_timers(ViewPin::Clock clock, float t) {
  ActionTimers out;
  switch (clock) {
    case ViewPin::Clock::Ready:
      break;
    case ViewPin::Clock::Cycle:
      out.first = out.bolt = std::max(BOLT_CYCLE - t, LEAST_LEFT);
      break;
    case ViewPin::Clock::Reload:
      if (t < RELOAD_TIME) {
        out.second = RELOAD_TIME - t;
        out.reload = std::max(RELOAD_TIME - t, LEAST_LEFT);
      } else {
        // From RELOAD_TIME on, the timers match what the live clock holds u seconds after a
        // finished reload: a capped hold and a shrinking settle tail. A NaN or positive infinite t
        // counts as the moment the reload ends.
        const float u = std::isfinite(t - RELOAD_TIME) ? t - RELOAD_TIME : 0.0f;
        out.third = std::min(u, HOLD_LIMIT);
        out.settle = std::max(SETTLE_TIME - u, 0.0f);
      }
      break;
  }
  return out;
}

math::Transform hip_pose() { return rest_transform(); }

// Uses the exact solution of the critically damped spring, so a long frame cannot make it
// unstable. From rest, one unit below the target, with w = 14 and dt = 1/60, e is 0.792 and the
// value covers about 0.023 of the way.
void damp_toward(Spring& s, float target, float w, float dt) {
  const float e = std::exp(-w * dt);
  const float d = s.value - target;
  const float t = dt * (s.rate + w * d);
  s.value = target + e * (d + t);
  s.rate = e * (s.rate - w * t);
}

// For example, 0.01 s gives ceil(2.4) = 3 steps, while 0.1 s would need 24 and is held to 16
// longer ones. A zero or negative time still gives 1, so ring never divides by zero.
int substeps(float dt) {
  if (std::isnan(dt)) return 0;
  const float n = std::ceil(dt / SUBSTEP);
  return n >= MAX_SUBSTEPS ? MAX_SUBSTEPS : n <= 1 ? 1 : static_cast<int>(n);
}

void ring(Spring& s, float k, float c, float dt) {
  const int n = substeps(dt);
  if (n == 0) return;
  const float h = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    // The rate is updated first and the value then moves by the new rate. This order keeps the
    // oscillation from gaining energy as it would if both used the old values.
    s.rate += h * (-c * s.rate - k * s.value);
    s.value += h * s.rate;
  }
}

float smoothstep(float a, float b, float v) {
  const float t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

glm::vec3 apply(const math::Transform& t, glm::vec3 p) { return t.rotation * (t.scale * p) + t.translation; }

math::Transform inverse(const math::Transform& t) {
  const glm::quat r = glm::inverse(t.rotation);
  const glm::vec3 s = 1.0f / t.scale;
  // Undoes apply in reverse order. With no turn, scale 2 and translation (2, 0, 0), apply takes x
  // = 1 to 4; the inverse has scale 0.5 and translation -1, and takes 4 back to 1.
  return {r * (-t.translation) * s, r, s};
}

math::Transform bolt_part_transform(float angle, float travel) {
  const glm::quat r = glm::angleAxis(angle, Z);
  // The translation pivot - r * pivot keeps the pivot line in place while everything else turns
  // about it; travel then slides the result along z.
  return {BOLT_PIVOT - r * BOLT_PIVOT + glm::vec3(0.0f, 0.0f, travel), r, glm::vec3(1.0f)};
}

ActionTimers action_timers(const ViewmodelMotion& m) {
  return {m.last_bolt, m.last_reload, m.held_for, m.reload_tail, m.bolt_left, m.reload_left};
}

// The fighter's timers may stand still for several frames, so held_for counts the time since they
// last changed and is taken off what is left. A bolt timer stuck at 0.5 over 0.016 s frames reads
// 0.5, 0.484, 0.468 and stops at 0.43 once the hold limit is met.
void step_action_clock(ViewmodelMotion& m, const simulation::Fighter& f, const ViewPin* pin, float dt) {
  const float spent = std::isfinite(dt) ? std::max(dt, 0.0f) : 0.0f;
  const bool alive = f.health != 0;
  if (f.bolt_timer == m.last_bolt && f.reload_timer == m.last_reload) {
    m.held_for = std::min(m.held_for + spent, HOLD_LIMIT);
    m.reload_tail = std::max(m.reload_tail - spent, 0.0f);
  } else {
    // Only a living fighter's reload that drops to 0 from under 0.25 s counts as finished and
    // starts the settle tail. One that jumps from 1.0 to 0 was cut short and gets none.
    const bool reload_done = f.reload_timer == 0 && m.last_reload > 0 && m.last_reload < JUST_RELOADED && alive;
    m.last_bolt = f.bolt_timer;
    m.last_reload = f.reload_timer;
    m.held_for = 0;
    m.reload_tail = reload_done ? SETTLE_TIME : 0.0f;
  }
  if (f.bolt_timer > 0) {
    m.reload_tail = 0;
    m.bolt_left = std::max(f.bolt_timer - m.held_for, LEAST_LEFT);
  } else {
    m.bolt_left = 0;
    if (!alive) m.reload_tail = 0;
  }
  m.reload_left = f.reload_timer > 0 ? std::max(f.reload_timer - m.held_for, LEAST_LEFT) : 0.0f;
  m.pinned = pin != nullptr;
  if (pin) {
    m.pin = {pin->sway[0], pin->sway[1], pin->step, pin->pace, pin->strafe, pin->land, pin->breath};
    // This must come last, because it replaces the six timers worked out from the live fighter
    // above.
    pin_action_clock(m, *pin);
  }
}

MotionFrame step_motion(ViewmodelMotion& m, const simulation::Fighter& fighter, const ViewPin* pin, float dt) {
  // A frame time that is not a finite number moves nothing: springs fed one would stay poisoned for good.
  if (!std::isfinite(dt)) dt = 0;
  simulation::Fighter f = fighter;
  if (pin) f.recoil = pin->kick;

  MotionFrame out;
  step_action_clock(m, f, pin, dt);
  out.action = action_pose(action_timers(m));
  const ActionPose& a = out.action;

  // The restart runs before travel is measured, so a respawn or teleport does not turn into a
  // burst of walk bob.
  if (!m.started || glm::distance(f.feet, m.last_position) > TELEPORT) restart(m, f);
  const float travel = horizontal_length(f.feet - m.last_position);
  m.last_position = f.feet;
  m.clock += dt;

  const float speed_amount = std::min(horizontal_length(f.velocity) / RUN_SPEED, 1.0f);
  damp_toward(m.move_amount, f.grounded ? speed_amount : 0.0f, MOVE_W, dt);
  if (f.grounded) m.bob_phase = wrap_two_pi(m.bob_phase + travel / BOB_HALF_CYCLE * PI);
  if (m.pinned) {
    m.bob_phase = m.pin[2];
    m.clock = m.pin[6];
  }

  // Wrapping around PI picks the shorter turn: from yaw 3.1 to -3.1 the raw difference is -6.2,
  // but the result is about +0.083. Without it, crossing the seam would throw the sway to its
  // limit.
  const float yaw_change = wrap_two_pi(f.yaw - m.last_yaw + PI) - PI;
  const float pitch_change = f.pitch - m.last_pitch;
  m.last_yaw = f.yaw;
  m.last_pitch = f.pitch;
  const float yaw_target = dt > 0 ? std::clamp(yaw_change / dt * SWAY_GAIN, -YAW_SWAY_LIMIT, YAW_SWAY_LIMIT) : 0.0f;
  const float pitch_target = dt > 0 ? std::clamp(pitch_change / dt * SWAY_GAIN, -PITCH_SWAY_LIMIT, PITCH_SWAY_LIMIT) : 0.0f;
  // This is the velocity along the fighter's right axis, so walking straight ahead gives no lean.
  const float lean_target =
      std::clamp((f.velocity.x * std::cos(f.yaw) - f.velocity.z * std::sin(f.yaw)) / RUN_SPEED, -1.0f, 1.0f);
  damp_toward(m.yaw_sway, yaw_target, SWAY_W, dt);
  damp_toward(m.pitch_sway, pitch_target, SWAY_W, dt);
  damp_toward(m.lateral_lean, lean_target, LEAN_W, dt);

  if (f.grounded) {
    damp_toward(m.air_offset, 0.0f, AIR_W, dt);
    // Only the first grounded frame after being airborne gives the push, so was_grounded may be
    // updated only after this test.
    if (!m.was_grounded) m.landing_dip.rate -= LANDING_PUSH;
  } else {
    damp_toward(m.air_offset, std::clamp(f.velocity.y / FALL_SPEED, -1.0f, 1.0f), AIR_W, dt);
  }
  m.was_grounded = f.grounded;
  ring(m.landing_dip, DIP_K, DIP_C, dt);
  if (f.recoil > m.last_recoil + SHOT_RISE) m.recoil_kick.rate += SHOT_PUSH;
  m.last_recoil = f.recoil;
  ring(m.recoil_kick, KICK_K, KICK_C, dt);

  // The kick spring reads 0 under a pin, as the pinned recoil already enters the pose through
  // f.recoil. Air offset, crouch and scope stay live.
  const Held held = m.pinned ? Held{m.pin[0], m.pin[1], m.pin[3], m.pin[4], m.pin[5], 0.0f}
                             : Held{m.yaw_sway.value, m.pitch_sway.value, m.move_amount.value, m.lateral_lean.value,
                                    m.landing_dip.value, m.recoil_kick.value};
  damp_toward(m.crouch_blend, f.crouched ? 1.0f : 0.0f, CROUCH_W, dt);
  damp_toward(m.scope_blend, f.scope != 0 ? 1.0f : 0.0f, SCOPE_W, dt);

  // The pose of the held rifle.
  const float s = m.scope_blend.value, c = m.crouch_blend.value, C = f.crouched ? 1.0f : 0.0f;
  const float mv = held.move, ph = m.bob_phase, T = m.clock;
  const float ys = held.yaw_sway, ps = held.pitch_sway, la = held.lean, air = m.air_offset.value, dip = held.dip;
  const float kick = held.kick, rc = f.recoil;
  const float cyc = a.bolt_hand, lift = a.bolt_lift, pull = a.bolt_pull, low = a.reload_weight, k = a.kick, seat = a.seat;
  // Breathing fades out with walking and drops to a quarter when fully scoped; at half pace and
  // full scope it is 0.5 * 0.25 = 0.125.
  const float br = (1.0f - mv) * (1.0f - 0.75f * s);
  const float b1 = br * std::sin(TWO_PI * BREATH_FAST * T), b2 = br * std::sin(TWO_PI * BREATH_SLOW * T);
  const float sin_ph = std::sin(ph), cos_ph = std::cos(ph);

  const math::Transform hip = hip_pose();
  const glm::vec3 at_hip = hip.translation;
  const glm::quat H = hip.rotation;
  const glm::quat S = glm::angleAxis(SCOPED_YAW, Y);
  // The slerp runs from no turn to the turn that takes H to S, so s = 0 gives exactly the hip
  // rotation and s = 1 the scoped one.
  const glm::quat base = H * glm::slerp(glm::quat(1, 0, 0, 0), glm::inverse(H) * S, s);
  // C jumps with the stance while c follows slowly, so C - c is near 1 just after crouching, near
  // -1 just after standing up, and 0 once settled. A held stance therefore adds no height.
  const float v = 0.024f * seat + mv * (-0.0045f * (1.0f - std::cos(2.0f * ph)) - 0.008f) - 0.035f * ps + 0.0022f * b1 -
                  0.012f * air + 0.035f * dip + 0.045f * (C - c) + 0.01f * lift;
  const float x = at_hip.x + (SCOPED_TRANSLATION.x - at_hip.x) * s +
                  0.82f * (0.0012f * b2 - 0.011f * la - 0.05f * ys + 0.008f * mv * sin_ph) - 0.055f * low - 0.018f * cyc;
  const float y = at_hip.y + (SCOPED_TRANSLATION.y - at_hip.y) * s + 0.82f * (0.004f * kick + v) +
                  0.062f * low - 0.01f * cyc;
  // Positive z is toward the viewer, so recoil pushes the rifle back; at full scope that push is
  // cut to about 0.71 of its hip strength.
  const float z = (at_hip.z + (SCOPED_TRANSLATION.z - at_hip.z) * s) +
                  0.82f * (0.024f * pull + 0.0045f * mv * std::abs(cos_ph)) +
                  (1.0f - RECOIL_DAMPING_SCOPED * std::clamp(s, 0.0f, 1.0f)) * (0.17f * rc + 0.038f * k) - 0.09f * low -
                  0.1f * cyc;
  const float ex = 0.72f * (0.25f * dip + 0.075f * rc + 0.035f * k + 0.55f * ps + 0.04f * air + 0.008f * b1 + 0.035f * kick -
                            0.075f * seat + 0.035f * pull) +
                   0.14f * low;
  const float ey = 0.72f * (0.65f * ys + 0.006f * b2 - 0.008f * mv * cos_ph) - 0.12f * s + 0.18f * low + 0.04f * cyc;
  const float ez = 0.72f * (-0.028f * k + 0.014f * mv * sin_ph - 0.048f * la - 0.22f * ys + 0.035f * lift) - 0.38f * low +
                   0.075f * cyc;
  const glm::quat E = glm::angleAxis(ex, X) * glm::angleAxis(ey, Y) * glm::angleAxis(ez, Z);
  out.pose = {glm::vec3(x, y, z), base * E, glm::vec3(1.0f)};
  out.held_motion = math::combine(out.pose, inverse(hip));

  if (f.knife_out) {
    m.knife_blend += (1.0f - m.knife_blend) * (1.0f - std::exp(-KNIFE_RISE * dt));
  } else {
    // While the knife is away, the swap timer can only lower the blend: 0.275 s left caps it at
    // 0.5, and 0 brings the rifle fully back up.
    m.knife_blend = std::min(m.knife_blend, std::clamp(f.swap_timer / KNIFE_DRAW_TIME, 0.0f, 1.0f));
  }
  const float K = smoothstep(0.0f, 1.0f, m.knife_blend);
  out.lowered = {out.pose.translation + KNIFE_SHIFT * K, out.pose.rotation * glm::angleAxis(KNIFE_PITCH * K, X), glm::vec3(1.0f)};

  out.bolt_angle = BOLT_LIFT * lift;
  out.bolt_travel = BOLT_TRAVEL * pull;
  out.bolt = bolt_part_transform(out.bolt_angle, out.bolt_travel);
  out.hand = blended_hand_offset(a, FORE_HAND, WELL_HAND);
  out.hand_scalar = hand_key_scalar(a);
  // At WELL_HAND the two offsets cancel to zero, so the magazine can be taken or let go there
  // without a jump. Change both constants together.
  out.magazine_offset = a.mag_in_hand ? out.hand + MAGAZINE_FROM_HAND : glm::vec3(0.0f);
  out.walk_amount = m.pinned ? m.pin[3] : speed_amount;
  out.bob_phase = m.bob_phase;
  out.knife_blend = m.knife_blend;
  return out;
}

}  // namespace rifle
