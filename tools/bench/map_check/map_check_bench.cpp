// The map check's work besides its stills: the every-frame staging is a few writes, and a case's record
// frame builds the case's arena and compares it with the world's (lantern_wilds has the most boxes). The
// harness's budget is 0.2 ms a frame; the record frame comes once every 72.
#include <benchmark/benchmark.h>

#include "client/map_check/map_check.h"
#include "game/maps/assembly.h"

namespace {

void BM_MapCheckCollisionOfLanternWilds(benchmark::State& state) {
  const world::Arena world = maps::build_arena(MapId::LanternWilds);
  for (auto _ : state) {
    const bool same = map_check::same_arena(maps::build_arena(MapId::LanternWilds), world);
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_MapCheckCollisionOfLanternWilds)->Unit(benchmark::kMicrosecond);

void BM_MapCheckCases(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(map_check::build_cases({}));
}
BENCHMARK(BM_MapCheckCases)->Unit(benchmark::kMicrosecond);

}  // namespace
