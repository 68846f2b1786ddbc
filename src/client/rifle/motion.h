#pragma once

// The held rifle's motion: the local fighter's movement, view turning, stance, scope, recoil, knife
// draw and weapon timers turned frame by frame into a smoothed pose of the first-person rifle and its
// bolt. Pure: the frame-to-frame state is a plain record the caller keeps. View-model space: x right,
// y up, the view along -z; metres, radians, seconds.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "game/rifle/action.h"
#include "game/simulation/simulation.h"


namespace rifle {

// Present only while the view strip films a pinned frame: the moment of the weapon action and the motion
// values the held rifle shows in place of the local fighter's live state.
struct ViewPin {
  enum class Clock : std::uint32_t { Ready = 0, Cycle = 1, Reload = 2 };
  Clock clock = Clock::Ready;
  float t = 0;                  // seconds since the action began (cycle and reload only)
  float kick = 0;               // replaces the fighter's recoil
  std::array<float, 2> sway{};  // look sway, horizontal and vertical
  float step = 0;               // walk-cycle phase, radians
  float pace = 0;               // walking weight (1 walking)
  float strafe = 0;             // sideways walking, -1 left .. 1 right
  float land = 0;               // landing dip
  float breath = 0;             // seconds into the breathing cycle
  // `t` counts only while an action is pinned; a value that is not a number is never equal.
  bool operator==(const ViewPin& other) const;
};

// The six weapon timers a pinned action stands for, in the order `action_pose` reads them.
ActionTimers pin_timers(ViewPin::Clock clock, float t);

// The rifle's hip pose under the gun camera (the view model's rest pose) and its scoped pose.
math::Transform hip_pose();
inline constexpr glm::vec3 SCOPED_TRANSLATION{0.023f, -0.171f, -0.395f};
inline constexpr float SCOPED_YAW = -0.05f;

// A value and its rate.
struct Spring {
  float value = 0;
  float rate = 0;
  bool operator==(const Spring&) const = default;
};

// Critically damped step toward `target` with stiffness `w` over `dt`.
void damp_toward(Spring& s, float target, float w, float dt);
// The substeps a stepped spring takes over `dt`: ceil(dt · 240), 1..16; none for a frame time that is not a number.
int substeps(float dt);
// Stepped spring with stiffness `k` and damping `c`, in `substeps(dt)` equal steps.
void ring(Spring& s, float k, float c, float dt);

// Frame-to-frame state of the held rifle (all zero to start).
struct ViewmodelMotion {
  bool pinned = false;
  std::array<float, 7> pin{};  // yaw sway, pitch sway, bob phase, move amount, lateral lean, landing dip, clock
  glm::vec3 last_position{0.0f};
  float last_yaw = 0, last_pitch = 0;
  float bob_phase = 0;  // [0, 2 pi)
  float clock = 0;      // seconds
  float last_recoil = 0;
  // The action clock, in the order `rifle::action_pose` reads its timers.
  float last_bolt = 0, last_reload = 0, held_for = 0, reload_tail = 0, bolt_left = 0, reload_left = 0;
  Spring move_amount, yaw_sway, pitch_sway, lateral_lean, air_offset;
  Spring landing_dip, recoil_kick;  // stepped
  Spring crouch_blend, scope_blend;
  float knife_blend = 0;  // 0..1
  bool started = false;
  bool was_grounded = false;
};

// What one frame of motion gives: the action weights, the rifle's poses, the bolt and the model pose.
struct MotionFrame {
  ActionPose action;
  math::Transform pose;         // the current rifle pose in the gun camera's space, before the knife lowering
  math::Transform lowered;      // the pose written to the rifle root, the knife lowering applied
  math::Transform held_motion;  // the pose times the inverse of the hip pose
  float bolt_angle = 0;         // lift about the bore, radians
  float bolt_travel = 0;        // back along +z, metres
  math::Transform bolt;         // the bolt node's rotation and translation (its scale is left alone)
  glm::vec3 hand{0.0f};         // the off hand's place by its keys
  float hand_scalar = 0;        // the off hand's per-key scalar by its keys
  glm::vec3 magazine_offset{0.0f};
  float walk_amount = 0;        // the move amount the arms read: pinned, or min(speed / 5.08, 1)
  float bob_phase = 0;
  float knife_blend = 0;
};

// One frame of the held rifle of fighter `f` over frame time `dt`; `pin` when the view strip pins it.
MotionFrame step_motion(ViewmodelMotion& m, const simulation::Fighter& f, const ViewPin* pin, float dt);

// The action clock's timers after one frame (step one of `step_motion`, exposed for its tests).
void step_action_clock(ViewmodelMotion& m, const simulation::Fighter& f, const ViewPin* pin, float dt);
ActionTimers action_timers(const ViewmodelMotion& m);

// The off hand's place per hand key and the per-key scalar.
inline constexpr glm::vec3 FORE_HAND{-0.012f, 0.086f, -0.245f};
inline constexpr glm::vec3 WELL_HAND{0.0f, 0.026f, -0.056f};
// The magazine's offset from the off hand while it travels with it.
inline constexpr glm::vec3 MAGAZINE_FROM_HAND{0.0f, -0.026f, 0.056f};

// The bolt node's turn about the line parallel to z through its pivot and its slide back.
inline constexpr glm::vec3 BOLT_PIVOT{0.102f, 0.068f, 0.0f};
inline constexpr float BOLT_LIFT = 1.05f;    // radians at full lift
inline constexpr float BOLT_TRAVEL = 0.075f;  // metres at full pull
math::Transform bolt_part_transform(float angle, float travel);

// t t (3 - 2 t) of t = (v - a) / (b - a) clamped to 0..1.
float smoothstep(float a, float b, float v);

// The inverse of a transform with a uniform scale.
math::Transform inverse(const math::Transform& t);
glm::vec3 apply(const math::Transform& t, glm::vec3 p);

}  // namespace rifle
