#pragma once

// Whether the eye is clear of the held rifle and the arms: the gun camera sits at the origin of its own
// space, so a pose that brings the rifle's body, its bolt knob, an arm or a hand within a few
// centimetres of that point would fill the view with the inside of a piece. Such a pose is not shown.
// Pure; the rifle's own space (x right, y up, the muzzle along -z), metres.

#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/rifle/hands.h"

namespace rifle {

// An axis-aligned box in the rifle's space.
struct KeepOut {
  glm::vec3 low{0.0f}, high{0.0f};
};
// The rifle's body, stock to muzzle, receiver to scope (every rifle model and the procedural rifle),
// and the bolt knob that stands out to the left of it.
inline constexpr KeepOut RIFLE_BODY{{-0.032f, -0.1f, -0.95f}, {0.032f, 0.265f, 0.66f}};
inline constexpr KeepOut BOLT_KNOB{{-0.065f, 0.145f, 0.125f}, {-0.008f, 0.177f, 0.155f}};
// The arm pieces' and hands' reach about their lines and centres.
inline constexpr float ARM_RADIUS = 0.085f;
inline constexpr float HAND_RADIUS = 0.06f;
// How far the eye keeps from any of them (the gun camera's near plane is 0.01).
inline constexpr float EYE_CLEARANCE = 0.02f;

// The distance from `p` to the box (0 inside) and to the segment from `a` to `b`.
float distance_to(const KeepOut& box, glm::vec3 p);
float distance_to_segment(glm::vec3 a, glm::vec3 b, glm::vec3 p);

// Whether the eye keeps its clearance from the rifle placed at `root` (in the gun camera's space) and
// from the arms and hands of `arms` (in the rifle's space).
bool eye_clear(const math::Transform& root, const ArmsFrame& arms);

}  // namespace rifle
