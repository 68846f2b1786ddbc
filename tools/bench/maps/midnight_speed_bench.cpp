// The night city's build apart from its frame: midnight::build with the eight panel maps' decoding taken
// out (target 50 ms); the courtyard's first build in a fresh process, every picture decoded, the
// lightmaps applied and the first frame uploading it (target 1 s); and the build's own steps for the
// city, its pictures' generation and the lightmap bake, each as the build runs it (target 60 s each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/city_signs/city_signs.h"
#include "client/level_surfaces/textures.h"
#include "client/maps/scene.h"
#include "client/midnight/build.h"
#include "client/midnight/panels.h"
#include "client/midnight/sky.h"
#include "client/midnight_look/stills.h"
#include "engine/ecs/hierarchy.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"
#include "run_self.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_maps {

namespace {

constexpr glm::uvec2 kFirstFrameSize{960, 540};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int cold_courtyard_build() {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  midnight_look::Shaders shaders;
  if (!rig || !midnight_look::prepare(rig->renderer, shaders)) {
    std::fprintf(stderr, "the courtyard's cold build: no renderer: %s\n", error.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  ecs::World world;
  midnight_look::stage(world, shaders, false, true, maps::overview_camera(MapId::Courtyard));
  const double build_ms = ms_since(start);
  const auto upload_start = std::chrono::steady_clock::now();
  const engine::Assets& assets = world.resource<engine::Assets>();
  render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world),
                       kFirstFrameSize);
  render::read_pixels(rig->renderer);
  const double upload_ms = ms_since(upload_start);
  const auto frame_start = std::chrono::steady_clock::now();
  render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world),
                       kFirstFrameSize);
  render::read_pixels(rig->renderer);
  std::printf("%.3f %.3f %.3f\n", build_ms, upload_ms, ms_since(frame_start));
  return 0;
}

namespace {

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// midnight::build as the game runs it, then the panel maps' share (panels::load into fresh stores) timed
// on its own right after; the iteration's time is the difference. The pictures made once a run are made
// beforehand.
void BM_MidnightBuildWithoutDecoding(benchmark::State& state) {
  midnight::decode_backdrop_pictures();
  city_signs::decode_picture();
  level_surfaces::make_noise_fields();
  std::vector<double> decode;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      ecs::App app;
      engine::Assets assets;
      ecs::CommandQueue queue;
      ecs::Commands commands(app.world(), queue);
      midnight::build(commands, assets);
      queue.apply(app.world());
      benchmark::DoNotOptimize(app.world().entity_count());
    }
    const double build_ms = ms_since(start);
    const auto decode_start = std::chrono::steady_clock::now();
    {
      engine::Assets assets;
      benchmark::DoNotOptimize(midnight::panels::load(assets.materials, assets.images));
    }
    decode.push_back(ms_since(decode_start));
    state.SetIterationTime(std::max(0.0, build_ms - decode.back()) * 1e-3);
  }
  state.counters["decode_ms"] = median(decode);
  state.SetLabel("courtyard, the panel maps' decoding taken out");
}

// The courtyard built once in a fresh process (see cold_courtyard_build): the iteration's time is the
// build and the first frame; "build_ms" and "upload_ms" their medians, "next_frame_ms" the frame after
// (what of the first frame is drawing, not uploading).
void BM_CourtyardFirstBuild(benchmark::State& state) {
  std::vector<double> builds, uploads, frames;
  for (auto _ : state) {
    const std::optional<std::string> text = run_self(std::string(kColdCourtyard), {}, true);
    double build_ms = 0.0, upload_ms = 0.0, frame_ms = 0.0;
    if (!text || std::sscanf(text->c_str(), "%lf %lf %lf", &build_ms, &upload_ms, &frame_ms) != 3) {
      state.SkipWithError("the courtyard's cold build failed");
      return;
    }
    builds.push_back(build_ms);
    uploads.push_back(upload_ms);
    frames.push_back(frame_ms);
    state.SetIterationTime((build_ms + upload_ms) * 1e-3);
  }
  state.counters["build_ms"] = median(builds);
  state.counters["upload_ms"] = median(uploads);
  state.counters["next_frame_ms"] = median(frames);
  state.SetLabel("decode, build, lightmaps, upload");
}

// Runs `args` (the program first) with its output dropped and waits for it: whether it exited with 0.
bool run_tool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The night city's generated pictures (arg 0: the eight panel maps, 1: the billboard's sign) and its
// lightmap bake (2), each the build's own command, into a scratch folder.
void BM_NightCityTool(benchmark::State& state) {
  const auto which = state.range(0);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-night-city-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> args{VANTOR_BAKE_LIGHTMAPS, dir.string()};
  if (which != 2) args = {VANTOR_ASSETGEN, which == 0 ? "panels" : "city_signs", dir.string(), VANTOR_ASSETS_DIR};
  for (auto _ : state) {
    if (!run_tool(args)) {
      state.SkipWithError("the tool failed");
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.SetLabel(which == 0 ? "panel maps" : which == 1 ? "sign picture" : "lightmap bake");
}

BENCHMARK(BM_MidnightBuildWithoutDecoding)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CourtyardFirstBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_NightCityTool)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

}  // namespace bench_maps
