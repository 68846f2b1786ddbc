#pragma once

// What the figure systems know of each actor: its slot, the pose the figure shows this frame, and the
// crowd's fighter records (the deathmatch and hunt players and bots beyond the two duel fighters).

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "proto/network/snapshot_wire.h"

namespace actors {

// On each actor's figure root: 0 and 1 the duel fighters, 2 and above crowd entry slot - 2.
struct Actor {
  std::uint64_t slot = 0;
};

// The figure's pose this frame, in the figure's frame (x across the body, y up) where not said.
struct ActorPose {
  bool present = false;  // no figure pose: nothing below is meaningful
  glm::vec3 root{0.0f};  // world position of the figure's root
  float yaw = 0.0f;      // radians about +Y
  // The hand that holds the knife.
  glm::quat hand_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 hand_position{0.0f};
  float knife_out = 0.0f;      // above 0.5 while the knife is out (the world rifle is then hidden)
  float knife_in_hand = 1.0f;  // 0 while a thrown knife has left the hand and the next is not drawn
};

// The crowd's records by crowd slot (actor slot - 2); an empty entry is a crowd slot without an actor.
struct Crowd {
  std::vector<std::optional<network::FighterWire>> entries;
};

}  // namespace actors
