#include "app/main/client_clocks.h"

namespace client {

void start_update_clock(ecs::ResMut<FrameStats> stats) { stats->update_started = std::chrono::steady_clock::now(); }

float elapsed_ms(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() < 0) elapsed = std::chrono::nanoseconds::zero();
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const float nanos = static_cast<float>((elapsed - whole).count());
  return (nanos / 1'000'000'000.0f + static_cast<float>(whole.count())) * 1000.0f;
}

void stop_update_clock(ecs::Res<Smoke> smoke, ecs::ResMut<FrameStats> stats) {
  if (!stats.get().update_started) return;
  FrameStats& s = *stats;
  const auto started = *s.update_started;
  s.update_started.reset();
  s.last_update_ms = elapsed_ms(std::chrono::steady_clock::now() - started);
  if (smoke->step >= MEASURE_FIRST_STEP && smoke->step <= MEASURE_LAST_STEP) s.update_ms.push_back(s.last_update_ms);
}

}  // namespace client
