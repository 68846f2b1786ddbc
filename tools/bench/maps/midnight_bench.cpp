// The night city's build: every mesh, material, batch and spawn of midnight::build, with the backdrop
// and sign pictures and the generated textures made beforehand (they are made once a run). The eight
// panel maps are decoded at every build: BM_PanelMaps is that share, and the build without it targets
// 50 ms. Its motion: one run of midnight::animate over the built city's hologram and eight cars, ten
// hours into the game. Target: 5 us. The courtyard's frame as the game draws it (see
// BM_CourtyardFrame). Target: 33.3 ms at LOW.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/level_surfaces/textures.h"
#include "client/maps/scene.h"
#include "client/midnight/animate.h"
#include "client/midnight/build.h"
#include "client/city_signs/city_signs.h"
#include "client/midnight/panels.h"
#include "client/midnight/sky.h"
#include "client/midnight_look/stills.h"
#include "client/tonemap/single_tonemap.h"
#include "engine/ecs/hierarchy.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"
#include "game/maps/assembly.h"
#include "game/simulation/simulation.h"
#include "run_self.h"

namespace {

void BM_MidnightBuild(benchmark::State& state) {
  midnight::decode_backdrop_pictures();
  city_signs::decode_picture();
  level_surfaces::make_noise_fields();
  for (auto _ : state) {
    ecs::App app;
    engine::Assets assets;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    midnight::build(commands, assets);
    queue.apply(app.world());
    benchmark::DoNotOptimize(app.world().entity_count());
  }
  state.SetLabel("courtyard, panel maps decoded");
}

// The panel maps decoded on their eight threads, added to the stores and made into three materials.
void BM_PanelMaps(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets assets;
    benchmark::DoNotOptimize(midnight::panels::load(assets.materials, assets.images));
  }
}

BENCHMARK(BM_MidnightBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelMaps)->Unit(benchmark::kMillisecond);

void BM_MidnightAnimate(benchmark::State& state) {
  ecs::World world;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  midnight::build(commands, assets);
  queue.apply(world);
  ecs::Time time;
  time.elapsed = std::chrono::hours(10);
  world.insert_resource(time);
  world.insert_resource(ViewState{.menu_open = true});
  ecs::System animate = ecs::make_system(midnight::animate);
  for (auto _ : state) {
    ecs::run_system(animate, world);
    world.resource_mut<ecs::Time>()->elapsed += std::chrono::microseconds(6944);
  }
  state.SetLabel("hologram and 8 cars");
}

BENCHMARK(BM_MidnightAnimate)->Unit(benchmark::kMicrosecond);

constexpr glm::uvec2 kFrameSize{960, 540};
constexpr int kStageFrames = 7;

// Where the frame is seen from: the overview camera with the menu open (the hologram shows), or the
// first start of side A at standing eye height, looking over the plaza's middle.
math::Transform courtyard_eye(bool spawn) {
  if (!spawn) return maps::overview_camera(MapId::Courtyard);
  const glm::vec3 feet = maps::build_arena(MapId::Courtyard).starts[0].front();
  const glm::vec3 eye = feet + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f);
  return math::looking_at(eye, glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f));
}

// The processor time of the whole process so far (the rasteriser's threads included), in milliseconds.
double process_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The courtyard's frame at 960 x 540 with the real FUTURE look (bloom, screen-space reflections, FXAA at
// LOW, both cameras), from the overview with the menu open (arg 0: 0) or spawn A (1), under the LOW (arg
// 1: 0) or HIGH (1) settings. Each iteration is one whole frame, waited for; "median_ms" the median
// frame, "work_ms" the median processor time of the whole process in a frame (the rasteriser's threads
// included: steadier than the wall time on a loaded machine), "draws" the draw commands and "triangles"
// the triangles of a frame (all passes), "<pass>_draws" and "<pass>_tris" the mesh draws and triangles
// of its shadow, prepass and shading passes, "shadow_kept" the shadow map layers a frame kept as the one
// before drew them (the view and the world stand still). Then a few frames timed stage by stage ("<stage>_ms",
// medians), each stage waited for at its end, "readback_ms" the picture's reading back, and of the last
// of them "lamp_tiles" the screen tiles with lamp lists and "opaque_lamps" and "front_lamps" the lamps
// their opaque and front lists hold.
void BM_CourtyardFrame(benchmark::State& state) {
  const bool spawn = state.range(0) != 0, high = state.range(1) != 0;
  std::string error;
  static std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  static const midnight_look::Shaders shaders = midnight_look::register_shaders(rig->renderer);
  render::set_tonemap_lut(rig->renderer, tonemap::lut_image());
  render::set_anisotropy_limit(rig->renderer, tonemap::anisotropy_limit(high ? Quality::High : Quality::Low));
  render::set_mip_blending(rig->renderer, tonemap::mip_blending(high ? Quality::High : Quality::Low));
  render::set_shadow_one_tap(rig->renderer, !high);
  ecs::World world;
  midnight_look::stage(world, shaders, high, !spawn, courtyard_eye(spawn));
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::AssetRefs refs{assets.meshes, assets.images, assets.materials};
  const render::Frame frame = engine::extract_frame(world);
  render::render_frame(rig->renderer, refs, frame, kFrameSize);  // uploads and programs before timing
  render::read_pixels(rig->renderer);
  std::vector<double> frames, work;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double work_start = process_ms();
    render::render_frame(rig->renderer, refs, engine::extract_frame(world), kFrameSize);
    benchmark::DoNotOptimize(render::read_pixels(rig->renderer));
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    work.push_back(process_ms() - work_start);
  }
  state.counters["median_ms"] = median(frames);
  state.counters["work_ms"] = median(work);
  state.counters["draws"] = render::last_draw_calls(rig->renderer);
  state.counters["triangles"] = static_cast<double>(render::last_triangles(rig->renderer));
  state.counters["shadow_kept"] = render::last_kept_shadow_layers(rig->renderer);
  constexpr std::pair<render::DrawPass, const char*> kPasses[] = {
      {render::DrawPass::Shadow, "shadow"}, {render::DrawPass::Prepass, "prepass"}, {render::DrawPass::Shading, "shading"}};
  for (const auto& [pass, name] : kPasses) {
    const render::PassCount count = render::last_pass_count(rig->renderer, pass);
    state.counters[std::string(name) + "_draws"] = count.draws;
    state.counters[std::string(name) + "_tris"] = static_cast<double>(count.triangles);
  }
  std::vector<double> readback;
  render::LampListCount lamps;
  bench_maps::stage_medians(state, rig->renderer, kStageFrames, [&] {
    render::render_frame(rig->renderer, refs, engine::extract_frame(world), kFrameSize);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(render::read_pixels(rig->renderer));
    readback.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    lamps = render::last_lamp_lists(rig->renderer);
  });
  state.counters["readback_ms"] = median(readback);
  state.counters["lamp_tiles"] = static_cast<double>(lamps.tiles);
  state.counters["opaque_lamps"] = static_cast<double>(lamps.opaque);
  state.counters["front_lamps"] = static_cast<double>(lamps.front);
  state.SetLabel(std::string(spawn ? "spawn A" : "overview, menu") + (high ? " HIGH" : " LOW"));
}

BENCHMARK(BM_CourtyardFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

}  // namespace
