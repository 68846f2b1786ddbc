// The first-person layer alone: the view model with the chosen rifle's model held at rest, gloved hands on
// it, drawn by the gun camera (weapon layer only) at 720p, each frame waited for. Target on llvmpipe: 8 ms
// for the layer ("layer_ms": the frame less its bare twin's clear, tonemapping and copy to the window).
// Row 0 draws the procedural gloves and sleeves, row 1 the glTF gloves and the outfit's arms over them.
// Run with SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS to pin llvmpipe's threads on a shared machine).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "client/rifle/animate.h"
#include "client/rifle/parts.h"
#include "client/rifle/presented_model.h"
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

// The milliseconds of one frame drawn and waited for.
double timed_frame(ui_layout::StillRig& rig, const render::AssetRefs& refs, const render::Frame& frame) {
  const auto start = std::chrono::steady_clock::now();
  render::render_frame(rig.renderer, refs, frame, FRAME_SIZE);
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// "median_ms" the median frame; "frame_ms" the median of the same frame without the layer's items and
// "layer_ms" the median of what the items add to it, each frame measured next to its bare twin (the
// layer's own cost, which the target is for); "draws" and "triangles" those of a frame.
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
  std::vector<double> frames, bare_frames, layer;
  for (auto _ : state) {
    state.PauseTiming();  // taken right before, so that both see the same load on a shared machine
    const double without = timed_frame(*rig, refs, bare);
    state.ResumeTiming();
    const double with = timed_frame(*rig, refs, frame);
    frames.push_back(with);
    bare_frames.push_back(without);
    layer.push_back(with - without);
  }
  for (const std::string& e : render::renderer_errors(rig->renderer)) state.SkipWithError(e.c_str());
  state.counters["median_ms"] = median(frames);
  state.counters["frame_ms"] = median(bare_frames);
  state.counters["layer_ms"] = median(layer);
  state.counters["draws"] = render::last_draw_calls(rig->renderer);
  state.counters["triangles"] = static_cast<double>(render::last_triangles(rig->renderer));
}
BENCHMARK(first_person_layer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
