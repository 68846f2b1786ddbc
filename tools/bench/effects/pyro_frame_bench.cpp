// The pyro check's blast rows drawn as the game draws them: the courtyard's night city at 960 x 540 under
// the LOW settings (as BM_CourtyardFrame stages it), seen from the row's camera, with the row's drone-down
// burst and the razor's burning wreck advanced to the row's frame on the check clock. Target: the row's
// sprites add at most 25 ms to the same frame without them (llvmpipe). Run with
// SDL_VIDEODRIVER=offscreen and LP_NUM_THREADS set on a shared machine.
//
// Arg: the row's still, "05-blast-0.2s" (scoped) or "09-wide-blast-0.25s" (wide). Each iteration draws
// the frame with the sprites and the frame with every sprite hidden, one after the other, each waited
// for. Counters: "with_ms" and "without_ms" the median frames, "added_ms" the median of the pairs'
// differences, "added_work_ms" that of the processor time of the whole process (the rasteriser's
// threads included: steadier than the wall time on a loaded machine), "sprites" the row's sprites,
// "added_draws" the draw commands they add, "shards" and "wreck_pieces" what else the row shows. With
// VANTOR_BENCH_STILLS=DIR the frame with the sprites is written there under the row's still name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/cargo/cargo.h"
#include "client/midnight_look/stills.h"
#include "client/pyro/pyro.h"
#include "client/pyro_check/pyro_check.h"
#include "client/tonemap/single_tonemap.h"
#include "client/view/records.h"
#include "client/wreck/kit.h"
#include "client/wreck/plugin.h"
#include "client/wreck/scatter.h"
#include "engine/ecs/hierarchy.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "engine/ui_layout/still.h"
#include "game/maps/assembly.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr glm::uvec2 SIZE{960, 540};
constexpr auto KIT_LIMIT = std::chrono::seconds(30);
constexpr std::uint8_t RAZOR = 0;
// The stills of the two blast rows: "05-blast-0.2s" (scoped) and "09-wide-blast-0.25s" (wide).
constexpr std::int64_t SCOPED_BLAST = 4, WIDE_BLAST = 8;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The processor time of the whole process so far (the rasteriser's threads included), in milliseconds.
double process_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// One frame's wall time and processor time, in milliseconds.
struct Cost {
  double wall = 0.0, work = 0.0;
};

// The renderer's shaders of the night city and of the sprites, registered once.
struct Shaders {
  midnight_look::Shaders city;
  render::ExtensionId sprites;
};

// The courtyard staged at LOW from the row's camera (the check's field of view, no weapon camera), with the
// sprites and wreck chains on the check clock and the razor's kit cut; false when the kit was not made.
bool stage_row(ecs::App& app, const Shaders& shaders, const pyro_check::ViewRow& v) {
  ecs::World& world = app.world();
  midnight_look::stage(world, shaders.city, false, false, math::looking_at(v.eye, v.target));
  const float fov = pyro_check::vertical_fov(v.half_angle);
  world.query<engine::Camera, ecs::With<view::WorldCamera>>().each(
      [&](ecs::Mut<engine::Camera> camera) { std::get<render::Perspective>(camera->camera.projection).fov_y = fov; });
  world.query<engine::Camera, ecs::With<view::GunCamera>>().each([](ecs::Mut<engine::Camera> camera) { camera->camera.active = false; });
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(maps::build_arena(MapId::Courtyard));
  app.insert_resource(pyro::PyroShader{shaders.sprites});
  app.init_resource<gltf::SceneLoader>();
  app.init_resource<gltf::EmbeddedFiles>();
  cargo::embed_drone_models(world.resource_mut<gltf::EmbeddedFiles>().bypass());
  app.add_plugins(pyro::PyroPlugin{});
  app.add_plugins(wreck::WreckPlugin{});
  world.resource_mut<wreck::WreckKit>().bypass().wanted[RAZOR] = true;
  const Clock::time_point until = Clock::now() + KIT_LIMIT;
  while (!world.resource<wreck::WreckKit>().models[RAZOR] && Clock::now() < until) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return world.resource<wreck::WreckKit>().models[RAZOR].has_value();
}

// The row's burst sent and its frames run (the burst's own and frames_after more, as the check films it).
void advance_row(ecs::App& app, std::size_t still) {
  const pyro_check::StillRow& row = pyro_check::STILLS[still];
  const pyro_check::ViewRow& v = pyro_check::view_row(row.view);
  if (std::optional<pyro::Burst> burst = pyro_check::burst_of(still, pyro_check::drone_yaw(v.eye)))
    app.world().resource_mut<ecs::Events<pyro::Burst>>().bypass().send(*burst);
  for (std::uint32_t i = 0; i <= row.frames_after; ++i) app.update();
  ecs::propagate_transforms(app.world());
}

void hide_sprites(ecs::World& world) {
  world.query<engine::Visibility, ecs::With<pyro::Particle>>().each(
      [](ecs::Mut<engine::Visibility> visibility) { visibility.set_if_neq(engine::Visibility::Hidden); });
}

void BM_PyroRowFrame(benchmark::State& state) {
  const auto still = static_cast<std::size_t>(state.range(0));
  std::string error;
  static std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  static const Shaders shaders{midnight_look::register_shaders(rig->renderer),
                               render::register_material_extension(rig->renderer, pyro::shader_desc())};
  render::set_tonemap_lut(rig->renderer, tonemap::lut_image());
  render::set_anisotropy_limit(rig->renderer, tonemap::anisotropy_limit(Quality::Low));
  render::set_mip_blending(rig->renderer, tonemap::mip_blending(Quality::Low));
  render::set_shadow_one_tap(rig->renderer, true);
  ecs::App app;
  const pyro_check::StillRow& row = pyro_check::STILLS[still];
  if (!stage_row(app, shaders, pyro_check::view_row(row.view))) {
    state.SkipWithError("the razor's wreck kit was not made");
    return;
  }
  advance_row(app, still);
  ecs::World& world = app.world();
  const std::size_t sprites = world.query<const pyro::Particle>().count();
  const render::Frame with = engine::extract_frame(world);
  hide_sprites(world);
  const render::Frame without = engine::extract_frame(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::AssetRefs refs{assets.meshes, assets.images, assets.materials};
  const auto draw = [&](const render::Frame& frame) {
    const Clock::time_point start = Clock::now();
    const double work_start = process_ms();
    render::render_frame(rig->renderer, refs, frame, SIZE);
    benchmark::DoNotOptimize(render::read_pixels(rig->renderer));  // waits for the frame
    return Cost{ms_since(start), process_ms() - work_start};
  };
  draw(with);  // uploads and programs before timing
  draw(without);
  std::vector<double> with_ms, without_ms, added_ms, added_work_ms;
  double with_draws = 0.0, without_draws = 0.0;
  for (auto _ : state) {
    const Cost a = draw(with);
    with_draws = render::last_draw_calls(rig->renderer);
    const Cost b = draw(without);
    without_draws = render::last_draw_calls(rig->renderer);
    with_ms.push_back(a.wall);
    without_ms.push_back(b.wall);
    added_ms.push_back(a.wall - b.wall);
    added_work_ms.push_back(a.work - b.work);
  }
  state.counters["with_ms"] = median(with_ms);
  state.counters["without_ms"] = median(without_ms);
  state.counters["added_ms"] = median(added_ms);
  state.counters["added_work_ms"] = median(added_work_ms);
  state.counters["sprites"] = static_cast<double>(sprites);
  state.counters["added_draws"] = with_draws - without_draws;
  state.counters["shards"] = static_cast<double>(world.query<const pyro::Shard>().count());
  state.counters["wreck_pieces"] = static_cast<double>(world.query<const wreck::Piece>().count());
  state.SetLabel(std::string(row.file) + " LOW");
  if (const char* dir = std::getenv("VANTOR_BENCH_STILLS")) {
    draw(with);
    render::write_png(std::filesystem::path(dir) / row.file, render::read_pixels(rig->renderer), error);
  }
}

BENCHMARK(BM_PyroRowFrame)->Arg(SCOPED_BLAST)->Arg(WIDE_BLAST)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
