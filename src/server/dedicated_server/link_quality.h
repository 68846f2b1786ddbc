#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/input_buffer/input_buffer.h"
#include "game/rewind_history/rewind_history.h"
#include "game/simulation/simulation.h"

// How late each duel seat's inputs arrive, the ping gate that turns away links that stay too slow, and
// the rewind that judges a seat's shots against where the opponent stood at the tick the shooter saw.
namespace dedicated_server {

using simulation::FighterInput;
using simulation::MatchPhase;
using simulation::PilotCommand;
using simulation::RewoundDrone;
using simulation::RewoundPose;
using simulation::Simulation;

inline constexpr std::uint16_t PING_GATE_LATE_SLOTS = 1296;
inline constexpr std::uint64_t REWIND_WINDOW_STEPS = 36;
inline constexpr std::uint64_t REWIND_MARGIN_STEPS = 6;
inline constexpr std::uint64_t ECHO_TRIM_STEPS = 24;
inline constexpr std::uint64_t DRONE_REWIND_STEPS = 22;
inline constexpr float STEP_SECONDS = 0.0069444445f;

// 2 nothing to report, 1 granted, 0 refused.
struct RewindPlan {
  std::uint8_t status = 2;
  std::optional<std::uint64_t> target;
  std::uint64_t view = 0;
  std::uint64_t echo = 0;
};

// The rewind window in steps for a smoothed delay.
std::uint64_t rewind_window(const std::optional<float>& lag);
// The plan of a seat whose last taken input saw `view` and echoed `echo` (0 when unknown).
RewindPlan plan_rewind(std::uint64_t view, std::uint64_t echo, std::uint64_t tick, const std::optional<float>& lag);
// Puts the opponent's pose of the plan's target tick into the simulation's rewind slot.
void apply_rewind(Simulation& sim, const RewindHistory& history, std::size_t shooter, const RewindPlan& plan,
                  std::uint64_t tick, bool four_seat);
RewindState rewind_state(const Simulation& sim);

// Whether the ping gate turns the seat away.
bool gate_closes(const LinkStats& link);
std::string ping_gate_line(const std::string& match_line, const LinkStats& link);

}  // namespace dedicated_server
