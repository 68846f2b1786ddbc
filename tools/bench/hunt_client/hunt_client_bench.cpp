// The hunt on the client, per frame. Each row's median should stay under 3 % of a 6.94 ms frame:
// - merge + sync: a hunt state with both monsters taken in and the frame's creature list built, within
//   10 us;
// - creature draw plus sampling: `actors::creature::draw` over two posed visuals (both models loaded
//   and bound) and their players' sampling, within 60 us.

#include <benchmark/benchmark.h>

#include <chrono>

#include "client/actors/creature.h"
#include "client/hunt_client/hunt_client.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "monster_app.h"

namespace {

namespace ndm = network_deathmatch;

ndm::HuntWire two_monsters(float t) {
  ndm::HuntWire w;
  ndm::MonsterWire strider;
  strider.kind = 0;
  strider.clip = 1;
  strider.clip_time = t;
  strider.position = {10.0f + t, 0.0f, -20.0f};
  strider.health = 0.9f;
  ndm::MonsterWire matriarch = strider;
  matriarch.kind = 1;
  matriarch.position = {-5.0f, 9.0f, 4.0f + t};
  w.monsters = {strider, matriarch};
  return w;
}

void MergeAndSync(benchmark::State& state) {
  network::Instant now{1000, 0};
  hunt_client::HuntSnapshots snapshots = hunt_client::first_snapshot(two_monsters(0.0f), now);
  std::vector<actors::creature::CreaturePose> poses;
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.02f;
    now = network::add_seconds(now, 0.0208);
    benchmark::DoNotOptimize(hunt_client::merge_creature_keys(snapshots, two_monsters(t), now));
    hunt_client::creature_poses(snapshots, network::add_seconds(now, 0.01), poses);
    benchmark::DoNotOptimize(poses.data());
  }
}
BENCHMARK(MergeAndSync);

void CreatureDrawAndSampling(benchmark::State& state) {
  ecs::App app;
  bench::monster_app(app);
  auto& list = app.world().resource_mut<actors::creature::Creatures>()->list;
  list = {{"walk", 0.0f, glm::vec3(10.0f, 0.0f, -20.0f), 0.0f, 1.0f, 0, MonsterKind::Strider},
          {"fly", 0.0f, glm::vec3(-5.0f, 9.0f, 4.0f), 1.0f, 1.0f, 1, MonsterKind::Matriarch}};
  app.update();
  if (!gltf::settle_scenes(app, std::chrono::seconds(60))) {
    state.SkipWithError("the monster models did not load");
    return;
  }
  app.update();
  app.update();
  ecs::World& world = app.world();
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.007f;
    auto& poses = world.resource_mut<actors::creature::Creatures>()->list;
    poses[0].clip_time = t;
    poses[1].clip_time = t;
    actors::creature::draw(world);
    animation::animate(world);
  }
}
BENCHMARK(CreatureDrawAndSampling)->Unit(benchmark::kMicrosecond);

}  // namespace
