// The per-frame visibility work of a crowded scene: 5,000 meshes culled against four views into their
// draw lists, the drawn set handed back and written into each entity's ViewVisibility.
// Target: 0.3 ms a frame, no allocation once steady.
#include <benchmark/benchmark.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/view_lists.h"

std::uint64_t allocations_so_far();  // extract_bench.cpp counts every operator new

namespace {

constexpr int kEntities = 5000;
constexpr int kViews = 4;
constexpr glm::uvec2 kTarget{1920, 1080};

void BM_ViewListsAndVisibility(benchmark::State& state) {
  ecs::World world;
  world.init_resource<engine::DrawnEntities>();
  std::vector<render::CullItem> items;
  std::vector<ecs::Entity> entities;
  for (int i = 0; i < kEntities; ++i) {
    // A 100 m square of meshes half a metre across, some on a second layer.
    const glm::vec3 at(float(i % 71) * 1.4f - 50.0f, float(i % 5), float(i / 71) * 1.4f - 50.0f);
    render::CullItem item{at, 0.5f, i % 9 == 0 ? 2u : 1u, i % 97 != 0};
    items.push_back(item);
    entities.push_back(world.spawn(engine::Mesh3d{}, ecs::GlobalTransform{}));
  }
  std::vector<render::Planes> views;
  for (int v = 0; v < kViews; ++v) {
    render::Camera camera;
    camera.layers = v == 3 ? 3u : 1u;
    const float yaw = float(v) * 1.5707963f;
    camera.world = math::to_matrix({glm::vec3(0, 2, 0), glm::angleAxis(yaw, glm::vec3(0, 1, 0)), glm::vec3(1.0f)});
    views.push_back(render::camera_planes(camera, kTarget));
  }
  ecs::System mark = ecs::make_system(engine::mark_view_visibility);
  std::vector<std::uint32_t> list;
  std::vector<render::ItemDraw> draws(items.size());
  const auto frame = [&] {
    std::fill(draws.begin(), draws.end(), render::ItemDraw::NotDrawn);
    for (int v = 0; v < kViews; ++v) {
      render::list_view_items(items, views[v], v == 3 ? 3u : 1u, list);
      for (const std::uint32_t i : list) draws[i] = render::ItemDraw::Drawn;
    }
    engine::collect_drawn(entities, draws, world.resource_mut<engine::DrawnEntities>().bypass().entities);
    ecs::run_system(mark, world);
  };
  for (int i = 0; i < 3; ++i) frame();  // the first frames add the components and size the lists
  const std::uint64_t before = allocations_so_far();
  for (auto _ : state) frame();
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations_so_far() - before) / double(state.iterations()));
  state.counters["drawn"] = double(world.resource<engine::DrawnEntities>().entities.size());
}
BENCHMARK(BM_ViewListsAndVisibility)->Unit(benchmark::kMicrosecond);

}  // namespace
