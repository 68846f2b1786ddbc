#pragma once

#include "client/actors/killcam.h"
#include "client/actors/spectate.h"
#include "client/play/records.h"
#include "client/rifle/parts.h"
#include "client/rifle/stow.h"
#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

// World camera presentation: the first-person eye, the drone camera, the map's backdrop while a menu is
// up, the orbit of a spectator still waiting for a room; the view model shown only when it can be seen.
namespace play {

// Horizontal half-angles at 4:3 per scope level, and the vertical field of view they give.
inline constexpr float HALF_ANGLE_OPEN = 0.7853982f;
inline constexpr float HALF_ANGLE_SCOPE_1 = 0.3490658f;
inline constexpr float HALF_ANGLE_SCOPE_2 = 0.08726646f;
float vertical_fov(float half_angle);
float far_plane(MapId map);

struct CameraPose {
  glm::vec3 eye{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fov = 0.0f;
  float far = 0.0f;
  bool view_model_visible = false;
};

// The pose of the world camera this frame.
CameraPose camera_pose(const simulation::Simulation& sim, const ViewState& view, const Controls& controls, MapId map,
                       float elapsed);

// Counts the feedback timers down.
void run_down_feedback(Feedback& feedback, float dt);

// Update system.
void presentation(ecs::Res<ecs::Time> time, ecs::Res<Settings> settings, ecs::Res<simulation::Simulation> sim,
                  ecs::Res<ViewState> view, ecs::Res<Controls> controls, ecs::ResMut<Feedback> feedback,
                  ecs::Query<math::Transform, engine::Camera, ecs::With<WorldCamera>> camera,
                  ecs::Query<engine::Visibility, ecs::With<rifle::RifleModel>> view_models,
                  ecs::OptRes<view_gpu::ViewGpu> gpu, ecs::OptResMut<rifle::OutOfSight> out_of_sight);

// The view model's visibility and whether it is held out of sight: shown when it can be seen; else drawn
// out of sight while the first-person pieces still warm up, so that they are ready when it shows; else hidden.
struct ViewModelLook {
  engine::Visibility visibility = engine::Visibility::Hidden;
  bool out_of_sight = false;
};
ViewModelLook view_model_look(bool seen, bool warm);

// Whether the kill-cam may run: not while the player flies a drone or spectates, not on the warm-up
// range or a survival run, not in a payload match.
bool killcam_allowed(const ViewState& view, const Controls& controls, const simulation::Simulation& sim);

// Update, every frame: writes the kill-cam's enabled flag when it changes.
void killcam_context(ecs::Res<ViewState> view, ecs::Res<Controls> controls, ecs::Res<simulation::Simulation> sim,
                     ecs::ResMut<actors::killcam::Killcam> killcam);

// What the spectator camera follows this frame: while the local player is down in a deathmatch (not a
// hunt) and follows another, that player's view while it can be followed; on hold while it is lost.
actors::spectate::Following following(const Controls& controls);

// Update, after the kill-cam: flies the world camera behind the followed player.
void spectate_camera(ecs::Res<ecs::Time> time, ecs::Res<ViewState> view, ecs::Res<world::Arena> arena,
                     ecs::Res<Controls> controls, ecs::Res<actors::killcam::Killcam> killcam,
                     ecs::ResMut<actors::spectate::SpectateCam> cam,
                     ecs::Query<math::Transform, engine::Camera, ecs::With<WorldCamera>> camera);

}  // namespace play
