#pragma once

// The skinned body models of the actors: each figure's hidden `BodyHolder` child loads the body scene of
// the outfit its actor wears (`swap`), prepares it once spawned (joint tags, the skin re-bound to the
// body's joint frames, the shared normal map, per-joint bounds, the skin measured off the main thread),
// poses it from the actor's pose every frame (`pose`, settling a fallen body on the floor) and decides
// whether a duel fighter shows it instead of its procedural parts (`cover`). Their textures get their mip
// chains through the queue of `client/body`.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/actors/body.h"
#include "base/actors/outfit.h"
#include "client/body/mips.h"
#include "client/skins/skins.h"
#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/ecs/tasks.h"
#include "engine/engine/engine.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "client/actors/actor.h"
#include "client/actors/model.h"
#include "game/actors/death.h"
#include "game/poses/pose.h"
#include "game/world/arena.h"

namespace actors::body {

// ---- posing

// The pose as the body model reads it: the pose's rotations and points, the shoulders at the model's
// own width from the chest, the neck base a fixed offset above the chest.
BodyPoseRecord body_pose_record(const poses::FigurePose& pose, const BodyPoseRecord& rest);

// What the pose of one body was last made from, and what it gave.
inline constexpr std::uint8_t CACHE_INVALID = 2;
enum class PointsTag : std::uint8_t { Posed = 0, Ragdoll = 1, Empty = 2 };
struct PoseInput {
  PointsTag tag = PointsTag::Empty;
  std::array<glm::vec3, JOINT_COUNT> ragdoll{};  // offsets of the fall's joints (ragdoll only)
  poses::FigurePose pose;
};
struct PoseCache {
  std::uint8_t tag = CACHE_INVALID;
  PoseInput input;
  std::array<math::Transform, JOINT_COUNT> joints{};
  std::array<math::Transform, 2> hands{};  // the corrections of the left and right hand
};
// Whether the cache holds the pose of `input` (floats compared as numbers: a NaN always differs).
bool cache_holds(const PoseCache& cache, const PoseInput& input);

// The floor height below a point of the fallen actor's frame, relative to the fall's origin (negative
// infinity over no floor).
using FloorQuery = std::function<float(glm::vec3)>;

inline constexpr std::size_t LIFT_SLOTS = 9;  // torso at the pelvis, at the shoulders, head, upper arms, knees, feet
using Lifts = std::array<float, LIFT_SLOTS>;

// The settled body under `lifts` (all 0: the pose with only the shoulders kept off the floor and the
// elbows hanging at most 1.15 upper arms below them). The torso turns about the pelvis to rise by the
// first lift there and the second at the shoulders (the hips only rise); the elbows and wrists rise by
// what the elbows need and their lifts; the ankles by theirs, the knee solved again on them (or on a
// lifted torso); a knee lift turns the knee up about the hip-ankle line, then raises it straight by what
// is left, stretching neither leg segment past 1.15 times its length; the head rises by its lift. The
// forearms keep their transforms of `before` (the fallen pose's joints), raised with their elbows.
std::array<math::Transform, JOINT_COUNT> settle_pose(const BodyPoseRecord& pose, const BodyPoseRecord& rest,
                                                     const std::array<glm::vec3, JOINT_COUNT>& ragdoll,
                                                     const FloorQuery& floor, const Lifts& lifts,
                                                     const std::array<math::Transform, JOINT_COUNT>& before);
// The settled joints of a fallen body whose skin was measured: lifts raised until the probes clear the
// floor (at most eight rounds).
std::array<math::Transform, JOINT_COUNT> settle(const BodyPoseRecord& pose, const BodyPoseRecord& rest,
                                                const std::array<glm::vec3, JOINT_COUNT>& ragdoll,
                                                const SkinMeasure& measure, const FloorQuery& floor);

// ---- body scenes

// On each figure's hidden body holder child: the body scene of the actor's outfit and its state.
struct BodyHolder {
  std::uint64_t slot = 0;              // 0, 1 the duel fighters, 2 + n crowd member n
  std::optional<OutfitId> shown;       // the outfit whose scene was last asked for
  std::optional<ecs::Entity> scene;    // the body scene's root, a child of the holder
  bool ready = false;                  // prepared, joints tagged
  bool examined = false;               // the spawned scene was prepared (or refused)
  std::array<glm::vec3, JOINT_COUNT> rest_points{};
  std::optional<SkinMeasure> measure;
  std::optional<ecs::Task<std::optional<SkinMeasure>>> job;
  PoseCache cache;
};
// On each joint node of a prepared body scene.
struct BodyJoint {
  JointId joint;
  std::uint64_t slot = 0;
};
// On each skinned mesh of a prepared body whose bounds could be measured: the boxes of the vertices
// bound to each joint, in the joint's rest frame, and the box they make under the last pose.
struct BodyBounds {
  std::uint64_t slot = 0;
  std::array<JointBox, JOINT_COUNT> boxes{};
  Box posed;
};
// On a skinned mesh whose skin was re-bound: the new inverse bind matrices, kept alive while the mesh lives
// (an asset no holder keeps goes at the end of the frame, and the skin would be drawn unposed).
struct HeldBinds {
  render::StrongHandle<engine::InverseBindPoses> binds;
};
// Re-binds the skin of mesh entity `e` to `binds`, held by the entity.
void rebind_skin(ecs::World& world, engine::Assets& assets, ecs::Entity e, engine::InverseBindPoses binds);
// The decoded shared normal map of the body models (none until the first body needs it) and its PNG.
struct SharedBodyNormal {
  std::optional<render::Handle<render::Image>> image;
  std::span<const std::uint8_t> png;
};

// The asset path of an outfit's body model ("characters/" + outfit + ".glb").
std::string model_path(OutfitId outfit);
// The body model bytes of every outfit under its path, and the shared normal map's resource.
struct EmbeddedBody {
  OutfitId outfit;
  std::span<const std::uint8_t> bytes;
};
void embed_assets(ecs::World& world, std::span<const EmbeddedBody> models, std::span<const std::uint8_t> normal_png);
// The program's own body model of an outfit.
EmbeddedBody embedded_model(OutfitId outfit);
// Start-up: registers the program's eight body models and its shared normal map.
void embed_built_in(ecs::World& world);

inline constexpr std::size_t FIRST_CROWD_SLOT = 2;
// The outfit a holder's actor wants: the presented pair for the duel fighters (vanguard without it),
// the crowd's list for crowd members (none past its end).
std::optional<OutfitId> wanted_outfit(std::uint64_t slot, const skins::PresentedOutfits* presented,
                                      const std::vector<std::uint8_t>* crowd_outfits);

// Update: takes finished skin measures, swaps each holder's scene when its wanted outfit changes.
void swap(ecs::World& world);
// What preparing a spawned body scene found.
struct Prepared {
  std::vector<ecs::Entity> hands;    // the "hands" nodes
  std::vector<ecs::Entity> visited;  // every entity of the scene
  std::array<glm::vec3, JOINT_COUNT> rest_points{};
};
// Tags the joints, re-binds the skins to the body's joint frames, binds the shared normal map, queues
// the textures' mip chains and measures each skinned mesh's bounds; none (the body stays the soldier)
// when a joint is missing or repeated or a joint or skin is broken.
std::optional<Prepared> prepare_scene(ecs::World& world, ecs::Entity root, std::uint64_t slot);
// Update, after swap: prepares the scenes that were spawned since and starts their skin measures.
void prepare_bodies(ecs::World& world);

// ---- cover and posing

// Whether a holder's body model is shown: a duel fighter's prepared model of the presented outfit.
bool body_shown(const BodyHolder& holder, const skins::PresentedOutfits* presented);

// The joints of one prepared body for this frame's input (the cache when it holds it); whether the
// hands moved, in `hands`.
struct PoseContext {
  bool ragdoll = false;           // the actor lies dead
  const FloorQuery* floor = nullptr;  // the arena's floor below the fall (none: no settling)
};
const std::array<math::Transform, JOINT_COUNT>& pose_holder(BodyHolder& holder, const PoseInput& input,
                                                            const PoseContext& context);
// Writes the joints to the slot's tagged joint nodes and refits its bounded meshes' boxes.
using JointNodes = ecs::Query<const BodyJoint, math::Transform>;
using BoundedMeshes = ecs::Query<BodyBounds>;
void apply_joints(JointNodes& nodes, BoundedMeshes& bounded, std::uint64_t slot,
                  const std::array<math::Transform, JOINT_COUNT>& joints);
void apply_joints(ecs::World& world, std::uint64_t slot, const std::array<math::Transform, JOINT_COUNT>& joints);

// The floor height below a point of a fallen actor's frame, relative to where it fell.
float floor_below(const death::DeathReaction& fall, const world::Arena& arena, glm::vec3 point);

// The hand parts a settled body's correction was last written to, and what was written: a part whose
// transform still holds that was not placed anew.
struct CorrectedParts {
  std::unordered_map<std::uint64_t, math::Transform> written;
};
// Update, after the actor frame: every prepared body follows its actor's pose (a fallen one settled on
// the floor); the procedural hand parts placed anew this frame follow a settled body's hands.
void pose(ecs::OptRes<world::Arena> arena, ecs::Query<BodyHolder> holders, ecs::Query<const Actor, const ActorPose> actors,
          JointNodes nodes, BoundedMeshes bounded,
          ecs::Query<ecs::Entity, const ActorPart, math::Transform, ecs::Changed<math::Transform>, ecs::Without<BodyJoint>> parts,
          ecs::Local<CorrectedParts> corrected);

// Update, after the outfits are put on: a duel fighter whose body model is shown hides its procedural
// parts (but the hands) and its gear; crowd figures always show their parts.
void cover(ecs::OptRes<skins::PresentedOutfits> presented, ecs::Query<const BodyHolder, engine::Visibility> holders,
           ecs::Query<const ActorPart, const outfit::Role, engine::Visibility, ecs::Without<BodyHolder>> parts,
           ecs::Query<const outfit::OutfitGear, engine::Visibility, ecs::Without<outfit::Role>, ecs::Without<BodyHolder>> gear);
// Whether a hand correction moves anything.
bool moves(const math::Transform& correction);

}  // namespace actors::body
