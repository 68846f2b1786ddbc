/*
 * Turns a drone's positions into smoothed velocity and acceleration, then into the level, pan and
 * pitch of its sound. track_drone_motion carries its filters in the DroneTracker between calls, so
 * samples must come in order; drone_voice keeps no state and works from the motion passed in.
 */
#include "client/sound/drone.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace sound {

namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::vec3 limit(glm::vec3 v, float most) {
  const float length = glm::length(v);
  return length > most ? v * (most / length) : v;
}

void reset(DroneTracker& t, glm::vec3 position, const glm::vec3* velocity, bool valid) {
  t.velocity = velocity && finite(*velocity) ? *velocity : glm::vec3(0.0f);
  t.stage1 = t.stage2 = glm::vec3(0.0f);
  t.previous = position;
  t.valid = valid;
}

}  // namespace

DroneMotion track_drone_motion(DroneTracker& t, glm::vec3 p, const glm::vec3* h, float dt) {
  if (!finite(p)) {
    // Left invalid, so the next finite position starts afresh instead of being differenced against
    // this one.
    reset(t, p, h, false);
    return {t.velocity, t.stage2};
  }
  // A jump of more than 3 units restarts the filters, since differencing it would give a huge
  // false speed.
  if (!t.valid || glm::length(p - t.previous) > 3.0f) {
    reset(t, p, h, true);
    return {t.velocity, t.stage2};
  }
  if (!std::isfinite(dt) || !(dt > 0.0f)) {
    t.previous = p;
    return {t.velocity, t.stage2};
  }
  const bool usable = h && finite(*h);
  const glm::vec3 measured = usable ? *h : (p - t.previous) / dt;
  // Given velocities settle faster than differenced positions: at dt 0.016 the blend is 0.4
  // against 0.08. The cap at 1 prevents overshoot on long steps.
  const float k = std::min(dt / (usable ? 0.04f : 0.2f), 1.0f);
  const glm::vec3 velocity = t.velocity + (measured - t.velocity) * k;
  const glm::vec3 raw = limit(velocity - t.velocity, 9.0f) / dt;
  const float k2 = std::min(dt / 0.06f, 1.0f);
  t.stage1 += (raw - t.stage1) * k2;
  t.stage2 = limit(t.stage2 + (t.stage1 - t.stage2) * k2, 80.0f);
  t.velocity = velocity;
  t.previous = p;
  t.valid = true;
  return {t.velocity, t.stage2};
}

DroneVoice drone_voice(glm::vec3 r, glm::vec3 right, const DroneMotion& motion, float throttle, std::uint8_t kind,
                       bool muffled, bool own) {
  glm::vec3 v = motion.velocity, a = motion.acceleration;
  if (!finite(v) || !finite(a)) v = a = glm::vec3(0.0f);
  const float l = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  const float s = std::pow(std::min(std::sqrt(v.x * v.x + v.z * v.z) / 9.0f, 1.3f), 0.7f);
  float c = std::clamp(v.y / 4.5f, -1.5f, 1.5f);
  // Scales rather than squares: climbing at 4.5 adds 0.3, sinking at 4.5 takes away 0.12.
  c *= c > 0.0f ? 0.3f : 0.12f;
  const float speed = glm::length(v);
  const float inv = 1.0f / speed;
  const glm::vec3 n = speed > 0.0f && std::isfinite(inv) ? v * inv : glm::vec3(0.0f);
  const float along = glm::dot(a, n);
  const float lateral = glm::length(a - along * n);
  const float strain = std::min((lateral + std::max(along, 0.0f)) * 0.04f, 0.7f);
  // Hovering gives 0 at full throttle, -0.5 at half and -1 at none.
  const float pitch = (std::clamp(s + c + strain, -0.3f, 1.6f) + 1.0f) * l - 1.0f;
  if (own) return {0.3f, 0.0f, pitch, 0.0f, kind};
  const float d = glm::length(r);
  if (!std::isfinite(d) || d >= 70.0f) return {};
  const float fade = std::clamp((70.0f - d) / 10.0f, 0.0f, 1.0f);
  // At distance 8 the divisor is 2, giving 0.225, or about 0.079 muffled; fade lowers the level
  // only beyond 60.
  const float level = fade * 0.45f * (muffled ? 0.35f : 1.0f) / (0.125f * d + 1.0f);
  float pan = 0.0f;
  if (d > 0.05f && std::isfinite(1.0f / d)) pan = glm::dot(r / d, right) * 0.85f;
  if (!std::isfinite(pan)) pan = 0.0f;
  return {level, pan, pitch, std::min(d / 40.0f, 1.0f), kind};
}

}  // namespace sound
