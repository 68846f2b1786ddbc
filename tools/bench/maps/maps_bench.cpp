// The layout maps' scenes: building one (kit, set pieces, scenery, model root and paints) and drawing it
// from its overview camera at 960 x 540 with a shadowing sun, the kit model loaded and dressed. Counters:
// mesh entities drawn, those casting shadows, triangles. Run with SDL_VIDEODRIVER=offscreen and
// LP_NUM_THREADS set on a shared machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "client/maps/models.h"
#include "client/maps/scene.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 kSize{960, 540};

void build_into(ecs::App& app, MapId map, bool classic) {
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  maps::build_map_scene(commands, *app.world().resource_mut<engine::Assets>(), classic, map);
  queue.apply(app.world());
}

void BM_BuildMap(benchmark::State& state) {
  const auto map = static_cast<MapId>(state.range(0));
  for (auto _ : state) {
    ecs::App app;
    app.insert_resource(engine::Assets{});
    build_into(app, map, false);
    benchmark::DoNotOptimize(app.world().entity_count());
  }
  state.SetLabel(std::string(maps::slug(map)));
}

void BM_DrawMap(benchmark::State& state) {
  const auto map = static_cast<MapId>(state.range(0));
  std::string error;
  static std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  ecs::App app;
  app.insert_resource(engine::Assets{});
  maps::kit::install(app);
  build_into(app, map, false);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app.world().query<const maps::kit::MapKit, ecs::Without<gltf::SceneSpawned>>().count() > 0 &&
         std::chrono::steady_clock::now() < until) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  app.update();
  ecs::World& world = app.world();
  world.insert_resource(engine::AmbientLight{render::kWhite, 400.0f});
  render::DirectionalLight sun;
  sun.illuminance = 19000.0f;
  sun.shadows = true;
  const math::Transform sun_at{glm::vec3(0.0f),
                               glm::angleAxis(-0.85f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.45f, glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  world.spawn(engine::DirectionalLight{sun}, sun_at, ecs::GlobalTransform{math::to_matrix(sun_at)});
  render::Camera camera;
  camera.projection = render::Perspective{1.0f, 0.05f, 800.0f};
  const math::Transform eye = maps::overview_camera(map);
  world.spawn(engine::Camera{camera}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::Frame frame = engine::extract_frame(world);
  double meshes = 0, casting = 0, triangles = 0;
  world.query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) {
    ++meshes;
    casting += m.item.casts_shadows;
    if (const render::Mesh* mesh = assets.meshes.get(m.item.mesh)) triangles += static_cast<double>(mesh->indices.size() / 3);
  });
  render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, frame, kSize);  // uploads
  for (auto _ : state) {
    render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, frame, kSize);
    render::Pixels pixels = render::read_pixels(rig->renderer);  // waits for the frame
    benchmark::DoNotOptimize(pixels);
  }
  state.counters["meshes"] = meshes;
  state.counters["casting"] = casting;
  state.counters["triangles"] = triangles;
  state.SetLabel(std::string(maps::slug(map)));
}

void layout_maps(benchmark::internal::Benchmark* b) {
  for (int m = 1; m <= 12; ++m) b->Arg(m);
}

BENCHMARK(BM_BuildMap)->Apply(layout_maps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMap)->Apply(layout_maps)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
