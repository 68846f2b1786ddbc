#pragma once

// A dead figure's fall as the frame shows it. At death `start_fall` has the ragdoll simulate the whole
// fall once and keeps the recording with the figure's parts and pose at that moment; every later frame
// `fallen_pose` and `fallen_part_transform` pose the figure from the recording at the time since death
// (the hands relaxing, the feet, parts and rifle kept out of the floor, the parts catching up from where
// they were over the first 0.045 s). Everything is in the figure's frame at death: a local point p is
// the world point root + Ry(yaw) p. Headless and pure.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "base/math/transform.h"
#include "game/actors/model.h"
#include "game/actors/ragdoll.h"
#include "game/poses/pose.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace actors::death {

// The killing blow as the frame hands it on.
inline constexpr std::uint32_t NO_HIT = 2;
struct DeathHit {
  std::uint32_t kind = NO_HIT;  // 0 a blow without a hit height, 1 with one, 2 no blow at all
  float height = 0.0f;          // of the hit point above the victim's feet (kind 1)
  glm::vec3 direction{0.0f};    // world: from the shot's origin toward the victim
  std::uint8_t head_hit = 0;
  std::uint8_t zone = ragdoll::NO_ZONE;
};

// One fallen figure (the ragdoll container of its actor).
struct DeathReaction {
  ragdoll::RagdollRecord fall;
  model::PartTransforms parts_at_death{};
  poses::FigurePose pose_at_death;
  float time = 0.0f;  // seconds since death, advanced by the caller
  glm::vec3 root{0.0f};
  float yaw = 0.0f;
  glm::vec3 heading{0.0f, 0.0f, -1.0f};  // horizontal unit vector along which the body lies (local)
  glm::vec3 direction{0.0f};             // the blow's direction in the figure's frame
  std::uint8_t head_hit = 0;
  std::uint8_t hit_byte = 0;
};

inline constexpr float RELAX_SECONDS = 0.35f;     // the hands open over this
inline constexpr float CATCH_UP_SECONDS = 0.045f;  // the parts reach the fall's places over this
inline constexpr float FADE_START = 0.42f;         // of the settle time: the rifle's action closes from here

// The recording's length, (frames - 1) / 120 s.
float duration(const DeathReaction& r);
// 0 .. 1: from 42 % of the settle time to the recording's end; 1 when the recording ends before that.
float fade(const DeathReaction& r);

// `parts` are the figure's part transforms at death, `pose` its last living pose; `recent` the two newest
// entries of its motion history when it moved just before.
DeathReaction start_fall(const world::Arena& arena, glm::vec3 root, float yaw, const DeathHit& hit,
                         const std::optional<ragdoll::PosePair>& recent, const model::PartTransforms& parts,
                         const poses::FigurePose& pose);

// Advances the clock by `dt` (non-finite ignored, negative as 0, capped at the largest float); true when
// the clock reached the settle time in this step.
bool advance(DeathReaction& r, float dt);

poses::FigurePose fallen_pose(const DeathReaction& r, const world::Arena& arena);
std::optional<math::Transform> part_at_death(const DeathReaction& r, std::uint8_t kind, std::uint8_t sub);
math::Transform fallen_part_transform(const DeathReaction& r, std::uint8_t kind, std::uint8_t sub,
                                      const poses::FigurePose& pose, const world::Arena& arena);

// How far a part's box (its transform: rotation, centre, size) reaches below the ground; never negative.
float part_ground_depth(const DeathReaction& r, const world::Arena& arena, std::uint8_t kind, const math::Transform& box);
// The ground under a local point, relative to the root's height.
float ground_under(const DeathReaction& r, const world::Arena& arena, glm::vec3 offset);

// What the frame learnt of a duel fighter's death, from the kill event until its fall starts.
inline constexpr std::uint8_t NO_SECOND = 255;
struct ReactionRecord {
  std::uint32_t kind = NO_HIT;  // 0 a shot's reaction, 1 one with a hit height, 2 none
  float height = 0.0f;
  glm::vec3 direction{0.0f};    // from the shot's origin to the victim
  std::uint8_t head_hit = 0;
  std::uint8_t second = NO_SECOND;
  bool operator==(const ReactionRecord&) const = default;
};
inline constexpr std::uint8_t RIFLE_KILL = 0;
inline constexpr std::uint8_t OTHER_KILL = 2;  // killed without a rifle shot
inline constexpr std::uint8_t NO_RECORD = 2;
struct HitRecord {
  glm::vec3 origin{0.0f}, point{0.0f}, victim{0.0f};
  std::uint8_t kind = RIFLE_KILL;
  std::uint8_t state = NO_RECORD;  // otherwise present, and the head-hit flag
  bool present() const { return state != NO_RECORD; }
  bool operator==(const HitRecord&) const = default;
};
struct FighterDeath {
  ReactionRecord reaction;
  HitRecord hit;
  bool pending() const { return reaction.kind != NO_HIT || hit.present(); }
  bool operator==(const FighterDeath&) const = default;
};
// Resource: the duel fighters' pending deaths, by side.
struct DeathReactions {
  std::array<FighterDeath, 2> fighters{};
  bool operator==(const DeathReactions&) const = default;
};

// A killing rifle shot from `origin` striking `point` of a victim standing at `victim`.
FighterDeath shot_death(glm::vec3 origin, glm::vec3 point, glm::vec3 victim, bool head);
// A kill without a rifle shot: the victim falls away from `from` (none: straight down).
FighterDeath blow_death(const std::optional<glm::vec3>& from, glm::vec3 victim);
// A fighter a blast killed falls away from the newest blast of another owner, else straight down.
FighterDeath blast_death(const simulation::Simulation& sim, std::size_t victim);

// The deaths of one duel step, in the order of its events: which events killed, and which fighters,
// hurt to death by neither a shot nor a knife, fell to a blast.
struct StepDeaths {
  std::vector<std::size_t> killing;  // indices into the step's events
  std::vector<std::size_t> blasted;  // fighters, each once
  bool killed_by(std::size_t event) const;
};
// Reads the falls of a duel step from its events: a fighter that a shot of a fighter (not one that
// struck a drone) or a knife left without health falls along that blow, a match that starts forgets
// every fall, and a fighter hurt to death otherwise falls to the blast.
StepDeaths step_deaths(const simulation::Simulation& sim, DeathReactions& deaths);

// The blow handed to the fall: the records where present, else the hit vector `away` (own position - source).
DeathHit handed_on(const FighterDeath& death, glm::vec3 away);

// The body model's seventeen joints and how far each still lies from the fall's place.
inline constexpr std::size_t BODY_JOINTS = 17;
struct JointOffsets {
  std::array<glm::vec3, BODY_JOINTS> offsets{};
  poses::FigurePose pose;
};
JointOffsets joint_offsets(const poses::FigurePose& pose, const DeathReaction& r);

}  // namespace actors::death
