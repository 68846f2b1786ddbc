// The thrown knives' frame: knife::animate over 96 knives in flight (the box bodies, no models), their
// simulated positions moving every frame. Target: 96 knives flying within 50 us a frame.
#include <benchmark/benchmark.h>

#include "client/knife/thrown.h"
#include "engine/ecs/app.h"

namespace {

constexpr int FLYING = 96;

void knives_flying(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(engine::Assets{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    knife::build_assets(commands, *assets);
  });
  app.add_systems(ecs::Update, knife::animate);
  simulation::Simulation& sim = *app.world().resource_mut<simulation::Simulation>();
  for (int i = 0; i < FLYING; ++i) {
    const float x = static_cast<float>(i % 12), z = static_cast<float>(i / 12);
    sim.knives.push_back({static_cast<std::uint64_t>(i % 2), static_cast<std::uint64_t>(i + 1), {x, 1.5f, z},
                          {0.0f, 2.0f, -20.0f}, 0.1f});
  }
  app.update();  // the visuals are spawned
  app.update();
  for (auto _ : state) {
    simulation::Simulation& s = app.world().resource_mut<simulation::Simulation>().bypass();
    for (simulation::Knife& k : s.knives) {
      k.position += k.velocity * (1.0f / 60.0f);
      k.age += 1.0f / 60.0f;
    }
    app.update();
  }
}
BENCHMARK(knives_flying)->Unit(benchmark::kMicrosecond);

}  // namespace
