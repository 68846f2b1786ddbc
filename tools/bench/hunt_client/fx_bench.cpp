// The hunt's scene effects on the client. Targets (medians): hunt_fx's frame with 64 trophies and an idle
// pad within 30 us; the net wrap within 60 us a netted actor (its lattice rebuilt and written into its
// mesh); the pad's build, done once, within 3 ms.
#include <benchmark/benchmark.h>

#include "client/actors/net_wrap.h"
#include "client/hunt_fx/hunt_fx.h"
#include "engine/ecs/command_queue.h"
#include "game/maps/forest_ground.h"

namespace {

constexpr std::uint32_t TROPHIES = 64;

void BM_HuntFxIdle64Trophies(benchmark::State& state) {
  ecs::World world;
  engine::Assets assets;
  hunt_fx::FxState fx;
  hunt_client::HuntSnapshots hunt;
  for (std::uint32_t i = 0; i < TROPHIES; ++i)
    hunt.current.trophies.push_back(network_deathmatch::TrophyWire{i + 1, {static_cast<float>(i), 0.0f, 3.0f}, static_cast<std::uint16_t>(i)});
  hunt.current.me.extracting = 0.4f;
  ecs::CommandQueue queue;
  const auto frame = [&](float now) {
    ecs::Commands commands(world, queue);
    hunt_fx::sync_frame(commands, &hunt, now, assets, fx, std::nullopt);
    queue.apply(world);
  };
  frame(0.0f);  // builds the assets, spawns the pad and the trophies
  float now = 1.0f;
  for (auto _ : state) {
    frame(now);
    now += 1.0f / 144.0f;
  }
}
BENCHMARK(BM_HuntFxIdle64Trophies)->Unit(benchmark::kMicrosecond);

void BM_NetWrapOneNettedActor(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(engine::Assets{});
  simulation::Simulation sim;
  sim.fighters[0].netted = true;
  app.insert_resource(sim);
  app.add_systems(ecs::Startup, net_fx::setup);
  app.add_systems(ecs::Update, actors::net_wrap::follow);
  ecs::World& w = app.world();
  actors::ActorPose pose;
  pose.present = true;
  pose.joints.tag = actors::JointTag::Posed;
  pose.joints.pose.head = {0.0f, 1.68f, 0.0f};
  pose.joints.pose.pelvis = {0.0f, 0.95f, 0.0f};
  const ecs::Entity figure = w.spawn(actors::Actor{0}, pose, math::Transform{}, ecs::GlobalTransform{});
  w.set_parent(w.spawn(actors::net_wrap::NetWrap::of_slot(0), math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden), figure);
  app.update();
  for (auto _ : state) app.update();
}
BENCHMARK(BM_NetWrapOneNettedActor)->Unit(benchmark::kMicrosecond);

void BM_PadBuild(benchmark::State& state) {
  const glm::vec3 pad = maps::forest_start_point();
  for (auto _ : state) {
    engine::Assets assets;
    benchmark::DoNotOptimize(hunt_pad_look::build(pad, assets.meshes, assets.materials));
  }
}
BENCHMARK(BM_PadBuild)->Unit(benchmark::kMillisecond);

}  // namespace
