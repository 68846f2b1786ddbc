// The first-person layer alone: the view model with the chosen rifle's model held at rest, gloved hands on
// it, drawn by the gun camera (weapon layer only) at 720p, each frame waited for. Target on llvmpipe: 8 ms
// for the layer ("layer_ms": the frame less its bare twin's clear, tonemapping and copy to the window).
// Row 0 draws the procedural gloves and sleeves, row 1 the glTF gloves and the outfit's arms over them.
// Run with SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS to pin llvmpipe's threads on a shared machine).
// "layer_cpu_ms" is the processor time the layer costs all of the process's threads (llvmpipe's included):
// on a loaded machine it moves far less than the wall-clock figures.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "client/rifle/animate.h"
#include "client/rifle/parts.h"
#include "client/rifle_models/presented_model.h"
#include "client/rifle/spawn.h"
#include "client/view_arms/view_arms.h"
#include "client/view_gloves/view_gloves.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 FRAME_SIZE{1280, 720};
constexpr float GUN_FOV = 0.7853982f;
constexpr auto LOAD_LIMIT = std::chrono::seconds(30);

// The gun camera's world: the view model, the chosen rifle's model and the held rifle's motion, lit by a
// sun on the weapon layer; with `dressed`, the glTF gloves and arms (no render world gates them: always warm).
void build(ecs::App& app, bool dressed) {
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  Settings settings;
  settings.rifle_model = rifle_models::DEFAULT_RIFLE;
  app.insert_resource(settings);
  app.insert_resource(HeldMotion{});
  app.insert_resource(rifle::ViewArmJoints{});
  app.insert_resource(rifle::ViewGloveRig{});
  app.init_resource<rifle_models::ModelPose>();
  app.init_resource<rifle_models::ActiveModel>();
  app.add_systems(ecs::Update, ecs::systems(rifle_models::sync_model, rifle_models::prepare_models, rifle::animate,
                                            rifle_models::drive_model)
                                   .chain()
                                   .after(&gltf::spawn_scenes));
  if (dressed) {
    app.insert_resource(view_gpu::ViewGpu{std::make_shared<view_gpu::ViewGpuShared>()});
    actors::view_gloves::install(app);
    actors::view_arms::install(app);
  }
  ecs::World& w = app.world();
  w.resource_mut<simulation::Simulation>()->fighters[0].grounded = true;
  ui_layout::light_still_day(w, false, WEAPON_LAYER);
  render::Camera c;
  c.projection = render::Perspective{GUN_FOV, 0.01f, 50.0f};
  c.layers = WEAPON_LAYER;
  const ecs::Entity gun =
      w.spawn(engine::Camera{c}, engine::RenderLayers{WEAPON_LAYER}, math::Transform{}, ecs::GlobalTransform{});
  app.add_systems(ecs::Startup, [gun](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    rifle::spawn_view_model(commands, *assets, gun);
  });
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The processor time of all the process's threads so far, in milliseconds.
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct FrameCost {
  double wall_ms = 0.0;
  double cpu_ms = 0.0;
};

// The milliseconds of one frame drawn and waited for, on the clock and in processor time.
FrameCost timed_frame(ui_layout::StillRig& rig, const render::AssetRefs& refs, const render::Frame& frame) {
  const double cpu_start = process_cpu_ms();
  const auto start = std::chrono::steady_clock::now();
  render::render_frame(rig.renderer, refs, frame, FRAME_SIZE);
  glFinish();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
          process_cpu_ms() - cpu_start};
}

// "median_ms" the median frame; "frame_ms" the median of the same frame without the layer's items and
// "layer_ms" the median of what the items add to it, each frame measured next to its bare twin (the
// layer's own cost, which the target is for), "layer_cpu_ms" the median processor time it adds; "draws" and
// "triangles" those of a frame, and the triangles of its depth prepass and of its shading pass apart.
void first_person_layer(benchmark::State& state) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  ecs::App app;
  build(app, state.range(0) != 0);
  if (!gltf::settle_scenes(app, LOAD_LIMIT)) {
    state.SkipWithError("the rifle, glove or arms model did not load");
    return;
  }
  app.update();  // the spawned scenes prepared and posed
  rifle_models::show_ocular(app.world());
  ecs::World& world = app.world();
  ecs::propagate_transforms(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::AssetRefs refs{assets.meshes, assets.images, assets.materials};
  const render::Frame frame = engine::extract_frame(world);
  render::render_frame(rig->renderer, refs, frame, FRAME_SIZE);  // uploads and programs before timing
  glFinish();
  // The same frame without the layer's items: the camera's clear, the tonemapping and the copy to the
  // window, which every frame pays once whatever its cameras draw (in the game the world camera's).
  render::Frame bare = frame;
  bare.items.clear();
  std::vector<double> frames, bare_frames, layer, layer_cpu;
  for (auto _ : state) {
    state.PauseTiming();  // taken right before, so that both see the same load on a shared machine
    const FrameCost without = timed_frame(*rig, refs, bare);
    state.ResumeTiming();
    const FrameCost with = timed_frame(*rig, refs, frame);
    frames.push_back(with.wall_ms);
    bare_frames.push_back(without.wall_ms);
    layer.push_back(with.wall_ms - without.wall_ms);
    layer_cpu.push_back(with.cpu_ms - without.cpu_ms);
  }
  for (const std::string& e : render::renderer_errors(rig->renderer)) state.SkipWithError(e.c_str());
  state.counters["median_ms"] = median(frames);
  state.counters["frame_ms"] = median(bare_frames);
  state.counters["layer_ms"] = median(layer);
  state.counters["layer_cpu_ms"] = median(layer_cpu);
  state.counters["draws"] = render::last_draw_calls(rig->renderer);
  state.counters["triangles"] = static_cast<double>(render::last_triangles(rig->renderer));
  state.counters["prepass_triangles"] =
      static_cast<double>(render::last_pass_count(rig->renderer, render::DrawPass::Prepass).triangles);
  state.counters["shading_triangles"] =
      static_cast<double>(render::last_pass_count(rig->renderer, render::DrawPass::Shading).triangles);
}
BENCHMARK(first_person_layer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
