/*
 * Carries the knob through the bolt's turn, its pull and the half turn into the view frame, in
 * single-precision steps whose order and grouping decide the last bits.
 */
#include "client/rifle/anchor.h"

#include <cmath>
#include <numbers>

namespace rifle {

namespace {

constexpr glm::vec3 BOLT_PIVOT{0.0f, 0.048f, 0.0f};
constexpr glm::vec3 BOLT_KNOB{0.054f, 0.048f, -0.125f};
constexpr glm::vec3 VIEW_OFFSET{0.0f, 0.113f, 0.015f};

struct Quat {
  glm::vec3 u;
  float w;
};

glm::vec3 cross(glm::vec3 a, glm::vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(glm::vec3 a, glm::vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v (w² - |u|²) + u (2 (u·v)) + (u × v) (2 w)
glm::vec3 rotate(const Quat& q, glm::vec3 v) {
  return v * (q.w * q.w - dot(q.u, q.u)) + q.u * (2.0f * dot(q.u, v)) + cross(q.u, v) * (2.0f * q.w);
}

}  // namespace

glm::vec3 bolt_knob_point(float lift, float travel) {
  const float half = lift / 2.0f;
  const Quat about_z{{0.0f, 0.0f, std::sin(half)}, std::cos(half)};
  const glm::vec3 r1 = rotate(about_z, BOLT_PIVOT);
  const glm::vec3 r2 = rotate(about_z, BOLT_KNOB);
  // Adding the pivot minus the turned pivot makes the turn act about BOLT_PIVOT, not the origin.
  const glm::vec3 pivoted{r2.x - r1.x, r2.y + (BOLT_PIVOT.y - r1.y), r2.z + (-r1.z - travel)};
  const Quat half_turn_y{{0.0f, 1.0f, 0.0f}, std::cos(std::numbers::pi_v<float> / 2.0f)};
  // At lift 0 and travel 0, (0.054, 0.048, -0.125) turns to (-0.054, 0.048, 0.125), and the offset
  // gives (-0.054, 0.161, 0.140).
  return rotate(half_turn_y, pivoted) + VIEW_OFFSET;
}

}  // namespace rifle
