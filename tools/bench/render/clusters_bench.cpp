// The big terrain fixture (301,088 triangles in one mesh): how long its clusters take to build, and
// what share of its triangles a 960 x 540 camera seeing about half of it submits. Run with
// SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS to pin llvmpipe's threads on a shared machine).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/assets/fixtures.h"
#include "base/math/transform.h"
#include "engine/gltf/gltf.h"
#include "engine/render/clusters.h"
#include "engine/render/renderer.h"
#include "gl_rig.h"

namespace {

constexpr glm::uvec2 kTerrainView{960, 540};

const render::Mesh& terrain() {
  static const render::Mesh mesh = [] {
    const gltf::Parsed parsed = gltf::parse(assets::fixtures::fixture_terrain());
    return parsed.scene && !parsed.scene->primitives.empty() ? parsed.scene->primitives.front().mesh : render::Mesh{};
  }();
  return mesh;
}

// Target: 50 ms per million triangles or less.
void BM_ClusterBuild(benchmark::State& state) {
  const render::Mesh& mesh = terrain();
  const double triangles = static_cast<double>(mesh.indices.size() / 3);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(render::cluster_mesh(mesh));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["triangles"] = triangles;
  state.counters["ms_per_million_triangles"] = seconds * 1e3 / static_cast<double>(state.iterations()) / (triangles / 1e6);
}

// A creature-sized skinned body (25 limbs of 352 triangles, each on its own joint, slanted alike) that
// asks for two levels of detail.
render::Mesh creature_body() {
  render::Mesh body;
  for (std::uint16_t joint = 0; joint < 25; ++joint) {
    const render::Mesh limb = render::capsule(0.4f, 2.0f, 16, 10);
    const glm::mat4 place = math::to_matrix({glm::vec3(joint % 5, joint / 5, 0.0f) * 3.0f,
                                             glm::angleAxis(0.3f * joint, glm::normalize(glm::vec3(1, 1, 0))), glm::vec3(1.0f)});
    const auto base = static_cast<std::uint32_t>(body.positions.size());
    for (const glm::vec3& p : limb.positions) body.positions.push_back(glm::vec3(place * glm::vec4(p, 1.0f)));
    body.joints.resize(body.positions.size(), glm::u16vec4(joint, 0, 0, 0));
    for (const std::uint32_t i : limb.indices) body.indices.push_back(base + i);
  }
  body.weights.assign(body.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  body.lod_distances = {30.0f, 70.0f};
  return body;
}

// How long its levels of detail take to build, once per model (on the worker that parses a glTF file,
// or at upload when the mesh comes without them). Target: 15 ms or less.
void BM_SkinnedLevelsBuild(benchmark::State& state) {
  const render::Mesh body = creature_body();
  for (auto _ : state) benchmark::DoNotOptimize(render::cluster_mesh(body));
  state.counters["triangles"] = static_cast<double>(body.indices.size() / 3);
}
BENCHMARK(BM_SkinnedLevelsBuild)->Unit(benchmark::kMillisecond);

// The same body's clusters at upload when its levels were made ahead (Mesh::joint_levels): what the
// frame thread is left to pay.
void BM_SkinnedLevelsMadeAhead(benchmark::State& state) {
  render::Mesh body = creature_body();
  body.joint_levels = render::make_joint_levels(body);
  for (auto _ : state) benchmark::DoNotOptimize(render::cluster_mesh(body));
  state.counters["levels"] = static_cast<double>(body.joint_levels.size());
}
BENCHMARK(BM_SkinnedLevelsMadeAhead)->Unit(benchmark::kMillisecond);

// A small mesh's levels of detail, made by collapsing its edges when it is uploaded: a sphere of
// 2,016 triangles (a forest crown has 240; the forest uploads some 500 small meshes).
void BM_SmallMeshLevels(benchmark::State& state) {
  render::Mesh mesh = render::uv_sphere(1.0f, 48, 22);
  mesh.lod_distances = {30.0f, 80.0f};
  for (auto _ : state) benchmark::DoNotOptimize(render::cluster_mesh(mesh));
  state.counters["triangles"] = static_cast<double>(mesh.indices.size() / 3);
}

// Target: the camera submits 55 % of the terrain's triangles or fewer. Argument 1 gives the mesh a
// distance table for its levels of detail; 0 draws every cluster in view at its own triangles.
void BM_TerrainHalfInView(benchmark::State& state) {
  auto rig = bench::open_gl_rig(state, kTerrainView);
  if (!rig) return;
  bench::Stores stores;
  render::Frame frame;
  render::DrawItem item;
  render::Mesh mesh = terrain();
  if (state.range(0) == 1) mesh.lod_distances = {40.0f, 80.0f, 140.0f};
  item.mesh = stores.meshes.add(std::move(mesh));
  render::StandardMaterial meadow;
  meadow.base_color = render::srgb(0.45f, 0.6f, 0.3f);
  meadow.perceptual_roughness = 0.9f;
  item.material = stores.materials.add(meadow);
  frame.items.push_back(item);
  frame.ambient.brightness = 400.0f;
  render::DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.4f, -1.0f, -0.3f));
  frame.directional_lights.push_back(sun);
  render::Camera camera;
  // From above the middle of the terrain's edge across it, a view half as wide as deep: its wedge
  // covers about half of the ground.
  camera.projection = render::Perspective{2.0f * std::atan(0.5f * 540.0f / 960.0f), 0.1f, 1000.0f};
  camera.world = math::to_matrix(math::looking_at({0.0f, 20.0f, 100.0f}, {0.0f, 0.0f, -100.0f}));
  frame.cameras.push_back(camera);
  const double triangles = static_cast<double>(terrain().indices.size() / 3);
  render::render_frame(rig->renderer, stores.refs(), frame, kTerrainView);
  glFinish();
  for (auto _ : state) {
    render::render_frame(rig->renderer, stores.refs(), frame, kTerrainView);
    glFinish();
  }
  state.counters["submitted_share"] = static_cast<double>(render::last_triangles(rig->renderer)) / triangles;
  if (const char* out = std::getenv("VANTOR_BENCH_STILL")) {
    std::string error;
    render::write_png(out, render::read_pixels(rig->renderer), error);
  }
}

}  // namespace

BENCHMARK(BM_SmallMeshLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainHalfInView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
