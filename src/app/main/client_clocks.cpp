/*
 * Measures the client's frames on the steady clock, turns them into the on-screen rate readout and
 * holds menu frames to a fixed period. start_update_clock leaves a start time in FrameStats;
 * stop_update_clock uses it up and leaves last_update_ms, which fps_readout feeds into its window.
 * record_frames adds durations and change counts to the same FrameStats while the smoke step lies
 * in the measured range. The arithmetic sits in elapsed_ms, frame_time_ms, fps_window_step and
 * frame_cap_step, which take their times as parameters and read no clock.
 */
#include "app/main/client_clocks.h"

#include <cmath>
#include <cstdio>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "client/ui/widgets.h"

namespace client {

namespace {

bool measuring(const smoke::Smoke& smoke) { return smoke.step >= MEASURE_FIRST_STEP && smoke.step <= MEASURE_LAST_STEP; }

void pause_hint() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

}  // namespace

void start_update_clock(ecs::ResMut<smoke::FrameStats> stats) { stats->update_started = std::chrono::steady_clock::now(); }

float elapsed_ms(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() < 0) elapsed = std::chrono::nanoseconds::zero();
  // Whole seconds are split off so that the float conversion handles less than one second of
  // nanoseconds: 1.5 s gives 1 and 500 000 000, then (0.5 + 1) * 1000 = 1500 ms.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const float nanos = static_cast<float>((elapsed - whole).count());
  return (nanos / 1'000'000'000.0f + static_cast<float>(whole.count())) * 1000.0f;
}

void stop_update_clock(ecs::Res<smoke::Smoke> smoke, ecs::ResMut<smoke::FrameStats> stats) {
  if (!stats.get().update_started) return;
  smoke::FrameStats& s = *stats;
  const auto started = *s.update_started;
  // The start is used up here, so a second stop without a new start returns early and records
  // nothing twice.
  s.update_started.reset();
  s.last_update_ms = elapsed_ms(std::chrono::steady_clock::now() - started);
  if (measuring(*smoke)) s.update_ms.push_back(s.last_update_ms);
}


std::optional<float> frame_time_ms(std::optional<std::chrono::steady_clock::time_point>& last_end,
                                   std::chrono::steady_clock::time_point now) {
  const std::optional<std::chrono::steady_clock::time_point> before = std::exchange(last_end, now);
  if (!before) return std::nullopt;
  return elapsed_ms(now - *before);
}

void record_frames(ecs::Res<smoke::Smoke> smoke, ecs::ResMut<smoke::FrameStats> stats,
                   ecs::Query<ecs::Entity, ecs::Changed<ui_layout::Text>> texts,
                   ecs::Query<ecs::Entity, ecs::Changed<ui_layout::Node>> nodes,
                   ecs::Query<ecs::Entity, ecs::Changed<ui_layout::Visible>> visibilities) {
  smoke::FrameStats& s = stats.bypass();
  // Runs before the window check because the end time must move on outside the window too;
  // otherwise the first measured frame would span all the steps before it.
  const std::optional<float> frame_ms = frame_time_ms(s.last_frame_end, std::chrono::steady_clock::now());
  if (!measuring(*smoke)) return;
  stats.set_changed();
  if (frame_ms) s.frame_ms.push_back(*frame_ms);
  s.changed_texts += texts.count();
  s.changed_nodes += nodes.count();
  s.changed_visibilities += visibilities.count();
}

std::optional<std::string> fps_window_step(FpsWindow& w, float delta, float update_ms) {
  w.frames += 1;
  if (delta > w.longest) w.longest = delta;  // a NaN delta compares false and leaves it
  w.seconds += delta;
  w.update_ms += update_ms;
  if (!(w.seconds >= FPS_WINDOW_SECONDS)) return std::nullopt;
  char text[96];
  const double frames = w.frames;
  // 32 frames of 0.015625 s fill the window at exactly 0.5 s and read 64 FPS, 15.6 MS. The
  // divisors cannot be zero: seconds is at least 0.5 and frames at least 1 here.
  std::snprintf(text, sizeof text, "%.0f FPS  %.1f MS  MAX %.1f  MAIN %.1f", frames / w.seconds, w.seconds * 1000.0 / frames,
                w.longest * 1000.0, w.update_ms / frames);
  w = FpsWindow{};
  return std::string(text);
}

void fps_readout(ecs::Res<ecs::RealTime> clock, ecs::Res<Settings> settings, ecs::Res<smoke::FrameStats> stats,
                 ecs::Local<FpsWindow> window, ecs::Query<ui_layout::Visible, ecs::With<ui::FpsReadout>> box,
                 ecs::Query<ui_layout::Text, ecs::With<ui::FpsReadoutText>> text) {
  auto shown = box.single();
  auto words = text.single();
  if (!shown || !words) return;
  ecs::Mut<ui_layout::Visible> visible = std::get<0>(*shown);
  // Hiding also empties the window, so frames counted before the readout was switched off do not
  // enter the first text after it returns.
  if (!settings->show_fps) {
    visible.set_if_neq(ui_layout::Visible{ui_layout::Visibility::Hidden});
    *window = FpsWindow{};
    return;
  }
  visible.set_if_neq(ui_layout::Visible{ui_layout::Visibility::Inherited});
  if (std::optional<std::string> line = fps_window_step(*window, clock->delta_secs(), stats->last_update_ms))
    ui::set_text_if_changed(std::get<0>(*words), *line);
}

bool automated_run(const Settings& s) {
  return s.check_dir || s.menu_check_dir || s.survival_check_dir || s.theme_check || s.map_check || s.check_run ||
         s.smoke_settings || s.smoke_hero || s.smoke_skins || s.smoke_practice || s.smoke_respawn || s.intro_check;
}

std::optional<CapClock::time_point> frame_cap_step(FrameCap& cap, bool capped, CapClock::time_point now) {
  if (!capped) {
    cap.deadline.reset();
    return std::nullopt;
  }
  // With a period of about 16.7 ms, a first call at 0 sets the deadline to 16.7 and does not wait;
  // a call at 5 returns 16.7 and moves the deadline to 33.3; a call at 40 is late, so the deadline
  // becomes 56.7 without a wait.
  if (!cap.deadline || now >= *cap.deadline) {
    cap.deadline = now + MENU_FRAME_PERIOD;
    return std::nullopt;
  }
  const CapClock::time_point wait_until = *cap.deadline;
  *cap.deadline += MENU_FRAME_PERIOD;
  return wait_until;
}

void menu_frame_cap(ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::Local<FrameCap> cap) {
  // The step is called on uncapped frames too, since that call drops the old deadline.
  const std::optional<CapClock::time_point> until =
      frame_cap_step(*cap, view->menu_open && !automated_run(*settings), CapClock::now());
  if (!until) return;
  // The system's sleep is coarser than the period: sleep to a millisecond before, then spin.
  const CapClock::time_point wake = *until - std::chrono::milliseconds(1);
  if (CapClock::now() < wake) std::this_thread::sleep_until(wake);
  while (CapClock::now() < *until) pause_hint();
}

}  // namespace client
