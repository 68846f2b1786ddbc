// The offline hunt's start on the forest (what the hunt preview's first frame pays): no bots walk it,
// so it builds no navigation graph (the forest's, which it used to build, is measured beside it for
// comparison).
#include <benchmark/benchmark.h>

#include "bots/bot_nav/graph.h"
#include "client/deathmatch_play/offline.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_ground.h"

namespace {

const world::Arena& forest() {
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  return arena;
}

void local_hunt_start(benchmark::State& state) {
  const glm::vec3 spot = maps::forest_start_point();
  for (auto _ : state) {
    deathmatch_online::DeathmatchPlay play;
    simulation::Simulation duel =
        deathmatch_play::start_local_hunt(play, forest(), spot, network_deathmatch::HuntWire{}, network::monotonic_now());
    benchmark::DoNotOptimize(duel);
  }
}
BENCHMARK(local_hunt_start)->Unit(benchmark::kMillisecond);

void forest_graph_build(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bot_nav::NavGraph::build(forest(), false));
}
BENCHMARK(forest_graph_build)->Unit(benchmark::kMillisecond);

}  // namespace
