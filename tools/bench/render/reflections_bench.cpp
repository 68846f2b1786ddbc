// The screen-space reflections at 960 x 540 over a smooth floor before a row of glowing blocks: the
// rows "off", "low" (12 steps, 2 bisections) and "high" (24 steps, 4 bisections) of the same scene,
// so each row minus "off" is the prepass and the reflections' cost. Run with SDL_VIDEODRIVER=offscreen
// (and LP_NUM_THREADS on a shared machine).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "base/math/transform.h"
#include "engine/render/renderer.h"
#include "gl_rig.h"

namespace {

constexpr glm::uvec2 kSize{960, 540};

void BM_Reflections(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));  // 0 off, 1 low, 2 high
  auto rig = bench::open_gl_rig(state, kSize);
  if (!rig) return;
  render::Renderer& renderer = rig->renderer;
  bench::Stores stores;
  render::Frame frame;
  render::StandardMaterial water;
  water.base_color = render::linear(0.02f, 0.04f, 0.08f);
  water.perceptual_roughness = 0.1f;
  water.metallic = 0.3f;
  render::DrawItem floor;
  floor.mesh = stores.meshes.add(render::cuboid({60.0f, 0.1f, 60.0f}));
  floor.material = stores.materials.add(water);
  floor.world = math::to_matrix({{0.0f, -0.05f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(floor);
  const auto block = stores.meshes.add(render::cuboid({2.0f, 4.0f, 2.0f}));
  for (int i = 0; i < 8; ++i) {
    render::StandardMaterial m;
    m.base_color = render::linear(0.5f, 0.4f, 0.3f);
    m.emissive = render::linear(2.0f * (i % 3), 1.0f, 0.5f * i);
    render::DrawItem item;
    item.mesh = block;
    item.material = stores.materials.add(m);
    item.world = math::to_matrix({{-14.0f + 4.0f * i, 2.0f, -12.0f - 2.0f * (i % 2)}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
  render::DirectionalLight moon;
  moon.illuminance = 6500.0f;
  moon.direction = glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f));
  frame.directional_lights.push_back(moon);
  render::Camera camera;
  camera.world = math::to_matrix(math::looking_at({0.0f, 2.5f, 10.0f}, {0.0f, 1.0f, -12.0f}));
  if (level > 0) {
    render::ScreenSpaceReflections r;
    r.perceptual_roughness_threshold = 0.22f;
    r.linear_steps = level == 2 ? 24u : 12u;
    r.bisection_steps = level == 2 ? 4u : 2u;
    camera.reflections = r;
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
BENCHMARK(BM_Reflections)->ArgName("level")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
