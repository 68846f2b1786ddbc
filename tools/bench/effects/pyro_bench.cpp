// The pyrotechnic sprites. Targets: pyro::ignite of one drone-down burst (its 180 sprites, 28 shards and
// flare spawned and applied) within 0.15 ms; the pyro chain (ignite, animate, animate_shards,
// animate_flares) over 1,000 live sprites within 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/pyro/pyro.h"
#include "engine/ecs/app.h"
#include "engine/ecs/command_queue.h"

namespace {

constexpr int SPRITES = 1000;

// The pyro plugin in a windowless app, its assets made, frames of 1/60 s.
void start(ecs::App& app) {
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(view::ViewState{});
  app.insert_resource(engine::Assets{});
  app.add_plugins(pyro::PyroPlugin{});
  app.update();
}

void ignite_drone_down(benchmark::State& state) {
  ecs::App app;
  start(app);
  ecs::World& world = app.world();
  const pyro::PyroAssets& assets = world.resource<pyro::PyroAssets>();
  std::uint64_t seed = 11;
  for (auto _ : state) {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    pyro::spawn_burst(commands, assets, {0.0f, 1.2f, -8.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, ++seed, true);
    queue.apply(world);
    state.PauseTiming();
    std::vector<ecs::Entity> spawned;
    world.query<ecs::Entity, const world::WorldEntity>().each([&](ecs::Entity e, const world::WorldEntity&) { spawned.push_back(e); });
    for (const ecs::Entity e : spawned) world.despawn(e);
    state.ResumeTiming();
  }
}
BENCHMARK(ignite_drone_down)->Unit(benchmark::kMicrosecond);

void pyro_chain_thousand_sprites(benchmark::State& state) {
  ecs::App app;
  start(app);
  ecs::World& w = app.world();
  for (int i = 0; i < SPRITES; ++i) {
    pyro::Particle p;
    p.kind = static_cast<std::uint8_t>(i % 5);
    p.size_start = 0.1f;
    p.size_end = 0.4f;
    p.life = 1e9f;
    p.growth = 2.0f;
    p.velocity = {0.5f, 1.0f, -0.3f};
    p.drag = 1.0f;
    p.gravity = p.kind == pyro::SPARK ? 9.81f : -0.3f;
    p.floor = 0.0f;
    p.swirl = p.kind == pyro::EMBER ? 1.6f : 0.0f;
    p.streak = 0.02f;
    p.seed = static_cast<std::uint8_t>(i);
    const glm::vec3 at{static_cast<float>(i % 40), 1.0f, static_cast<float>(i / 40)};
    w.spawn(engine::mesh3d({}, {}), pyro::pack(p, at), p, engine::Visibility::Inherited);
  }
  app.update();
  for (auto _ : state) app.update();
}
BENCHMARK(pyro_chain_thousand_sprites)->Unit(benchmark::kMicrosecond);

}  // namespace
