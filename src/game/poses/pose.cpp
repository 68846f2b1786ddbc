/*
 * Turns ground speed and crouch weight into the numbers of a gait, and lays out the trunk joints
 * of a pose from its pelvis and rotations. The gait side reads piecewise linear tables for
 * standing and for crouching and mixes the two results by the crouch weight. The joint side walks
 * up from the pelvis, each joint resting on one already placed, so the pelvis and the four trunk
 * rotations must be set first.
 */
#include "game/poses/pose.h"

#include <algorithm>
#include <span>

#include "base/math/frames.h"

namespace poses {
namespace {

struct Point {
  float speed, value;
};

// Piecewise linear through the points, held beyond the first and last; a breakpoint belongs to the
// segment below it.
float curve(std::span<const Point> points, float s) {
  if (s <= points.front().speed) return points.front().value;
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (s <= points[k].speed) {
      const Point& a = points[k - 1];
      const Point& b = points[k];
      // Needs breakpoints in rising order. A segment is chosen only when s is above a.speed and at
      // most b.speed, so the divisor is never zero.
      return a.value + (b.value - a.value) * (s - a.speed) / (b.speed - a.speed);
    }
  }
  return points.back().value;
}

// Standing at 2.02 m/s is half-way from 1.4 to 2.64, which gives a cycle of 1.31 m, half-way from
// 1.12 to 1.5.
constexpr std::array<Point, 4> CYCLE_STANDING = {{{0.4f, 0.8f}, {1.4f, 1.12f}, {2.64f, 1.5f}, {5.08f, 2.3f}}};
constexpr std::array<Point, 3> CYCLE_CROUCHED = {{{0.3f, 0.7f}, {0.86f, 0.92f}, {1.73f, 1.22f}}};
constexpr std::array<Point, 4> STANCE_STANDING = {{{0.4f, 0.68f}, {1.4f, 0.62f}, {2.64f, 0.57f}, {5.08f, 0.4f}}};
constexpr std::array<Point, 2> STANCE_CROUCHED = {{{0.3f, 0.72f}, {1.73f, 0.64f}}};
constexpr std::array<Point, 3> LIFT_STANDING = {{{0.4f, 0.06f}, {2.64f, 0.1f}, {5.08f, 0.17f}}};
constexpr std::array<Point, 2> LIFT_CROUCHED = {{{0.3f, 0.05f}, {1.73f, 0.085f}}};
constexpr std::array<Point, 3> DROP_STANDING = {{{0.4f, 0.01f}, {2.64f, 0.035f}, {5.08f, 0.06f}}};
constexpr float RUN_FROM = 2.9f;       // m/s where the run keys start to take over
constexpr float RUN_SPAN = 1.6999998f;  // m/s over which they take over completely

float blend(float standing, float crouched, float crouch) { return standing + (crouched - standing) * crouch; }

constexpr float MIN_SEGMENT_SQ = 1e-10f;

// The fixed offsets of the trunk chain, each from the joint before it.
constexpr glm::vec3 PELVIS_TO_ABDOMEN(0.0f, 0.11f, 0.01f);
constexpr glm::vec3 ABDOMEN_TO_CHEST(0.0f, 0.13f, 0.0f);
constexpr glm::vec3 CHEST_TO_NECK_BASE(0.0f, 0.3f, 0.012f);
constexpr glm::vec3 NECK_BASE_TO_NECK(0.0f, 0.09f, -0.01f);
constexpr glm::vec3 NECK_TO_HEAD(0.0f, 0.08f, -0.025f);
constexpr glm::vec3 CHEST_TO_SHOULDER_R(0.2f, 0.275f, 0.012f);
constexpr glm::vec3 PELVIS_TO_HIP_R(0.105f, 0.0f, 0.0f);

glm::vec3 mirrored(glm::vec3 v) { return {-v.x, v.y, v.z}; }

}  // namespace

GaitShape gait_shape(float speed, float crouch) {
  // Half-way through the span, at 3.75 m/s, both u and the smoothed weight are 0.5. A full crouch
  // takes the run weight and the pelvis drop to 0.
  const float u = std::clamp((speed - RUN_FROM) / RUN_SPAN, 0.0f, 1.0f);
  const float run = u * u * (3.0f - 2.0f * u);
  return {
      .cycle_length = blend(curve(CYCLE_STANDING, speed), curve(CYCLE_CROUCHED, speed), crouch),
      .stance_share = blend(curve(STANCE_STANDING, speed), curve(STANCE_CROUCHED, speed), crouch),
      .lift = blend(curve(LIFT_STANDING, speed), curve(LIFT_CROUCHED, speed), crouch),
      .drop = blend(curve(DROP_STANDING, speed), 0.0f, crouch),
      .run_weight = blend(run, 0.0f, crouch),
  };
}

glm::quat hand_basis(glm::vec3 dir, glm::vec3 hint) {
  const glm::vec3 a = math::normalize_or(dir, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 h = hint - a * glm::dot(a, hint);
  const glm::vec3 y = math::normalize_or(h, math::any_orthonormal(a));
  // The third axis is x cross y, which keeps the basis right-handed; swapped operands would give a
  // mirror image instead of a rotation.
  return math::basis_rotation(a, y, glm::cross(a, y));
}

float segment_distance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 e = b - a;
  const float length_sq = glm::dot(e, e);
  // A segment shorter than about 0.01 mm counts as the point a. For a = (0,0,0), b = (2,0,0) and p
  // = (3,1,0) the raw t is 1.5, clamped to 1, so the distance is taken to b: about 1.41.
  const float t = length_sq <= MIN_SEGMENT_SQ ? 0.0f : std::clamp(glm::dot(p - a, e) / length_sq, 0.0f, 1.0f);
  return glm::length(p - (a + e * t));
}

glm::quat neck_rotation(const FigurePose& pose) { return math::blend_rotation(pose.chest_rot, pose.head_rot, 0.5f); }

void solve_hands(FigurePose& pose) { solve_hands(pose, neck_rotation(pose)); }

// Parents come before children, since each line reads a joint written above it. With no rotation
// the head ends 0.71 m above the pelvis and 0.013 m in front of it. Elbows, wrists, knees and
// ankles are left as they were.
void solve_hands(FigurePose& pose, glm::quat neck_rot) {
  pose.abdomen = pose.pelvis + pose.pelvis_rot * PELVIS_TO_ABDOMEN;
  pose.chest = pose.abdomen + pose.abdomen_rot * ABDOMEN_TO_CHEST;
  pose.neck_base = pose.chest + pose.chest_rot * CHEST_TO_NECK_BASE;
  pose.neck = pose.neck_base + neck_rot * NECK_BASE_TO_NECK;
  pose.head = pose.neck + pose.head_rot * NECK_TO_HEAD;
  pose.shoulder_l = pose.chest + pose.chest_rot * mirrored(CHEST_TO_SHOULDER_R);
  pose.shoulder_r = pose.chest + pose.chest_rot * CHEST_TO_SHOULDER_R;
  pose.hip_l = pose.pelvis + pose.pelvis_rot * mirrored(PELVIS_TO_HIP_R);
  pose.hip_r = pose.pelvis + pose.pelvis_rot * PELVIS_TO_HIP_R;
}

}  // namespace poses
