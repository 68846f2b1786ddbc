// The layout maps' surface pictures: decoding one set's twelve pictures with their mip chains (cold:
// the set cache is bypassed), and building all twelve layout maps' scenes in turn, each one a change of
// set (targets: a first build under 1 s, all twelve in turn under 2 s).
#include <benchmark/benchmark.h>

#include "client/maps/scene.h"
#include "client/maps/surfaces.h"

namespace {

void BM_DecodeSurfaceSet(benchmark::State& state) {
  const auto set = assets::surfaces::sets()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(maps::surfaces::decode_texture_pairs(set).size());
  state.SetLabel(std::string(set.slug));
}
BENCHMARK(BM_DecodeSurfaceSet)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

void BM_AllTwelveMapsInTurn(benchmark::State& state) {
  for (auto _ : state) {
    for (std::uint8_t m = 1; m <= 12; ++m) {
      ecs::App app;
      engine::Assets assets;
      ecs::CommandQueue queue;
      ecs::Commands commands(app.world(), queue);
      maps::build_map_scene(commands, assets, false, static_cast<MapId>(m));
      queue.apply(app.world());
      benchmark::DoNotOptimize(app.world().entity_count());
    }
  }
}
BENCHMARK(BM_AllTwelveMapsInTurn)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
