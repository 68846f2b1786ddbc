// The engine's per-frame work before drawing, on a steady scene of 5,000 screen quads and 2,000 meshes
// (200 parents of 9 children each, plus 200 loose ones): transform propagation and frame extraction.
// Targets: no allocation at all in either once the scene is steady, extraction within 0.5 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/math/transform.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Every allocation of the process is counted; the benchmarks read the count around their frames.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

std::uint64_t allocations_so_far() { return allocations.load(std::memory_order_relaxed); }

namespace {

constexpr int kQuads = 5000;
constexpr int kParents = 200;
constexpr int kChildren = 9;
constexpr int kLoose = 200;

void build(ecs::World& world) {
  world.insert_resource(ecs::Time{});
  for (int i = 0; i < kQuads; ++i) {
    render::Sprite s;
    s.position = {float(i % 100) * 10.0f, float(i / 100) * 10.0f};
    s.size = {8.0f, 8.0f};
    s.z = i % 7;
    world.spawn(engine::ScreenSprite{s, true});
  }
  render::DrawItem item;
  const auto placed = [](float x, float y) {
    return math::Transform{glm::vec3(x, y, -10.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
  };
  for (int p = 0; p < kParents; ++p) {
    const ecs::Entity parent = world.spawn(placed(float(p), 0.0f), ecs::GlobalTransform{}, engine::Mesh3d{item, true});
    for (int c = 0; c < kChildren; ++c)
      world.spawn(placed(0.0f, float(c)), ecs::GlobalTransform{}, engine::Mesh3d{item, true}, ecs::Parent{parent});
  }
  for (int i = 0; i < kLoose; ++i) world.spawn(placed(float(i), -5.0f), ecs::GlobalTransform{}, engine::Mesh3d{item, true});
  render::Camera camera;
  world.spawn(engine::Camera{camera}, math::Transform{}, ecs::GlobalTransform{});
}

void BM_SteadyFrameExtraction(benchmark::State& state) {
  ecs::World world;
  build(world);
  render::Frame frame;
  for (int i = 0; i < 3; ++i) {  // the first frames size the lists
    ecs::propagate_transforms(world);
    engine::extract_frame_into(world, frame);
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    engine::extract_frame_into(world, frame);
    benchmark::DoNotOptimize(frame.sprites.data());
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
  state.counters["sprites"] = double(frame.sprites.size());
  state.counters["items"] = double(frame.items.size());
}
BENCHMARK(BM_SteadyFrameExtraction)->Unit(benchmark::kMicrosecond);

void BM_SteadyFramePropagation(benchmark::State& state) {
  ecs::World world;
  build(world);
  for (int i = 0; i < 3; ++i) ecs::propagate_transforms(world);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) ecs::propagate_transforms(world);
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_SteadyFramePropagation)->Unit(benchmark::kMicrosecond);

// The app's propagation of changes alone over the same steady scene: one frame's change-tick scan, with
// nothing to recompute (the full walk above recomputes every node).
void BM_SteadyFrameChangedPropagation(benchmark::State& state) {
  ecs::World world;
  build(world);
  std::vector<ecs::Entity> scratch;
  ecs::SystemTicks ticks{0, world.increment_change_tick()};
  ecs::propagate_changed_transforms(world, ticks, scratch);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    ticks = ecs::SystemTicks{ticks.this_run, world.increment_change_tick()};
    ecs::propagate_changed_transforms(world, ticks, scratch);
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_SteadyFrameChangedPropagation)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// For comparison: extraction into a new frame every time (every list allocated afresh).
void BM_FreshFrameExtraction(benchmark::State& state) {
  ecs::World world;
  build(world);
  ecs::propagate_transforms(world);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    render::Frame frame = engine::extract_frame(world);
    benchmark::DoNotOptimize(frame.sprites.data());
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_FreshFrameExtraction)->Unit(benchmark::kMicrosecond);

}  // namespace
