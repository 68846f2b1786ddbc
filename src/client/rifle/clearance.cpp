/*
 * Measures how near the eye comes to simple shapes standing for the rifle, arms and hands. The eye
 * is brought into the rifle's space, where those shapes lie.
 */
#include "client/rifle/clearance.h"

#include <algorithm>

#include <glm/glm.hpp>

namespace rifle {

float distance_to(const KeepOut& box, glm::vec3 p) {
  // On each axis at most one difference is positive, and inside both are negative, giving 0.
  const glm::vec3 outside = glm::max(glm::max(box.low - p, p - box.high), glm::vec3(0.0f));
  return glm::length(outside);
}

float distance_to_segment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A segment of zero length falls back to its start, avoiding a division by zero.
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::distance(a + t * ab, p);
}

bool eye_clear(const math::Transform& root, const ArmsFrame& arms) {
  const glm::vec3 eye = apply(inverse(root), glm::vec3(0.0f));
  if (distance_to(RIFLE_BODY, eye) < EYE_CLEARANCE || distance_to(BOLT_KNOB, eye) < EYE_CLEARANCE) return false;
  for (const ArmRecord& arm : arms.arms) {
    // The limit is 0.085 + 0.02 = 0.105; exactly that distance still counts as clear.
    if (distance_to_segment(arm.shoulder, arm.elbow, eye) < ARM_RADIUS + EYE_CLEARANCE) return false;
    if (distance_to_segment(arm.elbow, arm.target, eye) < ARM_RADIUS + EYE_CLEARANCE) return false;
  }
  for (const math::Transform& hand : arms.hands)
    if (glm::distance(hand.translation, eye) < HAND_RADIUS + EYE_CLEARANCE) return false;
  return true;
}

}  // namespace rifle
