// The net check's arrangement search, run once inside one frame: target 30 ms on any map, the box grid
// giving the same arrangement as the plain scan of every box.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/maps/catalogue.h"
#include "client/net_check/arrangement.h"
#include "game/maps/assembly.h"
#include "game/world/arena.h"

namespace {

void arrangement(benchmark::State& state) {
  const auto map = static_cast<MapId>(state.range(0));
  const world::Arena grid = maps::build_arena(map);
  grid.ensure_box_grid();
  const world::Arena plain = world::plain_scan_copy(grid);
  const world::Arena& arena = state.range(1) ? grid : plain;
  if (net_check::arrange(grid) != net_check::arrange(plain)) {
    state.SkipWithError("the box grid and the plain scan find different arrangements");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(net_check::arrange(arena));
  state.SetLabel(std::to_string(grid.boxes.size()) + " boxes" + (state.range(1) ? " grid" : " plain scan") +
                 (net_check::arrange(grid).clear ? "" : " (no clear arrangement)"));
}

void maps_both_ways(benchmark::internal::Benchmark* b) {
  for (std::int64_t m = 0; m < static_cast<std::int64_t>(maps::MAP_COUNT); ++m) b->Args({m, 1})->Args({m, 0});
}

BENCHMARK(arrangement)->Apply(maps_both_ways)->Unit(benchmark::kMillisecond);

}  // namespace
