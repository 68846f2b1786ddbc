#pragma once

// The chosen rifle's glTF model in the first-person view: one model entity under the rifle root,
// replaced when the choice changes, prepared once its scene is in (textures' mip chains queued, weapon
// layer, bolt and magazine tags, the rear lens's two looks, a showroom rifle's finish), its bolt and
// magazine driven from the held rifle's pose, and the rifles the local player and the rival show offline.

#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "base/rifle_models/presented.h"
#include "client/preferences/run_settings.h"
#include "client/rifle/active_model.h"
#include "client/rifle/parts.h"
#include "client/rifle_look/model.h"
#include "client/view/records.h"
#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace rifle_models {

// The model entity on show and the rifle it shows, kept here and read by the view model's stow
// (client/rifle); the model's bolt and magazine pose, `ModelPose`, is base/rifle_models'.
using rifle::ActiveModel;

// On the model entity (the scene holder) and, once it is prepared, beside it.
struct ModelScene {};
struct ModelPrepared {};

// Where a model sits under the rifle root: half a turn about y (the single-precision rotation by pi)
// and lifted onto the procedural rifle's bore.
inline constexpr glm::vec3 MODEL_TRANSLATION{0.0f, 0.113f, 0.015f};
inline const math::Transform MODEL_PLACE{MODEL_TRANSLATION, glm::quat(-4.371139e-8f, 0.0f, 1.0f, 0.0f), glm::vec3(1.0f)};

// Every frame: when the settings' rifle choice differs from the active one, the old model goes (with
// its tree) and, when exactly one rifle root exists, the new one is spawned under it. The procedural
// rifle's pieces are hidden while the active model's scene is in and warm, and shown while it is not
// (still loading or warming, failed, or no model).
void sync_model(ecs::Commands commands, ecs::Res<Settings> settings, ecs::ResMut<ActiveModel> active,
                ecs::Query<ecs::Entity, ecs::With<rifle::RifleModel>> roots,
                ecs::Query<const gltf::SceneSpawned, ecs::With<ModelScene>> scenes,
                ecs::Query<engine::Visibility, ecs::With<rifle::ClassicPart>> classic, ecs::OptRes<view_gpu::ViewGpu> gpu);

// Every model whose scene has come in: its textures queued for their mip chains, the finish of a
// showroom rifle still active, then its meshes on the weapon layer without shadows or culling and
// tracked by the view warm-up, the bolt and magazine tags and the rear lens's looks. Once per model.
void prepare_models(ecs::World& world);

// Every frame, after the rifle's motion: the whole bolt transform on every tagged bolt node and the
// magazine translation on every tagged magazine node.
void drive_model(ecs::Res<ModelPose> pose, ecs::Query<math::Transform, ecs::With<rifle_look::ModelBolt>> bolts,
                 ecs::Query<math::Transform, ecs::With<rifle_look::ModelMagazine>, ecs::Without<rifle_look::ModelBolt>> magazines);

// Whether a gun camera carries an environment light, which the rear lens's lit look needs.
bool gun_camera_lit(ecs::World& world);
// Post-update: the lit or plain look on every dressed lens.
void show_ocular(ecs::World& world);

// Post-update: with exactly one world camera, every gun camera's environment light turned the other way
// from it, so that the held weapons (drawn by a camera that does not turn) reflect the world's sky where
// the view looks; written only when it differs.
void turn_sky(ecs::Query<const math::Transform, ecs::With<view::WorldCamera>> world_cameras,
              ecs::Query<engine::Camera, ecs::With<view::GunCamera>> gun_cameras);

// Every frame while no room supplies the pair: the settings' rifle for the local player and, for the
// rival, the same in practice or the next rifle otherwise; written only when it differs.
void present_offline_rifles(ecs::Res<Settings> settings, ecs::ResMut<PresentedRifles> presented);

// Registers the seven model files with the glTF registry (which must be there: add the glTF plugin
// first), starts the model records and adds the model systems around `rifle::animate`.
struct RifleModelsPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
};

}  // namespace rifle_models
