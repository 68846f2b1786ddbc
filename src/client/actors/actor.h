#pragma once

// What the figure systems know of each actor: its slot and the pose its figure shows. The crowd's fighter
// records are `actors::Crowd` (crowd.h).

#include <array>
#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/actors/death.h"
#include "game/actors/model.h"
#include "game/poses/pose.h"

namespace actors {

// On each actor's figure root: 0 and 1 the duel fighters, 2 and above crowd entry slot - 2.
struct Actor {
  std::uint64_t slot = 0;
};
inline constexpr std::uint64_t ACTOR_SLOTS = 34;  // 0 .. 33

// On every numbered part of a figure: the actor, the part kind and (digits only) the digit code.
struct ActorPart {
  std::uint64_t actor = 0;
  std::uint8_t kind = 0;
  std::uint8_t sub = 0;
};

// The figure's joint points: the pose it shows while posed, the seventeen body points of a fall.
enum class JointTag : std::uint8_t { Posed = 0, Ragdoll = 1, Empty = 2 };
struct JointPoints {
  JointTag tag = JointTag::Empty;
  std::array<glm::vec3, death::BODY_JOINTS> points{};  // the fall's only
  poses::FigurePose pose;
};

// The pose at spawn: every joint at the origin but the pelvis, the rifle shown and gripped.
poses::FigurePose spawn_pose();

// The figure's pose this frame, in the figure's frame (x across the body, y up) where not said.
struct ActorPose {
  bool present = false;  // no figure pose: nothing below is meaningful
  glm::vec3 root{0.0f};  // world position of the figure's root (of its last live frame while it lies dead)
  float yaw = 0.0f;      // radians about +Y
  // The hand that holds the knife.
  glm::quat hand_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 hand_position{0.0f};
  float knife_out = 0.0f;      // above 0.5 while the knife is out (the world rifle is then hidden)
  float knife_in_hand = 1.0f;  // 0 while a thrown knife has left the hand and the next is not drawn

  std::optional<death::DeathReaction> ragdoll;  // while the fighter lies dead
  JointPoints joints;
  poses::FigurePose pose = spawn_pose();  // of the last live frame
  glm::vec3 focus{0.0f};                  // the fallen head in the world, while the fall plays
  bool landed = false;                    // only in the frame the fall reaches its settle time
  bool hidden = false;                    // the figure was hidden in the previous frame
};

}  // namespace actors
