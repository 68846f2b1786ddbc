#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"

namespace actors {

// One state of the remote fighter as a snapshot carried it.
struct MotionSnapshot {
  std::uint64_t tick = 0;  // server tick of the snapshot
  float time = 0.0f;       // the client's elapsed seconds when it was applied
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  float pitch = 0.0f;
  std::uint8_t crouched = 0;
  std::uint8_t grounded = 0;

  bool operator==(const MotionSnapshot&) const = default;
};

// The two states around the sampled moment and how far between them it lies (0..1).
struct MotionSample {
  MotionSnapshot earlier;
  MotionSnapshot later;
  float blend = 0.0f;
};

inline constexpr std::size_t REMOTE_MOTION_LIMIT = 24;
inline constexpr float REMOTE_MOTION_SPAN = 0.5f;   // seconds kept behind the newest entry
inline constexpr float REMOTE_MOTION_DELAY = 0.08f;  // the remote fighter is drawn this far in the past

// The remote fighter's recent snapshots, oldest first, so its figure is drawn between two known states
// instead of jumping at the server's pace.
struct RemoteMotion {
  std::deque<MotionSnapshot> entries;

  void push(float now, std::uint64_t tick, const simulation::Fighter& fighter);
  std::optional<MotionSample> sample(float now) const;
  // The server tick the player was looking at: none without two ordered ticks of at least 1.
  std::optional<std::uint64_t> view_tick(float now) const;
  void clear() { entries.clear(); }
};

// The fighter's position and angles blended between the two states of a sample.
glm::vec3 sampled_position(const MotionSample& sample);
float sampled_yaw(const MotionSample& sample);

}  // namespace actors
