/*
 * Builds rotations and perpendicular directions from vectors, and blends rotations, as pure
 * functions that share no state.
 */
#include "base/math/frames.h"

#include <cmath>

namespace math {

glm::vec3 normalize_or(glm::vec3 v, glm::vec3 fallback) {
  // A zero vector makes the inverse infinite, an overflowing one makes it 0 and a NaN stays NaN;
  // all three fail the test below.
  const float inverse = 1.0f / std::sqrt(glm::dot(v, v));
  return std::isfinite(inverse) && inverse > 0.0f ? v * inverse : fallback;
}

glm::vec3 any_orthonormal(glm::vec3 a) {
  // Taking the sign of a.z keeps s + a.z at magnitude 1 or more, so the division is sound even at
  // a = (0, 0, -1), which gives (0, -1, 0).
  const float s = std::copysign(1.0f, a.z);
  const float k = -1.0f / (s + a.z);
  return {a.x * a.y * k, s + a.y * a.y * k, -a.y};
}

glm::quat basis_rotation(glm::vec3 x, glm::vec3 y, glm::vec3 z) {
  // Branches on the sign of z.z, then on y.y - x.x or y.y + x.x: each keeps the divisor large.
  glm::quat q;
  if (z.z < 0.0f) {
    if (x.x > y.y) {
      const float t = 1.0f + x.x - y.y - z.z;
      q = glm::quat(y.z - z.y, t, x.y + y.x, z.x + x.z);
    } else {
      const float t = 1.0f - x.x + y.y - z.z;
      q = glm::quat(z.x - x.z, x.y + y.x, t, y.z + z.y);
    }
  } else if (x.x < -y.y) {
    const float t = 1.0f - x.x - y.y + z.z;
    q = glm::quat(x.y - y.x, z.x + x.z, y.z + z.y, t);
  } else {
    const float t = 1.0f + x.x + y.y + z.z;
    q = glm::quat(t, y.z - z.y, z.x - x.z, x.y - y.x);
  }
  // Every branch leaves q too long by a common factor: the identity gives t = 4 and q = (4, 0, 0,
  // 0).
  return glm::normalize(q);
}

glm::quat blend_rotation(glm::quat q0, glm::quat q1, float t) {
  if (t == 0.0f) return q0;  // most blends of a pose are at rest
  float cosine = glm::dot(q0, q1);
  if (cosine < 0.0f) {
    // q and -q are the same rotation; the flip picks the shorter arc.
    q1 = -q1;
    cosine = -cosine;
  }
  // Near a cosine of 1 the sine below approaches 0 and could not be divided by.
  if (cosine > 0.9999999f) return glm::normalize(q0 * (1.0f - t) + q1 * t);
  const float angle = std::acos(cosine);
  const float sine = std::sin(angle);
  return (q0 * std::sin((1.0f - t) * angle) + q1 * std::sin(t * angle)) * (1.0f / sine);
}

}  // namespace math
