// The monster models' one-off and per-frame costs. Run with SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS
// to pin llvmpipe's threads on a shared machine).
// - instancing frame (per kind): the frame in which a decoded model's scene first becomes a monster's
//   visual, within 5 ms;
// - monsters drawn (arg 0: none, arg 1: the Strider and the Matriarch posed in view): a 960 x 540 frame
//   with a shadowing sun; the two monsters (each at the level of detail its distance picks, its shadow
//   a level coarser) add at most 6 ms (main and shadow passes) to the empty frame.
//   The counters give the mesh draws and triangles of the last frame, so both models are seen drawn.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client/actors/creature.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "engine/ui_layout/still.h"
#include "monster_app.h"

namespace {

using Clock = std::chrono::steady_clock;
using actors::creature::CreaturePose;

constexpr glm::uvec2 SIZE{960, 540};
constexpr auto LOAD_LIMIT = std::chrono::seconds(60);

const CreaturePose STRIDER{"walk", 0.8f, glm::vec3(0.0f, 0.0f, -2.0f), 0.0f, 1.0f, 0, MonsterKind::Strider};
const CreaturePose MATRIARCH{"fly", 0.4f, glm::vec3(-12.0f, 10.0f, -14.0f), 1.0f, 1.0f, 1, MonsterKind::Matriarch};

using bench::monster_app;

std::vector<CreaturePose>& poses(ecs::App& app) { return app.world().resource_mut<actors::creature::Creatures>()->list; }

// Whether the listed monster's visual is bound to its model's animation player (instantiated and found).
bool bound(ecs::App& app) {
  bool found = false;
  app.world().query<const actors::creature::CreatureVisual>().each(
      [&](const actors::creature::CreatureVisual& v) { found = found || v.player.has_value(); });
  return found;
}

// A fresh application each time: the model decodes on its loader task while frames go on; the dearest
// frame from the listing until the visual is bound is the one that instantiates the scene and makes the
// model's meshes, materials and images.
void MonsterInstancingFrame(benchmark::State& state) {
  const CreaturePose pose = state.range(0) == 0 ? STRIDER : MATRIARCH;
  for (auto _ : state) {
    ecs::App app;
    monster_app(app);
    poses(app) = {pose};
    double dearest = 0.0;
    const Clock::time_point until = Clock::now() + LOAD_LIMIT;
    while (!bound(app) && Clock::now() < until) {
      const Clock::time_point start = Clock::now();
      app.update();
      dearest = std::max(dearest, std::chrono::duration<double>(Clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!bound(app)) {
      state.SkipWithError("the monster's visual was never instantiated and bound");
      return;
    }
    state.SetIterationTime(dearest);
  }
}
BENCHMARK(MonsterInstancingFrame)->ArgName("kind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void MonstersDrawn(benchmark::State& state) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  ecs::App app;
  monster_app(app);
  ecs::World& world = app.world();
  ui_layout::light_still_day(world, true);
  ui_layout::spawn_still_ground(world, glm::vec3(0.0f, -0.05f, 0.0f), glm::vec3(80.0f, 0.1f, 80.0f));
  ui_layout::spawn_still_camera(world, glm::vec3(34.0f, 14.0f, -40.0f), glm::vec3(-4.0f, 8.0f, 0.0f), 0.9f);
  const bool monsters = state.range(0) == 1;
  if (monsters) {
    poses(app) = {STRIDER, MATRIARCH};
    app.update();
    if (!gltf::settle_scenes(app, LOAD_LIMIT)) {
      state.SkipWithError("the monster models did not load");
      return;
    }
  }
  app.update();
  const auto draw = [&] {
    ecs::propagate_transforms(world);
    const engine::Assets& assets = world.resource<engine::Assets>();
    render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), SIZE);
    glFinish();  // llvmpipe renders lazily: wait for the pixels to be there
  };
  draw();  // uploads and programs
  draw();
  float t = 0.0f;
  for (auto _ : state) {
    state.PauseTiming();
    t += 0.007f;
    for (CreaturePose& p : poses(app)) p.clip_time = t;
    app.update();
    state.ResumeTiming();
    draw();
  }
  const auto shading = render::last_pass_count(rig->renderer, render::DrawPass::Shading);
  const auto shadow = render::last_pass_count(rig->renderer, render::DrawPass::Shadow);
  const auto prepass = render::last_pass_count(rig->renderer, render::DrawPass::Prepass);
  state.counters["shading_draws"] = shading.draws;
  state.counters["shading_triangles"] = static_cast<double>(shading.triangles);
  state.counters["shadow_triangles"] = static_cast<double>(shadow.triangles);
  state.counters["prepass_triangles"] = static_cast<double>(prepass.triangles);
  if (const char* out = std::getenv("VANTOR_BENCH_STILL")) {
    if (monsters) render::write_png(out, render::read_pixels(rig->renderer), error);
  }
}
BENCHMARK(MonstersDrawn)->ArgName("monsters")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
