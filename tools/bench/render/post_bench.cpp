// The full-screen passes after the scene at 960 x 540: one row per pass over the same small scene
// (a few unlit bright blocks), so each row minus the "none" row is that pass's cost. Run with
// SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS on a shared machine).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>

#include "base/math/transform.h"
#include "client/post_style/shader.h"
#include "client/post_style/uniform.h"
#include "engine/render/renderer.h"
#include "gl_rig.h"

namespace {

constexpr glm::uvec2 kSize{960, 540};

enum class Pass { None, Tonemap, Lut, Grading, Bloom, Fxaa, Dither, Terminal, Unscoped };

void BM_PostPass(benchmark::State& state) {
  const auto pass = static_cast<Pass>(state.range(0));
  auto rig = bench::open_gl_rig(state, kSize);
  if (!rig) return;
  render::Renderer& renderer = rig->renderer;
  render::Store<render::Mesh> meshes;
  render::Store<render::Image> images;
  render::Store<render::StandardMaterial> materials;
  render::Frame frame;
  const auto block = meshes.add(render::cuboid({0.3f, 0.3f, 0.1f}));
  for (int i = 0; i < 6; ++i) {
    render::StandardMaterial m;
    m.base_color = render::linear(4.0f * i, 2.0f, 0.5f * i);
    m.unlit = true;
    render::DrawItem item;
    item.mesh = block;
    item.material = materials.add(m);
    item.world = math::to_matrix({{-1.5f + 0.6f * i, 0.2f * (i % 3), -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
  render::Camera camera;
  camera.projection = render::Orthographic{0.0f, 100.0f, 2.0f};
  camera.tonemapping = pass == Pass::None ? render::Tonemapping::None : render::Tonemapping::Reinhard;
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
  const render::AssetRefs refs{meshes, images, materials};
  render::render_frame(renderer, refs, frame, kSize);  // programs and uploads
  glFinish();
  for (auto _ : state) {
    render::render_frame(renderer, refs, frame, kSize);
    glFinish();
  }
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

}  // namespace
