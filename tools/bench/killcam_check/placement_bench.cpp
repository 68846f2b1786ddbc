// The kill-cam check's placement search in its one frame: all four stages on lantern_wilds (3,472
// boxes) within 1 s, each placement the plain scan's.
#include <benchmark/benchmark.h>

#include <string>

#include "client/killcam_check/search.h"
#include "game/maps/assembly.h"

namespace {

void killcam_place_stages_lantern_wilds(benchmark::State& state) {
  const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  state.counters["boxes"] = static_cast<double>(arena.boxes.size());
  // Kept outside the loop so the last iteration's result is still there for the untimed comparison
  // below.
  killcam_check::Placements placed;
  for (auto _ : state) {
    placed = killcam_check::place_stages(arena, killcam_check::STAGES);
    benchmark::DoNotOptimize(placed);
  }
  for (std::size_t s = 0; s < killcam_check::STAGE_COUNT; ++s) {
    // The plain scan takes one stage at a time, with its start point picked by parity: stages 0
    // and 2 pass 0, stages 1 and 3 pass 1.
    const std::optional<killcam_check::Placement> plain = killcam_check::find_spot_plain(
        arena, killcam_check::STAGES[s], killcam_check::start_point(arena, s % 2));
    // A stage beyond the end of the list becomes nullopt, which matches only if the plain scan
    // found no spot either.
    const std::optional<killcam_check::Placement> fast =
        s < placed.placements.size() ? std::optional(placed.placements[s]) : std::nullopt;
    if (plain != fast) {
      state.SkipWithError(("stage " + std::string(killcam_check::STAGES[s].name) + " differs from the plain scan").c_str());
      return;
    }
  }
}
BENCHMARK(killcam_place_stages_lantern_wilds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
