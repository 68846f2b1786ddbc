// A lit surface batch spans the plaza: one mesh whose cells each shadow cascade takes on their own.
#include <gtest/gtest.h>

#include <vector>

#include "base/math/transform.h"
#include "client/midnight/batches.h"
#include "engine/engine/engine.h"
#include "engine/render/color.h"
#include "engine/render/gl_fixture.h"

namespace midnight {
namespace {

using BatchCells = render::test::GlTest;

// A near post and a far one in one lit batch under a sun of two cascades: each cascade draws only the
// cell whose shadow falls in its slice (the near post's in the first, the far one's in the second), the
// batch stays one mesh, and the picture is the one of the whole batch drawn into both cascades.
TEST_F(BatchCells, EachCascadeDrawsOnlyTheBatchCellsWhoseShadowsFallInItsSlice) {
  engine::Assets assets;
  render::StandardMaterial grey;
  grey.base_color = render::linear(0.5f, 0.5f, 0.5f);
  grey.perceptual_roughness = 1.0f;
  const render::Handle<render::StandardMaterial> material = assets.materials.add(grey);
  SurfaceBatch batch;
  constexpr glm::vec3 kPost{1.0f, 2.0f, 1.0f};
  for (const float z : {-18.0f, -50.0f}) push_aligned_box(batch, {0.5f, 1.0f, z}, kPost);

  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  finish_batch(std::move(batch), commands, assets, material);
  queue.apply(world);
  std::vector<render::DrawItem> batches;
  world.query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) { batches.push_back(m.item); });
  ASSERT_EQ(batches.size(), 1u);
  const render::Mesh* mesh = assets.meshes.get(batches[0].mesh);
  ASSERT_NE(mesh, nullptr);
  const std::uint64_t post_triangles = mesh->indices.size() / 3 / 2;

  render::Frame frame;
  render::DrawItem ground;
  ground.mesh = assets.meshes.add(render::plane({200.0f, 200.0f}));
  ground.material = material;
  ground.casts_shadows = false;
  frame.items = {ground, batches[0]};
  render::DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.6f, -1.0f, 0.0f));  // the shadows fall up to 1.2 m along +x
  sun.shadows = true;
  sun.cascades.count = 2;
  sun.cascades.first_far = 25.0f;
  sun.cascades.maximum_distance = 80.0f;
  frame.directional_lights.push_back(sun);
  frame.ambient.brightness = 0.0f;
  render::Camera camera;
  camera.tonemapping = render::Tonemapping::None;
  camera.world = math::to_matrix(math::looking_at({0.0f, 15.0f, 0.0f}, {0.0f, 0.0f, -30.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  frame.shadow_map_size = 512;
  const render::AssetRefs refs{assets.meshes, assets.images, assets.materials};
  constexpr glm::uvec2 kSize{64, 64};

  render::render_frame(*renderer_, refs, frame, kSize);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const render::Pixels chosen = render::read_pixels(*renderer_);
  const render::PassCount shadow = render::last_pass_count(*renderer_, render::DrawPass::Shadow);
  EXPECT_EQ(shadow.triangles, 2u * post_triangles);  // each post in one cascade
  EXPECT_EQ(shadow.draws, 2u);                        // the one batch in each

  frame.items[1].frustum_culled = false;  // every cell in every cascade
  render::render_frame(*renderer_, refs, frame, kSize);
  EXPECT_EQ(render::last_pass_count(*renderer_, render::DrawPass::Shadow).triangles, 2u * 2u * post_triangles);
  EXPECT_EQ(chosen.rgba, render::read_pixels(*renderer_).rgba);

  frame.items[1].casts_shadows = false;  // the posts' shadows show
  render::render_frame(*renderer_, refs, frame, kSize);
  EXPECT_NE(chosen.rgba, render::read_pixels(*renderer_).rgba);
}

}  // namespace
}  // namespace midnight
