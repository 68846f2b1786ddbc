/*
 * Works out one frame of a follow camera as two eased points, the camera and the spot it looks at,
 * which SpectateCam carries from call to call. drive first rules out the frames in which it has no
 * say, then moves both points toward the followed view and turns the line between them into a
 * rotation.
 */
#include "client/actors/spectate.h"

#include <cmath>

#include "base/anim_check/look.h"

namespace actors::spectate {

namespace {

constexpr float CAMERA_EASE = 12.0f;
constexpr float MIN_LOOK = 1e-3f;

// The view direction of yaw and pitch: yaw about the vertical, then pitch, looking along -Z.
glm::vec3 view_direction(float yaw, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) * glm::vec3(0, 0, -1);
}

}  // namespace

std::optional<Shot> drive(SpectateCam& cam, const Following& following, const killcam::Killcam& replay, bool menu_open,
                          const world::Arena& arena, float delta, const math::Transform& current) {
  // This return and the next leave `cam` untouched, so an active camera later eases on from its
  // stored points. Only the end of the following clears `active`.
  if (menu_open) return std::nullopt;
  if (replay.armed() && replay.time >= killcam::WAIT) return std::nullopt;
  if (!following.spectating || following.view_missing) {
    cam.active = false;
    return std::nullopt;
  }
  glm::vec3 camera = cam.camera, look = cam.look_target;
  if (!cam.active) {
    camera = current.translation;
    look = current.translation + current.rotation * glm::vec3(0, 0, -1);
  }
  // Without a usable view both points hold still, yet the shot is still written.
  if (const std::optional<FollowedView>& v = following.usable) {
    const float h = v->crouched ? CROUCHED_EYE : STANDING_EYE;
    const glm::vec3 eye = v->position + glm::vec3(0.0f, h - EYE_DROP, 0.0f);
    const glm::vec3 forward = glm::angleAxis(v->yaw, glm::vec3(0, 1, 0)) * glm::vec3(0, 0, -1);
    const glm::vec3 right = glm::angleAxis(v->yaw, glm::vec3(0, 1, 0)) * glm::vec3(1, 0, 0);
    const glm::vec3 wanted = eye - BEHIND * forward + RIGHT * right + glm::vec3(0.0f, ABOVE, 0.0f);
    const glm::vec3 to_camera = killcam::camera_standoff(arena, eye, wanted);
    const glm::vec3 to_look = eye + LOOK_REACH * view_direction(v->yaw, v->pitch);
    // Exponential easing, so the pace does not hang on the frame rate: a delta of 1/60 gives k = 1
    // - e^-0.2, about 0.18.
    const float k = 1.0f - std::exp(-CAMERA_EASE * delta);
    camera = k * to_camera + (1.0f - k) * camera;
    look = k * to_look + (1.0f - k) * look;
  }
  cam.camera = camera;
  cam.look_target = look;
  cam.active = true;
  const glm::vec3 along = look - camera;
  const float length = glm::length(along);
  // Too short a line has no direction to turn into a rotation; the points are already stored by
  // then.
  if (!std::isfinite(length) || !(length > MIN_LOOK)) return std::nullopt;
  return Shot{camera, anim_check::look_along(along), FOV};
}

}  // namespace actors::spectate
