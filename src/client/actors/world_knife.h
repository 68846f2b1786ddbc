#pragma once

// The knife in a figure's hand: whether it shows, where the grip puts it, and which of the six knife models
// the figure holds (it moves on by one with every knife the actor throws). The per-frame `follow` system
// that applies this to the knife entities comes with the figures' poses and the knife models.

#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace actors::world_knife {

inline constexpr std::uint64_t LAST_SLOT = 33;
inline constexpr std::uint8_t KNIFE_KINDS = 6;  // dirk, karambit, bayonet, stiletto, bowie, talon
inline constexpr std::uint8_t NO_KIND = 255;
inline constexpr float THROW_SECONDS = 0.55f;

// A slot above 33 counts as 33.
std::uint64_t table_slot(std::uint64_t slot);

// Shown only with a pose whose knife-out and knife-in-hand weights are both above 0.5.
bool shown(bool has_pose, float knife_out, float knife_in_hand);

struct Grip {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
// The knife's figure-local transform from the hand frame (rotation q, position p).
Grip grip(const glm::quat& hand_rotation, glm::vec3 hand_position);

// The actor's record as far as the knife goes: "tc" (time left of the current throw) and "ks" (knives thrown).
struct ThrowRecord {
  float throw_left = 0.0f;
  std::uint64_t thrown = 0;
};
// Knives to count for the model: during the first tenth of a throw the knife still in the hand is the one
// being thrown (one fewer); no record counts 0.
std::uint64_t model_count(const std::optional<ThrowRecord>& record);

std::uint8_t wanted_kind(std::uint64_t count, std::uint64_t slot);

}  // namespace actors::world_knife
