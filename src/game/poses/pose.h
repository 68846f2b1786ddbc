#pragma once

// The pose of one soldier figure in its actor frame (origin at the actor's feet, turned by its view
// yaw), and the solvers that every posing step shares. +X right, +Y up, -Z forward; metres, radians.

#include <array>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"

namespace poses {

using Curls = std::array<glm::vec2, 5>;  // (proximal, distal) per digit, thumb first

struct FigurePose {
  glm::quat hand_rot_l{1, 0, 0, 0}, hand_rot_r{1, 0, 0, 0};
  glm::quat foot_rot_l{1, 0, 0, 0}, foot_rot_r{1, 0, 0, 0};
  glm::quat pelvis_rot{1, 0, 0, 0}, abdomen_rot{1, 0, 0, 0}, chest_rot{1, 0, 0, 0}, head_rot{1, 0, 0, 0};
  Curls curls_l{}, curls_r{};
  math::Transform rifle{}, magazine{};
  glm::vec3 shoulder_l{0.0f}, shoulder_r{0.0f}, elbow_l{0.0f}, elbow_r{0.0f}, wrist_l{0.0f}, wrist_r{0.0f};
  glm::vec3 hip_l{0.0f}, hip_r{0.0f}, knee_l{0.0f}, knee_r{0.0f}, ankle_l{0.0f}, ankle_r{0.0f};
  glm::vec3 pelvis{0.0f}, abdomen{0.0f}, chest{0.0f}, neck_base{0.0f}, neck{0.0f}, head{0.0f};
  float bolt_turn = 0;       // radians
  float bolt_pull = 0;       // metres
  float rifle_shown = 0;     // the builder always sets 1
  float hands_released = 0;  // 0..1
  float grip_hand_on = 0;    // 0 in the middle of the right hand's gesture

  bool operator==(const FigurePose&) const = default;
};

// Limb segment lengths of the figure.
inline constexpr float UPPER_ARM = 0.31f;
inline constexpr float FOREARM = 0.285f;
inline constexpr float THIGH = 0.46f;
inline constexpr float SHIN = 0.45f;
// Where the magazine sits in the rifle frame (scaled by the frame's scale) while it is in the rifle.
inline constexpr glm::vec3 MAGAZINE_SEAT{0.0f, -0.15f, 0.02f};

// The gait's shape at a ground speed (m/s) and crouch weight (0 standing .. 1 crouched).
struct GaitShape {
  float cycle_length = 0;  // metres of ground per two-step cycle
  float stance_share = 0;  // share of the cycle a foot stays planted
  float lift = 0;          // foot lift of a step, metres
  float drop = 0;          // pelvis lowering while moving, metres
  float run_weight = 0;    // walk (0) to run (1) keys
};

GaitShape gait_shape(float speed, float crouch);

// The rotation that turns local +X onto `dir` and local +Y toward `hint`; a zero direction counts as
// +Y, a hint along the direction uses a fixed side.
glm::quat hand_basis(glm::vec3 dir, glm::vec3 hint);

// Distance from `p` to the segment a-b.
float segment_distance(glm::vec3 p, glm::vec3 a, glm::vec3 b);

// Places the trunk chain, shoulders and hips from `pelvis` and the four trunk rotations.
void solve_hands(FigurePose& pose);
// The same with the neck's rotation (half-way from the chest's to the head's) already known.
void solve_hands(FigurePose& pose, glm::quat neck_rot);
glm::quat neck_rotation(const FigurePose& pose);

}  // namespace poses
