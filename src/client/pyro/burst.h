#pragma once

#include <cstdint>
#include <variant>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace pyro {

// The request for a pyrotechnic burst (event). The client tick sends one when a drone is destroyed, a
// rocket explodes or a shot strikes a drone's hull; each is read once by pyro::ignite (sprites, shards,
// a flare) and once by the wreck scatter (the destroyed drone's pieces). The variants are numbered in
// this order: 0 DroneDown, 1 Blast, 2 HullHit.
struct Burst {
  struct DroneDown {
    std::uint8_t model = 0;  // the destroyed drone's airframe: 0 razor, 1 saber, 2 lumen, 3 wraith
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float scale = 1.0f;  // size factor: the tick sends 1.0 or 1.3
    std::uint64_t seed = 0;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the drone's orientation
    bool operator==(const DroneDown&) const = default;
  };
  struct Blast {
    glm::vec3 position{0.0f};
    std::uint64_t seed = 0;
    bool operator==(const Blast&) const = default;
  };
  struct HullHit {
    glm::vec3 point{0.0f};   // where the shot struck
    glm::vec3 from{0.0f};    // a point on the side the shot came from
    glm::vec3 centre{0.0f};  // the struck body's centre: point - centre is the outward normal
    std::uint64_t seed = 0;
    bool operator==(const HullHit&) const = default;
  };

  std::variant<DroneDown, Blast, HullHit> value;
  bool operator==(const Burst&) const = default;
};

}  // namespace pyro
