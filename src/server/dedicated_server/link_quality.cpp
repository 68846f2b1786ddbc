/*
 * Works out how far back a seat's shots are judged and puts the opponent's past pose into the
 * simulation. rewind_state makes the snapshots for the history, plan_rewind picks a target tick
 * from what the shooter reported, and apply_rewind looks that tick up. The remaining functions
 * decide and describe the ping gate.
 */
#include "server/dedicated_server/link_quality.h"

#include <cmath>
#include <cstdio>

namespace dedicated_server {

namespace {

constexpr float RTT_BASE_STEPS = 12.0f;

// Ticks are unsigned, so a plain subtraction early in a match would wrap to a huge value; this
// stops at 0.
std::uint64_t minus_floor0(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

std::uint64_t rewind_window(const std::optional<float>& lag) {
  if (!lag) return REWIND_WINDOW_STEPS;
  const float wanted = std::ceil(std::max(*lag, 0.0f) + static_cast<float>(REWIND_MARGIN_STEPS));
  // The negated comparison also sends NaN to the full window, so the cast below only sees small
  // finite values. A lag of 10.2 gives ceil(16.2) = 17 steps, and 29.5 reaches the cap of 36.
  if (!(wanted < static_cast<float>(REWIND_WINDOW_STEPS))) return REWIND_WINDOW_STEPS;
  return static_cast<std::uint64_t>(wanted);
}

RewindPlan plan_rewind(std::uint64_t view, std::uint64_t echo, std::uint64_t tick, const std::optional<float>& lag) {
  RewindPlan plan;
  plan.view = view;
  plan.echo = echo;
  const bool both = view != 0 && echo != 0;
  std::uint64_t v = view;
  // An echo far ahead of the view pulls the target forward: view 100 with echo 130 gives 106. At
  // tick 140 with no known lag the window starts at 104, so 106 stands.
  if (both) v = std::max(v, minus_floor0(echo, ECHO_TRIM_STEPS));
  const bool granted = v != 0 && v < tick;
  if (granted) plan.target = std::max(v, minus_floor0(tick, rewind_window(lag)));
  const bool quiet = both && echo >= view && echo - view <= ECHO_TRIM_STEPS;
  // A quiet plan reports 2 even when a target was granted; apply_rewind goes by the target and not
  // by this status.
  plan.status = quiet ? 2 : granted ? 1 : 0;
  return plan;
}

void apply_rewind(Simulation& sim, const RewindHistory& history, std::size_t shooter, const RewindPlan& plan,
                  std::uint64_t tick, bool four_seat) {
  if (!plan.target) return;
  // Valid only for shooter 0 or 1. If the history has no state for a tick, the matching slot is
  // left as it was.
  const std::size_t opponent = 1 - shooter;
  if (const auto state = rewind_history::at(history, *plan.target)) {
    const auto& pose = state->fighters[opponent];
    sim.rewound_poses[opponent] = RewoundPose{pose.position, pose.yaw, pose.state != 0};
  }
  if (!four_seat) return;
  // Drones go back at most 22 steps: with tick 140 and target 106, the drone is taken from tick
  // 118.
  const std::uint64_t drone_target = std::max(*plan.target, minus_floor0(tick, DRONE_REWIND_STEPS));
  if (const auto state = rewind_history::at(history, drone_target)) {
    sim.rewound_drones[opponent] = RewoundDrone{1, state->points[opponent]};
  }
}

RewindState rewind_state(const Simulation& sim) {
  RewindState state;
  for (std::size_t i = 0; i < 2; ++i) {
    state.fighters[i] = {sim.fighters[i].feet, sim.fighters[i].yaw, static_cast<std::uint8_t>(sim.fighters[i].crouched)};
    state.points[i] = sim.drones[i].position;
  }
  return state;
}

bool gate_closes(const LinkStats& link) { return link.late_count >= PING_GATE_LATE_SLOTS; }

std::string ping_gate_line(const std::string& match_line, const LinkStats& link) {
  const float raw = link.raw_delay.value_or(0.0f);
  char buffer[256];
  const std::string echo =
      link.echo_age ? std::to_string(static_cast<long long>(std::lround(*link.echo_age * STEP_SECONDS * 1000.0f))) : "-";
  // The base of 12 steps is taken off before converting to time: a raw delay of 30 steps prints as
  // 18 steps, about 125 ms.
  std::snprintf(buffer, sizeof buffer, "ping gate: %s lag=%.1f rtt_ms=%.0f echo_rtt_ms=%s", match_line.c_str(), raw,
                (raw - RTT_BASE_STEPS) * STEP_SECONDS * 1000.0f, echo.c_str());
  return buffer;
}

}  // namespace dedicated_server
