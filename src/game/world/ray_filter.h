#pragma once

// A conservative, division-free test of a ray against axis-aligned bounds widened by a centimetre. It never
// turns away a box or ramp that the exact tests would hit within the limit, so the queries skip the exact
// tests for everything it rejects and still give the same answers.

#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>

namespace world {

class RayFilter {
 public:
  RayFilter() = default;
  RayFilter(glm::vec3 origin, glm::vec3 direction) : origin_(origin) {
    for (int a = 0; a < 3; ++a) {
      // A near-parallel axis gets a huge inverse: inside its slab it sets no bound, outside it rejects.
      inverse_[a] = std::fabs(direction[a]) < 1e-7f ? std::copysign(1e30f, direction[a]) : 1.0f / direction[a];
    }
  }

  // Whether the ray may meet the bounds lo..hi within [0, limit].
  [[gnu::always_inline]] bool may_hit(glm::vec3 lo, glm::vec3 hi, float limit) const {
    const glm::vec3 t1 = (lo - MARGIN - origin_) * inverse_;
    const glm::vec3 t2 = (hi + MARGIN - origin_) * inverse_;
    const float start = std::max(std::max(-MARGIN, std::min(t1.x, t2.x)), std::max(std::min(t1.y, t2.y), std::min(t1.z, t2.z)));
    const float end = std::min(std::min(limit + MARGIN, std::max(t1.x, t2.x)), std::min(std::max(t1.y, t2.y), std::max(t1.z, t2.z)));
    // NaN bounds (non-finite input) fall through to the exact test.
    return !(start > end + MARGIN);
  }

 private:
  static constexpr float MARGIN = 0.01f;
  glm::vec3 origin_{0.0f};
  glm::vec3 inverse_{0.0f};
};

}  // namespace world
