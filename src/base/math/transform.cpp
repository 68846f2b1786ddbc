#include "base/math/transform.h"

namespace math {

glm::quat look_rotation(glm::vec3 direction, glm::vec3 up) {
  const glm::vec3 back = -glm::normalize(direction);
  const glm::vec3 right = glm::normalize(glm::cross(up, back));
  const glm::vec3 true_up = glm::cross(back, right);
  return glm::quat_cast(glm::mat3(right, true_up, back));
}

}  // namespace math
