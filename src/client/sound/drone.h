#pragma once

// A drone's engine voice: its motion smoothed from frame to frame, and the voice (loudness, pan, strain
// pitch, distance colour) the drone source plays for it.

#include <cstdint>

#include <glm/vec3.hpp>

#include "client/sound/sound.h"

namespace sound {

struct DroneTracker {
  bool valid = false;
  glm::vec3 previous{0.0f};
  glm::vec3 velocity{0.0f};
  glm::vec3 stage1{0.0f};
  glm::vec3 stage2{0.0f};  // the reported acceleration
};

struct DroneMotion {
  glm::vec3 velocity{0.0f};
  glm::vec3 acceleration{0.0f};
};

DroneMotion track_drone_motion(DroneTracker& tracker, glm::vec3 position, const glm::vec3* velocity, float dt);
DroneVoice drone_voice(glm::vec3 relative, glm::vec3 right, const DroneMotion& motion, float throttle,
                       std::uint8_t kind, bool muffled, bool own);

}  // namespace sound
