/*
 * Works out where the world camera stands each frame and writes it, along with the rifle's
 * visibility, the feedback timers and the kill-cam's permission. camera_pose picks the view from
 * the simulation and the controls, and presentation copies it onto the one WorldCamera entity.
 * spectate_camera then lets actors::spectate::drive replace that pose, fed by what following
 * reports about the watched player. Both systems write the same transform and field of view, so
 * the spectator's shot shows only if spectate_camera runs after presentation.
 */
#include "client/play/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/deathmatch_online/online.h"

namespace play {

namespace {

// Behind, above and to the right of the followed fighter's eye, in its view frame.
constexpr glm::vec3 SPECTATOR_OFFSET{0.8f, 1.6f, 4.5f};

}  // namespace

float vertical_fov(float half_angle) { return 2.0f * std::atan(0.75f * std::tan(half_angle)); }

float far_plane(MapId map) { return map == MapId::Courtyard ? 350.0f : 550.0f; }

void run_down_feedback(Feedback& f, float dt) {
  f.hit_marker = std::max(0.0f, f.hit_marker - dt);
  f.hurt_flash = std::max(0.0f, f.hurt_flash - dt);
  f.outcome_flash = std::max(0.0f, f.outcome_flash - dt);
  // The clamp above lands on exactly 0, so the equality test is reliable; the kill mark is dropped
  // with the flash it belongs to.
  if (f.outcome_flash == 0.0f) f.outcome_is_kill = 0;
}

// Cases are tried in order and the first match wins: menu or waiting spectator, spectator in a
// room, active drone, then the fighter's own eye. The view model stays invisible unless the last
// case turns it on.
CameraPose camera_pose(const simulation::Simulation& sim, const ViewState& view, const Controls& controls, MapId map,
                       float elapsed) {
  CameraPose pose;
  pose.far = far_plane(map);
  pose.fov = vertical_fov(HALF_ANGLE_OPEN);
  const std::size_t side = view.seat == 1 ? 1 : 0;
  const simulation::Fighter& f = sim.fighters[side];
  const bool waiting_spectator = controls.watch() && !controls.room();
  if (view.menu_open || waiting_spectator) {
    const math::Transform backdrop = maps::overview_camera(map);
    pose.eye = backdrop.translation;
    pose.rotation = backdrop.rotation;
    if (waiting_spectator) {
      // The orbit keeps the backdrop's horizontal distance from the origin, held to 14..30, and at
      // 0.12 radians a second takes about 52 seconds a turn. A backdrop eye at (3, 5, 4) has
      // distance 5, so it circles at radius 14 and height max(5, 8) + 2 = 10, looking at a point 2
      // above the origin.
      const float r = std::clamp(std::sqrt(pose.eye.x * pose.eye.x + pose.eye.z * pose.eye.z), 14.0f, 30.0f);
      const float a = elapsed * 0.12f;
      pose.eye = glm::vec3(r * std::cos(a), std::max(pose.eye.y, 8.0f) + 2.0f, r * std::sin(a));
      pose.rotation = math::look_rotation(glm::vec3(0.0f, 2.0f, 0.0f) - pose.eye);
    }
    return pose;
  }
  float yaw = controls.frame_input.yaw;
  float pitch = controls.frame_input.pitch;
  if (controls.watch()) {
    pose.view_model_visible = false;
    // A spectator rides behind the followed fighter's shoulder, looking where it looks.
    pose.rotation = glm::angleAxis(f.yaw, glm::vec3(0.0f, 1.0f, 0.0f)) *
                    glm::angleAxis(std::clamp(f.pitch, -0.5f, 0.5f) - 0.22f, glm::vec3(1.0f, 0.0f, 0.0f));
    // The offset turns with the full rotation, so pitch swings the camera around the eye as well
    // as tilting it. The clamp and the 0.22 downward tilt keep that pitch within -0.72 to 0.28
    // radians.
    pose.eye = simulation::eye_point(f) + pose.rotation * SPECTATOR_OFFSET;
    return pose;
  }
  if (view.piloting && sim.drones[side].active) {
    pose.eye = sim.drones[side].position;
  } else {
    pose.eye = simulation::eye_point(f);
    // Piloting without an active drone falls back to the fighter's eye and the fighter's own look,
    // because the frame input is not used for the body here.
    if (view.piloting) {
      yaw = f.yaw;
      pitch = f.pitch;
    }
    if (!view.piloting) {
      const std::uint8_t scope = f.scope;
      pose.fov = vertical_fov(scope == 2 ? HALF_ANGLE_SCOPE_2 : scope == 1 ? HALF_ANGLE_SCOPE_1 : HALF_ANGLE_OPEN);
      // The rifle shows only unscoped and alive; at either scope level the narrower field of view
      // is used without it.
      pose.view_model_visible = scope == 0 && f.health != 0;
    }
  }
  // Yaw about +Y, then pitch about the turned +X.
  pose.rotation = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::angleAxis(pitch, glm::vec3(1.0f, 0.0f, 0.0f));
  return pose;
}

void presentation(ecs::Res<ecs::Time> time, ecs::Res<Settings> settings, ecs::Res<simulation::Simulation> sim,
                  ecs::Res<ViewState> view, ecs::Res<Controls> controls, ecs::ResMut<Feedback> feedback,
                  ecs::Query<math::Transform, engine::Camera, ecs::With<WorldCamera>> camera,
                  ecs::Query<engine::Visibility, ecs::With<rifle::RifleModel>> view_models,
                  ecs::OptRes<view_gpu::ViewGpu> gpu, ecs::OptResMut<rifle::OutOfSight> out_of_sight) {
  // The timers are written through bypass and the resource is then marked changed by hand, so it
  // counts as changed every frame, even when all timers rest at 0.
  run_down_feedback(feedback.bypass(), time->delta_secs());
  feedback.set_changed();
  const CameraPose pose = camera_pose(*sim, *view, *controls, settings->map, time->elapsed_secs());
  if (auto single = camera.single()) {
    auto& [transform, cam] = *single;
    transform.set_if_neq(math::Transform{pose.eye, pose.rotation, glm::vec3(1.0f)});
    if (auto* p = std::get_if<render::Perspective>(&cam.get().camera.projection)) {
      render::Perspective next = *p;
      next.fov_y = pose.fov;
      next.far = pose.far;
      if (next.fov_y != p->fov_y || next.far != p->far) cam->camera.projection = next;
    }
  }
  // Without a ViewGpu resource there is nothing to wait for, so the pieces count as warm and an
  // unseen rifle is simply hidden.
  const ViewModelLook look = view_model_look(pose.view_model_visible, !gpu || view_gpu::all_ready(*gpu));
  view_models.each([&](ecs::Mut<engine::Visibility> v) { v.set_if_neq(look.visibility); });
  if (out_of_sight) out_of_sight.set_if_neq(rifle::OutOfSight{look.out_of_sight});
}

ViewModelLook view_model_look(bool seen, bool warm) {
  if (seen) return {engine::Visibility::Inherited, false};
  if (!warm) return {engine::Visibility::Inherited, true};
  return {engine::Visibility::Hidden, false};
}

bool killcam_allowed(const ViewState& view, const Controls& controls, const simulation::Simulation& sim) {
  if (view.piloting || controls.watch() || controls.warmup.active || controls.survival.active || controls.range_active())
    return false;
  return !sim.payload;
}

void killcam_context(ecs::Res<ViewState> view, ecs::Res<Controls> controls, ecs::Res<simulation::Simulation> sim,
                     ecs::ResMut<actors::killcam::Killcam> killcam) {
  const bool allowed = killcam_allowed(*view, *controls, *sim);
  if (killcam->enabled != allowed) killcam->enabled = allowed;
}

// Three outcomes matter to the caller: not spectating at all, spectating with a usable view, and
// spectating without one, where view_missing tells a view that could not be produced from a player
// who left, died or was lost.
actors::spectate::Following following(const Controls& controls) {
  actors::spectate::Following out;
  const LocalDeathmatch* match = controls.deathmatch();
  if (match == nullptr || !match->active || match->hunt || match->sim.players.empty() || !match->watched) return out;
  out.spectating = true;
  const std::size_t slot = *match->watched;
  if (!match->sim.taken(slot)) return out;  // gone: held where it was
  const std::optional<simulation::Fighter> seen = deathmatch_online::fighter_view(*match, slot);
  if (!seen) {
    out.view_missing = true;
    return out;
  }
  // The simulation's fighter and the shown view can disagree, so either one reporting death is
  // enough to hold; the pose itself comes from the shown view.
  const simulation::Fighter& f = match->sim.player(slot).fighter;
  if (f.hidden || f.health == 0 || seen->health == 0 || match->watch_lost) return out;
  out.usable = actors::spectate::FollowedView{seen->feet, seen->yaw, seen->pitch, seen->crouched};
  return out;
}

void spectate_camera(ecs::Res<ecs::Time> time, ecs::Res<ViewState> view, ecs::Res<world::Arena> arena,
                     ecs::Res<Controls> controls, ecs::Res<actors::killcam::Killcam> killcam,
                     ecs::ResMut<actors::spectate::SpectateCam> cam,
                     ecs::Query<math::Transform, engine::Camera, ecs::With<WorldCamera>> camera) {
  auto single = camera.single();
  // Without a single camera the spectator state is still driven, from an identity transform, and
  // the resulting shot is dropped below.
  const math::Transform current = single ? std::get<0>(*single).get() : math::Transform{};
  // drive advances a copy, which is stored only when one of the three fields compared below
  // differs, so an idle spectator camera does not touch the resource.
  actors::spectate::SpectateCam next = *cam;
  const std::optional<actors::spectate::Shot> shot = actors::spectate::drive(
      next, following(*controls), *killcam, view->menu_open, *arena, time->delta_secs(), current);
  if (next.active != cam->active || next.camera != cam->camera || next.look_target != cam->look_target) *cam = next;
  if (!shot || !single) return;
  auto& [transform, cam_entity] = *single;
  transform.set_if_neq(math::Transform{shot->camera, shot->rotation, glm::vec3(1.0f)});
  if (auto* p = std::get_if<render::Perspective>(&cam_entity.get().camera.projection); p && p->fov_y != shot->fov) {
    render::Perspective wide = *p;
    wide.fov_y = shot->fov;
    cam_entity->camera.projection = wide;
  }
}

}  // namespace play
