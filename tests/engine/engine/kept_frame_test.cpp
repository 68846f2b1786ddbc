/*
 * Checks that extract_frame_into fills a render::Frame from the world and reuses its memory on a
 * second call, and that collect_unused_assets frees assets once no strong handle holds them. The
 * frame test propagates transforms before extracting, because the expected matrices depend on the
 * hierarchy. The asset tests drop strong handles, run the collector by hand as a system, and then
 * look the asset up by its plain handle.
 */
#include <gtest/gtest.h>

#include "base/math/transform.h"
#include "engine/engine/engine.h"

namespace {

// A pure translation: the quaternion is the identity (w comes first) and the scale is one.
math::Transform at(float x, float y, float z) { return {glm::vec3(x, y, z), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)}; }

TEST(KeptFrame, MeshesCamerasAndQuadsFillItInPlace) {
  ecs::World world;
  world.insert_resource(ecs::Time{});
  world.insert_resource(engine::ClearColor{render::kWhite});
  render::DrawItem item;
  item.mesh = {3, 1};
  const ecs::Entity parent = world.spawn(at(1, 0, 0), ecs::GlobalTransform{}, engine::Mesh3d{item, true});
  // Its own offset (0, 2, 0) is relative to the parent at (1, 0, 0), so it is expected at (1, 2,
  // 0).
  world.spawn(at(0, 2, 0), ecs::GlobalTransform{}, engine::Mesh3d{item, true}, ecs::Parent{parent});
  world.spawn(at(0, 0, 0), ecs::GlobalTransform{}, engine::Mesh3d{item, false});  // hidden
  item.world = math::to_matrix(at(0, 0, -7));
  world.spawn(engine::Mesh3d{item, true});  // no placement of its own: the item's
  world.spawn(engine::Camera{}, at(0, 0, 5), ecs::GlobalTransform{});
  render::Sprite quad;
  quad.size = {4, 4};
  world.spawn(engine::ScreenSprite{quad, true});
  world.spawn(engine::ScreenSprite{quad, false});
  // The two quads listed here and the one visible ScreenSprite make the 3 sprites expected; the
  // hidden one is left out.
  world.insert_resource(engine::SpriteList{{quad, quad}});
  ecs::propagate_transforms(world);

  render::Frame frame;
  engine::extract_frame_into(world, frame);
  ASSERT_EQ(frame.items.size(), 3u);
  EXPECT_EQ(glm::vec3(frame.items[0].world[3]), glm::vec3(1, 0, 0));
  EXPECT_EQ(glm::vec3(frame.items[1].world[3]), glm::vec3(1, 2, 0));  // the child follows its parent
  EXPECT_EQ(glm::vec3(frame.items[2].world[3]), glm::vec3(0, 0, -7));
  ASSERT_EQ(frame.cameras.size(), 1u);
  EXPECT_EQ(glm::vec3(frame.cameras[0].world[3]), glm::vec3(0, 0, 5));
  EXPECT_EQ(frame.sprites.size(), 3u);
  EXPECT_EQ(frame.clear_color, render::kWhite);

  // A second extraction replaces the contents in the same memory.
  const render::DrawItem* items = frame.items.data();
  // Equal data pointers after the second extraction show that the vectors were refilled without
  // reallocating.
  const render::Sprite* sprites = frame.sprites.data();
  // With the resource gone the frame must fall back to black; keeping the white of the first
  // extraction would show up as stale state.
  world.remove_resource<engine::ClearColor>();
  engine::extract_frame_into(world, frame);
  EXPECT_EQ(frame.items.size(), 3u);
  EXPECT_EQ(frame.sprites.size(), 3u);
  EXPECT_EQ(frame.items.data(), items);
  EXPECT_EQ(frame.sprites.data(), sprites);
  EXPECT_EQ(frame.clear_color, render::kBlack);
}

TEST(Assets, TheLastStrongHandleGoingFreesTheAssetAtTheEndOfTheFrame) {
  ecs::World world;
  world.init_resource<engine::Assets>();
  render::StrongHandle<render::Mesh> mesh = world.resource_mut<engine::Assets>().bypass().meshes.add_strong(render::cube(1.0f));
  // A plain handle identifies the mesh without keeping it alive, so it can still be used to ask
  // for the mesh after the strong handle is dropped.
  const render::Handle<render::Mesh> id = mesh;
  ecs::System collect = ecs::make_system(engine::collect_unused_assets);
  ecs::run_system(collect, world);
  EXPECT_TRUE(world.resource<engine::Assets>().meshes.contains(id));
  mesh = {};
  ecs::run_system(collect, world);
  EXPECT_FALSE(world.resource<engine::Assets>().meshes.contains(id));
}

TEST(Assets, AMaterialHoldsItsImagesUntilItGoes) {
  ecs::World world;
  world.init_resource<engine::Assets>();
  engine::Assets& assets = world.resource_mut<engine::Assets>().bypass();
  render::StrongHandle<render::Image> picture = assets.images.add_strong(render::Image{});
  render::StrongHandle<render::Image> detail = assets.images.add_strong(render::Image{});
  const render::Handle<render::Image> picture_id = picture, detail_id = detail;
  render::StandardMaterial look;
  look.base_color_texture = picture_id;
  look.extension = render::ExtensionData{};
  // The second image is reached only through the material's extension, so both places where a
  // material can name an image are covered here.
  look.extension->textures[2] = detail_id;
  render::StrongHandle<render::StandardMaterial> material = assets.materials.add_strong(look);
  // From here on the material is all that keeps the two images alive. Several collections follow,
  // so a hold that lasted for just one pass would fail.
  picture = {};
  detail = {};
  ecs::System collect = ecs::make_system(engine::collect_unused_assets);
  for (int frame = 0; frame < 3; ++frame) ecs::run_system(collect, world);
  EXPECT_TRUE(world.resource<engine::Assets>().images.contains(picture_id));
  EXPECT_TRUE(world.resource<engine::Assets>().images.contains(detail_id));
  material = {};
  ecs::run_system(collect, world);  // the material and both images go in one collection
  EXPECT_FALSE(world.resource<engine::Assets>().images.contains(picture_id));
  EXPECT_FALSE(world.resource<engine::Assets>().images.contains(detail_id));
}

}  // namespace
