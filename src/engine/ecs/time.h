#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace ecs {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;

// The step length of the fixed schedule unless an application inserts its own: the period the game's
// servers step at (144 steps a second).
inline constexpr Duration DEFAULT_FIXED_TIMESTEP{6'944'444};
// Longest frame the game clock accepts; a stall beyond it is not replayed as a burst of fixed steps.
inline constexpr Duration MAX_FRAME_DELTA{250'000'000};

struct Clock {
  Duration delta{0};
  Duration elapsed{0};

  float delta_secs() const { return std::chrono::duration<float>(delta).count(); }
  float elapsed_secs() const { return std::chrono::duration<float>(elapsed).count(); }
  double elapsed_secs_f64() const { return std::chrono::duration<double>(elapsed).count(); }
  void advance(Duration d) {
    delta = d;
    elapsed += d;
  }
};

// Wall time since start, never paused or scaled.
struct RealTime : Clock {
  std::optional<Instant> last_update;
};

// The game's clock: real time capped per frame, scaled and pausable.
struct VirtualTime : Clock {
  Duration max_delta = MAX_FRAME_DELTA;
  double relative_speed = 1.0;
  bool paused = false;
};

// The fixed-step clock: the frame's game time is added to `overstep`, and the fixed schedule runs once
// for each whole timestep the accumulator holds, which it then gives up.
struct FixedTime : Clock {
  Duration timestep = DEFAULT_FIXED_TIMESTEP;
  Duration overstep{0};

  // A zero step would loop forever: refused as a broken invariant.
  static FixedTime from_duration(Duration step);
  static FixedTime from_seconds(double seconds);
  void accumulate(Duration d) { overstep += d; }
  // Takes one step from the accumulator when it holds one.
  bool expend();
  float overstep_fraction() const { return float(double(overstep.count()) / double(timestep.count())); }
};

// The clock systems read: the game clock in the frame schedules, the fixed clock inside the fixed step.
struct Time : Clock {};

// How the real clock advances: measured, or by a fixed amount per frame (check runs, tests) so that
// every run sees the same times.
struct TimeUpdateStrategy {
  std::optional<Duration> manual;

  static TimeUpdateStrategy automatic() { return {}; }
  static TimeUpdateStrategy manual_duration(Duration d) { return {d}; }
};
// The frame length of the manual mode that check runs use.
inline constexpr Duration CHECK_FRAME_TIME{16'666'667};

// Frames completed since start (wraps).
struct FrameCount {
  std::uint32_t value = 0;
};

}  // namespace ecs
