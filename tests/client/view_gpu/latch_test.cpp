#include <gtest/gtest.h>

#include "base/math/transform.h"
#include "client/view_gpu/latch.h"
#include "engine/platform/window.h"
#include "engine/render/scene.h"

namespace view_gpu {
namespace {

TEST(Latch, TwoGoodFramesInARowLatchAndReadinessFollows) {
  struct Step {
    bool drawn, resident;
    bool queued, ready;
    std::uint8_t streak;
  };
  const Step steps[] = {
      {true, true, false, false, 1},   // one good frame is not enough
      {false, true, false, false, 0},  // and a bad one starts over
      {true, false, false, false, 1},
      {true, false, true, false, 2},   // latched, but a texture is not resident yet
      {false, true, true, true, 2},    // once latched the draws are not looked at again
      {true, false, true, false, 2},   // readiness can fall back (a mip chain regenerated)
  };
  SlotState slot;
  int n = 0;
  for (const Step& s : steps) {
    check_slot(slot, s.drawn, s.resident);
    EXPECT_EQ(slot.queued, s.queued) << n;
    EXPECT_EQ(slot.ready, s.ready) << n;
    EXPECT_EQ(slot.streak, s.streak) << n;
    ++n;
  }
  SlotState fresh;
  check_slot(fresh, true, true);
  check_slot(fresh, true, true);  // the latching frame may already be ready
  EXPECT_TRUE(fresh.ready);
}

TEST(Latch, AllDrawnNeedsEveryShownMesh) {
  using render::ItemDraw;
  const std::vector<ItemDraw> draws = {ItemDraw::Drawn, ItemDraw::WaitingForProgram, ItemDraw::NotDrawn, ItemDraw::Drawn};
  EXPECT_TRUE(all_drawn(draws, {0, 3}));
  EXPECT_FALSE(all_drawn(draws, {0, 1}));
  EXPECT_FALSE(all_drawn(draws, {2}));
  EXPECT_FALSE(all_drawn(draws, {}));  // nothing shown never becomes ready
  EXPECT_FALSE(all_drawn(draws, {7}));
}

// A real renderer building one program a frame: the view pieces latch only after every program is
// built and two frames drew them all; an image still short of its mip chain keeps them waiting.
TEST(Latch, UnderAProgramBudget) {
  platform::WindowDesc desc;
  desc.size = {64, 64};
  desc.visible = false;
  auto opened = platform::open_window(desc);
  ASSERT_TRUE(opened.window) << opened.error;
  auto created = render::create_renderer({1});
  ASSERT_TRUE(created.renderer) << created.error;
  render::Renderer& renderer = *created.renderer;
  render::test::Stores stores;
  render::Frame frame;
  render::Camera camera;
  camera.projection = render::Orthographic{0.0f, 100.0f, 2.0f};
  frame.cameras.push_back(camera);
  Needs needs;
  render::Image texture = render::solid_image(200, 100, 50, 255);
  texture.size = {4, 4};
  texture.data.assign(4 * 4 * 4, 128);
  texture.generate_mips = true;
  const auto image = stores.images.add(texture);
  for (int i = 0; i < 3; ++i) {  // three feature sets: three programs
    render::StandardMaterial m;
    if (i == 1) m.unlit = true;
    if (i == 2) m.base_color_texture = image;
    render::DrawItem item;
    item.mesh = stores.meshes.add(render::cuboid({0.3f, 0.3f, 0.1f}));
    item.material = stores.materials.add(m);
    item.world = math::to_matrix({{-0.5f + 0.5f * i, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
    needs.meshes.push_back(item.mesh);
    needs.materials.push_back(item.material);
  }
  needs.images.push_back(ImageNeed{image, 3, false});  // 4x4 with its generated chain: three levels
  const std::vector<std::size_t> shown = {0, 1, 2};
  SlotState slot;
  int frames = 0;
  for (; frames < 20 && !slot.ready; ++frames) {
    render::render_frame(renderer, stores.refs(), frame, {64, 64});
    const bool drawn = all_drawn(render::last_item_draws(renderer), shown);
    if (render::waiting_programs(renderer) > 0) { EXPECT_FALSE(drawn) << frames; }
    check_slot(slot, drawn, resident(renderer, stores.refs(), needs));
  }
  EXPECT_TRUE(slot.ready);
  EXPECT_GE(frames, 4);  // at least two frames of building and two good frames
  EXPECT_EQ(render::resident_mip_levels(renderer, stores.images, image), std::optional<std::uint32_t>(3));
  // A pending mip job or a level count that does not match keeps the slot from being ready.
  needs.images[0].pending = true;
  EXPECT_FALSE(resident(renderer, stores.refs(), needs));
  needs.images[0] = ImageNeed{image, 1, false};
  EXPECT_FALSE(resident(renderer, stores.refs(), needs));
  // A changed mesh is not resident until a frame uploads it again.
  stores.meshes.edit(needs.meshes[0]);
  EXPECT_FALSE(render::mesh_resident(renderer, stores.meshes, needs.meshes[0]));
}

}  // namespace
}  // namespace view_gpu
