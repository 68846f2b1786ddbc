// First-use cost of the forest data: what the first thread that needs the forest pays, once per
// process. Target: the whole forest data (manifest, height grid, grids, arena) ready within 1 s.
#include <benchmark/benchmark.h>

#include "base/assets/embedded.h"
#include "client/sound/forest_floor.h"
#include "game/maps/forest_albedo.h"
#include "game/maps/forest_arena.h"
#include "game/maps/forest_grids.h"
#include "game/maps/forest_manifest.h"

namespace {

// The real statics, cold: only the first iteration of the process does the work, so run it once.
void BM_ColdForestStatics(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(&maps::forest::manifest());
    benchmark::DoNotOptimize(&maps::forest::heights());
    benchmark::DoNotOptimize(&maps::forest_ground::canopy_cells());
    benchmark::DoNotOptimize(&sound::forest_floor::obstacle_cells());
    benchmark::DoNotOptimize(&maps::forest_life::obstacle_cells());
    benchmark::DoNotOptimize(&maps::forest::arena());
  }
}
BENCHMARK(BM_ColdForestStatics)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Manifest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(maps::forest::decode_manifest(assets::forest_manifest()));
}
BENCHMARK(BM_Manifest)->Unit(benchmark::kMillisecond);

void BM_HeightGrid(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(maps::forest::decode_heights(assets::forest_heights()));
}
BENCHMARK(BM_HeightGrid)->Unit(benchmark::kMillisecond);

void BM_BucketGrids(benchmark::State& state) {
  const auto& manifest = maps::forest::manifest();
  for (auto _ : state) {
    benchmark::DoNotOptimize(maps::forest_grid::canopy_grid(manifest));
    benchmark::DoNotOptimize(maps::forest_grid::obstacle_grid(manifest, maps::forest_grid::FINE_MARGIN));
    benchmark::DoNotOptimize(maps::forest_grid::obstacle_grid(manifest, maps::forest_grid::COARSE_MARGIN));
  }
}
BENCHMARK(BM_BucketGrids)->Unit(benchmark::kMillisecond);

void BM_ForestArena(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(maps::forest::build_forest_arena());
}
BENCHMARK(BM_ForestArena)->Unit(benchmark::kMillisecond);

// Everything above from the embedded bytes, in the order the statics chain them.
void BM_WholeForestData(benchmark::State& state) {
  for (auto _ : state) {
    const auto manifest = maps::forest::decode_manifest(assets::forest_manifest());
    benchmark::DoNotOptimize(maps::forest::decode_heights(assets::forest_heights()));
    benchmark::DoNotOptimize(maps::forest_grid::canopy_grid(manifest));
    benchmark::DoNotOptimize(maps::forest_grid::obstacle_grid(manifest, maps::forest_grid::FINE_MARGIN));
    benchmark::DoNotOptimize(maps::forest_grid::obstacle_grid(manifest, maps::forest_grid::COARSE_MARGIN));
    benchmark::DoNotOptimize(maps::forest::build_forest_arena());
  }
}
BENCHMARK(BM_WholeForestData)->Unit(benchmark::kMillisecond);

// Client side: the terrain albedo decoded and turned into its masks.
void BM_AlbedoMasks(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(maps::forest_life::build_masks(maps::forest_albedo::decode_albedo()));
}
BENCHMARK(BM_AlbedoMasks)->Unit(benchmark::kMillisecond);

}  // namespace
