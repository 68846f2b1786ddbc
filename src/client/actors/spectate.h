#pragma once

// The spectator camera: while the local player is down in a deathmatch and follows another, the world
// camera rides a little over the followed player's right shoulder, looking where that player aims, kept
// off walls and floors and eased from frame to frame. A running kill-cam replay has the camera first.

#include <optional>

#include <glm/glm.hpp>

#include "client/actors/killcam.h"
#include "game/world/arena.h"

namespace actors::spectate {

inline constexpr float STANDING_EYE = 1.6256f;
inline constexpr float CROUCHED_EYE = 1.05f;
inline constexpr float EYE_DROP = 0.22f;
inline constexpr float BEHIND = 2.4f, RIGHT = 0.6f, ABOVE = 0.25f, LOOK_REACH = 14.0f;
inline constexpr float FOV = 1.2870022f;  // 2·atan(0.75)

// Resource. Inactive: the next active frame starts from wherever the camera is.
struct SpectateCam {
  bool active = false;
  glm::vec3 camera{0.0f};
  glm::vec3 look_target{0.0f};
};

// The followed player's view.
struct FollowedView {
  glm::vec3 position{0.0f};  // feet
  float yaw = 0.0f;
  float pitch = 0.0f;
  bool crouched = false;
};

// What the play frame knows of the following this frame.
struct Following {
  bool spectating = false;  // an online deathmatch with its players, the local player following one
  bool view_missing = false;  // the followed player has no view at all
  std::optional<FollowedView> usable;  // its view while it can be followed (there, alive, not on hold)
};

// Where the world camera goes this frame, when it is written.
struct Shot {
  glm::vec3 camera{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fov = FOV;
};

// One frame of the camera: `current` is the world camera's placement now. Writes `cam`; returns the
// camera to write, none when it stays where it is.
std::optional<Shot> drive(SpectateCam& cam, const Following& following, const killcam::Killcam& replay, bool menu_open,
                          const world::Arena& arena, float delta, const math::Transform& current);

}  // namespace actors::spectate
