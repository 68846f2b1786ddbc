// Arena query speed: shot traces and ray casts through the box grid against the plain scan of every box,
// and walking-physics steps. Target: a shot ray against any map well under 1 us.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

#include "game/arena/courtyard.h"
#include "game/maps/assembly.h"
#include "game/simulation/walk_physics.h"
#include "game/world/arena.h"

namespace {

struct Ray {
  glm::vec3 origin;
  glm::vec3 direction;
};

// Eye-height rays across the playable square, as shots and sight lines go.
std::vector<Ray> sample_rays(const world::Arena& arena) {
  // The fixed seed gives the same rays for the same arena size within one build, so the grid and
  // plain scan runs trace the same set.
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> x(-arena.hx, arena.hx), z(-arena.hz, arena.hz), y(0.5f, 4.0f);
  std::normal_distribution<float> n(0.0f, 1.0f);
  std::vector<Ray> rays;
  // The count must stay a power of two and agree with the mask 1023 used in the timed loops.
  for (int i = 0; i < 1024; ++i) {
    // Scaling the vertical part by 0.15 keeps most rays near level, and normalizing makes every
    // direction unit length.
    rays.push_back({{x(rng), y(rng), z(rng)}, glm::normalize(glm::vec3(n(rng), 0.15f * n(rng), n(rng)))});
  }
  return rays;
}

// The numbers here must match the order of ARENA_NAMES, which the benchmarks index with the same
// argument to label their results.
world::Arena arena_for(int which) {
  switch (which) {
    case 0:
      return arena::courtyard_arena(true);
    case 1:
      return maps::build_arena(MapId::GrandCourtyard);
    default:
      return maps::build_arena(MapId::LanternWilds);
  }
}

const char* const ARENA_NAMES[] = {"courtyard", "grand_courtyard", "lantern_wilds"};

void shot_trace(benchmark::State& state) {
  const world::Arena grid = arena_for(static_cast<int>(state.range(0)));
  // The second argument picks the variant: 1 traces the arena as built, 0 its plain scan copy.
  // Both are made before the loop, so building them is not timed.
  const world::Arena arena = state.range(1) ? grid : world::plain_scan_copy(grid);
  const std::vector<Ray> rays = sample_rays(arena);
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division: after ray 1023, i is 1024 and the mask gives 0.
    const Ray& r = rays[i++ & 1023];
    benchmark::DoNotOptimize(arena.trace_shot(r.origin, r.direction, 250.0f));
  }
  state.SetLabel(std::string(ARENA_NAMES[state.range(0)]) + (state.range(1) ? " grid" : " plain scan"));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The median time of one shot trace over the sample rays (each timed alone, clock overhead included).
void shot_trace_median(benchmark::State& state) {
  const world::Arena arena = arena_for(static_cast<int>(state.range(0)));
  const std::vector<Ray> rays = sample_rays(arena);
  std::vector<double> nanoseconds(rays.size());
  for (auto _ : state) {
    // One benchmark iteration is a whole pass over 1024 rays, so the time the library reports is
    // per pass, while the counter below is per ray.
    for (std::size_t i = 0; i < rays.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(arena.trace_shot(rays[i].origin, rays[i].direction, 250.0f));
      // Every pass overwrites the same slots, so the median describes the last pass, not the whole
      // run.
      nanoseconds[i] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
  }
  // A full sort is not needed: this places the element of rank 512 where a sort would. With 1024
  // values that is the upper of the two middle ones.
  std::nth_element(nanoseconds.begin(), nanoseconds.begin() + nanoseconds.size() / 2, nanoseconds.end());
  state.counters["median_ns"] = nanoseconds[nanoseconds.size() / 2];
  state.SetLabel(ARENA_NAMES[state.range(0)]);
}

void ray_cast(benchmark::State& state) {
  const world::Arena grid = arena_for(static_cast<int>(state.range(0)));
  const world::Arena arena = state.range(1) ? grid : world::plain_scan_copy(grid);
  const std::vector<Ray> rays = sample_rays(arena);
  std::size_t i = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 1023];
    benchmark::DoNotOptimize(arena.ray_cast(r.origin, r.direction, 250.0f, true));
  }
  state.SetLabel(std::string(ARENA_NAMES[state.range(0)]) + (state.range(1) ? " grid" : " plain scan"));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void walk_step(benchmark::State& state) {
  const world::Arena arena = arena_for(static_cast<int>(state.range(0)));
  simulation::Fighter f;
  f.feet = arena.side_spawns[0];
  simulation::FighterInput in;
  in.move_forward = 1.0f;
  in.move_right = 0.3f;
  std::uint64_t n = 0;
  // The fighter is carried from step to step, so each step starts from where the last one left the
  // body.
  for (auto _ : state) {
    // Wander: turn a little every step so the body keeps meeting walls, ramps and boxes.
    f.yaw += 0.002f;
    // The counter is raised before the test, so the first jump comes on step 200 and then once
    // every 200 steps.
    in.jump = (++n % 200) == 0;
    simulation::walk_physics(f, in, arena, simulation::STEP_SECONDS);
    benchmark::DoNotOptimize(f);
  }
  state.SetLabel(ARENA_NAMES[state.range(0)]);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Three arenas times two variants make six cases, each run five times and reported as aggregates.
BENCHMARK(shot_trace)->ArgsProduct({{0, 1, 2}, {0, 1}})->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(shot_trace_median)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(ray_cast)->ArgsProduct({{0, 1, 2}, {0, 1}})->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(walk_step)->Arg(0)->Arg(1)->Arg(2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
