/*
 * Builds right, up and back axes from a direction and converts that basis to a unit quaternion.
 */
#include "base/anim_check/look.h"

#include <cmath>

namespace anim_check {

glm::quat look_along(glm::vec3 direction) {
  const float length_sq = glm::dot(direction, direction);
  const float length = std::sqrt(length_sq);
  const glm::vec3 forward = length_sq > 0.0f && std::isfinite(length) ? direction / length : glm::vec3(0.0f, 0.0f, -1.0f);
  const glm::vec3 back = -forward;
  const glm::vec3 cross = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), back);
  const float cross_len = glm::length(cross);
  // Straight up or down makes the cross product zero; direction +Y then gives right -Z and up +X.
  const glm::vec3 right = cross_len > 0.0f && std::isfinite(cross_len) ? cross / cross_len : glm::vec3(0.0f, 0.0f, -1.0f);
  const glm::vec3 up = glm::cross(back, right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, up, back)));
}

}  // namespace anim_check
