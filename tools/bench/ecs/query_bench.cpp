// Query iteration against the plain loop it stands in for: one million entities with a position and a
// velocity, integrated once per iteration. Target: the query within twice the plain loop's time.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/ecs/ecs.h"

namespace {

constexpr int ENTITY_COUNT = 1'000'000;
constexpr float DT = 1.0f / 144.0f;

struct Position {
  float x = 0, y = 0, z = 0;
};
struct Velocity {
  float x = 1, y = 2, z = 3;
};

void plain_struct_of_arrays(benchmark::State& state) {
  std::vector<Position> pos(ENTITY_COUNT);
  std::vector<Velocity> vel(ENTITY_COUNT);
  for (auto _ : state) {
    for (std::size_t i = 0; i < pos.size(); ++i) {
      pos[i].x += vel[i].x * DT;
      pos[i].y += vel[i].y * DT;
      pos[i].z += vel[i].z * DT;
    }
    benchmark::DoNotOptimize(pos.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ENTITY_COUNT);
}
BENCHMARK(plain_struct_of_arrays)->Unit(benchmark::kMillisecond);

void fill(ecs::World& world) {
  for (int i = 0; i < ENTITY_COUNT; ++i) world.spawn(Position{}, Velocity{});
}

void query_in_system(benchmark::State& state) {
  ecs::World world;
  fill(world);
  ecs::System integrate = ecs::make_system([](ecs::Query<Position, const Velocity> q) {
    q.each([](ecs::Mut<Position> p, const Velocity& v) {
      Position& w = *p;
      w.x += v.x * DT;
      w.y += v.y * DT;
      w.z += v.z * DT;
    });
  });
  for (auto _ : state) {
    ecs::run_system(integrate, world);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ENTITY_COUNT);
}
BENCHMARK(query_in_system)->Unit(benchmark::kMillisecond);

// With a third component on half the entities and a Without filter: the lookups off the driving pool.
void query_with_filter(benchmark::State& state) {
  struct Frozen {};
  ecs::World world;
  fill(world);
  int i = 0;
  for (ecs::Entity e : world.all_entities())
    if (i++ % 2) world.insert(e, Frozen{});
  ecs::System integrate = ecs::make_system([](ecs::Query<Position, const Velocity, ecs::Without<Frozen>> q) {
    q.each([](ecs::Mut<Position> p, const Velocity& v) {
      Position& w = *p;
      w.x += v.x * DT;
      w.y += v.y * DT;
      w.z += v.z * DT;
    });
  });
  for (auto _ : state) {
    ecs::run_system(integrate, world);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ENTITY_COUNT);
}
BENCHMARK(query_with_filter)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Despawning entities that each carry an observer of their own: a despawn should cost what its own
// observers cost, however many others exist. Target: 20,000 in at most 5 ms.
struct Poke {};

void despawn_observed(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<ecs::World>();
    std::vector<ecs::Entity> entities;
    entities.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const ecs::Entity e = world->spawn(Position{});
      world->add_observer(ecs::type_index<Poke>(), e, ecs::make_system([](ecs::Trigger<Poke>) {}));
      entities.push_back(e);
    }
    state.ResumeTiming();
    for (const ecs::Entity e : entities) world->despawn(e);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(despawn_observed)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
