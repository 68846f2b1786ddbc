// The actor frame. Targets: `actors::animate` over 34 soldiers (the two duel fighters and a crowd of 32,
// walking, turning, reloading, with the pose builder) under 1 ms a frame, a seventh of a 6.94 ms frame;
// placing every part of 34 posed figures (63 parts each) under 0.15 ms. The world rifles of a deathmatch
// frame (`actors::world_rifle::swap`, `prepare`, `follow` over the same 34 soldiers, each holding its
// loaded glTF rifle model) are measured beside them; they have no budget of their own.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "client/actors/animate.h"
#include "client/actors/model.h"
#include "client/actors/world_rifle.h"
#include "client/rifle_look/model.h"
#include "engine/gltf/gltf.h"
#include "engine/ecs/ecs.h"
#include "game/actors/model.h"

namespace {

constexpr int CROWD = 32;

simulation::Fighter walker(int i, float time) {
  simulation::Fighter f;
  const float speed = 0.5f + 0.15f * static_cast<float>(i % 20);
  f.feet = glm::vec3(3.0f * static_cast<float>(i % 8), 0.0f, 3.0f * static_cast<float>(i / 8) - speed * std::fmod(time, 10.0f));
  f.yaw = 0.1f * static_cast<float>(i) + 0.3f * std::sin(time);
  f.crouched = i % 5 == 0;
  f.scope = i % 7 == 0 ? 1 : 0;
  f.reload_timer = i % 3 == 0 ? 3.7f - std::fmod(time, 3.7f) : 0.0f;
  f.bolt_timer = i % 4 == 1 ? 1.455f - std::fmod(time, 1.455f) : 0.0f;
  return f;
}

// The resources the soldier systems read, on the check clock.
void insert_soldier_resources(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(view::ViewState{});
  app.insert_resource(world::Arena{});
  app.insert_resource(actors::RemoteMotion{});
  app.insert_resource(actors::Crowd{});
  app.init_resource<actors::death::DeathReactions>();
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
}

// The soldier kit at start-up; the crowd spawned and every figure animated each update.
void add_soldier_systems(ecs::App& app) {
  app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { actors::build_soldier_kit(c, *a); });
  app.add_systems(ecs::Update, ecs::systems(actors::spawn_crowd, actors::animate).chain());
}

// The two duel fighters and the crowd of 32, walking as at `time`.
void move_walkers(ecs::App& app, float time) {
  simulation::Simulation& sim = *app.world().resource_mut<simulation::Simulation>();
  sim.fighters[0] = walker(40, time);
  sim.fighters[1] = walker(41, time);
  actors::Crowd& crowd = *app.world().resource_mut<actors::Crowd>();
  crowd.fighters.resize(CROWD);
  for (int i = 0; i < CROWD; ++i) crowd.fighters[i] = walker(i, time);
}

void animate_34(benchmark::State& state) {
  ecs::App app;
  insert_soldier_resources(app);
  add_soldier_systems(app);
  float time = 0.0f;
  const auto move = [&] { move_walkers(app, time += 1.0f / 144.0f); };
  move();
  app.run_schedule(ecs::Startup);
  app.run_schedule(ecs::Update);
  app.run_schedule(ecs::Update);
  for (auto _ : state) {
    state.PauseTiming();
    move();
    state.ResumeTiming();
    app.run_schedule(ecs::Update);
  }
  state.counters["actors"] = static_cast<double>(app.world().query<const actors::Actor>().count());
}
BENCHMARK(animate_34)->Unit(benchmark::kMicrosecond);

// The two duel fighters and the crowd of 32 moving as in `animate_34`, their figures posed by
// `actors::animate` outside the timing; timed: the world rifle systems alone, once every model is in.
constexpr ecs::ScheduleLabel WORLD_RIFLES{"WorldRifles"};
void world_rifles_34(benchmark::State& state) {
  ecs::App app;
  insert_soldier_resources(app);
  app.add_plugins(gltf::GltfPlugin{});
  rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  add_soldier_systems(app);
  namespace wr = actors::world_rifle;
  app.add_systems(WORLD_RIFLES, ecs::systems(wr::swap, wr::prepare, wr::follow).chain());
  float time = 0.0f;
  const auto move = [&] { move_walkers(app, time += 1.0f / 144.0f); };
  move();
  app.run_schedule(ecs::Startup);
  const auto frame = [&] {
    move();
    app.run_schedule(ecs::Update);
  };
  // Every soldier's model loaded and prepared (the parse runs on a worker; bounded generously).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app.world().query<const wr::RiflePrepared>().count() < 2 + CROWD && std::chrono::steady_clock::now() < until) {
    frame();
    app.run_schedule(WORLD_RIFLES);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::size_t models = app.world().query<const wr::RiflePrepared>().count();
  if (models < 2 + CROWD) state.SkipWithError("the rifle models did not load");
  for (auto _ : state) {
    state.PauseTiming();
    frame();
    state.ResumeTiming();
    app.run_schedule(WORLD_RIFLES);
  }
  state.counters["models"] = static_cast<double>(models);
}
BENCHMARK(world_rifles_34)->Unit(benchmark::kMicrosecond);

void part_placement_34(benchmark::State& state) {
  std::vector<actors::model::PartId> parts = actors::model::body_parts();
  for (const actors::model::PartId& p : actors::model::rifle_parts()) parts.push_back(p);
  std::vector<poses::FigurePose> poses(34);
  std::vector<actors::motion::Motion> motions(34);
  for (int a = 0; a < 34; ++a)
    for (int k = 0; k < 20; ++k) {
      const simulation::Fighter f = walker(a, 0.05f * static_cast<float>(k));
      poses::FigureInput in = actors::figure_input(f, f.feet, f.yaw, f.pitch, f.feet + glm::vec3(0, 0, -10), 0.05f);
      poses[a] = poses::figure_pose(motions[a], in, [](glm::vec3) { return 0.0f; });
    }
  for (auto _ : state)
    for (const poses::FigurePose& pose : poses)
      for (const actors::model::PartId& p : parts) benchmark::DoNotOptimize(actors::model::part_transform(p.kind, p.sub, pose));
  state.SetItemsProcessed(state.iterations() * 34 * static_cast<std::int64_t>(parts.size()));
}
BENCHMARK(part_placement_34)->Unit(benchmark::kMicrosecond);

}  // namespace
