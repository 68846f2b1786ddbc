// The monster models' one-off and per-frame costs. Run with SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS
// to pin llvmpipe's threads on a shared machine).
// - instancing frame (per kind): what a monster's first coming adds to the dearest frame over a frame
//   that draws it (the scene instantiated, the model's first uploads and draw), within 5 ms;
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
#include "client/hunt_client/hunt_client.h"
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

// The stage both benches draw: daylight with a shadowing sun over a ground, the camera taking in both monsters.
void stage(ecs::World& world) {
  ui_layout::light_still_day(world, true);
  ui_layout::spawn_still_ground(world, glm::vec3(0.0f, -0.05f, 0.0f), glm::vec3(80.0f, 0.1f, 80.0f));
  ui_layout::spawn_still_camera(world, glm::vec3(34.0f, 14.0f, -40.0f), glm::vec3(-4.0f, 8.0f, 0.0f), 0.9f);
}

void draw_frame(render::Renderer& renderer, ecs::World& world) {
  ecs::propagate_transforms(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  render::render_frame(renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), SIZE);
  glFinish();  // llvmpipe renders lazily: wait for the pixels to be there
}

// Whether every skinned mesh in the stores (the model's) has its GPU copy.
bool model_resident(const render::Renderer& renderer, ecs::World& world) {
  const render::Store<render::Mesh>& meshes = world.resource<engine::Assets>().meshes;
  std::size_t skinned = 0;
  for (std::uint32_t i = 0; i < meshes.slots.size(); ++i) {
    const auto& slot = meshes.slots[i];
    if (!slot.value || slot.value->joints.empty()) continue;
    ++skinned;
    if (!render::mesh_resident(renderer, meshes, render::Handle<render::Mesh>{i, slot.generation})) return false;
  }
  return skinned > 0;
}

// One monster's first coming into a fresh application on `renderer`: the empty stage is drawn, then the
// monster is listed. The model decodes on its loader task while frames go on. A frame is the main
// thread's whole work: the update (the scene instantiated, its meshes, materials and images put in the
// stores) and the draw to its last pixel (the model's first uploads included), under the live hunt's
// upload budget. Measured from the listing until the model's meshes are on the GPU and kSteadyFrames
// after; none when that did not happen within the load limit.
struct Arrival {
  double dearest = 0.0;         // seconds, the dearest frame
  double dearest_update = 0.0;  // seconds, its update
  double steady = 0.0;          // seconds, the median frame once the monster is drawn
  double spread = 0.0;          // seconds, the dearest of those frames less their median: the host's jitter
};
std::optional<Arrival> arrive(render::Renderer& renderer, const CreaturePose& pose) {
  constexpr int kSteadyFrames = 5;
  render::set_upload_budget(renderer, hunt_client::PACED_UPLOAD_BYTES);
  ecs::App app;
  monster_app(app);
  stage(app.world());
  app.update();
  draw_frame(renderer, app.world());
  poses(app) = {pose};
  Arrival out;
  std::vector<double> steady;
  const Clock::time_point until = Clock::now() + LOAD_LIMIT;
  while (static_cast<int>(steady.size()) < kSteadyFrames && Clock::now() < until) {
    const bool ready = bound(app) && model_resident(renderer, app.world());
    const Clock::time_point start = Clock::now();
    app.update();
    const Clock::time_point updated = Clock::now();
    draw_frame(renderer, app.world());
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    if (ready) steady.push_back(took);
    if (took > out.dearest) {
      out.dearest = took;
      out.dearest_update = std::chrono::duration<double>(updated - start).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (static_cast<int>(steady.size()) < kSteadyFrames) return std::nullopt;
  std::nth_element(steady.begin(), steady.begin() + kSteadyFrames / 2, steady.end());
  out.steady = steady[kSteadyFrames / 2];
  out.spread = *std::max_element(steady.begin(), steady.end()) - out.steady;
  return out;
}

// Each time a fresh window and renderer: a first arrival builds the shader programs the stage and the
// model need (a one-off of the renderer's, not the model's: counter cold_ms, that arrival's dearest
// frame), an empty frame then lets every GPU copy go, and a second arrival in a fresh application (its
// own parse, scene, stores and uploads) is measured. Time: its dearest frame less its steady frame
// (counters dearest_ms, of which update_ms is the update, and steady_ms; spread_ms, the steady frames'
// dearest less their median, is what a loaded host's jitter alone adds).
void MonsterInstancingFrame(benchmark::State& state) {
  const CreaturePose pose = state.range(0) == 0 ? STRIDER : MATRIARCH;
  double cold = 0.0, dearest = 0.0, steady = 0.0, update = 0.0, spread = 0.0;
  for (auto _ : state) {
    std::string error;
    std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
    if (!rig) {
      state.SkipWithError(error.c_str());
      return;
    }
    const std::optional<Arrival> first = arrive(rig->renderer, pose);
    const engine::Assets none;
    render::render_frame(rig->renderer, {none.meshes, none.images, none.materials}, render::Frame{}, SIZE);
    const std::optional<Arrival> measured = first ? arrive(rig->renderer, pose) : std::nullopt;
    if (!measured) {
      state.SkipWithError("the monster's model was never instantiated, bound and uploaded");
      return;
    }
    state.SetIterationTime(std::max(measured->dearest - measured->steady, 0.0));
    cold += first->dearest;
    dearest += measured->dearest;
    steady += measured->steady;
    update += measured->dearest_update;
    spread += measured->spread;
  }
  const double ms = 1e3 / static_cast<double>(state.iterations());
  state.counters["cold_ms"] = cold * ms;
  state.counters["dearest_ms"] = dearest * ms;
  state.counters["steady_ms"] = steady * ms;
  state.counters["update_ms"] = update * ms;
  state.counters["spread_ms"] = spread * ms;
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
  stage(world);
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
  const auto draw = [&] { draw_frame(rig->renderer, world); };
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
