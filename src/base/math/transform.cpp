#include "base/math/transform.h"

#include <cmath>

namespace math {

glm::quat look_rotation(glm::vec3 direction, glm::vec3 up) {
  // A zero or broken direction keeps looking down -z.
  const float length = glm::length(direction);
  if (!std::isfinite(length) || length <= 0.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 back = -direction / length;
  glm::vec3 side = glm::cross(up, back);
  // Looking straight along `up` (or with no usable `up`) leaves no side axis: the part of +x square to
  // the view stands in (of +z when the view runs along x), so the result stays a unit rotation.
  if (!(glm::length(side) > 1e-6f)) {
    side = glm::vec3(1.0f, 0.0f, 0.0f) - back * back.x;
    if (!(glm::length(side) > 1e-6f)) side = glm::vec3(0.0f, 0.0f, 1.0f) - back * back.z;
  }
  const glm::vec3 right = glm::normalize(side);
  const glm::vec3 true_up = glm::cross(back, right);
  return glm::quat_cast(glm::mat3(right, true_up, back));
}

Transform combine(const Transform& outer, const Transform& inner) {
  const glm::mat4 m = to_matrix(outer) * to_matrix(inner);
  Transform out;
  out.translation = glm::vec3(m[3]);
  out.scale = glm::vec3(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
  const glm::mat3 turn(glm::vec3(m[0]) / out.scale.x, glm::vec3(m[1]) / out.scale.y, glm::vec3(m[2]) / out.scale.z);
  out.rotation = glm::normalize(glm::quat_cast(turn));
  return out;
}

}  // namespace math
