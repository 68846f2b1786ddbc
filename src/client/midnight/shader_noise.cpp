/*
 * Holds one gradient noise twice, as GLSL text and as C++ that repeats it step by step. A change
 * to a constant or a step in one needs the same change in the other, or values checked on the
 * processor no longer match the picture.
 */
#include "client/midnight/shader_noise.h"

#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace midnight {

std::string_view gradient_noise_source() {
  return R"GLSL(
vec2 hash2(vec2 p) {
  vec2 q = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
  return fract(sin(q) * 43758.5453) * 2.0 - 1.0;
}
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  float a = dot(hash2(i), f);
  float b = dot(hash2(i + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
  float c = dot(hash2(i + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
  float d = dot(hash2(i + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
)GLSL";
}

glm::vec2 hash2(glm::vec2 p) {
  const glm::vec2 q(glm::dot(p, glm::vec2(127.1f, 311.7f)), glm::dot(p, glm::vec2(269.5f, 183.3f)));
  return glm::fract(glm::vec2(std::sin(q.x), std::sin(q.y)) * 43758.5453f) * 2.0f - 1.0f;
}

float gradient_noise(glm::vec2 p) {
  // floor rather than truncation keeps f within 0..1 for negative points: -0.25 gives cell -1 and
  // f = 0.75.
  const glm::vec2 i = glm::floor(p);
  const glm::vec2 f = p - i;
  // The weights are flat at 0 and 1, so neighbouring cells join without a crease.
  const glm::vec2 u = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
  const float a = glm::dot(hash2(i), f);
  const float b = glm::dot(hash2(i + glm::vec2(1, 0)), f - glm::vec2(1, 0));
  const float c = glm::dot(hash2(i + glm::vec2(0, 1)), f - glm::vec2(0, 1));
  const float d = glm::dot(hash2(i + glm::vec2(1, 1)), f - glm::vec2(1, 1));
  return glm::mix(glm::mix(a, b, u.x), glm::mix(c, d, u.x), u.y);
}

}  // namespace midnight
