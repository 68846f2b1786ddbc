#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/report_json/json.h"
#include "client/death_check/rules.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

// The "--death-check" run in the client: it stages each case's duel, kills the rival (a real shot in the
// first case, a written reaction in the others), holds the camera on it and films its fall.
namespace death_check {

struct DeathCheck {
  std::filesystem::path dir;
  std::uint32_t frame = 0;
  bool clip = false;
  std::vector<report_json::Value> captures;
  std::vector<report_json::Value> shots;
  std::vector<PartSample> settled_pose;  // of the current case's "settled" still
  std::array<bool, STAGE_COUNT> taken{};
  bool victim_dead = false;
  bool respawned = false;
  std::vector<std::string> clip_files;  // the clip frames asked for
  bool reported = false;
};

// The duel each case stages: the shooter at (9, 0, -11.5) looking along +X, the rival 5 m away facing it.
inline constexpr glm::vec3 SHOOTER_FEET{9.0f, 0.0f, -11.5f};
inline constexpr glm::vec3 RIVAL_FEET{14.0f, 0.0f, -11.5f};
inline constexpr float SHOOTER_YAW = -1.5707964f;
inline constexpr float RIVAL_YAW = 1.5707964f;
// A hair below the horizon: the standing eye's shot meets the rival's head 5 m away.
inline constexpr float SHOOTER_PITCH = -0.0011199947f;
inline constexpr float PHASE_SECONDS = 90.0f;
inline constexpr float ROUND_OVER_SECONDS = 2.5f;
// The camera on the rival's hips, from the shooter's front left, with a 38° view.
inline constexpr glm::vec3 CAMERA_AT{9.9f, 2.7f, -7.8f};
inline constexpr glm::vec3 CAMERA_ALONG{4.25f, -1.95f, -3.7f};
inline constexpr float CAMERA_FOV = 0.6632251f;

// With "--death-check DIR": the folder (and "clip" with "--death-clip"), the check clock, `DeathCheck`
// and the four systems.
void install(ecs::App& app, const std::vector<std::string>& args);

// Pre-update, after collect_input: stages each case and its kill.
void direct(ecs::World& world);
// Fixed step, after the tick: the rifle shots of the step.
void observe_shot(ecs::Res<simulation::Simulation> sim, ecs::ResMut<DeathCheck> check);
// Update, after presentation and before the actor frame: the rival's stance, the camera, no weapon view.
void frame_camera(ecs::Res<DeathCheck> check, ecs::ResMut<simulation::Simulation> sim,
                  ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> world_cameras,
                  ecs::Query<engine::Camera, ecs::With<view::GunCamera>> gun_cameras);
// Post-update, after the transforms: the stills and their records, then the report and the end.
void capture(ecs::World& world);

}  // namespace death_check
