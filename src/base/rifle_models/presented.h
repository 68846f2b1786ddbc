#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "base/rifle_models/finishes.h"

// The rifles the local player and the rival show: taken from the settings offline, from the room's
// roster online.
namespace rifle_models {

struct PresentedRifles {
  bool from_server = false;  // an online room supplies the pair; the offline presenter leaves it alone
  std::uint8_t local = NO_RIFLE;
  std::uint8_t rival = NO_RIFLE;
  bool operator==(const PresentedRifles&) const = default;
};

// The offline pair for the rifle choice `choice`: the rival shows the player's own rifle when
// `own_cosmetics` is set (a practice match), else the next rifle in the fixed order.
inline constexpr PresentedRifles offline_rifles(std::uint8_t choice, bool own_cosmetics) {
  return {false, choice, own_cosmetics ? choice : static_cast<std::uint8_t>(next_rifle(choice))};
}

// The bolt and magazine of a loaded model, in the procedural rifle's frame: written by `rifle::animate`
// only when a value changes.
struct ModelPose {
  float bolt_angle = 0;   // radians about the bore
  float bolt_travel = 0;  // metres back along +z
  glm::vec3 magazine_offset{0.0f};
  bool operator==(const ModelPose&) const = default;
};

}  // namespace rifle_models
