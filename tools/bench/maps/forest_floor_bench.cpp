// The forest floor's once-built pieces, each part of the forest scene's first build (the whole build:
// at most 1 s first, 0.5 s again): the five spot lists, the trails with their markers, the grass
// grown into its cells, the ground cover and the trail cairns; and the sight test both ways.
#include <benchmark/benchmark.h>

#include "client/maps/forest_cairns.h"
#include "client/maps/forest_grass.h"
#include "client/maps/forest_ground_cover.h"
#include "client/maps/forest_trails.h"
#include "game/maps/forest_placement.h"

namespace {

void BM_ForestPlacements(benchmark::State& state) {
  const auto& ground = maps::forest::embedded_ground();
  for (auto _ : state) benchmark::DoNotOptimize(maps::forest_life::build_placements(ground));
}
BENCHMARK(BM_ForestPlacements)->Unit(benchmark::kMillisecond);

void BM_ForestTrailsAndMarkers(benchmark::State& state) {
  const auto& ground = maps::forest::embedded_ground();
  const auto keep = maps::forest_trails::keep_off(ground, maps::forest_life::placements());
  for (auto _ : state) benchmark::DoNotOptimize(maps::forest_trails::plan_markers(ground, keep, maps::forest_trails::embedded_trails()));
}
BENCHMARK(BM_ForestTrailsAndMarkers)->Unit(benchmark::kMillisecond);

void BM_ForestGrassCells(benchmark::State& state) {
  const auto tufts = maps::forest_grass::embedded_tufts();
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& [key, cell] : maps::forest_grass::grow_grass(tufts)) triangles += cell.indices.size() / 3;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_ForestGrassCells)->Unit(benchmark::kMillisecond);

void BM_ForestGroundCover(benchmark::State& state) {
  const auto& p = maps::forest_life::placements();
  for (auto _ : state) {
    maps::forest_life::LifeChunks chunks;
    maps::forest_life::flower_pass(chunks, p.meadow_spots);
    maps::forest_life::mushroom_pass(chunks, p.trunk_spots);
    maps::forest_life::leaf_pass(chunks, p.canopy_spots);
    benchmark::DoNotOptimize(chunks);
  }
}
BENCHMARK(BM_ForestGroundCover)->Unit(benchmark::kMillisecond);

void BM_ForestCairns(benchmark::State& state) {
  const auto& markers = maps::forest_trails::trail_grid();
  for (auto _ : state) benchmark::DoNotOptimize(maps::forest_trails::build_cairns(markers, {-10.0f, 58.0f}));
}
BENCHMARK(BM_ForestCairns)->Unit(benchmark::kMillisecond);

// A 30 m sight line: through the buckets it crosses, and over every box.
void BM_ForestClearLine(benchmark::State& state) {
  const auto& ground = maps::forest::embedded_ground();
  const bool plain = state.range(0) != 0;
  std::uint32_t i = 0;
  for (auto _ : state) {
    const float x = static_cast<float>(i % 300) - 150.0f, z = static_cast<float>((i * 7) % 300) - 150.0f;
    ++i;
    const maps::forest_trails::Point a{x, z}, b{x + 21.0f, z + 21.0f};
    benchmark::DoNotOptimize(plain ? maps::forest_trails::clear_line_plain(*ground.manifest, a, b)
                                   : maps::forest_trails::clear_line(ground, a, b));
  }
}
BENCHMARK(BM_ForestClearLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
