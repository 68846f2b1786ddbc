// The drone systems' frame: cargo::animate, spin_rotors, mip_drones, animate_warmup, animate_survival and
// animate_beacons over 12 drones (the two match drones, one of them shaking from a hit, and ten practice
// drones of the warm-up range, all with settled scenes and blur discs). Target: 12 drones within 50 us a frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "client/cargo/cargo.h"
#include "client/view/records.h"
#include "client/skins/skins.h"

namespace {

constexpr int PRACTICE_DRONES = 10;

void drone_systems(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  cargo::install(app);
  simulation::Simulation sim;
  sim.phase = simulation::MatchPhase::Active;
  for (std::size_t i = 0; i < 2; ++i) {
    sim.drones[i].active = true;
    sim.drones[i].position = glm::vec3(4.0f * static_cast<float>(i), 3.0f, -8.0f);
  }
  app.insert_resource(std::move(sim));
  app.insert_resource(ViewState{});
  app.insert_resource(skins::PresentedDroneSkins{true, {cargo::DroneSkin::Saber, cargo::DroneSkin::Lumen}});
  view::RangeDrones range;
  range.warmup_active = true;
  for (int k = 0; k < PRACTICE_DRONES; ++k) range.warmup.push_back({glm::vec3(static_cast<float>(k), 2.0f, -12.0f), 0.3f, true});
  app.insert_resource(std::move(range));
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) { cargo::build_assets(commands, *assets); });
  app.add_systems(ecs::Update, ecs::systems(cargo::animate, cargo::spin_rotors, cargo::mip_drones, cargo::animate_warmup,
                                            cargo::animate_survival, cargo::animate_beacons)
                                   .chain()
                                   .before(&gltf::spawn_scenes));
  for (int i = 0; i < 4; ++i) gltf::settle_scenes(app, std::chrono::seconds(30));
  int frame = 0;
  for (auto _ : state) {
    simulation::Simulation& s = app.world().resource_mut<simulation::Simulation>().bypass();
    s.elapsed += 1.0f / 60.0f;
    s.drones[0].position.x += 0.01f;
    if (++frame % 30 == 0) ++s.drones[1].hits;
    view::RangeDrones& r = app.world().resource_mut<view::RangeDrones>().bypass();
    r.warmup_clock += 1.0f / 60.0f;
    for (view::TargetDrone& t : r.warmup) t.position.y += 0.001f;
    app.update();
  }
}
BENCHMARK(drone_systems)->Unit(benchmark::kMicrosecond);

}  // namespace
