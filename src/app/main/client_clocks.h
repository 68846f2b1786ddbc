#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "client/play/records.h"
#include "client/smoke/state.h"
#include "client/ui/widgets.h"
#include "engine/ecs/ecs.h"
#include "engine/ui_layout/node.h"

namespace client {

// The smoke run's measurement window, in fixed steps.
inline constexpr std::uint32_t MEASURE_FIRST_STEP = 501;
inline constexpr std::uint32_t MEASURE_LAST_STEP = 1599;

// First: notes when the frame's update work starts.
void start_update_clock(ecs::ResMut<smoke::FrameStats> stats);
// Last: stores the frame's update time, and collects it inside the measurement window.
void stop_update_clock(ecs::Res<smoke::Smoke> smoke, ecs::ResMut<smoke::FrameStats> stats);

// The wall time from the last frame's end (`last_end`, then set to `now`) in milliseconds; none for the
// first frame.
std::optional<float> frame_time_ms(std::optional<std::chrono::steady_clock::time_point>& last_end,
                                   std::chrono::steady_clock::time_point now);

// Every frame: inside the measurement window, the frame's duration on the wall clock (also under a
// check run's fixed clock) and the interface's changed texts, nodes and visibilities.
void record_frames(ecs::Res<smoke::Smoke> smoke, ecs::ResMut<smoke::FrameStats> stats,
                   ecs::Query<ecs::Entity, ecs::Changed<ui_layout::Text>> texts,
                   ecs::Query<ecs::Entity, ecs::Changed<ui_layout::Node>> nodes,
                   ecs::Query<ecs::Entity, ecs::Changed<ui_layout::Visible>> visibilities);

// The frame-rate readout's half-second window.
struct FpsWindow {
  std::uint32_t frames = 0;
  float seconds = 0.0f;
  float longest = 0.0f;
  float update_ms = 0.0f;
};
inline constexpr float FPS_WINDOW_SECONDS = 0.5f;

// Adds one frame; once the window holds half a second, its text ("100 FPS  10.0 MS  MAX 10.0  MAIN 1.2")
// and the window starts again.
std::optional<std::string> fps_window_step(FpsWindow& window, float delta_seconds, float update_ms);

// Shows or hides the readout with the setting and writes its text about twice a second; only when the
// interface holds exactly one readout.
void fps_readout(ecs::Res<ecs::RealTime> clock, ecs::Res<Settings> settings, ecs::Res<smoke::FrameStats> stats,
                 ecs::Local<FpsWindow> window, ecs::Query<ui_layout::Visible, ecs::With<ui::FpsReadout>> box,
                 ecs::Query<ui_layout::Text, ecs::With<ui::FpsReadoutText>> text);

// The menus' frame cap: one frame per 16 666 667 ns while a menu shows outside the automated runs.
inline constexpr std::chrono::nanoseconds MENU_FRAME_PERIOD{16'666'667};
using CapClock = std::chrono::steady_clock;
struct FrameCap {
  std::optional<CapClock::time_point> deadline;
};

// True during a smoke, check or capture run: frames are never held back then.
bool automated_run(const Settings& settings);

// One frame of the cap at `now`: the deadline to wait for (the schedule moves on by one period and keeps
// its phase), or none (no cap, the first frame, or a late frame that starts the schedule again).
std::optional<CapClock::time_point> frame_cap_step(FrameCap& cap, bool capped, CapClock::time_point now);

// Last: waits out the rest of the menu frame (sleeping but for the last millisecond, which it spins).
void menu_frame_cap(ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::Local<FrameCap> cap);

// The elapsed time in milliseconds, computed in 32-bit floats the way the reports expect.
float elapsed_ms(std::chrono::nanoseconds elapsed);

}  // namespace client
