// The full-screen passes after the scene at 960 x 540: one row per pass over the same small scene
// (a few unlit bright blocks), so each row minus the "none" row is that pass's cost. Run with
// SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS on a shared machine). Besides the mean wall time each
// row gives "median_ms", the median frame, and "work_ms", the median processor time of the whole
// process in a frame (the rasteriser's threads included: steadier than the wall time on a loaded
// machine).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/math/transform.h"
#include "client/post_style/shader.h"
#include "client/post_style/uniform.h"
#include "engine/render/renderer.h"
#include "gl_rig.h"

namespace {

constexpr glm::uvec2 kSize{960, 540};

// The scene of every row: six unlit blocks, most of them brighter than white.
void add_bright_blocks(bench::Stores& stores, render::Frame& frame) {
  const auto block = stores.meshes.add(render::cuboid({0.3f, 0.3f, 0.1f}));
  for (int i = 0; i < 6; ++i) {
    render::StandardMaterial m;
    m.base_color = render::linear(4.0f * i, 2.0f, 0.5f * i);
    m.unlit = true;
    render::DrawItem item;
    item.mesh = block;
    item.material = stores.materials.add(m);
    item.world = math::to_matrix({{-1.5f + 0.6f * i, 0.2f * (i % 3), -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
}

double process_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double median(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The camera every row looks at the blocks with: orthographic, straight ahead, tonemapped by `op`.
render::Camera flat_camera(render::Tonemapping op) {
  render::Camera camera;
  camera.projection = render::Orthographic{0.0f, 100.0f, 2.0f};
  camera.tonemapping = op;
  return camera;
}

enum class Pass { None, Tonemap, Lut, Grading, Bloom, Fxaa, Dither, Terminal, Unscoped };

void BM_PostPass(benchmark::State& state) {
  const auto pass = static_cast<Pass>(state.range(0));
  auto rig = bench::open_gl_rig(state, kSize);
  if (!rig) return;
  render::Renderer& renderer = rig->renderer;
  bench::Stores stores;
  render::Frame frame;
  add_bright_blocks(stores, frame);
  render::Camera camera = flat_camera(pass == Pass::None ? render::Tonemapping::None : render::Tonemapping::Reinhard);
  if (pass == Pass::Lut) {
    render::Image lut;
    lut.dimension = render::ImageDimension::D3;
    lut.size = {48, 48};
    lut.layers = 48;
    lut.format = render::TextureFormat::Rgb9e5;
    lut.generate_mips = false;
    lut.data.assign(render::expected_bytes(lut), 0x40);
    render::set_tonemap_lut(renderer, lut);
    camera.tonemapping = render::Tonemapping::TonyMcMapface;
  }
  if (pass == Pass::Grading) camera.grading.midtones.gain = 1.2f;
  if (pass == Pass::Bloom) camera.bloom = render::Bloom{0.17f, 0.0f};
  if (pass == Pass::Fxaa) camera.fxaa = true;
  frame.cameras.push_back(camera);
  if (pass == Pass::Dither || pass == Pass::Terminal || pass == Pass::Unscoped) {
    post_style::PostStyleView view;
    view.mode = pass == Pass::Dither ? post_style::DITHER : pass == Pass::Terminal ? post_style::TERMINAL : post_style::UNSCOPED;
    // The pass as the game registers it: built for its one mode.
    const render::ExtensionId id = render::register_fullscreen_pass(
        renderer, {"post_style", post_style::shader_source(post_style::Mode(view.mode)), render::PassStage::Ldr});
    view.scale = 0.5f;
    view.flags = post_style::BACKDROP;
    view.clean = glm::vec4(480.0f, 270.0f, 60.0f, 20.0f);
    if (pass == Pass::Unscoped) {
      post_style::copy_groups(post_style::embedded_hero_look(), view);
      view.trail_len = 12;
      for (std::uint32_t i = 0; i < 12; ++i) view.trail[i] = glm::vec4(300.0f + 30.0f * i, 270.0f, 0.8f, i == 0 ? -120.0f : 120.0f);
      view.aim = glm::vec4(630.0f, 270.0f, 1.0f, 120.0f);
    }
    render::PassRun run;
    run.shader = id;
    run.uniforms.resize(sizeof view);
    std::memcpy(run.uniforms.data(), &view, sizeof view);
    frame.passes.push_back(run);
  }
  const render::AssetRefs refs = stores.refs();
  render::render_frame(renderer, refs, frame, kSize);  // programs and uploads
  glFinish();
  std::vector<double> frames, work;
  for (auto _ : state) {
    const double work_start = process_ms();
    const auto start = std::chrono::steady_clock::now();
    render::render_frame(renderer, refs, frame, kSize);
    glFinish();
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    work.push_back(process_ms() - work_start);
  }
  state.counters["median_ms"] = median(frames);
  state.counters["work_ms"] = median(work);
}
BENCHMARK(BM_PostPass)
    ->ArgName("pass")
    ->Arg(int(Pass::None))
    ->Arg(int(Pass::Tonemap))
    ->Arg(int(Pass::Lut))
    ->Arg(int(Pass::Grading))
    ->Arg(int(Pass::Bloom))
    ->Arg(int(Pass::Fxaa))
    ->Arg(int(Pass::Dither))
    ->Arg(int(Pass::Terminal))
    ->Arg(int(Pass::Unscoped))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// What bloom adds to a frame, its own pass and its share of the tonemapping pass, measured in pairs:
// the same frame with and without it, one after the other (in turns which first), so a load that
// changes from second to second weighs on both alike. "bloom_ms" is the median of the pairs'
// differences in wall time, "bloom_work_ms" in processor time of the whole process.
void BM_BloomCost(benchmark::State& state) {
  auto rig = bench::open_gl_rig(state, kSize);
  if (!rig) return;
  render::Renderer& renderer = rig->renderer;
  bench::Stores stores;
  render::Frame plain;
  add_bright_blocks(stores, plain);
  plain.cameras.push_back(flat_camera(render::Tonemapping::Reinhard));
  render::Frame bloomed = plain;
  bloomed.cameras[0].bloom = render::Bloom{0.17f, 0.0f};
  const render::AssetRefs refs = stores.refs();
  struct Cost {
    double wall, work;
  };
  const auto draw = [&](const render::Frame& frame) {
    const double work_start = process_ms();
    const auto start = std::chrono::steady_clock::now();
    render::render_frame(renderer, refs, frame, kSize);
    glFinish();
    return Cost{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                process_ms() - work_start};
  };
  draw(plain);  // programs and uploads
  draw(bloomed);
  std::vector<double> wall, work;
  bool bloom_first = false;
  for (auto _ : state) {
    const Cost first = draw(bloom_first ? bloomed : plain);
    const Cost second = draw(bloom_first ? plain : bloomed);
    const Cost with = bloom_first ? first : second, without = bloom_first ? second : first;
    wall.push_back(with.wall - without.wall);
    work.push_back(with.work - without.work);
    bloom_first = !bloom_first;
  }
  state.counters["bloom_ms"] = median(wall);
  state.counters["bloom_work_ms"] = median(work);
}
BENCHMARK(BM_BloomCost)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
