// The forest's ground queries, called per placement and per ground sound: the terrain height at a spread
// of points (target: at most 20 ns a call), and the ground class under feet over boxes, water, crowns and
// open ground (target: at most 1 us a call).
#include <array>
#include <vector>

#include <benchmark/benchmark.h>

#include "client/sound/forest_floor.h"
#include "game/maps/forest_arena.h"
#include "game/maps/forest_ground.h"

namespace {

// A fixed spread of points over the forest (a low-discrepancy walk, the same every run).
std::vector<std::array<float, 2>> spread(std::size_t n) {
  std::vector<std::array<float, 2>> out;
  for (std::size_t i = 0; i < n; ++i) {
    const float u = static_cast<float>(i) * 0.6180340f, v = static_cast<float>(i) * 0.7548777f;
    out.push_back({(u - static_cast<float>(static_cast<int>(u))) * 390.0f - 195.0f,
                   (v - static_cast<float>(static_cast<int>(v))) * 390.0f - 195.0f});
  }
  return out;
}

void BM_ForestTerrainHeight(benchmark::State& state) {
  const auto points = spread(4096);
  benchmark::DoNotOptimize(maps::forest::terrain_height(0.0f, 0.0f));
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& p = points[i++ & 4095];
    benchmark::DoNotOptimize(maps::forest::terrain_height(p[0], p[1]));
  }
}
BENCHMARK(BM_ForestTerrainHeight);

void BM_ForestGroundAt(benchmark::State& state) {
  const world::Arena& arena = maps::forest::arena();
  std::vector<glm::vec3> feet;
  for (const auto& p : spread(4096)) feet.emplace_back(p[0], maps::forest::terrain_height(p[0], p[1]) + 0.2f, p[1]);
  benchmark::DoNotOptimize(sound::forest_floor::ground_at(13, 2, 1, arena.boxes, feet[0]));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sound::forest_floor::ground_at(13, 2, 1, arena.boxes, feet[i++ & 4095]));
  }
}
BENCHMARK(BM_ForestGroundAt);

}  // namespace
