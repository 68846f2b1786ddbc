/*
 * Turns a pair of points into a start, a unit direction and a length, then tests that ray against
 * the arena or a single box. Spans shorter than TOUCHING skip the test, since dividing by a
 * near-zero length gives no usable direction. The hover query casts straight up instead.
 */
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/world/arena.h"

namespace world {

namespace {

constexpr float TOUCHING = 1e-4f;
constexpr float SWEEP_MARGIN = 0.05f;  // bodies stop this short of the first wall

}  // namespace

bool Arena::line_of_sight(glm::vec3 from, glm::vec3 to) const {
  const float d = glm::length(to - from);
  if (d < TOUCHING) return true;
  return !ray_blocked(from, (to - from) / d, d);
}

bool Arena::line_clear(glm::vec3 from, glm::vec3 to) const {
  const float d = glm::length(to - from);
  if (d < TOUCHING) return true;
  return !ray_cast(from, (to - from) / d, d, true).has_value();
}

bool eye_line_clear(const Arena& arena, glm::vec3 a, glm::vec3 b) {
  // Both ends use the higher y, so the rays run level: heights 0 and 2 give rays at 2.45 and 3.3,
  // and both must be clear.
  const float level = std::fmax(a.y, b.y);
  for (const float rise : {0.45f, 1.3f}) {
    const glm::vec3 from(a.x, level + rise, a.z);
    const glm::vec3 to(b.x, level + rise, b.z);
    if (!arena.line_of_sight(from, to)) return false;
  }
  return true;
}

glm::vec3 Arena::sweep_to(glm::vec3 from, glm::vec3 to) const {
  const float d = glm::length(to - from);
  if (d < TOUCHING) return to;
  const glm::vec3 direction = (to - from) / d;
  if (const std::optional<float> t = ray_cast(from, direction, d, true)) {
    // A hit at 0.03 would give -0.02, so the clamp keeps the body at its start rather than moving
    // it backwards.
    return from + direction * std::fmax(*t - SWEEP_MARGIN, 0.0f);
  }
  return to;
}

bool segment_rounded_box(const ColliderBox& box, glm::vec3 from, glm::vec3 to) {
  const float d = glm::length(to - from);
  // Written as a negation so that a NaN length is rejected too.
  if (!(d > TOUCHING)) return false;
  return ray_rounded_box_within(box, from, (to - from) / d, d);
}

glm::vec3 Arena::hover_point(glm::vec3 p) const {
  const float floor = floor_height({p.x, p.y + 0.3f, p.z}, 0.6f);
  const float base = floor + 0.5f;
  float height = 2.7f;
  if (const std::optional<float> ceiling = ray_cast({p.x, base, p.z}, {0.0f, 1.0f, 0.0f}, 12.0f, true)) {
    // A ceiling 3.0 above base gives a height of 2.0; with no hit within 12 the height stays 2.7.
    height = std::clamp(*ceiling - 1.0f, 1.2f, 2.7f);
  }
  return {p.x, base + height, p.z};
}

}  // namespace world
