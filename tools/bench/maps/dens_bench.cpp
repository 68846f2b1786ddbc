// The dens on the forest: one frame of the flock over every den bird of lantern_wilds (part of the
// forest systems' budget: at most 0.1 ms a frame together), and the dens' share of the scene build.
#include <chrono>

#include <benchmark/benchmark.h>

#include "client/maps/forest_dens.h"

namespace {

void BM_DenFlock(benchmark::State& state) {
  ecs::App app;
  engine::Assets assets;
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    maps::forest_dens::spawn_dens(commands, assets, {});
    queue.apply(app.world());
  }
  ecs::World& world = app.world();
  world.insert_resource(ecs::Time{});
  Settings settings;
  settings.map = MapId::LanternWilds;
  world.insert_resource(settings);
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    world.resource_mut<ecs::Time>().bypass().elapsed = std::chrono::duration_cast<ecs::Duration>(std::chrono::duration<float>(t));
    ecs::run_once(world, maps::forest_dens::flock);
  }
}
BENCHMARK(BM_DenFlock)->Unit(benchmark::kMicrosecond);

void BM_DenSpawn(benchmark::State& state) {
  (void)maps::forest_dens::den_layout();
  for (auto _ : state) {
    ecs::App app;
    engine::Assets assets;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    maps::forest_dens::spawn_dens(commands, assets, {});
    queue.apply(app.world());
  }
}
BENCHMARK(BM_DenSpawn)->Unit(benchmark::kMillisecond);

}  // namespace
