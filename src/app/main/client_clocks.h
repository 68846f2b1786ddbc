#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ecs/ecs.h"

namespace client {

// The check harness's state; the smoke run raises `step` once per fixed step. Its other fields join
// with the smoke run itself.
struct Smoke {
  std::uint32_t step = 0;
};

// Frame and update timings and the interface's change counts, for the frame readout and check reports.
struct FrameStats {
  std::vector<float> frame_ms;
  std::vector<float> update_ms;
  std::optional<std::chrono::steady_clock::time_point> update_started;
  std::uint32_t changed_texts = 0;
  std::uint32_t changed_nodes = 0;
  std::uint32_t changed_visibilities = 0;
  float last_update_ms = 0.0f;
};

// The smoke run's measurement window, in fixed steps.
inline constexpr std::uint32_t MEASURE_FIRST_STEP = 501;
inline constexpr std::uint32_t MEASURE_LAST_STEP = 1599;

// First: notes when the frame's update work starts.
void start_update_clock(ecs::ResMut<FrameStats> stats);
// Last: stores the frame's update time, and collects it inside the measurement window.
void stop_update_clock(ecs::Res<Smoke> smoke, ecs::ResMut<FrameStats> stats);

// The elapsed time in milliseconds, computed in 32-bit floats the way the reports expect.
float elapsed_ms(std::chrono::nanoseconds elapsed);

}  // namespace client
