// The layout maps' scenes: building one (kit, set pieces, scenery, model root and paints) and drawing it
// from its overview camera at 960 x 540 with a shadowing sun, the kit model loaded and dressed. Counters:
// mesh entities drawn, those casting shadows, triangles. Run with SDL_VIDEODRIVER=offscreen and
// LP_NUM_THREADS set on a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <epoxy/gl.h>
#include <glm/gtc/quaternion.hpp>

#include "client/maps/models.h"
#include "client/maps/scene.h"
#include "client/tonemap/single_tonemap.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"
#include "run_self.h"

namespace bench_maps {

std::optional<std::string> run_self(const std::string& flag, const std::vector<std::string>& set_env, bool quiet) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(set_env.begin(), set_env.end(), [&](const std::string& s) {
      return entry.substr(0, entry.find('=') + 1) == std::string_view(s).substr(0, s.find('=') + 1);
    });
    if (!replaced) env_text.emplace_back(entry);
  }
  env_text.insert(env_text.end(), set_env.begin(), set_env.end());
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string flag_text = flag;
  std::string self = "/proc/self/exe";
  char* args[] = {self.data(), flag_text.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace bench_maps

namespace {

using bench_maps::run_self;

constexpr glm::uvec2 kSize{960, 540};

// A clock's reading in milliseconds (processor time of the thread or process, or the monotonic clock).
double clock_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The value at fraction `q` of the sorted samples (0.5: the median; the upper one of an even count);
// 0 without any.
double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0.0;
  const auto k = std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * q));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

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

// A cold build: this program started again with "--cold-build=N" builds map N (0: maps 1..12 in turn, each
// into a new app as a map change does) with nothing decoded yet, and prints the milliseconds it took
// (each map's own on the standard error).
int cold_build(int which) {
  const auto start = std::chrono::steady_clock::now();
  for (int m = which == 0 ? 1 : which; m <= (which == 0 ? 12 : which); ++m) {
    const auto map_start = std::chrono::steady_clock::now();
    ecs::App app;
    app.insert_resource(engine::Assets{});
    build_into(app, static_cast<MapId>(m), false);
    std::fprintf(stderr, "%s %.1f ms\n", std::string(maps::slug(static_cast<MapId>(m))).c_str(),
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - map_start).count());
  }
  std::printf("%.3f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  return 0;
}

// Runs one cold build in a child process (its per-map lines dropped); its milliseconds, or a negative
// number when it failed.
double run_cold_build(int which) {
  const std::optional<std::string> text = run_self("--cold-build=" + std::to_string(which), {}, true);
  if (!text) return -1.0;
  char* end = nullptr;
  const double ms = std::strtod(text->c_str(), &end);
  return end != text->c_str() ? ms : -1.0;
}

// The first build of a map in a fresh process (arg: the map) and all twelve built in turn (arg 0):
// everything decoded and generated once a run is paid for here, the model's load aside.
void BM_FirstBuild(benchmark::State& state) {
  const auto which = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double ms = run_cold_build(which);
    if (ms < 0.0) {
      state.SkipWithError("the cold build failed");
      return;
    }
    state.SetIterationTime(ms * 1e-3);
  }
  state.SetLabel(which == 0 ? std::string("all 12 in turn") : std::string(maps::slug(static_cast<MapId>(which))));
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

// Builds the map with its model loaded and dressed (frames of the kit's systems, at most 30 s).
void build_dressed(ecs::App& app, MapId map, bool classic) {
  app.insert_resource(engine::Assets{});
  maps::kit::install(app);
  build_into(app, map, classic);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app.world().query<const maps::kit::MapKit, ecs::Without<gltf::SceneSpawned>>().count() > 0 &&
         std::chrono::steady_clock::now() < until) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  app.update();
}

// The game's world view of a map (see BM_GameFrame) built into `app` under the LOW or HIGH settings.
void game_view(render::Renderer& renderer, ecs::App& app, MapId map, bool high) {
  // The game's tonemapping volume and the texture filtering of its anti-aliasing setting.
  render::set_tonemap_lut(renderer, tonemap::lut_image());
  render::set_anisotropy_limit(renderer, tonemap::anisotropy_limit(high ? Quality::High : Quality::Low));
  render::set_mip_blending(renderer, tonemap::mip_blending(high ? Quality::High : Quality::Low));
  build_dressed(app, map, true);
  ecs::World& world = app.world();
  world.insert_resource(engine::ClearColor{render::srgb(0.62f, 0.74f, 0.82f)});
  world.insert_resource(engine::AmbientLight{render::kWhite, 400.0f});
  world.insert_resource(engine::DirectionalLightShadowMap{high ? 4096u : 2048u});
  render::DirectionalLight sun;
  sun.illuminance = 19000.0f;
  sun.shadows = true;
  sun.cascades = render::CascadeConfig{high ? 4u : 2u, 0.1f, high ? 12.0f : 24.0f, 140.0f, 0.2f};
  const math::Transform sun_at{glm::vec3(0.0f),
                               glm::angleAxis(-0.85f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.45f, glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  world.spawn(engine::DirectionalLight{sun}, sun_at, ecs::GlobalTransform{math::to_matrix(sun_at)});
  render::Camera camera;
  camera.projection = render::Perspective{2.0f * std::atan(0.75f), 0.05f, 350.0f};
  render::DistanceFog fog;
  fog.color = render::srgb(0.65f, 0.76f, 0.79f);
  fog.start = 65.0f;
  fog.end = 220.0f;
  camera.fog = fog;
  camera.msaa_samples = high ? 4u : 1u;
  camera.fxaa = !high;
  render::set_shadow_one_tap(renderer, !high);  // the low shadow setting's filter
  const math::Transform eye = maps::overview_camera(map);
  world.spawn(engine::Camera{camera}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
}

// The game's world view of `map` built into `app` and drawn once at `size`, so the measured frames find
// its uploads and programs done; the returned references point into the app's asset stores.
render::AssetRefs drawn_game_view(render::Renderer& renderer, ecs::App& app, MapId map, bool high, glm::uvec2 size) {
  game_view(renderer, app, map, high);
  ecs::World& world = app.world();
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::AssetRefs refs{assets.meshes, assets.images, assets.materials};
  render::render_frame(renderer, refs, engine::extract_frame(world), size);
  render::read_pixels(renderer);
  return refs;
}

// The game's world view of a map at 960 x 540 under the LOW (arg 0) or HIGH (arg 1) settings of the
// classic theme: the player's camera (its open field of view, near and far planes and fog) at the
// map's overview point, the sun with two cascades in a 2048 map (LOW) or four in a 4096 map (HIGH),
// FXAA and bilinear filtering of the nearest mip level (LOW anti-aliasing) or four samples and
// anisotropic filtering (HIGH), the game's tonemapping volume. Each iteration is one whole frame, waited for;
// "median_ms" is the median frame, "cpu_ms" the median processor time of the calling thread
// extracting and issuing it (llvmpipe's vertex work and binning included, so it bounds the cost of a
// frame's preparation on a real GPU from above; BM_FrameCpu gives our own share), "work_ms" the
// median processor time of the whole process in a frame (the rasteriser's threads included: steadier
// than the wall time on a loaded machine), "draws" the draw commands of a frame.
void BM_GameFrame(benchmark::State& state) {
  const auto map = static_cast<MapId>(state.range(0));
  const bool high = state.range(1) != 0;
  std::string error;
  static std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  ecs::App app;
  const render::AssetRefs refs = drawn_game_view(rig->renderer, app, map, high, kSize);
  ecs::World& world = app.world();
  std::vector<double> frames, cpu, work;
  for (auto _ : state) {
    const double work_start = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    const double thread_start = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    const render::Frame frame = engine::extract_frame(world);
    render::render_frame(rig->renderer, refs, frame, kSize);
    cpu.push_back(clock_ms(CLOCK_THREAD_CPUTIME_ID) - thread_start);
    render::Pixels pixels = render::read_pixels(rig->renderer);  // waits for the frame
    benchmark::DoNotOptimize(pixels);
    const auto end = std::chrono::steady_clock::now();
    frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    work.push_back(clock_ms(CLOCK_PROCESS_CPUTIME_ID) - work_start);
  }
  state.counters["median_ms"] = percentile(frames, 0.5);
  state.counters["cpu_ms"] = percentile(cpu, 0.5);
  state.counters["work_ms"] = percentile(work, 0.5);
  state.counters["draws"] = render::last_draw_calls(rig->renderer);
  state.SetLabel(std::string(maps::slug(map)) + (high ? " HIGH" : " LOW"));
}

// The draw commands of one game frame of a map under the HIGH settings (the count does not depend on the
// size, so the frame is small): "draws" per map, against the budget of 300; "triangles" the shading pass
// submitted (after culling, clusters and levels of detail) of the "held_triangles" in the meshes of the
// map's mesh entities (one count each).
void BM_MapDraws(benchmark::State& state) {
  const auto map = static_cast<MapId>(state.range(0));
  std::string error;
  static std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    state.SkipWithError(error.c_str());
    return;
  }
  ecs::App app;
  const render::AssetRefs refs = drawn_game_view(rig->renderer, app, map, true, glm::uvec2(192, 108));
  ecs::World& world = app.world();
  double held = 0;
  world.query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) {
    if (const render::Mesh* mesh = refs.meshes.get(m.item.mesh)) {
      held += static_cast<double>((mesh->indices.empty() ? mesh->positions.size() : mesh->indices.size()) / 3);
    }
  });
  for (auto _ : state) {
    render::render_frame(rig->renderer, refs, engine::extract_frame(world), glm::uvec2(192, 108));
    render::read_pixels(rig->renderer);
  }
  state.counters["draws"] = render::last_draw_calls(rig->renderer);
  state.counters["triangles"] = static_cast<double>(render::last_pass_count(rig->renderer, render::DrawPass::Shading).triangles);
  state.counters["held_triangles"] = held;
  state.SetLabel(std::string(maps::slug(map)) + " HIGH");
}

// The steady frame's processor time of the game's own work, without a rasteriser: this program started
// again with "--frame-cpu=N" (on Mesa's no-op driver, see run_frame_cpu) draws map N's world view under
// the HIGH settings at 1920 x 1080 and prints, over kFrameCpuFrames frames after a warm-up, the medians
// of the calling thread's processor time in milliseconds for: the main world's frame ("update": clocks,
// the kit's systems, transform propagation, the collection of unused assets), the extraction into the
// kept frame as the render world does it ("extract"), the renderer issuing the frame ("issue": culling,
// sorting, uniform and instance uploads, state changes and draw calls, with the GL front end's own
// validation but no vertex or pixel work) and the three together ("total", with its 90th percentile),
// then the draws of a frame. Exits 2 when the context is not the no-op driver (whose numbers would count
// the rasteriser's work).
constexpr int kFrameCpuWarmup = 30;
constexpr int kFrameCpuFrames = 400;
constexpr glm::uvec2 kFrameCpuSize{1920, 1080};

struct FrameCpu {
  double update = 0, extract = 0, issue = 0, total = 0, total_p90 = 0;
  unsigned draws = 0;
};

int frame_cpu(int which) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  if (!rig) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!name || std::string_view(name) != "NOOP") {
    std::fprintf(stderr, "not the no-op driver: %s\n", name ? name : "(none)");
    return 2;
  }
  ecs::App app;
  app.add_systems(ecs::Last, ecs::systems(engine::collect_unused_assets));
  const render::AssetRefs refs = drawn_game_view(rig->renderer, app, static_cast<MapId>(which), true, kFrameCpuSize);
  ecs::World& world = app.world();
  render::Frame frame;
  std::vector<ecs::Entity> entities;
  const auto thread_ms = [] { return clock_ms(CLOCK_THREAD_CPUTIME_ID); };
  std::vector<double> update, extract, issue, total;
  for (int i = 0; i < kFrameCpuWarmup + kFrameCpuFrames; ++i) {
    const double t0 = thread_ms();
    app.update();
    const double t1 = thread_ms();
    engine::extract_frame_into(world, frame, &entities);
    const double t2 = thread_ms();
    render::render_frame(rig->renderer, refs, frame, kFrameCpuSize);
    const double t3 = thread_ms();
    if (i < kFrameCpuWarmup) continue;
    update.push_back(t1 - t0);
    extract.push_back(t2 - t1);
    issue.push_back(t3 - t2);
    total.push_back(t3 - t0);
  }
  std::printf("%.4f %.4f %.4f %.4f %.4f %u\n", percentile(update, 0.5), percentile(extract, 0.5),
              percentile(issue, 0.5), percentile(total, 0.5), percentile(total, 0.9),
              render::last_draw_calls(rig->renderer));
  return 0;
}

// Runs frame_cpu in a child process on Mesa's no-op driver (GALLIUM_NOOP). GALLIUM_THREAD=0 keeps that
// driver off Mesa's threaded context: in Mesa 22.3 the pair crashes in the first buffer upload that
// goes through a staging copy (glNamedBufferSubData of the instance list), on a staging pointer that
// was never set. Nothing when the run failed.
std::optional<FrameCpu> run_frame_cpu(int which) {
  const std::optional<std::string> text =
      run_self("--frame-cpu=" + std::to_string(which), {"GALLIUM_NOOP=1", "GALLIUM_THREAD=0"}, false);
  FrameCpu r;
  if (!text || std::sscanf(text->c_str(), "%lf %lf %lf %lf %lf %u", &r.update, &r.extract, &r.issue, &r.total,
                           &r.total_p90, &r.draws) != 6) {
    return std::nullopt;
  }
  return r;
}

// The "steady-frame CPU" of a map at 1920 x 1080 HIGH against its 2 ms budget (see frame_cpu), each
// iteration a fresh process: the time is the median frame's processor time of our own work; "p90_ms"
// the 90th percentile; "update_us", "extract_us" and "issue_us" the medians of its parts; "draws" the
// draw commands. A real driver's own submission work stands where the no-op driver's GL front end is.
void BM_FrameCpu(benchmark::State& state) {
  const auto which = static_cast<int>(state.range(0));
  FrameCpu sum;
  for (auto _ : state) {
    const std::optional<FrameCpu> r = run_frame_cpu(which);
    if (!r) {
      state.SkipWithError("the no-op driver run failed");
      return;
    }
    state.SetIterationTime(r->total * 1e-3);
    sum.update += r->update;
    sum.extract += r->extract;
    sum.issue += r->issue;
    sum.total_p90 += r->total_p90;
    sum.draws = r->draws;
  }
  const auto average = benchmark::Counter::kAvgIterations;
  state.counters["p90_ms"] = benchmark::Counter(sum.total_p90, average);
  state.counters["update_us"] = benchmark::Counter(sum.update * 1e3, average);
  state.counters["extract_us"] = benchmark::Counter(sum.extract * 1e3, average);
  state.counters["issue_us"] = benchmark::Counter(sum.issue * 1e3, average);
  state.counters["draws"] = sum.draws;
  state.SetLabel(std::string(maps::slug(static_cast<MapId>(which))) + " HIGH 1920x1080");
}

void layout_maps(benchmark::internal::Benchmark* b) {
  for (int m = 1; m <= 12; ++m) b->Arg(m);
}

void layout_maps_by_quality(benchmark::internal::Benchmark* b) {
  for (int q = 0; q <= 1; ++q) {
    for (int m = 1; m <= 12; ++m) b->Args({m, q});
  }
}

BENCHMARK(BM_FirstBuild)->Apply(layout_maps)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BuildMap)->Apply(layout_maps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMap)->Apply(layout_maps)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MapDraws)->Apply(layout_maps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GameFrame)->Apply(layout_maps_by_quality)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_FrameCpu)->Apply(layout_maps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kCold = "--cold-build=";
  if (argc == 2 && std::strncmp(argv[1], kCold.data(), kCold.size()) == 0) return cold_build(std::atoi(argv[1] + kCold.size()));
  if (argc == 2 && std::string_view(argv[1]) == bench_maps::kColdCourtyard) return bench_maps::cold_courtyard_build();
  constexpr std::string_view kFrameCpu = "--frame-cpu=";
  if (argc == 2 && std::strncmp(argv[1], kFrameCpu.data(), kFrameCpu.size()) == 0) {
    return frame_cpu(std::atoi(argv[1] + kFrameCpu.size()));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
