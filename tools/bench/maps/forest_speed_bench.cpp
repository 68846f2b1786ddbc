// lantern_wilds' fixed costs beside its scene: one frame of the forest's look with nothing in the world
// (its baked sky and image-based light, its sun and fog, bloom, grade and FXAA at 960 x 540 under the LOW
// settings; target: at most 10 ms), and one frame of every forest system the game schedules (dress, the
// forest's light, the cameras' look, the lanterns' breathing, the motes' drift and the den birds' flock)
// over the whole built scene (target: at most 0.1 ms a frame together). Run with
// SDL_VIDEODRIVER=offscreen and LP_NUM_THREADS set on a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "client/forest_look/look.h"
#include "client/maps/forest.h"
#include "client/maps/forest_dens.h"
#include "client/maps/forest_life.h"
#include "client/maps/scene.h"
#include "client/tonemap/single_tonemap.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"
#include "run_self.h"

namespace {

constexpr glm::uvec2 kLookSize{960, 540};
constexpr auto kFrameStep = std::chrono::microseconds(16'667);

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A world camera at the start looking toward the halo with the forest's fog, under the forest's LOW look
// when `look`.
render::Camera start_camera(ecs::World& world, bool look = true) {
  const maps::forest::ForestView& v = maps::forest::forest_views()[0];
  render::Camera camera;
  camera.projection = render::Perspective{v.fov, 0.05f, 350.0f};
  camera.fog = maps::forest::forest_distance_fog();
  camera.fxaa = true;
  if (!look) return camera;
  const maps::forest_look::ForestSkyImages sky =
      maps::forest_look::make_sky_images(world.resource_mut<engine::Assets>().bypass().images);
  maps::forest_look::put_world_look(camera, sky, Quality::Low, Shadows::Low);
  return camera;
}

// Whole frames (waited for) over an empty world, of the forest's look (arg 1) or of a camera with only the
// fog and FXAA (arg 0, what the look adds is the difference): "median_ms" their median, "draws" what the
// renderer still submits.
void BM_ForestEmptyLook(benchmark::State& state) {
  const bool look = state.range(0) != 0;
  ui_layout::StillRig* const rig = bench_maps::low_look_rig(state);
  if (!rig) return;
  ecs::App app;
  app.insert_resource(engine::Assets{});
  ecs::World& world = app.world();
  maps::forest::stage_light(world, false);
  const math::Transform eye = maps::forest::view_transform(maps::forest::forest_views()[0]);
  world.spawn(engine::Camera{start_camera(world, look)}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::AssetRefs refs{assets.meshes, assets.images, assets.materials};
  render::render_frame(rig->renderer, refs, engine::extract_frame(world), kLookSize);
  render::read_pixels(rig->renderer);
  std::vector<double> frames;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    render::render_frame(rig->renderer, refs, engine::extract_frame(world), kLookSize);
    render::Pixels pixels = render::read_pixels(rig->renderer);
    benchmark::DoNotOptimize(pixels);
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["median_ms"] = median(frames);
  state.counters["draws"] = render::last_draw_calls(rig->renderer);
  state.SetLabel(look ? "start LOW, no scene" : "start, fog and FXAA only, no scene");
}

// Frames of the forest look plugin's systems over the built lantern_wilds scene with one world camera,
// the game clock moving a 60 Hz frame each; the first frames (the scans decoded, the detail materials
// made, the look put on the camera) are run before timing. "birds" and "motes" count what flock and drift
// move each frame.
void BM_ForestSystems(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_plugins(maps::forest_look::ForestLookPlugin{});
  ecs::World& world = app.world();
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    maps::build_map_scene(commands, *world.resource_mut<engine::Assets>(), true, MapId::LanternWilds);
    queue.apply(world);
  }
  maps::forest::stage_light(world, false);
  Settings settings;
  settings.map = MapId::LanternWilds;
  app.insert_resource(settings);
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(kFrameStep));
  const math::Transform eye = maps::forest::view_transform(maps::forest::forest_views()[0]);
  world.spawn(engine::Camera{start_camera(world)}, WorldCamera{}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  for (int i = 0; i < 3; ++i) app.update();
  for (auto _ : state) app.update();
  state.counters["birds"] = static_cast<double>(world.query<const maps::forest_dens::DenBird>().count());
  state.counters["motes"] = static_cast<double>(world.query<const maps::forest_life::Mote>().count());
  state.SetLabel("lantern_wilds, one world camera");
}

BENCHMARK(BM_ForestEmptyLook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ForestSystems)->Unit(benchmark::kMicrosecond);

}  // namespace
