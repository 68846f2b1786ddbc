#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "client/actors/killcam.h"
#include "client/killcam_check/search.h"
#include "engine/engine/engine.h"

// The kill-cam check's stills: which moment of each replay is filmed, what the still is called, and
// whether what the frame shows is what the kill-cam should show at that moment.
namespace killcam_check {

enum Still : std::size_t { CutIn = 0, KillerView, Cut, Replay, Impact, Fall, Down, Orbit, Respawn, STILL_COUNT };
inline constexpr std::array<std::string_view, STILL_COUNT> STILLS = {"cut-in", "killer-view", "cut",  "replay",  "impact",
                                                                     "fall",   "down",        "orbit", "respawn"};
// The replay phases by the names the report gives them.
inline constexpr std::array<std::string_view, 6> PHASE_NAMES = {"cut-in", "killer-view", "replay", "hit-stop", "fall", "hold"};
// Stages 0 and 1 film 8 stills, stage 2 films 7 and stage 3 films 8.
inline constexpr std::size_t EXPECTED_CAPTURES = 31;

// "01-headshot-at-cover-cut-in.png" … "36-rocket-on-the-deciding-round-respawn.png".
std::string still_name(std::size_t stage, Still still);

bool rifle_stage(const KillcamStage& stage);

// What the frame knows of the replay when a still is chosen.
struct Moment {
  std::optional<actors::killcam::Replay> replay;  // none while no replay runs
  float clock = 0.0f;                             // replay seconds
  float replayed_seconds = 0.0f;                  // of the flight, in history seconds
  std::optional<std::uint32_t> respawn_frame;
  std::uint32_t frame = 0;                        // stage-local
};
// The replay's phase progress as the report gives it: seconds into the lead-in, history seconds of the
// flight so far, the aftermath's fraction, or the seconds since the end.
inline constexpr float CUT_IN_AFTER = 0.0f;
inline constexpr float KILLER_VIEW_AT = 0.4f;
inline constexpr float TRACER_ARRIVING = 1.1f;  // metres from the shot's end
inline constexpr float FLIGHT_SHARE = 0.75f;
inline constexpr float FALL_AT = 0.4f;
inline constexpr float DOWN_AFTER = 0.05f;
inline constexpr float ORBIT_AT = 0.9f;
inline constexpr float ORBIT_HOLD = 2.5f;  // only longer holds film the orbit
inline constexpr std::uint32_t RESPAWN_AFTER = 8;  // frames after the victim stands again

// The still this frame is for, if any (`cut_taken`: the flight's first still is in).
std::optional<Still> choose_still(const KillcamStage& stage, const Moment& moment, bool cut_taken);

// What a still's frame showed, measured in that frame.
struct Seen {
  Still still = CutIn;
  bool rifle = false;  // a rifle stage
  std::uint16_t health = 0;
  engine::Visibility victim_root = engine::Visibility::Inherited;
  std::optional<engine::Visibility> killer_root;
  bool lead_in = false;  // the lead-in runs
  std::uint8_t lead_in_zoom = 0;
  std::uint8_t scope_overlay = 0;
  float fov = 0.0f;  // vertical, radians
  std::uint64_t tracers = 0;
  std::uint64_t visible_meshes = 0;
  float eye_distance = 0.0f;  // camera to the victim's eye
};
inline constexpr std::uint64_t BODY_MESHES = 21;
inline constexpr float REPLAY_FOV = 0.87266463f;  // 50°
inline constexpr float FOV_TOLERANCE = 0.001f;
inline constexpr float EYE_TOLERANCE = 0.05f;
// The killer's scope as the lead-in shows it: the half angle of zoom 1, zoom 2, else unscoped.
inline constexpr std::array<float, 3> ZOOM_HALF_ANGLES = {0.34906584f, 0.08726646f, 0.78539816f};
float lead_in_fov(std::uint8_t zoom);

// The still's state rule: the kill-cam shows the right bodies, view and tracers for its moment.
bool correct_state(const Seen& seen);

// Whether `point` lies in the camera's view with `margin` of the view kept free at each edge (and at
// least 0.1 m in front of it).
bool in_frame(const glm::mat4& camera, float fov, float aspect, glm::vec3 point, float margin);
inline constexpr float HEAD_MARGIN = 0.1f;
inline constexpr float CHEST_MARGIN = 0.04f;

// The camera's checks: a finite place and turn, outside every box grown by 2 cm, 10 cm over the floor.
bool camera_finite(const glm::mat4& camera);
bool camera_outside_colliders(const world::Arena& arena, glm::vec3 camera);
bool camera_above_floor(const world::Arena& arena, glm::vec3 camera);
// Nothing between the camera and `point` (a hit within 5 cm of it is fine); a point nearer than 0.4 m is
// not in view but against the lens.
bool unoccluded(const world::Arena& arena, glm::vec3 camera, glm::vec3 point);

// The box about the victim's drawn body parts (their origins), grown by BODY_GROW on every side: a
// camera inside it is in the body, not filming it. Without parts no camera is inside.
inline constexpr float BODY_GROW = 0.2f;
struct BodyBox {
  glm::vec3 min{0.0f}, max{0.0f};
  bool any = false;
};
BodyBox body_box(const std::vector<glm::vec3>& part_origins);
bool camera_outside_body(const BodyBox& body, glm::vec3 camera);

}  // namespace killcam_check
