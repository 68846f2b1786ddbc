#pragma once

// The knife in a figure's hand: whether it shows, where the grip puts it, and which of the six knife models
// the figure holds (it moves on by one with every knife the actor throws). `follow` applies this each
// frame to the knife entity under every figure.

#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/actors/actor.h"
#include "client/actors/crowd.h"
#include "client/knife/knife.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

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

// The actor's record as far as the knife goes: the time left of the current throw and the knives thrown.
struct ThrowRecord {
  float throw_left = 0.0f;
  std::uint64_t thrown = 0;
};
// Knives to count for the model: during the first tenth of a throw the knife still in the hand is the one
// being thrown (one fewer); no record counts 0.
std::uint64_t model_count(const std::optional<ThrowRecord>& record);

std::uint8_t wanted_kind(std::uint64_t count, std::uint64_t slot);

// On one child of each figure, spawned with it hidden; its transform is in the figure's frame.
struct WorldKnife {
  std::uint64_t slot = 0;            // the figure's actor slot
  std::optional<ecs::Entity> child;  // the entity that carries the model shown now
  std::uint8_t kind = NO_KIND;       // the model shown now
};

// The actor's knife record: slots 0 and 1 the simulation's fighters, others their crowd entry.
std::optional<ThrowRecord> throw_record(std::uint64_t slot, const simulation::Simulation& sim, const Crowd* crowd);

// Per frame, for every knife entity: hidden unless its figure's pose holds the knife out and in hand;
// shown, it sits in the hand and carries the model of the actor's current knife kind (swapped only when the
// kind changes and its scene is known). Without `KnifeAssets` it does nothing.
void follow(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::OptRes<Crowd> crowd,
            ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptResMut<knife::KnifeAssets> knives,
            ecs::Query<const Actor, const ActorPose> actors,
            ecs::Query<ecs::Entity, WorldKnife, math::Transform, engine::Visibility> knife_entities);

}  // namespace actors::world_knife
