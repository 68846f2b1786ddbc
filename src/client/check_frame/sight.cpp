/*
 * Tests whether the arena blocks the straight line between two points.
 */
#include "client/check_frame/sight.h"

#include <cmath>

namespace check_frame {

bool in_clear(const world::Arena& arena, glm::vec3 eye, glm::vec3 point) {
  const glm::vec3 to = point - eye;
  const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  // This also keeps the division below from a zero length.
  if (d < TOUCHING) return true;
  return !arena.ray_cast(eye, to / d, d - TOUCHING, true).has_value();
}

}  // namespace check_frame
