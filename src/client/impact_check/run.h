#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "base/report_json/json.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"

// The "--impact-check" run in the client: the rival on the spot the shooter's fixed spawn sees, a scoped
// miss beside it and a hit on its chest through the client's own tick, each filmed from the shooter's view.
namespace impact_check {

inline constexpr std::string_view OPTION = "--impact-check";

struct ImpactCheck {
  std::filesystem::path dir;
  std::uint32_t frame = 0;
  std::vector<std::string> files;
  std::vector<std::uint64_t> particles;  // one frame after each shot
  std::vector<report_json::Value> shots;
  glm::vec3 shooter{0.0f};
  glm::vec3 target{0.0f};
  bool reported = false;
};

// Frames from the install: the warm-up, then each phase 120 frames long; the report from frame 420 on
// once every still is on disk, at the latest in frame 660.
inline constexpr std::uint32_t FIRST_PHASE_FRAME = 120;
inline constexpr std::uint32_t PHASE_FRAMES = 120;
inline constexpr std::uint32_t PHASES_END = FIRST_PHASE_FRAME + PHASE_FRAMES * 2;  // 360
inline constexpr std::uint32_t REPORT_FRAME = 420;
inline constexpr std::uint32_t DEADLINE_FRAME = 660;
inline constexpr float PHASE_SECONDS = 90.0f;

// Which phase and phase frame a frame stages; none outside the phases.
struct PhaseFrame {
  std::uint32_t phase = 0;
  std::uint32_t frame = 0;
};
std::optional<PhaseFrame> phase_frame(std::uint32_t frame);

// Whether the final step writes the report in `frame`: from 420 on once every still is on disk, and in
// frame 660 whatever is missing.
bool report_due(std::uint32_t frame, bool stills_on_disk);

// The yaw and pitch that look from `eye` at `point` (the length taken as at least 1 mm).
struct Look {
  float yaw = 0.0f;
  float pitch = 0.0f;
};
Look look_at(glm::vec3 eye, glm::vec3 point);

// A rifle shot's record: "player", "hit", "end" and "range" from the firing fighter's eye.
report_json::Value shot_record(const simulation::event::Shot& shot, const simulation::Fighter& shooter);

// With "--impact-check DIR": the folder, the check clock, `ImpactCheck` and the three systems.
void install(ecs::App& app, const std::vector<std::string>& args);

// Pre-update, after collect_input: stages each phase and fires its shot.
void direct(ecs::World& world);
// Fixed step, after the tick: the rifle shots of the step.
void observe_shot(ecs::Res<simulation::Simulation> sim, ecs::ResMut<ImpactCheck> check);
// Post-update, after the transforms: the particles, the stills, then the report and the end.
void capture(ecs::World& world);

}  // namespace impact_check
