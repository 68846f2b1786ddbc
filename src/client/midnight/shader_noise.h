#pragma once

// The gradient noise the door field and the light shafts share: GLSL for their shaders and the same
// maths on the processor, for checking what the renderer draws.

#include <string_view>

#include <glm/vec2.hpp>

namespace midnight {

// GLSL defining hash2(vec2) and noise(vec2).
std::string_view gradient_noise_source();

// Two numbers in -1..1 from a sine hash of the point.
glm::vec2 hash2(glm::vec2 p);
// Gradient noise, about -0.7..0.7: the corners' hashed gradients dotted with the offsets, blended with
// the quintic weights.
float gradient_noise(glm::vec2 p);

}  // namespace midnight
