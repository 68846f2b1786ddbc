#pragma once

// The skinned body models of the actors: each figure's hidden `BodyHolder` child loads the body scene of
// the outfit its actor wears (`swap`), prepares it once spawned (joint tags, the skin re-bound to the
// body's joint frames, the shared normal map, per-joint bounds, the skin measured off the main thread),
// poses it from the actor's pose every frame (`pose`, settling a fallen body on the floor) and decides
// whether a duel fighter shows it instead of its procedural parts (`cover`). Beside it, the mip chains
// of loaded textures, computed on the compute pool (`queue_material_mips`, `finish_mips`).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/actors/body.h"
#include "base/actors/outfit.h"
#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/ecs/tasks.h"
#include "engine/engine/engine.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "game/poses/pose.h"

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

// The settled body under `lifts` (all 0: the pose with only the shoulders kept off the floor).
std::array<math::Transform, JOINT_COUNT> settle_pose(const BodyPoseRecord& pose, const BodyPoseRecord& rest,
                                                     const std::array<glm::vec3, JOINT_COUNT>& ragdoll,
                                                     const FloorQuery& floor, const Lifts& lifts);
// The settled joints of a fallen body whose skin was measured: lifts raised until the probes clear the
// floor (at most eight rounds).
std::array<math::Transform, JOINT_COUNT> settle(const BodyPoseRecord& pose, const BodyPoseRecord& rest,
                                                const std::array<glm::vec3, JOINT_COUNT>& ragdoll,
                                                const SkinMeasure& measure, const FloorQuery& floor);

// ---- mip chains

// Queues a mip-chain job for every one-level texture of the material (base colour, normal map,
// metallic-roughness, occlusion) that no pending job and no earlier call of this pass (`queued`) holds.
void queue_material_mips(const render::StandardMaterial& material, engine::Assets& assets,
                         std::span<const render::Handle<render::Image>> pending,
                         std::unordered_set<std::uint64_t>& queued, ecs::Commands& commands);
// The image with its chain: data averaged plainly (`linear`), else normal maps renormalised and colour
// averaged in linear light; other formats as they are.
render::Image generate_mips(bool linear, render::Image image);
bool material_uses_image(const render::StandardMaterial& material, render::Handle<render::Image> image);
// Writes each finished chain back (while the image is unchanged), then refreshes the materials that
// show it and drops the job's entity.
void finish_mips(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets,
                 ecs::Query<ecs::Entity, view_gpu::BodyMips> jobs);

}  // namespace actors::body
