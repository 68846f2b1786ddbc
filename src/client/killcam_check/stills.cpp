/*
 * Picks the still a replay frame is due for, builds its file name and judges what that frame
 * showed. choose_still works from the replay phase and its progress, correct_state compares the
 * measured frame with what that still calls for, and the camera and sight tests each answer one
 * geometric question on their own. Nothing is remembered between calls, so progress such as
 * whether the cut is already in has to be passed in.
 */
#include "client/killcam_check/stills.h"

#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

namespace killcam_check {

namespace {

using actors::killcam::Phase;

constexpr float IN_FRONT = 0.1f;
constexpr float COLLIDER_GROW = 0.02f;
constexpr float FLOOR_CLEARANCE = 0.1f;
constexpr float SIGHT_SLACK = 0.05f;
constexpr float AGAINST_THE_LENS = 0.4f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Numbers run over all stages with STILL_COUNT slots each, so a still that a stage does not film
// leaves a gap. Stage 3's Respawn is 8 + 9 * 3 + 1 = 36.
std::string still_name(std::size_t stage, Still still) {
  char number[8];
  std::snprintf(number, sizeof number, "%02zu", static_cast<std::size_t>(still) + STILL_COUNT * stage + 1);
  return std::string(number) + "-" + std::string(STAGES[stage].name) + "-" + std::string(STILLS[still]) + ".png";
}

bool rifle_stage(const KillcamStage& stage) { return stage.cause == KillCause::Rifle; }

// The same still comes back on each frame that meets its condition, for instance Fall from 0.4 of
// the aftermath on; cut_taken is the only history considered.
std::optional<Still> choose_still(const KillcamStage& stage, const Moment& m, bool cut_taken) {
  if (!m.replay) {
    if (m.respawn_frame && m.frame >= *m.respawn_frame + RESPAWN_AFTER) return Respawn;
    return std::nullopt;
  }
  const actors::killcam::Replay& r = *m.replay;
  switch (r.phase) {
    case Phase::Wait:
      if (m.clock > CUT_IN_AFTER) return CutIn;
      return std::nullopt;
    case Phase::LeadIn:
      if (r.value >= KILLER_VIEW_AT && rifle_stage(stage)) return KillerView;
      return std::nullopt;
    case Phase::Flight:
      // Cut goes first, so Replay cannot be chosen before the flight's first still is in. After
      // that a tracer decides by its distance to the anchor; without one, only non-rifle stages
      // qualify, at 75% of the flight.
      if (!cut_taken) return Cut;
      if (r.tracer ? glm::distance(*r.tracer, r.anchor) < TRACER_ARRIVING
                   : !rifle_stage(stage) && r.value >= FLIGHT_SHARE * m.replayed_seconds)
        return Replay;
      return std::nullopt;
    case Phase::Impact: return Impact;
    case Phase::Aftermath:
      if (r.value >= FALL_AT) return Fall;
      return std::nullopt;
    case Phase::Done:
      // Tested before Down, because a value of 0.9 also exceeds DOWN_AFTER. A 2.5 s hold gets no
      // still from here on; the 5 s rocket stage gets Orbit.
      if (r.value >= ORBIT_AT) return stage.hold > ORBIT_HOLD ? std::optional<Still>(Orbit) : std::nullopt;
      if (r.value > DOWN_AFTER) return Down;
      return std::nullopt;
  }
  return std::nullopt;
}

// The 0.75 scales the tangent, not the angle. Unscoped, tan(45°) is 1, giving 2 * atan(0.75),
// about 1.287 rad.
float lead_in_fov(std::uint8_t zoom) {
  const float half = ZOOM_HALF_ANGLES[zoom == 1 ? 0 : zoom == 2 ? 1 : 2];
  return 2.0f * std::atan(0.75f * std::tan(half));
}

bool correct_state(const Seen& s) {
  const bool dead = s.health == 0;
  const bool victim_hidden = s.victim_root == engine::Visibility::Hidden;
  const bool victim_shown = s.victim_root == engine::Visibility::Visible;
  switch (s.still) {
    case KillerView:
      return dead && victim_shown && s.killer_root == engine::Visibility::Hidden && s.lead_in &&
             s.lead_in_zoom == s.scope_overlay && std::abs(s.fov - lead_in_fov(s.lead_in_zoom)) < FOV_TOLERANCE &&
             s.tracers == 0;
    case Respawn: return !dead && victim_hidden && s.eye_distance < EYE_TOLERANCE;
    default: break;
  }
  std::uint64_t tracers_allowed = 0;
  bool exact = true;
  // A rifle's Cut may show no tracer or one, while its Replay needs exactly one. The remaining
  // stills need none.
  if (s.still == Cut && s.rifle) {
    tracers_allowed = 1;
    exact = false;
  } else if (s.still == Replay && s.rifle) {
    tracers_allowed = 1;
  }
  const bool tracers_right = exact ? s.tracers == tracers_allowed : s.tracers <= tracers_allowed;
  return dead && victim_shown && s.visible_meshes >= BODY_MESHES && s.scope_overlay == 0 &&
         std::abs(s.fov - REPLAY_FOV) < FOV_TOLERANCE && tracers_right;
}

bool in_frame(const glm::mat4& camera, float fov, float aspect, glm::vec3 point, float margin) {
  const glm::vec3 local = glm::vec3(glm::inverse(camera) * glm::vec4(point, 1.0f));
  // The camera looks along its negative z. The negated comparison also turns away NaN, and the
  // divisions below never see a depth near zero.
  if (!(local.z <= -IN_FRONT)) return false;
  const float t = std::tan(fov / 2.0f);
  return std::abs(local.x / -local.z) <= (1.0f - margin) * aspect * t && std::abs(local.y / -local.z) <= (1.0f - margin) * t;
}

bool camera_finite(const glm::mat4& camera) {
  const glm::vec3 position(camera[3]);
  if (!finite(position)) return false;
  // Normalising strips scale; a zero-length axis becomes NaN and shows up in the quaternion.
  const glm::mat3 turn(glm::normalize(glm::vec3(camera[0])), glm::normalize(glm::vec3(camera[1])),
                       glm::normalize(glm::vec3(camera[2])));
  const glm::quat q = glm::quat_cast(turn);
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

bool camera_outside_colliders(const world::Arena& arena, glm::vec3 c) {
  for (const world::ColliderBox& b : arena.boxes)
    if (c.x >= b.min.x - COLLIDER_GROW && c.x <= b.max.x + COLLIDER_GROW && c.y >= b.min.y - COLLIDER_GROW &&
        c.y <= b.max.y + COLLIDER_GROW && c.z >= b.min.z - COLLIDER_GROW && c.z <= b.max.z + COLLIDER_GROW)
      return false;
  return true;
}

bool camera_above_floor(const world::Arena& arena, glm::vec3 camera) {
  const float h = arena.floor_height(camera, 0.0f);
  return !std::isfinite(h) || camera.y >= h + FLOOR_CLEARANCE;
}

bool unoccluded(const world::Arena& arena, glm::vec3 camera, glm::vec3 point) {
  const float length = glm::distance(camera, point);
  // Also keeps the division below away from zero.
  if (length < AGAINST_THE_LENS) return false;
  const std::optional<float> hit = arena.ray_cast(camera, (point - camera) / length, length, true);
  return !hit || *hit >= length - SIGHT_SLACK;
}

BodyBox body_box(const std::vector<glm::vec3>& parts) {
  BodyBox box;
  for (const glm::vec3& p : parts) {
    if (!finite(p)) continue;
    // The first finite part seeds both corners, otherwise the default origin would stretch the
    // box.
    box.min = box.any ? glm::min(box.min, p) : p;
    box.max = box.any ? glm::max(box.max, p) : p;
    box.any = true;
  }
  if (box.any) {
    box.min -= glm::vec3(BODY_GROW);
    box.max += glm::vec3(BODY_GROW);
  }
  return box;
}

bool camera_outside_body(const BodyBox& body, glm::vec3 c) {
  if (!body.any) return true;
  return c.x < body.min.x || c.x > body.max.x || c.y < body.min.y || c.y > body.max.y || c.z < body.min.z || c.z > body.max.z;
}

}  // namespace killcam_check
