// The kill-cam check's staging in a frame: `direct` over every staged frame of the run (four fresh
// matches, the strafes and the kills), to stay well under 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include "client/effects/effects.h"
#include "client/killcam_check/killcam_check.h"
#include "client/preferences/run_settings.h"
#include "game/actors/death.h"
#include "game/maps/assembly.h"

namespace {

void killcam_direct_per_frame(benchmark::State& state) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  const killcam_check::Placements placed = killcam_check::place_stages(arena, killcam_check::STAGES);
  if (placed.missing) {
    state.SkipWithError("no placements on the courtyard");
    return;
  }
  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ecs::World world;
    world.insert_resource(arena);
    world.insert_resource(Settings{});
    world.insert_resource(ViewState{});
    world.insert_resource(Controls{});
    world.insert_resource(simulation::Simulation{});
    world.insert_resource(actors::death::DeathReactions{});
    world.insert_resource(effects::EffectAssets{});
    killcam_check::KillcamCheck check;
    check.placements = placed.placements;
    check.frame = killcam_check::STAGE_START[0];  // the placements are in: the first frame is stage 0's second
    world.insert_resource(std::move(check));
    state.ResumeTiming();
    while (world.resource<killcam_check::KillcamCheck>().frame < killcam_check::STAGING_END) {
      killcam_check::direct(world);
      ++frames;
    }
  }
  state.counters["seconds_per_frame"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(killcam_direct_per_frame)->Unit(benchmark::kMillisecond);

}  // namespace
