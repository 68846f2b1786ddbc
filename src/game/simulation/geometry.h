#pragma once

// Small vector rules the match steps share. Everything is 32-bit float; min and max ignore a NaN operand.

#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace simulation {

inline float fmin_ignoring_nan(float a, float b) { return std::fmin(a, b); }
inline float fmax_ignoring_nan(float a, float b) { return std::fmax(a, b); }
inline float clampf(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }
inline float decay(float v, float dt) { return std::fmax(v - dt, 0.0f); }

// The view direction of a yaw and pitch: -Z turned by pitch about X, then by yaw about Y.
inline glm::vec3 forward_of(float yaw, float pitch) {
  const float cp = std::cos(pitch);
  return {-std::sin(yaw) * cp, std::sin(pitch), -std::cos(yaw) * cp};
}
inline glm::vec3 right_of(float yaw) { return {std::cos(yaw), 0.0f, -std::sin(yaw)}; }
inline glm::vec3 back_of(float yaw) { return {std::sin(yaw), 0.0f, std::cos(yaw)}; }

// Yaw that faces along a horizontal offset.
inline float yaw_toward(float dx, float dz) { return std::atan2(-dx, -dz); }

inline float length(glm::vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float horizontal_length(glm::vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
inline float distance(glm::vec3 a, glm::vec3 b) { return length(a - b); }

// Unit vector along v, the zero vector when v has no finite length.
inline glm::vec3 unit_or_zero(glm::vec3 v) {
  const float l = length(v);
  if (!(l > 0.0f) || !std::isfinite(l)) return glm::vec3(0.0f);
  return v / l;
}

// Wraps an angle error into [-pi, pi).
inline float wrap_angle(float a) {
  constexpr float PI = 3.14159265f;
  constexpr float TAU = 6.2831853f;
  float w = std::fmod(a + PI, TAU);
  if (w < 0.0f) w += TAU;
  return w - PI;
}

// The SplitMix64 mixer without its last shift (only the top 24 bits are ever used, which it keeps).
inline std::uint64_t splitmix_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  return (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
}

// Top 24 bits of a mixed value as a float in [0, 1).
inline float unit_from_mix(std::uint64_t mixed) {
  return static_cast<float>(mixed >> 40) * (1.0f / 16777216.0f);
}

// Ray against a sphere: the entry distance at t >= 0, or the exit when the origin is inside.
inline bool ray_sphere(glm::vec3 origin, glm::vec3 dir, glm::vec3 centre, float radius, float& t) {
  const glm::vec3 m = origin - centre;
  const float b = glm::dot(m, dir);
  const float disc = b * b - (glm::dot(m, m) - radius * radius);
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  const float near = -b - root;
  if (near >= 0.0f) {
    t = near;
    return true;
  }
  const float far = root - b;
  if (far >= 0.0f) {
    t = far;
    return true;
  }
  return false;
}

}  // namespace simulation
