// Frame time of a lit 720p scene of about 50,000 triangles with a shadowing sun. Run with
// SDL_VIDEODRIVER=offscreen (and LP_NUM_THREADS to pin llvmpipe's threads on a shared machine).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "base/math/transform.h"
#include "engine/render/renderer.h"
#include "gl_rig.h"

std::uint64_t allocations_so_far();  // extract_bench.cpp counts every operator new

namespace {

constexpr glm::uvec2 kSize{1280, 720};

// The items in the frame hold handles issued by these stores, so a frame is drawn with the stores
// it was filled from.
struct Scene {
  render::Store<render::Mesh> meshes;
  render::Store<render::Image> images;
  render::Store<render::StandardMaterial> materials;
  render::Frame frame;
  // Summed per item placed, not per mesh: a sphere mesh shared by ten items counts ten times. It
  // stays 0 unless the code filling the scene adds to it.
  std::size_t triangles = 0;
};

// Expects an empty scene, because the fill loop near the end continues from whatever triangle
// count is already there.
void build(Scene& scene) {
  using namespace render;
  const auto add_mesh = [&](Mesh mesh) {
    // Counted before the return statement moves the mesh, and its index list with it, into the
    // store.
    const std::size_t tris = mesh.indices.size() / 3;
    return std::pair{scene.meshes.add(std::move(mesh)), tris};
  };
  const auto sphere = add_mesh(uv_sphere(0.5f, 32, 18));
  const auto capsule_mesh = add_mesh(capsule(0.3f, 0.4f, 32, 16));
  const auto box = add_mesh(cube(0.8f));
  const auto ground = add_mesh(plane({60.0f, 60.0f}, 15));
  std::vector<Handle<StandardMaterial>> materials;
  for (int i = 0; i < 8; ++i) {
    StandardMaterial m;
    // Over i = 0 to 7 red climbs from 0.3 to 0.86 and green falls from 0.6 to 0.25, so the
    // channels stay within 0 to 1; another few materials would need smaller steps.
    m.base_color = srgb(0.3f + 0.08f * i, 0.6f - 0.05f * i, 0.4f + 0.04f * (i % 3));
    m.perceptual_roughness = 0.2f + 0.1f * i;
    // Makes materials 3 and 7 full metals and the rest dielectrics.
    m.metallic = i % 4 == 3 ? 1.0f : 0.0f;
    materials.push_back(scene.materials.add(m));
  }
  DrawItem floor;
  floor.mesh = ground.first;
  floor.material = materials[0];
  scene.frame.items.push_back(floor);
  scene.triangles += ground.second;
  int n = 0;
  for (int z = -3; z <= 3; ++z) {
    for (int x = -3; x <= 3; ++x) {
      // Shapes repeat every 3 items and materials every 8. As 3 and 8 share no factor, the 49
      // items of the grid cover all 24 pairings instead of tying a shape to a few materials.
      const auto& shape = n % 3 == 2 ? box : n % 3 == 1 ? capsule_mesh : sphere;
      DrawItem item;
      item.mesh = shape.first;
      item.material = materials[static_cast<std::size_t>(n) % materials.size()];
      item.world = math::to_matrix({{x * 1.8f, 0.6f, z * 1.8f - 4.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
      scene.frame.items.push_back(item);
      scene.triangles += shape.second;
      ++n;
    }
  }
  // Fill up to about 50,000 triangles with a second ring of spheres.
  for (int i = 0; scene.triangles < 50000; ++i) {
    DrawItem item;
    item.mesh = sphere.first;
    item.material = materials[static_cast<std::size_t>(i) % materials.size()];
    // At 0.35 radians a step a turn takes about 18 spheres. Later turns land close to earlier
    // ones, so spheres overlap and add overdraw as well as triangles.
    const float a = static_cast<float>(i) * 0.35f;
    item.world = math::to_matrix({{std::cos(a) * 9.0f, 0.5f + 0.2f * (i % 4), std::sin(a) * 9.0f - 4.0f},
                                  glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    scene.frame.items.push_back(item);
    // This addition is what ends the loop, so the sphere mesh must have at least one triangle. The
    // total passes 50,000 by less than one sphere.
    scene.triangles += sphere.second;
  }
  scene.frame.clear_color = srgb(0.48f, 0.67f, 0.78f);
  scene.frame.ambient = {srgb(0.79f, 0.86f, 1.0f), 260.0f};
  scene.frame.shadow_map_size = 2048;
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.4f, -1.0f, -0.3f));
  sun.shadows = true;
  sun.cascades.maximum_distance = 60.0f;
  scene.frame.directional_lights.push_back(sun);
  Camera camera;
  // Aims at z = -4, the centre that both the grid and the ring are shifted to.
  camera.world = math::to_matrix(math::looking_at({0.0f, 6.0f, 12.0f}, {0.0f, 0.0f, -4.0f}));
  scene.frame.cameras.push_back(camera);
}

void BM_LitSceneWithShadows(benchmark::State& state) {
  auto rig = bench::open_gl_rig(state, kSize);
  if (!rig) return;
  Scene scene;
  build(scene);
  const render::AssetRefs refs{scene.meshes, scene.images, scene.materials};
  render::render_frame(rig->renderer, refs, scene.frame, kSize);  // uploads and programs
  glFinish();
  // Read after the warm-up frame, so the allocations of first uploads and program builds stay out
  // of the per-frame figure.
  const std::uint64_t before = allocations_so_far();
  for (auto _ : state) {
    render::render_frame(rig->renderer, refs, scene.frame, kSize);
    glFinish();  // llvmpipe renders lazily: wait for the pixels to be there
  }
  state.counters["allocations_per_frame"] = double(allocations_so_far() - before) / double(state.iterations());
  state.counters["triangles"] = static_cast<double>(scene.triangles);
  // The number of items submitted, not a count of draw calls taken from the renderer.
  state.counters["draws"] = static_cast<double>(scene.frame.items.size());
  // Saves the last timed frame when the variable names a path. It comes after the loop and the
  // counters, so neither the time nor the allocation figure includes it.
  if (const char* out = std::getenv("VANTOR_BENCH_STILL")) {
    std::string error;
    render::write_png(out, render::read_pixels(rig->renderer), error);
  }
}
// Wall time is the measure because llvmpipe rasterises on worker threads, whose work the calling
// thread's processor time would miss.
BENCHMARK(BM_LitSceneWithShadows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

namespace {

// Draw-call cost: many small items of a few materials, no shadows, small picture.
void BM_ManySmallItems(benchmark::State& state) {
  const glm::uvec2 size{640, 360};
  auto rig = bench::open_gl_rig(state, size);
  if (!rig) return;
  Scene scene;
  const auto box = scene.meshes.add(render::cube(0.1f));
  std::vector<render::Handle<render::StandardMaterial>> materials;
  for (int i = 0; i < 4; ++i) {
    render::StandardMaterial m;
    m.base_color = render::srgb(0.2f * i, 0.5f, 0.7f);
    materials.push_back(scene.materials.add(m));
  }
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    render::DrawItem item;
    item.mesh = box;
    // Neighbouring items never share a material, so submission order alone gives no runs of equal
    // state.
    item.material = materials[static_cast<std::size_t>(i % 4)];
    // Fills rows of 100, then layers of 100 rows, each layer one unit farther away. Item 1234 is
    // column 34, row 12, layer 0, at (-3.2, -7.6, -15). With 10,000 items exactly one layer is
    // full.
    item.world = math::to_matrix({{(i % 100) * 0.2f - 10.0f, (i / 100 % 100) * 0.2f - 10.0f, -15.0f - (i / 10000)},
                                  glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    scene.frame.items.push_back(item);
  }
  scene.frame.directional_lights.push_back({});
  render::Camera camera;
  scene.frame.cameras.push_back(camera);
  const render::AssetRefs refs{scene.meshes, scene.images, scene.materials};
  // Untimed first frame, which keeps one-off setup out of both the timing and the allocation count
  // below.
  render::render_frame(rig->renderer, refs, scene.frame, size);
  glFinish();
  const std::uint64_t before = allocations_so_far();
  for (auto _ : state) {
    render::render_frame(rig->renderer, refs, scene.frame, size);
    glFinish();
  }
  state.counters["allocations_per_frame"] = double(allocations_so_far() - before) / double(state.iterations());
  state.counters["draws"] = count;
}
BENCHMARK(BM_ManySmallItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
