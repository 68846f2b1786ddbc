/*
 * Advances a figure's persistent motion by one frame and builds its pose from it. figure_pose
 * first turns the input into smoothed speeds, weights, a gait phase and foot steps, then assembles
 * trunk, rifle, hands, curls and legs. Motion carries what must survive between frames, while
 * Frame hands one frame's results from the motion steps to the assembly steps. The order matters:
 * the feet decide the weight shift and how far the pelvis drops, the chest carries the rifle, the
 * rifle places the hands, and the legs hang from the lowered pelvis. Foot targets are kept in
 * world space, so planted feet stay put as the body moves, and are turned into the actor frame
 * (origin at the input position, forward along -Z at the input yaw) for the solve.
 */
#include "game/poses/figure_pose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/actors/body.h"
#include "base/math/frames.h"
#include "game/poses/attach.h"
#include "game/poses/rig.h"
#include "game/poses/stance.h"
#include "game/rifle/action.h"

namespace poses {
namespace {

using actors::motion::Foot;
using actors::motion::FootState;
using actors::motion::Motion;
using math::rotation_x;
using math::rotation_y;
using math::rotation_z;

constexpr float PI = std::numbers::pi_v<float>;
constexpr float MAX_DT = 0.1f;
constexpr float JUMP_RESET = 2.5f;      // metres between frames that rebuild the motion
constexpr float REST_TWIST = -0.62f;    // pelvis yaw relative to the view at rest
constexpr float WALK_START = 0.5f;      // m/s
constexpr float WALK_STOP = 0.22f;      // m/s: the gait runs while faster
constexpr float MIN_TRAVEL = 0.05f;     // m/s below which there is no travel direction
constexpr float SEED_LEAD = 0.001f;     // of a cycle: how far past its stance a starting walk puts the back foot
constexpr float STANDING_PELVIS = 0.955f;
// A full crouch leaves the pelvis at 0.955 - 0.415 = 0.54 m before gait, bounce and reach are
// added.
constexpr float CROUCH_DROP = 0.41499996f;
constexpr float REACH = 0.89634997f;    // 0.985 of the leg's length
constexpr float ARM_REACH = 0.57715005f;  // 0.97 of the arm's length
constexpr float MAX_SHOULDER_SHIFT = 0.06f;
constexpr float MAX_SCOPE_PULL = 0.16f;
constexpr float MAX_FLINCH = 0.5f;
constexpr float FLINCH_KICK = 5.5f;
constexpr float RELOAD_TAIL = 0.42f;
constexpr float TIMER_RUN_ON = 0.07f;   // seconds a remote timer runs on between updates
constexpr float MIN_SHOWN = 0.0005f;
// Springs run in substeps of about 1/240 s. A frame at MAX_DT would need 24 of them, so the cap of
// 16 stretches each to 0.00625 s there.
constexpr float SPRING_STEP = 0.004166667f;
constexpr int MAX_SPRING_STEPS = 16;
constexpr float BOUNCE_K = 169.0f, BOUNCE_D = 14.3f;
constexpr float FLINCH_K = 225.0f, FLINCH_D = 12.599999f;
constexpr float RIFLE_SCALE = 0.85f;
constexpr glm::vec3 PALM_TO_WRIST(0.0f, 0.055f, 0.008f);
constexpr glm::vec3 UP(0.0f, 1.0f, 0.0f);

// Reset and rest places of the feet (left, right): idle standing, idle crouched, walking standing,
// walking crouched, idle yaw, walking yaw.
struct FootRest {
  glm::vec3 idle, idle_crouched, walking, walking_crouched;
  float idle_yaw, walking_yaw;
};
constexpr std::array<FootRest, 2> FOOT_REST = {{
    {{-0.13f, 0.0f, -0.11f}, {-0.15f, 0.0f, -0.31f}, {-0.105f, 0.0f, 0.0f}, {-0.14f, 0.0f, 0.0f}, 0.1f, 0.06f},
    {{0.15f, 0.0f, 0.12f}, {0.17f, 0.0f, 0.3f}, {0.105f, 0.0f, 0.0f}, {0.14f, 0.0f, 0.0f}, -0.22f, -0.06f},
}};
constexpr float KNEEL_ROLL = -0.95f;  // the crouch kneels on the right toes

// Brings an angle into -PI to PI. fmod keeps the sign of its argument, hence the added turn for
// negative results. An angle of 3.5 becomes 0.358 after the shift and fmod, and comes back as
// -2.783.
float wrap(float a) {
  float f = std::fmod(a + PI, 2.0f * PI);
  if (f < 0.0f) f += 2.0f * PI;
  return f - PI;
}
// The part within one cycle, also for negative phases: -0.25 gives 0.75, where fmod alone would
// leave -0.25.
float fract(float x) {
  const float f = std::fmod(x, 1.0f);
  return f < 0.0f ? f + 1.0f : f;
}
float smoothstep(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}
float flag(bool b) { return b ? 1.0f : 0.0f; }

// The critically damped follow of `x` (velocity `v`) toward `target` at `rate` per second.
template <class T>
void follow(T& x, T& v, T target, float rate, float dt) {
  // This is the exact solution for the step and not an Euler step, so a long frame cannot make it
  // unstable, and dt = 0 leaves x and v as they are. From rest one unit away, with rate * dt = 1,
  // the remaining distance is 2 / e = 0.74.
  const float e = std::exp(-rate * dt);
  const T d = x - target;
  const T j = (v + rate * d) * dt;
  x = target + (d + j) * e;
  v = (v - rate * j) * e;
}

template <class T>
void spring(T& x, T& v, float stiffness, float damping, float dt) {
  // The lower bound of one step keeps the division below valid at dt = 0, where h is then 0 and
  // nothing moves.
  const int n = std::clamp(static_cast<int>(std::ceil(dt / SPRING_STEP)), 1, MAX_SPRING_STEPS);
  const float h = dt / static_cast<float>(n);
  for (int k = 0; k < n; ++k) {
    // The velocity is updated first and the position uses the new velocity. This order keeps the
    // oscillation from gaining energy, which the reverse order would allow. The rest position is
    // zero.
    v = v + (-stiffness * x - damping * v) * h;
    x = x + h * v;
  }
}

glm::vec3 horizontal(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// What the motion update of a frame leaves for the assembly of the pose.
struct Frame {
  // c, m and s are the crouch, move and scope weights. g and g2 are the move weight reduced by
  // scoping, for the hips and the chest. shift is the sideways lean over the standing foot.
  float dt = 0, c = 0, m = 0, s = 0, g = 0, g2 = 0, shift = 0;
  GaitShape shape;
  GaitKey key;
  float b1 = 0, b2 = 0, b3 = 0;
  // P is the smoothed view pitch held to 1.2 rad either way. The lean values come from changes of
  // speed, the speed values from steady travel.
  float lean_side = 0, lean_fwd = 0, speed_fwd = 0, speed_side = 0, P = 0;
  // u is the unit travel direction in world space, or zero when nearly still, and d_l is the same
  // direction in the actor frame. r is the flinch offset.
  glm::vec3 d_l{0.0f}, r{0.0f}, u{0.0f};
  // R is the carry weight and Hr the weight of the hands being off the rifle. sh is the smoothed
  // horizontal speed, rel the travel angle against the view, and dxz the raw distance covered this
  // frame.
  float R = 0, Hr = 0, sh = 0, rel = 0, dxz = 0, bounce = 0, lag = 0;
  rifle::ActionPose action;
  std::array<glm::vec3, 2> ankle{};      // leg targets, actor frame
  std::array<glm::quat, 2> foot_rot{};   // actor frame
  glm::quat heading{1.0f, 0.0f, 0.0f, 0.0f};   // the pelvis heading, world
  glm::quat to_actor{1.0f, 0.0f, 0.0f, 0.0f};  // world to actor frame
};

// Rebuilds the motion as if the figure had long stood here. The weights start at their targets, so
// a figure that first appears crouched or scoped does not ease into it. Copying the position, yaw
// and hit count makes the following measure step see no movement and trunk_signals no new hit.
void reset(Motion& mo, const FigureInput& in, GroundProbe ground) {
  const float c = flag(in.crouched != 0);
  const float heading = in.yaw + REST_TWIST;
  mo = Motion{};
  for (std::size_t i = 0; i < 2; ++i) {
    const FootRest& rest = FOOT_REST[i];
    glm::vec3 p = in.position + rotation_y(heading) * (in.crouched != 0 ? rest.idle_crouched : rest.idle);
    p.y = ground(p);
    mo.feet[i].planted = p;
    mo.feet[i].planted_yaw = heading + rest.idle_yaw;
    mo.feet[i].state = FootState::Planted;
  }
  mo.feet[1].roll = KNEEL_ROLL * c;
  mo.yaw_offset = REST_TWIST;
  mo.crouch_weight = c;
  mo.air_weight = flag(in.grounded == 0);
  mo.height = in.position.y;
  mo.scope_weight = flag(in.scoped != 0);
  mo.pitch = in.pitch;
  mo.last_hits = in.hits;
  mo.last_position = in.position;
  mo.last_yaw = in.yaw;
  mo.was_grounded = in.grounded != 0;
  mo.started = true;
}

bool needs_reset(const Motion& mo, const FigureInput& in) {
  const glm::vec3 p = mo.last_position;
  if (!mo.started || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return true;
  // A non-finite view angle of one frame would otherwise stay in the smoothed heading and pitch for good.
  if (!std::isfinite(mo.last_yaw) || !std::isfinite(mo.yaw_offset) || !std::isfinite(mo.pitch)) return true;
  // The limit is on distance per frame, whatever the frame's length, so a relocation does not turn
  // into a huge speed and a flurry of steps.
  return glm::length(in.position - p) > JUMP_RESET;
}

// Gives the action pose timers that run smoothly even when the input timers arrive in coarse
// updates. An unchanged bolt time of 0.5 shows as 0.45 after 0.05 s, then holds at 0.43 once
// TIMER_RUN_ON is used up. An input that changes each frame is shown as it is.
rifle::ActionPose weapon_timers(Motion& mo, const FigureInput& in, float dt) {
  actors::motion::Timers& t = mo.timers;
  const float a = in.bolt_time, b = in.reload_time;
  if (a != t.bolt || b != t.reload) {  // a NaN counts as a change
    // Read before t.reload is overwritten. A reload that drops to zero from under 0.25 s counts as
    // finished and earns the settling tail. One that drops from 1.2 s counts as broken off and
    // gets none.
    const bool reload_ended = b == 0.0f && t.reload > 0.0f && t.reload < 0.25f && in.health != 0;
    t.bolt = a;
    t.reload = b;
    t.since_change = 0.0f;
    t.tail = reload_ended ? RELOAD_TAIL : 0.0f;
  } else {
    t.since_change = std::min(t.since_change + dt, TIMER_RUN_ON);
    t.tail = std::max(t.tail - dt, 0.0f);
  }
  if (a > 0.0f) {
    // MIN_SHOWN keeps the shown time above zero while the input still runs, so the action does not
    // end early by extrapolation. Working the bolt also cancels the settling tail.
    t.bolt_shown = std::max(a - t.since_change, MIN_SHOWN);
    t.tail = 0.0f;
  } else {
    t.bolt_shown = 0.0f;
    if (in.health == 0) t.tail = 0.0f;
  }
  t.reload_shown = b > 0.0f ? std::max(b - t.since_change, MIN_SHOWN) : 0.0f;
  return rifle::action_pose({.settle = t.tail, .bolt = t.bolt_shown, .reload = t.reload_shown});
}

// Measured motion, gait state, landing bounce and the pelvis heading.
void measure(Motion& mo, const FigureInput& in, Frame& f, float& phase_before) {
  const float dt = f.dt;
  // Wrapped so that a view crossing the half turn reads as a small step: from 3.1 to -3.1 is 0.083
  // and not -6.2.
  const float dpsi = wrap(in.yaw - mo.last_yaw);
  const glm::vec3 delta = in.position - mo.last_position;
  f.dxz = std::sqrt(delta.x * delta.x + delta.z * delta.z);
  // A frame without time has no speed. The smoothed values then keep their last state and no
  // division by zero enters them.
  if (dt > 0.0f) {
    follow(mo.velocity, mo.velocity_rate, glm::vec3(delta.x / dt, 0.0f, delta.z / dt), 16.0f, dt);
    follow(mo.climb, mo.climb_rate, delta.y / dt, 14.0f, dt);
  }
  mo.last_position = in.position;
  mo.last_yaw = in.yaw;
  mo.clock += dt;
  follow(mo.crouch_weight, mo.crouch_weight_rate, flag(in.crouched != 0), 14.0f, dt);
  follow(mo.air_weight, mo.air_weight_rate, flag(in.grounded == 0), 16.0f, dt);
  f.sh = glm::length(horizontal(mo.velocity));
  f.u = f.sh > MIN_TRAVEL ? horizontal(mo.velocity) / f.sh : glm::vec3(0.0f);

  // Gait state.
  bool seeded = false;
  // Walking starts above 0.5 m/s and ends at 0.22 m/s. The gap keeps a speed that hovers near one
  // limit from switching the gait on and off. Leaving the ground ends it at once.
  if (in.grounded == 0) {
    mo.walking = false;
  } else if (!mo.walking) {
    if (f.sh > WALK_START) {
      mo.walking = true;
      seeded = true;
      const float stance = gait_shape(f.sh, mo.crouch_weight).stance_share;
      const bool right_behind = glm::dot(mo.feet[1].planted - mo.feet[0].planted, f.u) < 0.0f;
      // A foot is in stance while its phase is below stance, and the right foot runs half a cycle
      // ahead. With a stance of 0.6 and the right foot behind, the phase becomes 0.101, which puts
      // the right foot at 0.601, just past its stance.
      mo.phase = fract(stance - 0.5f * flag(right_behind) + SEED_LEAD);  // the foot further back lifts first
    }
  } else {
    mo.walking = f.sh > WALK_STOP;
  }
  f.shape = gait_shape(f.sh, mo.crouch_weight);
  follow(mo.move_weight, mo.move_weight_rate, flag(mo.walking), 10.0f, dt);
  follow(mo.speed, mo.speed_rate, f.sh, 10.0f, dt);
  // A seeded phase puts the back foot just past its stance window: it counts as having been just
  // inside it, so that foot leaves the ground now and not a whole cycle later.
  phase_before = seeded ? fract(mo.phase - 2.0f * SEED_LEAD) : mo.phase;
  // The phase advances by distance and not by time, so the steps match the ground covered: 0.02 m
  // of a 1.6 m cycle adds 0.0125.
  if (mo.walking) mo.phase = fract(mo.phase + f.dxz / f.shape.cycle_length);

  // Landing bounce and height.
  if (in.grounded != 0) {
    // The fall speed is held between 1.5 and 9 m/s, so even a small hop gives a visible dip.
    // Landing at 4 m/s adds -3.4 to the bounce rate. climb is smoothed and still holds the fall on
    // the first grounded frame.
    if (!mo.was_grounded) mo.bounce_rate += -0.85f * std::clamp(-mo.climb, 1.5f, 9.0f);
    spring(mo.bounce, mo.bounce_rate, BOUNCE_K, BOUNCE_D, dt);
    // Changes of ground height up to 0.8 m, such as stairs, are eased, and larger ones are taken
    // at once. After a 0.2 m step up the lag starts near -0.2, and the pelvis then rises to its
    // place.
    if (std::abs(mo.height - in.position.y) > 0.8f) {
      mo.height = in.position.y;
      mo.height_rate = 0.0f;
    } else {
      follow(mo.height, mo.height_rate, in.position.y, 16.0f, dt);
    }
  } else {
    spring(mo.bounce, mo.bounce_rate, BOUNCE_K, BOUNCE_D, dt);
    mo.height = in.position.y;
    mo.height_rate = 0.0f;
  }
  // Updated after the landing test above, which needs the previous frame's value.
  mo.was_grounded = in.grounded != 0;
  f.bounce = std::clamp(mo.bounce, -0.6f, 0.3f);
  f.lag = std::clamp(mo.height - in.position.y, -0.35f, 0.35f);

  // Pelvis heading: it keeps its world heading while the view turns.
  mo.yaw_offset = wrap(mo.yaw_offset - dpsi);
  // Forward is -Z, hence the two minus signs: travel along the view gives 0, and travel straight
  // back gives a half turn.
  f.rel = f.sh > MIN_TRAVEL ? wrap(std::atan2(-f.u.x, -f.u.z) - in.yaw) : 0.0f;
  if (mo.walking) {
    // Backward starts past 1.78 rad and ends at 1.38 rad, on either side of a pure sidestep, so
    // strafing does not flip the pelvis to and fro. While backward the pelvis faces against the
    // travel: an angle of 3.0 gives a target of -0.14.
    mo.backward = std::abs(f.rel) > (mo.backward ? 1.38f : 1.78f);
    const float target = std::clamp(mo.backward ? wrap(f.rel - PI) : f.rel, -0.72f, 0.72f);
    follow(mo.yaw_offset, mo.yaw_offset_rate, target, 9.0f, dt);
    mo.returning = false;
    mo.idle_time = 0.0f;
  } else {
    mo.idle_time += dt;
    const float w = std::abs(wrap(mo.yaw_offset - REST_TWIST));
    // At rest the pelvis lets the view turn by up to 0.78 rad before it follows. A smaller twist
    // above 0.3 rad is undone after 1.1 s of standing. Once begun, the return runs on until 0.06
    // rad is left, not merely until the twist is back under the limit that started it.
    if (w > 0.78f || (w > 0.3f && mo.idle_time > 1.1f)) mo.returning = true;
    if (mo.returning) {
      follow(mo.yaw_offset, mo.yaw_offset_rate, REST_TWIST, 7.5f, dt);
      if (std::abs(wrap(mo.yaw_offset - REST_TWIST)) < 0.06f) mo.returning = false;
    } else {
      // Bleeds off the leftover turning rate, which the next follow would otherwise pick up as a
      // jerk.
      mo.yaw_offset_rate *= std::exp(-12.0f * dt);
    }
  }
}

// Where foot i rests and how it is turned.
struct RestPlace {
  glm::vec3 point;
  float yaw;
};

// Blends the four table places by crouch and move weight. At half crouch and no movement the left
// foot rests at z = -0.21, midway between -0.11 and -0.31. The point is at the height of the input
// position, and the caller puts it on the ground.
RestPlace rest_place(const Motion& mo, const FigureInput& in, const Frame& f, std::size_t i, float heading) {
  const FootRest& r = FOOT_REST[i];
  const float c = mo.crouch_weight, m = mo.move_weight;
  const glm::vec3 h = (r.idle * (1.0f - c) + r.idle_crouched * c) * (1.0f - m) + (r.walking * (1.0f - c) + r.walking_crouched * c) * m;
  return {in.position + f.heading * h, heading + r.idle_yaw * (1.0f - m) + r.walking_yaw * m};
}

float horizontal_distance(glm::vec3 a, glm::vec3 b) { return glm::length(horizontal(a - b)); }

// One foot: its step state, target and drawn place, roll and ankle (actor frame).
void place_foot(Motion& mo, const FigureInput& in, Frame& f, std::size_t i, float heading, float phase_before,
                GroundProbe ground) {
  Foot& foot = mo.feet[i];
  const Foot& other = mo.feet[1 - i];
  const float c = mo.crouch_weight, m = mo.move_weight;
  const RestPlace rest = rest_place(mo, in, f, i, heading);
  const float stance = f.shape.stance_share, cycle = f.shape.cycle_length;
  // The right foot runs half a cycle off the left.
  const float p = fract(mo.phase + 0.5f * static_cast<float>(i));
  glm::vec3 target = rest.point;
  float target_yaw = rest.yaw;
  if (!mo.walking) {
    if (foot.state == FootState::Striding) {
      foot.state = FootState::Stepping;
      // step_time is for a whole step, so it is scaled by what is left. At progress 0.75 it
      // becomes 0.8 s and the last quarter takes 0.2 s. The floor of 0.2 bounds it at 1 s.
      foot.step_time = 0.2f / std::max(1.0f - foot.progress, 0.2f);  // it finishes within 0.2 s
    }
    if (foot.state == FootState::Stepping) {
      foot.progress += f.dt / foot.step_time;
    } else if (mo.air_weight < 0.5f && other.state == FootState::Planted &&
               (horizontal_distance(foot.planted, rest.point) > 0.1f ||
                std::abs(wrap(foot.planted_yaw - rest.yaw)) > 0.38f)) {
      // Standing feet step one at a time. The left foot is handled first and, once Stepping, fails
      // the other foot's Planted test, so the right one waits until it lands.
      foot.from = foot.planted;
      foot.from_yaw = foot.planted_yaw;
      foot.progress = 0.0f;
      foot.step_time = 0.24f + 0.08f * c;
      foot.lift = 0.055f + 0.02f * c;
      foot.state = FootState::Stepping;
    }
    if (mo.returning) target_yaw += std::clamp(REST_TWIST - mo.yaw_offset, -0.25f, 0.25f);  // the feet lead the turn
  } else {
    const float before = fract(phase_before + 0.5f * static_cast<float>(i));
    const bool wrapped = p < before;
    // Also catches long frames that jump over a boundary. With a stance of 0.6, going from 0.55 to
    // 0.62 leaves it, and so do 0.5 to 0.1 through the wrap and 0.9 to 0.7 across a whole stance.
    const bool left_stance = (before < stance && (p >= stance || wrapped)) || (wrapped && p >= stance);
    if (foot.state == FootState::Planted) {
      // The distance test lifts a foot the body has left behind, for instance after a sharp change
      // of direction, even if its phase is still in stance.
      if (left_stance || horizontal_distance(foot.planted, rest.point) > 0.78f) {
        foot.from = foot.planted;
        foot.from_yaw = foot.planted_yaw;
        foot.progress = 0.0f;
        foot.lift = f.shape.lift;
        foot.state = FootState::Striding;
      }
    } else if (foot.state == FootState::Striding) {
      // Progress is the share of the swing done: phase 0.8 with a stance of 0.6 gives 0.5.
      // Reaching stance completes it, and max keeps it from running back. A foot lifted early by
      // the distance test therefore lands on the next walking frame.
      foot.progress = p < stance ? 1.0f : std::max(foot.progress, (p - stance) / (1.0f - stance));
    } else {
      foot.progress += f.dt / std::max(foot.step_time, 0.05f);
    }
    // The body still has (1 - p) * cycle to travel before the foot lands, and the foot should land
    // a bit under half a stance ahead of its rest place. With p = 0.8, a stance of 0.6 and a cycle
    // of 1.5 m that is 0.3 + 0.414 = 0.714 m. On a straight course the two motions cancel and the
    // target stays fixed in the world.
    target = rest.point + f.u * ((p < stance ? 0.0f : 1.0f - p) * cycle + 0.46f * stance * cycle);
  }
  // The height is probed at the final target, after the travel offset, so a foot finds the step it
  // will land on.
  target.y = ground(target);

  glm::vec3 drawn = foot.planted;
  float drawn_yaw = foot.planted_yaw;
  // In the air the planted places move along with the body. Otherwise the feet would still be tied
  // to the take-off spot on landing.
  if (mo.air_weight > 0.5f) {
    foot.planted = target;
    foot.planted_yaw = target_yaw;
    foot.state = FootState::Planted;
    drawn = target;
    drawn_yaw = target_yaw;
  } else if (foot.state != FootState::Planted) {
    const float q = std::clamp(foot.progress, 0.0f, 1.0f);
    const float s = smoothstep(q);
    // The lift is zero at both ends and peaks at about 0.44 of the step, so the foot rises a
    // little faster than it comes down.
    const float arc = std::sin(PI * std::pow(q, 0.85f));
    const glm::vec3 forward = f.heading * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 side = f.heading * glm::vec3(1.0f, 0.0f, 0.0f);
    // The last term brings a swinging foot up to 0.1 m forward when travel is sideways to the
    // pelvis, which helps it pass the standing one.
    drawn = foot.from + (target - foot.from) * s + UP * (foot.lift * arc) +
            forward * (0.1f * std::abs(glm::dot(f.u, side)) * arc * m);
    drawn_yaw = foot.from_yaw + wrap(target_yaw - foot.from_yaw) * s;
    // Planting at the current target, and not where the drawn arc was last frame, ends the step
    // without a leftover offset.
    if (foot.progress >= 1.0f) {
      foot.planted = target;
      foot.planted_yaw = target_yaw;
      foot.state = FootState::Planted;
      drawn = target;
      drawn_yaw = target_yaw;
    }
  }

  // Roll: heel strike and toe-off while walking, a small tip while stepping in place.
  const float gait_gain = (0.65f * f.shape.run_weight + 0.35f) * m;
  const float q = std::clamp(foot.progress, 0.0f, 1.0f);
  float roll_target = 0.0f;
  if (foot.state != FootState::Planted) {
    // A stride starts at -0.55, heel up, and reaches 0.2, toes up, at 0.85 of the step. The stance
    // curve below starts at 0.22 and ends at -0.55, so the two nearly meet at each handover.
    // Change them together.
    roll_target = mo.walking ? (0.75f * smoothstep(q / 0.85f) - 0.55f) * gait_gain : 0.1f * std::sin(PI * q);
  } else if (mo.walking) {
    const float w = std::clamp(p / stance, 0.0f, 1.0f);
    roll_target = ((1.0f - smoothstep(w / 0.22f)) * 0.22f - 0.55f * smoothstep((w - 0.62f) / 0.38f)) * gait_gain;
  } else if (i == 1) {
    roll_target = KNEEL_ROLL * c * (1.0f - m);
  }
  follow(foot.roll, foot.roll_rate, roll_target, 26.0f, f.dt);

  const float k = foot.roll >= 0.0f ? 0.08f : -0.125f;  // rolls about the heel, or the toe
  const glm::quat turn = rotation_y(drawn_yaw);
  const glm::quat roll = rotation_x(foot.roll);
  // The ankle sits 0.1 m above the sole and turns about a pivot k along the foot. At zero roll the
  // two k terms cancel, so the change of pivot from heel to toe does not make the ankle jump.
  const glm::vec3 ankle = drawn + turn * (roll * glm::vec3(0.0f, 0.1f, -k) + glm::vec3(0.0f, 0.0f, k));
  f.ankle[i] = f.to_actor * (ankle - in.position);
  f.foot_rot[i] = f.to_actor * turn * roll;
}

// Gait keys, idle signals, lean, hit flinch, carry and release weights.
void trunk_signals(Motion& mo, const FigureInput& in, Frame& f) {
  const Authored& table = pose_table();
  const float dt = f.dt;
  const auto mix = [](const GaitKey& a, const GaitKey& b, float t) {
    const auto l = [t](float x, float y) { return x + (y - x) * t; };
    return GaitKey{l(a.heave, b.heave),           l(a.sway, b.sway),           l(a.hip_yaw, b.hip_yaw),
                   l(a.hip_roll, b.hip_roll),     l(a.chest_yaw, b.chest_yaw), l(a.chest_roll, b.chest_roll),
                   l(a.chest_pitch, b.chest_pitch), l(a.elbow, b.elbow)};
  };
  const GaitKey walk = sample_gait(table.gait.walk, mo.phase);
  const GaitKey run = sample_gait(table.gait.run, mo.phase);
  const GaitKey crouch = sample_gait(table.gait.crouch, mo.phase);
  f.c = mo.crouch_weight;
  f.m = mo.move_weight;
  // The three cycles are sampled at the same phase, so blending them keeps the steps in time.
  // Crouch is mixed in last and at full weight replaces both upright gaits.
  f.key = mix(mix(walk, run, std::clamp(f.shape.run_weight, 0.0f, 1.0f)), crouch, std::clamp(f.c, 0.0f, 1.0f));
  follow(mo.scope_weight, mo.scope_weight_rate, flag(in.scoped != 0), 14.0f, dt);
  follow(mo.turn_weight, mo.turn_weight_rate, flag(mo.walking && mo.backward), 8.0f, dt);
  f.s = mo.scope_weight;
  // Scoping halves the hip motion but cuts the chest motion to 0.18, which steadies the rifle.
  f.g = f.m * (1.0f - 0.5f * f.s);
  f.g2 = f.m * (1.0f - 0.82f * f.s);
  const bool left_planted = mo.feet[0].state == FootState::Planted;
  const bool right_planted = mo.feet[1].state == FootState::Planted;
  f.shift = 0.0f;
  // With one foot lifted while standing, the pelvis moves toward the planted one; -X is the left
  // side. This reads the states place_foot has just set.
  if (!mo.walking && left_planted != right_planted) f.shift = left_planted ? -table.stance.turn_shift : table.stance.turn_shift;

  const float t = 2.0f * PI * mo.clock;
  // Slow idle waves with periods of about 4.2, 2.1 and 9.1 s.
  f.b1 = std::sin(0.24f * t);
  f.b2 = std::sin(0.48f * t - 0.6f);
  f.b3 = std::sin(0.11f * t);

  const glm::quat to_actor = f.to_actor;
  const glm::vec3 v_l = to_actor * mo.velocity;
  // The lag trails the velocity, so the difference stands for acceleration and fades at a steady
  // speed. Speeding up with 3 m/s forward against a trailing 1 m/s gives a forward lean of 0.11
  // rad.
  follow(mo.lag, mo.lag_rate, v_l, 6.0f, dt);
  f.lean_side = std::clamp(0.04f * (v_l.x - mo.lag.x), -0.09f, 0.09f);
  f.lean_fwd = std::clamp(-0.055f * (v_l.z - mo.lag.z), -0.13f, 0.13f);
  f.d_l = to_actor * f.u;
  // The lean for steady travel grows up to 5.5 m/s, where it is 0.132 rad, and a full crouch
  // halves it. Backward travel adds no forward lean.
  const float stride_lean = (1.0f - 0.5f * f.c) * 0.024f * std::min(mo.speed, 5.5f);
  f.speed_fwd = stride_lean * std::max(-f.d_l.z, 0.0f) * f.m;
  f.speed_side = 0.5f * stride_lean * f.d_l.x * f.m;
  follow(mo.pitch, mo.pitch_rate, in.pitch, 30.0f, dt);
  f.P = std::clamp(mo.pitch, -1.2f, 1.2f);

  // Several hits within one frame give a single kick. The count is stored below even for a dead
  // figure, so hits taken then are not played later.
  if (in.health != 0 && in.hits > mo.last_hits) {  // a kick away from the aim target
    const glm::vec3 away = math::normalize_or(horizontal(to_actor * in.aim_back), glm::vec3(0.0f, 0.0f, 1.0f));
    mo.flinch_rate += FLINCH_KICK * away;
  }
  mo.last_hits = in.hits;
  spring(mo.flinch, mo.flinch_rate, FLINCH_K, FLINCH_D, dt);
  if (glm::dot(mo.flinch, mo.flinch) > MAX_FLINCH * MAX_FLINCH) mo.flinch *= MAX_FLINCH / glm::length(mo.flinch);
  f.r = mo.flinch;

  // The lowered running carry needs fast, roughly forward travel on the ground with the bolt,
  // scope and reload all idle. It depends on f.action, f.sh and f.rel, so weapon_timers and
  // measure must have run.
  const bool carry = in.bolt_time == 0.0f && in.scoped == 0 && std::abs(f.rel) < 0.9f && in.grounded != 0 &&
                     f.sh > 3.1f && f.action.reload_weight == 0.0f;
  follow(mo.carry_weight, mo.carry_weight_rate, flag(carry), 7.0f, dt);
  f.R = mo.carry_weight;
  follow(mo.release_weight, mo.release_weight_rate, flag(in.hands_off != 0), 14.0f, dt);
  f.Hr = std::clamp(mo.release_weight, 0.0f, 1.0f);
}

// The trunk tilt Q(k): a turn by k·|r| that tips a segment toward the flinch offset r.
glm::quat tilt(glm::vec3 r, float k) {
  const float across_sq = r.x * r.x + r.z * r.z;
  if (across_sq <= 1e-8f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // The axis is horizontal and at right angles to r: for r along +Z it is +X, which tips the top
  // of the segment toward +Z. Without the early return above, an r of zero would divide by zero.
  const glm::vec3 axis = glm::vec3(r.z, 0.0f, -r.x) / std::sqrt(across_sq);
  return glm::angleAxis(k * glm::length(r), axis);
}

// Falling gives 0, 2.5 m/s of climb gives 0.5, and 5 m/s or more gives 1.
float rise(float climb) { return std::max(std::clamp(climb / 5.0f, -0.6f, 1.0f), 0.0f); }

// The head-down weight that draws the head to the scope.
float head_weight(const Frame& f) {
  // 0.62 unscoped and 1 scoped. Carrying, letting go of the rifle or a hold of 0 removes it, as
  // there is then no scope to look through.
  return (1.0f - f.R) * (0.38f * f.s + 0.62f) * f.action.hold * (1.0f - f.Hr);
}

// Pelvis, trunk rotations and the trunk chain. Returns the neck's rotation.
glm::quat place_trunk(const Motion& mo, const Frame& f, FigurePose& pose) {
  const GaitKey& key = f.key;
  const rifle::ActionPose& a = f.action;
  const Stance& stance = pose_table().stance;
  const float c = f.c, m = f.m, g = f.g, g2 = f.g2;
  const float x = key.sway * g + (0.012f * f.b3 + f.shift) * (1.0f - m);
  const float z = (0.005f * f.b1 + 0.03f * c) * (1.0f - m);
  // The sine runs twice per gait cycle, giving one dip for each step. lag is added in full, which
  // hides sudden changes of ground height from the trunk.
  const float y = STANDING_PELVIS - CROUCH_DROP * c - f.shape.drop * m + key.heave * g -
                  0.012f * g * std::max(std::sin(4.0f * PI * mo.phase), 0.0f) + 0.16f * f.bounce + f.lag +
                  0.06f * mo.air_weight * rise(mo.climb);
  pose.pelvis = rotation_y(mo.yaw_offset) * glm::vec3(x, 0.0f, z) + glm::vec3(0.0f, y, 0.0f);

  const float back_lean = mo.turn_weight * stance.back_lean * g;
  const float fwd = f.speed_fwd + f.lean_fwd, side = f.speed_side + f.lean_side;
  // The chest is turned by -0.52 rad at rest and by -0.36 rad while moving, before the gait swing.
  const float chest_yaw = key.chest_yaw * g2 + 0.16f * m - 0.52f;
  pose.pelvis_rot = rotation_y(mo.yaw_offset + key.hip_yaw * g) *
                    rotation_x(-0.08f * f.shape.run_weight * m - 0.32f * c - 0.06f * mo.air_weight * rise(mo.climb) +
                               back_lean) *
                    rotation_z(key.hip_roll * g);
  // The trunk rotations are each given in the actor frame and not relative to the segment below.
  // The abdomen therefore mixes the yaw of its neighbours: at rest 0.45 * -0.52 + 0.55 * -0.62 =
  // -0.575. Pitch and flinch grow upward in the same way, with pitch shares of 0.16, 0.38 and 1.
  pose.abdomen_rot = tilt(f.r, 0.35f) * rotation_y(0.45f * chest_yaw + 0.55f * mo.yaw_offset) *
                     rotation_x(0.16f * f.P - 0.36f * c - 0.04f * a.reload_weight + 0.45f * back_lean - 0.6f * fwd) *
                     rotation_z(0.4f * key.chest_roll * g2 - 0.6f * side);
  const float idle_breath = (0.004f * f.b2 + 0.015f * f.b1) * (1.0f - m) * (1.0f - 0.78f * f.s);
  pose.chest_rot = tilt(f.r, 0.8f) * rotation_y(chest_yaw - 0.04f * a.bolt_hand) *
                   rotation_x(key.chest_pitch * g2 + 0.38f * f.P - 0.12f * c - 0.05f * f.s + 0.06f * a.kick -
                              0.05f * a.reload_weight - 0.03f * a.seat + 0.7f * back_lean + idle_breath - 0.5f * fwd) *
                   rotation_z(key.chest_roll * g2 - 0.5f * side + 0.03f * a.bolt_hand +
                              (1.0f - 0.35f * c) * stance.strafe_roll * f.d_l.x * g2);
  const float w = head_weight(f);
  pose.head_rot = tilt(f.r, 1.4f) * rotation_x(f.P - 0.12f * w - 0.1f * a.reload_weight) *
                  rotation_z(0.03f * a.bolt_hand - 0.17f * w);
  // Taken once the three rotations above are set, and returned so that reach_drop can repeat the
  // solve with it after moving the pelvis.
  const glm::quat neck_rot = neck_rotation(pose);
  solve_hands(pose, neck_rot);
  return neck_rot;
}

// The pelvis comes down as far as the feet need to stay reachable.
void reach_drop(Motion& mo, const Frame& f, FigurePose& pose, glm::quat neck_rot) {
  const float air = mo.air_weight;
  const auto excess = [&](float lowered) {
    const glm::vec3 down(0.0f, lowered, 0.0f);
    return std::max({0.0f, glm::length(pose.hip_l - down - f.ankle[0]) - REACH,
                     glm::length(pose.hip_r - down - f.ankle[1]) - REACH}) *
           (1.0f - air);
  };
  const float d1 = excess(0.0f);
  // Lowering the hips by the excess shortens a slanted leg by less than that, so a second pass
  // adds the remainder. With the hip 0.95 m above an ankle 0.3 m to the side, the passes give
  // 0.0999 and 0.0051.
  const float d2 = excess(d1);
  // The drop is capped at 0.25 m and eased, so a foot landing on a low step does not snap the body
  // down. It fades out in the air, where the legs are tucked.
  follow(mo.reach_drop, mo.reach_drop_rate, std::min(d1 + d2 * (1.0f - air), 0.25f), 40.0f, f.dt);
  pose.pelvis += glm::vec3(0.0f, -std::max(mo.reach_drop, 0.0f), 0.0f) + 0.1f * f.r;
  // The pelvis has moved, so what hangs on it must be solved again before the rifle, arms and legs
  // use it.
  solve_hands(pose, neck_rot);
}

math::Transform compose(const math::Transform& parent, glm::quat rotation, glm::vec3 translation) {
  return {parent.translation + parent.rotation * (parent.scale * translation), parent.rotation * rotation,
          parent.scale};
}

glm::vec3 on_rifle(const math::Transform& rifle, glm::vec3 local) {
  return rifle.translation + rifle.rotation * (rifle.scale * local);
}

// Used for the magazine both on the rifle and in the hand, so its tilt is the same in either
// place.
constexpr float MAGAZINE_TILT = -0.18f;

// The rifle, its magazine on it, bolt scalars and the head drawn to the eyepiece.
void place_rifle(const Motion& mo, const Frame& f, FigurePose& pose) {
  const rifle::ActionPose& a = f.action;
  const float R = f.R, lowered = 1.0f - a.hold;
  // The aim takes the smoothed pitch with a wider limit than the trunk's. Reload, carry and bolt
  // work are added as turns on top of it.
  const glm::quat rot = rotation_y(0.22f * R + 0.1f * a.reload_weight - 0.04f * a.bolt_hand) *
                        rotation_x(std::clamp(mo.pitch, -1.3f, 1.3f) + 0.04f * a.seat + 0.12f * a.kick -
                                   0.32f * a.reload_weight - 0.3f * R - 0.03f * a.bolt_hand) *
                        rotation_z(0.15f * R + 0.55f * a.reload_weight - 0.08f * a.bolt_lift - 0.14f * a.bolt_hand);
  const glm::vec3 anchor =
      pose.chest + pose.chest_rot * glm::vec3(0.112f - 0.01f * R + 0.02f * lowered,
                                              0.262f - 0.06f * R - 0.07f * lowered + 0.014f * a.seat,
                                              -0.145f - 0.05f * R - 0.05f * lowered);
  // The stock, the rifle's (0, -0.035, 0.46) at its scale, sits on the anchor, pushed back by the kick.
  pose.rifle.rotation = rot;
  // RIFLE_SCALE is already multiplied into this offset (0.035 * 0.85 and 0.46 * 0.85), so a new
  // scale needs new numbers here. +Z points back along the rifle, the way the kick pushes.
  pose.rifle.translation = anchor - rot * glm::vec3(0.0f, -0.02975f, 0.391f) + 0.05f * a.kick * (rot * glm::vec3(0, 0, 1));
  pose.rifle.scale = glm::vec3(RIFLE_SCALE);
  // Set before place_hands runs, which finds the bolt handle from these two values.
  pose.bolt_turn = 1.15f * a.bolt_lift;
  pose.bolt_pull = 0.1f * a.bolt_pull;
  pose.magazine = compose(pose.rifle, rotation_x(MAGAZINE_TILT), MAGAZINE_SEAT);

  const glm::vec3 eyepiece = on_rifle(pose.rifle, glm::vec3(0.0f, 0.12f, 0.27f));
  const glm::vec3 eye = pose.head + pose.head_rot * glm::vec3(0.032f, 0.022f, -0.088f);
  glm::vec3 d = head_weight(f) * (eyepiece - eye);
  // The head moves at most 0.16 m toward the eyepiece, so a rifle held far away cannot stretch the
  // neck. The neck is then placed again from the moved head to stay attached.
  if (glm::dot(d, d) > MAX_SCOPE_PULL * MAX_SCOPE_PULL) d *= MAX_SCOPE_PULL / glm::length(d);
  pose.head += d + 0.04f * f.r;
  pose.neck = pose.head - pose.head_rot * glm::vec3(0.0f, 0.08f, -0.025f);
}

using actors::body::aim_rotation;

constexpr glm::vec3 GRIP_PLACE(0.0f, -0.095f, 0.2f);
constexpr float BOLT_ARM = 0.15f;  // the bolt handle's length about the rifle's +Z

// The gesture's two key weights at u (0 as it starts, 1 as it ends).
struct Gesture {
  float u = 0, w0 = 0, w1 = 0;
};

// hand_time runs down, so u rises from 0 to 1. w0 is a short first key, full at u = 0.05 and gone
// by 0.11. w1 takes over, is full from 0.13 to 0.3 and fades by 0.75. No time left, or a NaN,
// gives zero weights.
Gesture gesture(float hand_time) {
  if (!(hand_time > 0.0f)) return {};
  const float u = 1.0f - std::min(hand_time / GESTURE_TIME, 1.0f);
  return {u, smoothstep(u / 0.05f) * (1.0f - smoothstep((u - 0.05f) / 0.06f)),
          smoothstep((u - 0.03f) / 0.1f) * (1.0f - smoothstep((u - 0.3f) / 0.45f))};
}

glm::quat left_place_rotation(const FigurePose& pose, rifle::HandKey key) {
  switch (key) {
    case rifle::HandKey::Fore: return pose.rifle.rotation * aim_rotation({0.2f, -0.35f, -0.9f}, {0.0f, -1.0f, 0.0f});
    case rifle::HandKey::Well:
    case rifle::HandKey::Drop: return pose.rifle.rotation * aim_rotation({0.3f, 0.1f, -0.9f}, {0.0f, -1.0f, 0.0f});
    case rifle::HandKey::Pouch: return pose.chest_rot * aim_rotation({0.25f, -0.85f, -0.3f}, {1.0f, 0.0f, 0.0f});
  }
  return pose.rifle.rotation;
}

// A hand's point and rotation, and the arm that reaches it.
struct HandPlace {
  glm::vec3 point{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The arm reaches for the hand: the shoulder gives up to 6 cm toward a far wrist, then the solve.
void reach_arm(glm::vec3& shoulder, glm::vec3& elbow, glm::vec3& wrist, const HandPlace& hand, glm::vec3 pole) {
  // The hand point is the palm, while the arm solve ends at the wrist, so the offset is taken off
  // in the hand's own rotation.
  const glm::vec3 target = hand.point - hand.rotation * PALM_TO_WRIST;
  const glm::vec3 to_target = target - shoulder;
  const float distance = glm::length(to_target);
  // At 0.61 m the shoulder moves 0.033 m and the arm just reaches. At 0.7 m it stops at 0.06 m,
  // and the solve has to deal with the rest. The shoulder is a reference, so the pose keeps the
  // shift.
  if (distance > ARM_REACH) shoulder += to_target * (std::min(distance - ARM_REACH, MAX_SHOULDER_SHIFT) / distance);
  const actors::body::LimbSolve arm = actors::body::two_bone_ik(shoulder, target, UPPER_ARM, FOREARM, pole);
  elbow = arm.middle;
  wrist = arm.end;
}

// Both hands on the rifle or off it, the arms, and the magazine carried by the left hand.
void place_hands(const FigureInput& in, const Frame& f, FigurePose& pose) {
  const rifle::ActionPose& a = f.action;
  const float Hr = f.Hr;
  const glm::quat chest = pose.chest_rot;
  const float t = pose.bolt_turn;
  // The handle's tip circles the rifle's long axis: upright turn 0 puts it at x = 0.15, y = 0.035,
  // and the full 1.15 rad at about x = 0.061, y = 0.172. Pulling moves it back along +Z.
  const glm::vec3 tip(BOLT_ARM * std::cos(t), 0.035f + BOLT_ARM * std::sin(t), 0.12f + pose.bolt_pull);
  const glm::quat on_grip = pose.rifle.rotation * aim_rotation({0.02f, -0.94f, -0.28f}, {0.0f, 0.0f, -1.0f});
  HandPlace right{on_rifle(pose.rifle, GRIP_PLACE * (1.0f - a.bolt_hand) + (tip + glm::vec3(0.02f, 0.015f, 0.03f)) * a.bolt_hand),
                  a.bolt_hand == 0.0f ? on_grip
                                      : math::blend_rotation(on_grip,
                                                             pose.rifle.rotation * aim_rotation({-0.25f, 0.42f, -0.82f},
                                                                                                {0.05f, 0.35f, -1.0f}),
                                                             a.bolt_hand)};
  const glm::quat from_place = left_place_rotation(pose, a.hand_from);
  // The chest serves as the body frame for the pouch, so that place moves with the trunk and not
  // with the rifle.
  HandPlace left{blended_attach_point(a, {pose.rifle, pose.chest, chest}),
                 a.hand_to == a.hand_from ? from_place
                                          : math::blend_rotation(from_place, left_place_rotation(pose, a.hand_to), a.hand_blend)};
  const Gesture gest = gesture(in.hand_time);
  if (Hr > 0.0f) {
    const auto off_point = [&](glm::vec3 p0, glm::vec3 p1, glm::vec3 p2) {
      // Each weight adds its own offset from the base place p0, so with both at zero the hand
      // returns to p0.
      return pose.chest + chest * (p0 + gest.w0 * (p1 - p0) + gest.w1 * (p2 - p0));
    };
    const glm::vec3 left_off = off_point({-0.16f, -0.28f, -0.02f}, {-0.1f, -0.42f, 0.2f}, {-0.2f, -0.12f, -0.06f});
    const glm::vec3 right_off = off_point({0.18f, 0.02f, -0.3f}, {0.26f, 0.42f, 0.04f}, {0.14f, 0.3f, -0.45f});
    const glm::quat left_off_rot = chest * aim_rotation({0.25f, 0.15f, -1.0f}, {0.3f, -1.0f, 0.0f});
    const glm::quat r01 = math::blend_rotation(chest * hand_basis({-0.1f, 0.8f, -0.6f}, {-0.35f, -0.2f, -0.9f}),
                                               chest * hand_basis({0.0f, 0.3f, 0.95f}, {0.0f, 0.95f, -0.3f}), gest.w0);
    const glm::quat right_off_rot =
        math::blend_rotation(r01, chest * hand_basis({0.0f, 0.95f, -0.3f}, {0.0f, -0.3f, -0.95f}), gest.w1);
    left = {left.point + (left_off - left.point) * Hr, math::blend_rotation(left.rotation, left_off_rot, Hr)};
    right = {right.point + (right_off - right.point) * Hr, math::blend_rotation(right.rotation, right_off_rot, Hr)};
  }

  const float c = f.c, e = f.key.elbow * f.g2;  // the gait's elbow key swings the elbows opposite ways
  const glm::vec3 left_pole = chest * glm::vec3(-0.45f + 0.12f * c, -0.88f - 0.14f * c, 0.15f + e - 0.1f * c);
  glm::vec3 right_pole = chest * glm::vec3(0.8f + 0.15f * a.bolt_hand, -0.55f + 0.65f * a.bolt_lift + 0.25f * a.bolt_hand,
                                           0.3f - 0.75f * e);
  if (Hr > 0.0f) {
    // With the hands off, at least 0.3 of the outward pole is mixed in, even after the gesture has
    // ended.
    const float k = std::max(gest.w0, 0.3f) * Hr;
    right_pole = math::normalize_or((1.0f - k) * right_pole + k * (chest * glm::vec3(0.9f, 0.1f + 0.6f * gest.w0, 0.4f)),
                                    right_pole);
  }
  // Both hand places must be final here. The solve also sets the wrists, and the carried magazine
  // below is hung on the left one.
  reach_arm(pose.shoulder_l, pose.elbow_l, pose.wrist_l, left, left_pole);
  reach_arm(pose.shoulder_r, pose.elbow_r, pose.wrist_r, right, right_pole);
  pose.hand_rot_l = left.rotation;
  pose.hand_rot_r = right.rotation;

  if (a.mag_in_hand) {
    const glm::quat held = aim_rotation({0.3f, 0.1f, -0.9f}, {0.0f, -1.0f, 0.0f});  // the magazine place, rifle frame
    // Undoing the hand's turn on the rifle gives the rifle rotation this hand would imply. At the
    // well it equals the real one, so the magazine does not twist as it changes hold. held must
    // match the Well rotation in left_place_rotation.
    const glm::quat g = pose.hand_rot_l * glm::inverse(held);
    pose.magazine.rotation = g * rotation_x(MAGAZINE_TILT);
    // Starts from the solved wrist and not the wanted hand point, so the magazine stays in the
    // hand even when the arm falls short.
    pose.magazine.translation = pose.wrist_l + pose.hand_rot_l * PALM_TO_WRIST + g * (RIFLE_SCALE * glm::vec3(0.01f, 0.155f, -0.015f));
    pose.magazine.scale = glm::vec3(RIFLE_SCALE);
  }

  const float u = 1.0f - std::clamp(in.hand_time / GESTURE_TIME, 0.0f, 1.0f);
  // Off from u = 0.1 up to 0.55 of the gesture and on otherwise, including when no gesture runs.
  pose.grip_hand_on = in.hand_time <= 0.0f || u < 0.1f || u >= 0.55f ? 1.0f : 0.0f;
  pose.hands_released = Hr;
  pose.rifle_shown = 1.0f;
}

// Digit curls from the hand places, opened while the hands are off.
void place_curls(const FigureInput& in, const Frame& f, FigurePose& pose) {
  pose.curls_l = stance_blend(f.action, Hand::Left);
  pose.curls_r = stance_blend(f.action, Hand::Right);
  if (!(f.Hr > 0.0f)) return;
  const Curls open = open_curls();
  float o = 0.0f;
  if (in.hand_time > 0.0f) {
    const float u = 1.0f - std::clamp(in.hand_time / GESTURE_TIME, 0.0f, 1.0f);
    // The right hand opens between u = 0.07 and 0.15 and closes again between 0.55 and 0.75.
    // Outside a gesture o stays 0, so only the left hand is loosened, by up to 0.7 of the way.
    o = smoothstep((u - 0.07f) / 0.08f) * (1.0f - smoothstep((u - 0.55f) / 0.2f));
  }
  for (std::size_t k = 0; k < open.size(); ++k) {
    pose.curls_l[k] += (open[k] - pose.curls_l[k]) * (0.7f * f.Hr);
    pose.curls_r[k] += (open[k] - pose.curls_r[k]) * (f.Hr * o);
  }
}

// Legs toward the feet, tucked in the air.
void place_legs(const Motion& mo, const Frame& f, FigurePose& pose) {
  const float v = std::clamp(mo.climb / 5.0f, -0.6f, 1.0f);
  const glm::quat heading = rotation_y(mo.yaw_offset);
  const glm::quat hanging = heading * rotation_x(0.25f * std::max(v, -0.4f) - 0.35f);  // toes down in the air
  const std::array<glm::vec3*, 2> hips = {&pose.hip_l, &pose.hip_r};
  const std::array<glm::vec3*, 2> knees = {&pose.knee_l, &pose.knee_r};
  const std::array<glm::vec3*, 2> ankles = {&pose.ankle_l, &pose.ankle_r};
  const std::array<glm::quat*, 2> feet = {&pose.foot_rot_l, &pose.foot_rot_r};
  constexpr std::array<float, 2> TUCK_FORWARD = {-0.2f, 0.16f};  // the left foot tucks forward, the right back
  for (std::size_t i = 0; i < 2; ++i) {
    const float side = i == 0 ? -1.0f : 1.0f;
    // The feet hang 0.8 m below the pelvis at zero climb, 0.5 m when rising at 5 m/s, and 0.92 m
    // in a fast fall. The fore and aft split widens with upward speed only.
    const glm::vec3 tuck = pose.pelvis + heading * glm::vec3(0.13f * side, 0.3f * std::max(v, -0.4f) - 0.8f,
                                                              TUCK_FORWARD[i] * (std::max(v, 0.0f) + 0.4f));
    // Fades from the ground step to the tuck, so take-off and landing have no jump.
    const glm::vec3 target = f.ankle[i] + (tuck - f.ankle[i]) * mo.air_weight;
    // The knees point mostly where the foot and pelvis face. The outward part grows from 0.072
    // standing to 0.252 in a full crouch, which spreads them.
    const glm::vec3 pole = math::normalize_or(0.18f * side * (f.c + 0.4f) * (pose.pelvis_rot * glm::vec3(1, 0, 0)) +
                                                  0.65f * (f.foot_rot[i] * glm::vec3(0, 0, -1)) +
                                                  0.35f * (pose.pelvis_rot * glm::vec3(0, 0, -1)),
                                              glm::vec3(0.0f, 0.0f, -1.0f));
    const actors::body::LimbSolve leg = actors::body::two_bone_ik(*hips[i], target, THIGH, SHIN, pole);
    *knees[i] = leg.middle;
    *ankles[i] = leg.end;
    *feet[i] = math::blend_rotation(f.foot_rot[i], hanging, mo.air_weight);
  }
}

}  // namespace

FigurePose figure_pose(Motion& motion, const FigureInput& input, GroundProbe ground) {
  Frame f;
  // A non-finite time step counts as zero. Long frames are cut to 0.1 s to bound the steps and
  // springs, while the distance measured still covers the whole frame.
  f.dt = std::isfinite(input.dt) ? std::clamp(input.dt, 0.0f, MAX_DT) : 0.0f;
  if (needs_reset(motion, input)) reset(motion, input, ground);
  f.action = weapon_timers(motion, input, f.dt);
  float phase_before = 0.0f;
  measure(motion, input, f, phase_before);
  // Taken after measure, which updates the yaw offset. The feet and the trunk signals below need
  // both rotations set from here.
  const float heading = input.yaw + motion.yaw_offset;
  f.heading = rotation_y(heading);
  f.to_actor = rotation_y(-input.yaw);
  for (std::size_t i = 0; i < 2; ++i) place_foot(motion, input, f, i, heading, phase_before, ground);
  trunk_signals(motion, input, f);

  FigurePose pose;
  const glm::quat neck_rot = place_trunk(motion, f, pose);
  reach_drop(motion, f, pose, neck_rot);  // the trunk's rotations stay, and so does the neck's
  place_rifle(motion, f, pose);
  place_hands(input, f, pose);
  place_curls(input, f, pose);
  // The legs need the hips as reach_drop left them, otherwise they would be solved from a pelvis
  // that is too high.
  place_legs(motion, f, pose);
  return pose;
}

}  // namespace poses
