// The camera effects of a camera's scene at 960 x 540 over a small lit, shadowed scene seen in
// perspective: one row per effect, so each row minus the "none" row is its cost. Run with
// SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS on a shared machine).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include "base/math/transform.h"
#include "engine/render/renderer.h"
#include "gl_rig.h"

namespace {

constexpr glm::uvec2 kSize{960, 540};

enum class Effect { None, Temporal, Fog, FogWithSun, AmbientOcclusion };

void BM_CameraEffect(benchmark::State& state) {
  const auto effect = static_cast<Effect>(state.range(0));
  auto rig = bench::open_gl_rig(state, kSize);
  if (!rig) return;
  render::Renderer& renderer = rig->renderer;
  bench::Stores stores;
  render::Frame frame;
  const auto ground = stores.meshes.add(render::cuboid({40.0f, 0.2f, 40.0f}));
  const auto pillar = stores.meshes.add(render::cuboid({0.6f, 6.0f, 0.6f}));
  render::StandardMaterial grey;
  grey.base_color = render::linear(0.5f, 0.5f, 0.5f);
  const auto material = stores.materials.add(grey);
  render::DrawItem floor_item;
  floor_item.mesh = ground;
  floor_item.material = material;
  frame.items.push_back(floor_item);
  for (int i = 0; i < 24; ++i) {
    render::DrawItem item;
    item.mesh = pillar;
    item.material = material;
    item.world = math::to_matrix({{-12.0f + 4.0f * (i % 7), 3.0f, -4.0f - 4.0f * (i / 7)}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
  render::DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.4f, -0.6f, 0.7f));
  sun.shadows = true;
  sun.volumetric = effect == Effect::FogWithSun;
  sun.cascades.count = 2;
  sun.cascades.maximum_distance = 60.0f;
  frame.directional_lights.push_back(sun);
  render::Camera camera;
  camera.world = glm::inverse(glm::lookAt(glm::vec3(0.0f, 2.0f, 8.0f), glm::vec3(0.0f, 2.0f, -10.0f), glm::vec3(0, 1, 0)));
  if (effect == Effect::Temporal) camera.taa = render::TemporalAntiAliasing{};
  // With the normal prepass it reads (laid in place of the depth prepass).
  if (effect == Effect::AmbientOcclusion) camera.ambient_occlusion = render::AmbientOcclusion{};
  if (effect == Effect::Fog || effect == Effect::FogWithSun) {
    render::VolumetricFog fog;
    fog.step_count = 48;
    fog.jitter = 1.0f;
    camera.volumetric_fog = fog;
  }
  frame.cameras.push_back(camera);
  const render::AssetRefs refs = stores.refs();
  render::render_frame(renderer, refs, frame, kSize);  // programs and uploads
  glFinish();
  for (auto _ : state) {
    render::render_frame(renderer, refs, frame, kSize);
    glFinish();
  }
}
BENCHMARK(BM_CameraEffect)
    ->ArgName("effect")
    ->Arg(int(Effect::None))
    ->Arg(int(Effect::Temporal))
    ->Arg(int(Effect::Fog))
    ->Arg(int(Effect::FogWithSun))
    ->Arg(int(Effect::AmbientOcclusion))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
