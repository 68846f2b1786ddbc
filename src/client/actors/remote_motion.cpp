/*
 * Buffers the snapshots of a fighter and reads them back a little late, so that a moment between
 * two known states can be blended. `push` must be given times that do not fall, as its trimming
 * and the search in `sample` rely on the order; `view_tick` and the two blending functions build
 * on a sample.
 */
#include "client/actors/remote_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace actors {

void RemoteMotion::push(float now, std::uint64_t tick, const simulation::Fighter& f) {
  entries.push_back(MotionSnapshot{tick, now, f.feet, f.yaw, f.pitch, static_cast<std::uint8_t>(f.crouched),
                                   static_cast<std::uint8_t>(f.grounded)});
  while (entries.size() > REMOTE_MOTION_LIMIT || (!entries.empty() && now - entries.front().time > REMOTE_MOTION_SPAN))
    entries.pop_front();
}

std::optional<MotionSample> RemoteMotion::sample(float now) const {
  if (entries.empty()) return std::nullopt;
  if (entries.size() == 1) return MotionSample{entries.front(), entries.front(), 0.0f};
  const float t = now - REMOTE_MOTION_DELAY;
  std::size_t i = entries.size() - 1;
  while (i > 1 && entries[i - 1].time > t) --i;
  const MotionSnapshot& a = entries[i - 1];
  const MotionSnapshot& b = entries[i];
  // With entries at 9.90 and 9.95 and `now` at 10.00, t is 9.92 and the blend 0.4. The floor keeps
  // two snapshots of the same moment from dividing by zero.
  const float blend = std::clamp((t - a.time) / std::max(b.time - a.time, 1e-4f), 0.0f, 1.0f);
  return MotionSample{a, b, blend};
}

std::optional<std::uint64_t> RemoteMotion::view_tick(float now) const {
  const std::optional<MotionSample> s = sample(now);
  if (!s || s->earlier.tick < 1 || s->earlier.tick > s->later.tick) return std::nullopt;
  // The span is taken in single precision, as the view tick has always been computed.
  const float span = s->blend * static_cast<float>(s->later.tick - s->earlier.tick);
  const float rounded = std::round(span);
  return s->earlier.tick + (rounded > 0.0f ? static_cast<std::uint64_t>(rounded) : 0);
}

glm::vec3 sampled_position(const MotionSample& s) { return s.earlier.position + (s.later.position - s.earlier.position) * s.blend; }

float sampled_yaw(const MotionSample& s) {
  // Turn the short way round between the two yaws.
  float d = s.later.yaw - s.earlier.yaw;
  while (d > std::numbers::pi_v<float>) d -= 2.0f * std::numbers::pi_v<float>;
  while (d < -std::numbers::pi_v<float>) d += 2.0f * std::numbers::pi_v<float>;
  // From 3.0 to -3.0, d starts at -6.0 and becomes about 0.283, a small step instead of nearly a
  // full turn back.
  return s.earlier.yaw + d * s.blend;
}

}  // namespace actors
