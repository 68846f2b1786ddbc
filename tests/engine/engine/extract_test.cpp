#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace {

// A world with the engine's clocks, as the render sub-application sees it after transform propagation.
struct Scene {
  ecs::App app;
  engine::Assets assets;
  render::Handle<render::Mesh> mesh = assets.meshes.add(render::cube(1.0f));
  render::Handle<render::StandardMaterial> material = assets.materials.add(render::StandardMaterial{});

  ecs::Entity item(math::Transform at = {}) {
    return app.world().spawn(engine::mesh3d(mesh, material), at, ecs::GlobalTransform{});
  }
  render::Frame frame() {
    ecs::propagate_transforms(app.world());
    return engine::extract_frame(app.world());
  }
};

TEST(Extract, MeshesAtTheirWorldPlacementWithTheirLayers) {
  Scene s;
  s.item(math::Transform{glm::vec3(1, 2, 3)});
  const ecs::Entity weapon = s.item();
  s.app.world().insert(weapon, engine::RenderLayers{2u});
  // A mesh switched off is not drawn.
  engine::Mesh3d off = engine::mesh3d(s.mesh, s.material);
  off.visible = false;
  s.app.world().spawn(off, math::Transform{}, ecs::GlobalTransform{});
  const render::Frame f = s.frame();
  ASSERT_EQ(f.items.size(), 2u);
  EXPECT_EQ(glm::vec3(f.items[0].world[3]), glm::vec3(1, 2, 3));
  EXPECT_EQ(f.items[0].layers, render::kDefaultLayers);
  EXPECT_EQ(f.items[1].layers, 2u);
}

TEST(Extract, AVisibilityRangeComponentReachesItsItem) {
  Scene s;
  s.item();
  const ecs::Entity far = s.item();
  const render::VisibilityRange range{0.0f, 0.0f, 40.0f, 54.0f, true};
  s.app.world().insert(far, engine::VisibilityRange{range});
  const render::Frame f = s.frame();
  ASSERT_EQ(f.items.size(), 2u);
  EXPECT_FALSE(f.items[0].visibility_range);
  ASSERT_TRUE(f.items[1].visibility_range);
  EXPECT_EQ(*f.items[1].visibility_range, range);
}

TEST(Extract, VisibilityFollowsTheHierarchy) {
  struct Case {
    engine::Visibility parent;
    std::optional<engine::Visibility> child;
    bool child_drawn;
  };
  const Case cases[] = {
      {engine::Visibility::Inherited, std::nullopt, true},
      {engine::Visibility::Hidden, std::nullopt, false},
      {engine::Visibility::Hidden, engine::Visibility::Inherited, false},
      {engine::Visibility::Hidden, engine::Visibility::Visible, true},
      {engine::Visibility::Visible, engine::Visibility::Hidden, false},
  };
  for (const Case& c : cases) {
    Scene s;
    const ecs::Entity parent = s.app.world().spawn(math::Transform{glm::vec3(0, 5, 0)}, ecs::GlobalTransform{}, c.parent);
    const ecs::Entity child = s.item(math::Transform{glm::vec3(1, 0, 0)});
    s.app.world().insert(child, ecs::Parent{parent});
    if (c.child) s.app.world().insert(child, *c.child);
    const render::Frame f = s.frame();
    EXPECT_EQ(f.items.size(), c.child_drawn ? 1u : 0u) << int(c.parent) << " " << (c.child ? int(*c.child) : -1);
    if (c.child_drawn && !f.items.empty()) { EXPECT_EQ(glm::vec3(f.items[0].world[3]), glm::vec3(1, 5, 0)); }
  }
}

TEST(Extract, LightsTakeTheirDirectionAndPlaceFromTheTransform) {
  Scene s;
  // Turned a quarter about +Y, the light's -Z points along -X.
  const math::Transform turned{glm::vec3(4, 5, 6), glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0)), glm::vec3(1)};
  const render::DirectionalLight sun{};
  s.app.world().spawn(engine::DirectionalLight{sun}, turned, ecs::GlobalTransform{}, engine::RenderLayers{3u});
  s.app.world().spawn(engine::PointLight{render::PointLight{}}, turned, ecs::GlobalTransform{});
  s.app.world().spawn(engine::SpotLight{render::SpotLight{}}, turned, ecs::GlobalTransform{}, engine::Visibility::Hidden);
  const render::Frame f = s.frame();
  ASSERT_EQ(f.directional_lights.size(), 1u);
  EXPECT_NEAR(f.directional_lights[0].direction.x, -1.0f, 1e-5f);
  EXPECT_NEAR(f.directional_lights[0].direction.z, 0.0f, 1e-5f);
  EXPECT_EQ(f.directional_lights[0].layers, 3u);
  ASSERT_EQ(f.point_lights.size(), 1u);
  EXPECT_EQ(f.point_lights[0].position, glm::vec3(4, 5, 6));
  EXPECT_TRUE(f.spot_lights.empty());
}

TEST(Extract, ACameraLayersComponentReplacesItsRecordsLayers) {
  Scene s;
  s.app.world().spawn(engine::Camera{render::Camera{}}, math::Transform{}, ecs::GlobalTransform{}, engine::RenderLayers{2u});
  const render::Frame f = s.frame();
  ASSERT_EQ(f.cameras.size(), 1u);
  EXPECT_EQ(f.cameras[0].layers, 2u);
}

}  // namespace
