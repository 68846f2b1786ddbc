#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/report_json/json.h"
#include "client/killcam_check/search.h"
#include "client/killcam_check/stills.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

// The "--killcam-check" run: four kills of the shown fighter staged one after another on the selected
// map, each replayed by the game's own kill-cam and filmed phase by phase; every still is judged in its
// frame and the report says whether all held.
namespace killcam_check {

// Frame numbers (counted from the install, the first frame is 1): each stage's first frame, the end of
// staging, the first frame that looks for the stills on disk and the last it waits for them.
inline constexpr std::array<std::uint32_t, STAGE_COUNT> STAGE_START = {120, 400, 680, 960};
inline constexpr std::uint32_t STAGING_END = 1390;
inline constexpr std::uint32_t DISK_CHECK_FROM = 1450;
inline constexpr std::uint32_t DISK_DEADLINE = 1690;
// Stage-local frames: the victim strafes until this frame, the kill comes at the next.
inline constexpr std::uint32_t STRAFE_UNTIL = 69;
inline constexpr std::uint32_t STRAFE_BLOCK = 24;
inline constexpr std::uint32_t KILL_FRAME = 70;
inline constexpr float ROUND_SECONDS = 90.0f;
inline constexpr float ROCKET_ORIGIN = 0.7f;  // metres in front of the chest, toward the shooter

inline constexpr const char* REVIEW_NOTE =
    "Inspect the PNGs for framing, the round in flight, walls between camera and body, and the hand-off from replay to fall.";

// A still whose record waits for the next frame: which of the victim's meshes its frame drew is known
// only once that frame is drawn.
struct PendingStill {
  std::size_t capture = 0;          // index in `captures`
  Seen seen;
  std::vector<ecs::Entity> parts;   // the victim's descendants in the still's frame
  bool framed = false;              // the camera checks and the victim in view, unblocked
};

// Resource.
struct KillcamCheck {
  std::filesystem::path dir;
  std::vector<Placement> placements;          // one per stage, from frame 120 on
  std::vector<report_json::Value> captures;   // one record per still, in the order taken
  std::vector<report_json::Value> shots;      // the rifle shots the simulation fired
  std::optional<std::uint32_t> respawn_frame; // stage-local: the victim first seen alive after its death
  std::uint32_t frame = 0;
  std::array<bool, STILL_COUNT> taken{};
  bool victim_down = false;
  std::optional<PendingStill> pending;
  bool reported = false;  // the report is written and the end sent
};

// The stage and its local frame for frame `frame`; none before the first stage and after staging.
struct StageFrame {
  std::size_t stage = 0;
  std::uint32_t local = 0;
  bool operator==(const StageFrame&) const = default;
};
std::optional<StageFrame> stage_at(std::uint32_t frame);

// The victim's strafe of a stage-local frame: +1 for 24 frames, -1 for 24, +1 until the kill; none
// (0) for a victim that is not fighter 0 or after the strafe.
float strafe(std::uint8_t victim, std::uint32_t local);

// The look angles of the two fighters facing each other: the victim at the shooter's eye, the
// shooter at the victim's head.
struct Facing {
  float victim_yaw = 0.0f, victim_pitch = 0.0f, shooter_yaw = 0.0f, shooter_pitch = 0.0f;
};
Facing facing(const Placement& p);

// The fresh match a stage starts with: both fighters placed and facing, the round live.
simulation::Simulation stage_match(const world::Arena& arena, MapId map, const KillcamStage& stage, const Placement& p);

// A recorded kill of fighter 0 (no shot fired): where its blow came from and the kill written into
// the match.
struct RecordedKill {
  glm::vec3 origin{0.0f};
  glm::vec3 chest{0.0f};
};
RecordedKill recorded_kill(const KillcamStage& stage, glm::vec3 victim_feet, const Placement& p);
void write_kill(simulation::Simulation& sim, const KillcamStage& stage);

// The run's verdict parts: the one simulated shot was fighter 0's killing headshot; every still taken,
// on disk and passed.
bool simulated_headshot(const std::vector<report_json::Value>& shots);
bool all_passed(bool files_complete, bool headshot, const std::vector<report_json::Value>& captures);

// Switched on by "--killcam-check DIR": the check clock, `KillcamCheck` and the four systems.
void install(ecs::App& app, const std::vector<std::string>& args);

// Pre-update, after collect_input: counts the frame, stages the kills and writes the frame's controls.
void direct(ecs::World& world);
// Fixed step, after tick: the step's rifle shots.
void observe_shot(ecs::Res<simulation::Simulation> sim, ecs::ResMut<KillcamCheck> check);
// Update, after presentation and before actors::animate: in the stage whose victim is fighter 1, the
// world camera looks along the shown fighter's view (the controls aim fighter 0).
void victim_eye(ecs::Res<KillcamCheck> check, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view,
                ecs::Query<math::Transform, ecs::With<view::WorldCamera>> cameras);
// Post-update, after the transforms: the stills, their judgement, the report and the end of the run.
void capture(ecs::World& world);

// Appends every descendant of `entity` to `out`, depth first.
void collect_descendants(const ecs::World& world, ecs::Entity entity, std::vector<ecs::Entity>& out);

}  // namespace killcam_check
