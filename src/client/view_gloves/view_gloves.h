#pragma once

// The first-person glTF gloves: the embedded glove model ("gloves/gloves.glb"), its scene spawned
// under the view model's glove holder (rifle::ViewGloves), prepared once it has spawned (hand roots
// moved under the view model's hands, joints tagged, meshes put on the gun camera's layer), its joints
// posed every frame from the rifle motion's glove rig, its roots parked while their GPU data warms up,
// and the leather material dressed whenever the outfit on show changes. While the scene lacks a hand,
// a required joint or a leather mesh, the procedural gloves of the view model stay visible instead.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/actors/outfit.h"
#include "base/math/transform.h"
#include "client/rifle/hands.h"
#include "client/rifle/parts.h"
#include "client/view/records.h"
#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace actors::view_gloves {

// ---- the embedded model

struct EmbeddedModel {
  std::string_view path;  // "gloves/gloves.glb"
  std::span<const std::uint8_t> bytes;
};
EmbeddedModel embedded_model();
// Where development reloads the model from, beside the project's other sources.
inline constexpr std::string_view WATCHED_FOLDER = "../assets/characters/gloves";

// The file name of an asset path (its last component); none when the path ends in a separator or is empty.
std::optional<std::string_view> file_name(std::string_view path);

// Registers the model in the glTF registry (which must exist). Ends the program with "glove asset file
// name" when the model's path has no file name.
void embed_assets(ecs::App& app);

// ---- joints

enum class JointKind : std::uint8_t { Palm, Wrist, Finger, Thumb };
struct GloveJointKind {
  JointKind kind = JointKind::Palm;
  std::uint8_t digit = 0;    // Finger: 1 index .. 4 little; Thumb: 0
  std::uint8_t segment = 0;  // Finger and Thumb: 0 at the hand
  bool operator==(const GloveJointKind&) const = default;
};
// The log form: "Palm", "Wrist", "Thumb(2)", "Finger(4, 2)".
std::string joint_text(const GloveJointKind& joint);

// A joint name after its side letter and dot: "palm", "wrist", "f1.0" .. "f4.N", "th.N" (N a
// decimal segment number below 256); none for anything else (finger 5 and up included).
std::optional<GloveJointKind> parse_joint_name(std::string_view name);

// A node name's side and joint: "L." (0) or "R." (1) and a joint name; none otherwise.
struct SidedJoint {
  std::uint8_t side = 0;
  GloveJointKind joint;
};
std::optional<SidedJoint> parse_node_name(std::string_view name);

// The names of the hand roots.
inline constexpr std::array<std::string_view, 2> HAND_ROOTS = {"glove.L", "glove.R"};
inline constexpr std::string_view LEATHER_SUFFIX = ".leather";

// The joints both hands must have, in the order they are checked.
inline constexpr std::array<GloveJointKind, 4> REQUIRED_JOINTS = {
    GloveJointKind{JointKind::Palm, 0, 0}, GloveJointKind{JointKind::Wrist, 0, 0}, GloveJointKind{JointKind::Thumb, 0, 2},
    GloveJointKind{JointKind::Finger, 4, 2}};

// On every tagged joint node.
struct GloveJoint {
  math::Transform rest;         // the node's local transform when the scene was prepared
  math::Transform parent_rest;  // its parent's at that moment (identity without one)
  GloveJointKind joint;
  std::uint8_t side = 0;  // 0 left, 1 right
  math::Transform hand;   // its hand root's transform under the view model's hand (the rig's space)
};

// On a glove scene root once it was prepared (whatever the outcome), so it is prepared once.
struct GlovesPrepared {};

// ---- the rig

// The curls (first, second) of every digit of both hands and each hand's wrist target, read from the
// rifle motion's glove rig: side 0 is the left (off) hand, side 1 the right (trigger) hand.
struct HandRig {
  std::array<std::array<std::array<float, 2>, 5>, 2> curls{};
  std::array<glm::vec3, 2> wrist_point{};
  std::array<glm::vec3, 2> wrist_direction{};
};
HandRig hand_rig(const rifle::ViewGloveRig& rig);

// The limits of the wrist's follow.
inline constexpr float WRIST_REACH = 0.045f;    // metres the wrist may move from its rest
inline constexpr float WRIST_TURN = 0.7f;       // radians it may turn from its rest
inline constexpr float FINGER_MIDDLE = 0.62f;   // share of the second curl on a finger's middle segment
inline constexpr float FINGER_TIP = 0.38f;      // and on its tip
inline constexpr float THUMB_BASE = 0.3f;       // share of the first curl on the thumb's base segment
inline constexpr float THUMB_MIDDLE = 0.7f;     // and on its middle one

// A joint's local transform for the frame.
math::Transform posed_joint(const GloveJoint& joint, const HandRig& rig);

// ---- preparation

// What the preparation of a glove scene decided, and the warning it logs when it refuses.
struct Preparation {
  bool ready = false;
  std::optional<std::string> warning;
};

// ---- systems

// Asks for the glove scene under every holder that has none yet.
void swap(ecs::Commands commands, ecs::OptRes<engine::Assets> assets, ecs::Query<ecs::Entity, rifle::ViewGloves> holders);

// Prepares every spawned glove scene once (the scene-ready step): see the header comment.
void prepare(ecs::World& world);

// Shows the glTF gloves or the procedural ones, parks the glove roots and poses the joints.
void pose(ecs::Res<rifle::ViewGloveRig> rig, ecs::Res<view_gpu::ViewGpu> gpu, ecs::Query<const rifle::ViewGloves> holders,
          ecs::Query<engine::Visibility, ecs::With<rifle::FallbackGlove>> fallback,
          ecs::Query<const GloveJoint, math::Transform, ecs::Without<view_gpu::Parking>> joints,
          ecs::Query<const view_gpu::Parking, math::Transform, ecs::Without<GloveJoint>> parked);

// The outfit the gloves show: the local fighter's of the presented pair, the first outfit without a
// pair or for a seat above 1.
OutfitId shown_outfit(const std::optional<std::array<OutfitId, 2>>& pair, std::uint64_t seat);

// The dressing step's memory: the outfit last applied.
struct DressMemory {
  std::optional<OutfitId> applied;
  bool written = false;  // set whenever `applied` is written
};
// Applies the leather's look for `outfit` unless it was the last one applied; true when it applied.
bool dress_leather(DressMemory& memory, OutfitId outfit, render::StandardMaterial* leather);

// Dresses the leather of the first prepared holder for the outfit on show.
void dress(ecs::Res<view::ViewState> view, ecs::OptResMut<engine::Assets> assets, ecs::Query<const rifle::ViewGloves> holders,
           ecs::Local<DressMemory> memory);

// Embeds the model and runs swap, prepare, pose and dress (in that order) after the rifle's motion.
void install(ecs::App& app);

}  // namespace actors::view_gloves
