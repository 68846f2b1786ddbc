#pragma once

// The first-person arms in the outfit the player wears: eight embedded skinned arms models
// ("viewarms/<outfit>.glb") and their cloth's shared normal map, the presented outfit's arms scene
// spawned under the view model's arms holder (rifle::ViewArms), prepared once it has spawned (joints
// tagged, the skin re-bound to the arm segments' rest frames, the shared normal map in place of the
// model's stand-in, the glow brightened, the meshes on the gun camera's layer), parked while its GPU
// data warms up, and its joints posed every frame from the rifle motion's shoulder, elbow and wrist
// points. While the scene lacks an arm joint, is loading or is still warming up, the procedural sleeves
// of the view model stand in for it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/actors/body.h"
#include "base/actors/outfit.h"
#include "base/math/transform.h"
#include "client/rifle/hands.h"
#include "client/rifle/parts.h"
#include "client/view/records.h"
#include "client/skins/skins.h"
#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"

namespace actors::view_arms {

// ---- the embedded models

struct ArmsAsset {
  std::string path;  // "viewarms/" + outfit + ".glb"
  std::span<const std::uint8_t> bytes;
};
// An outfit's arms model (an id past the eight outfits ends the program).
ArmsAsset arms_asset(OutfitId outfit);
// Where development reloads the models from, beside the project's other sources.
inline constexpr std::string_view WATCHED_FOLDER = "../assets/characters/viewarms";

// The decoded shared normal map of the arms models (none until the first arms scene needs it).
struct SharedArmsNormal {
  std::optional<render::Handle<render::Image>> image;
};

// Inserts SharedArmsNormal when it is missing and registers the eight models in the glTF registry
// (nothing is registered without one). Ends the program with "arms asset file name" when a model's
// path has no file name.
void embed_assets(ecs::World& world);

// ---- joints

// On every joint node of a prepared arms scene.
struct ViewArmJoint {
  body::JointId joint;
};
// On an arms scene root once it was prepared (whatever the outcome), so it is prepared once.
struct ArmsPrepared {};

// The six joints an arms model must have (upper arm, forearm and hand on both sides).
inline constexpr std::array<body::JointId, 6> ARM_JOINTS = {
    body::JointId{body::UpperArm, 0}, body::JointId{body::UpperArm, 1}, body::JointId{body::Forearm, 0},
    body::JointId{body::Forearm, 1},  body::JointId{body::Hand, 0},     body::JointId{body::Hand, 1}};

// A normal texture at most this wide is the model's stand-in for the shared map.
inline constexpr std::uint32_t STAND_IN_NORMAL_WIDTH = 4;
// The glow of an emissive texture, in linear units.
inline constexpr float GLOW = 6.0f;
// The modelled girth the upper arms and forearms are drawn at.
inline constexpr float SLEEVE_GIRTH = 0.85f;
// A rest segment shorter than this is not stretched.
inline constexpr float SHORTEST_SEGMENT = 0.001f;

// The skeleton the arms are posed from: identity rotations, the shoulder, elbow and wrist points of the
// rifle motion (left, the off arm, first) and every other point at rest.
body::BodyPoseRecord live_skeleton(const rifle::ViewArmJoints& joints, const std::array<glm::vec3, rifle::BODY_POINTS>& rest);
// A joint's local transform for the frame: the live segment frame, stretched along it to the live length
// and drawn at SLEEVE_GIRTH across (the upper arm and forearm only).
math::Transform posed_joint(const body::BodyPoseRecord& live, const body::BodyPoseRecord& rest, body::JointId joint);
// Whether a new transform must be written: any of its ten numbers differs (a NaN always differs).
bool differs(const math::Transform& a, const math::Transform& b);

// ---- systems

// The outfit whose arms are shown: the local seat's of the presented pair (vanguard without it), and
// vanguard for a seat above 1.
OutfitId wanted_outfit(const skins::PresentedOutfits* presented, std::uint64_t seat);

// Keeps the wanted outfit's arms scene under the holder: both outfits of the pair asked for (once
// each, their parse started at once, so a swap between them spawns a parsed scene), the scene swapped
// when the wanted outfit changes.
void swap(ecs::Commands commands, ecs::OptRes<skins::PresentedOutfits> presented, ecs::Res<view::ViewState> view,
          ecs::OptRes<engine::Assets> assets, ecs::OptResMut<gltf::SceneLoader> loader, ecs::OptRes<gltf::EmbeddedFiles> files,
          ecs::Query<ecs::Entity, rifle::ViewArms> holders);

// What preparing an arms scene decided, and the warning it logs when it refuses.
inline constexpr std::string_view MISSING_JOINT = "first-person arms lack a joint; drawing the sleeves";
struct Preparation {
  bool ready = false;
  std::array<glm::vec3, rifle::BODY_POINTS> rest{};
};
// Prepares one spawned arms scene (see the header comment).
Preparation prepare_scene(ecs::World& world, ecs::Entity root);
// Prepares every spawned arms scene once (the scene-ready step); a stale scene's result is dropped.
void prepare(ecs::World& world);

// Shows the arms scene or the procedural sleeves, parks the scene root and poses the joints.
using SleeveVisibility =
    ecs::Query<engine::Visibility,
               ecs::Or<ecs::With<rifle::UpperArmPart>, ecs::With<rifle::SleevePart>, ecs::With<rifle::ElbowPart>,
                       ecs::With<rifle::ShoulderPart>>,
               ecs::Without<rifle::ViewArms>>;
void pose(ecs::Res<rifle::ViewArmJoints> joints, ecs::Res<view_gpu::ViewGpu> gpu,
          ecs::Query<const rifle::ViewArms, engine::Visibility> holders,
          ecs::Query<const ViewArmJoint, math::Transform, ecs::Without<view_gpu::Parking>> nodes,
          ecs::Query<const view_gpu::Parking, math::Transform, ecs::Without<ViewArmJoint>> parked, SleeveVisibility sleeves);

// Embeds the models and runs swap, prepare and pose (in that order) after the rifle's motion.
void install(ecs::App& app);

}  // namespace actors::view_arms
