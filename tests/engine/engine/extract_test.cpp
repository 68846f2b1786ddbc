#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/ecs/ecs.h"
#include "base/math/transform.h"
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

// A fog volume's box is placed, turned and sized by its transform; a hidden one holds no fog, and the
// march reads no more than its cap.
TEST(Extract, FogVolumesTakeTheirBoxFromTheTransformUpToTheCap) {
  Scene s;
  const math::Transform box{glm::vec3(0, 26, 0), glm::quat(1, 0, 0, 0), glm::vec3(420, 70, 420)};
  engine::FogVolume fog;
  fog.density_factor = 0.0022f;
  s.app.world().spawn(fog, box, ecs::GlobalTransform{});
  s.app.world().spawn(engine::FogVolume{}, box, ecs::GlobalTransform{}, engine::Visibility::Hidden);
  render::Frame f = s.frame();
  ASSERT_EQ(f.fog_volumes.size(), 1u);
  EXPECT_EQ(f.fog_volumes[0].world, math::to_matrix(box));
  EXPECT_FLOAT_EQ(f.fog_volumes[0].density_factor, 0.0022f);
  for (std::size_t i = 0; i < render::kMaxFogVolumes; ++i) s.app.world().spawn(engine::FogVolume{}, box, ecs::GlobalTransform{});
  f = s.frame();
  EXPECT_EQ(f.fog_volumes.size(), render::kMaxFogVolumes);
}

// Past the renderer's cap, the lights kept are those that can reach a view, nearest first; under it
// every light stays, in the order found.
TEST(Extract, LightsPastTheCapKeepTheNearestInReachOfAView) {
  const auto light_at = [](Scene& s, glm::vec3 at, bool spot, render::RenderLayers layers = render::kDefaultLayers) {
    const math::Transform place{at};
    if (spot) {
      render::SpotLight l;
      l.range = 1.0f;
      l.layers = layers;
      s.app.world().spawn(engine::SpotLight{l}, place, ecs::GlobalTransform{});
    } else {
      render::PointLight l;
      l.range = 1.0f;
      l.layers = layers;
      s.app.world().spawn(engine::PointLight{l}, place, ecs::GlobalTransform{});
    }
  };
  const std::size_t cap = render::kMaxPointLights;
  {
    // The camera at the origin looks down -Z. First found: lights behind it, out of its reach.
    Scene s;
    s.app.world().spawn(engine::Camera{render::Camera{}}, math::Transform{}, ecs::GlobalTransform{});
    for (std::size_t i = 0; i < cap; ++i) light_at(s, glm::vec3(float(i % 10), 0, 10.0f + float(i)), i % 2 == 0);
    for (std::size_t i = 0; i < 40; ++i) light_at(s, glm::vec3(0, 0, -60.0f + float(i)), i % 3 == 0);
    light_at(s, glm::vec3(0, 0, -2), false, 4u);  // in view, on a layer the camera does not draw
    const render::Frame f = s.frame();
    ASSERT_EQ(f.point_lights.size() + f.spot_lights.size(), 40u);
    for (std::size_t i = 1; i < f.point_lights.size(); ++i) EXPECT_GT(f.point_lights[i - 1].position.z, f.point_lights[i].position.z);
    for (std::size_t i = 1; i < f.spot_lights.size(); ++i) EXPECT_GT(f.spot_lights[i - 1].position.z, f.spot_lights[i].position.z);
    for (const auto& l : f.point_lights) EXPECT_LT(l.position.z, 0.0f);
  }
  {
    // More in view than the cap: the nearest stay (a second camera far off brings its own near ones).
    Scene s;
    s.app.world().spawn(engine::Camera{render::Camera{}}, math::Transform{}, ecs::GlobalTransform{});
    s.app.world().spawn(engine::Camera{render::Camera{}}, math::Transform{glm::vec3(500, 0, 0)}, ecs::GlobalTransform{});
    for (std::size_t i = 0; i < 2 * cap; ++i) light_at(s, glm::vec3(0, 0, -300.0f + float(i)), false);
    light_at(s, glm::vec3(500, 0, -400), true);
    const render::Frame f = s.frame();
    ASSERT_EQ(f.point_lights.size() + f.spot_lights.size(), cap);
    ASSERT_EQ(f.spot_lights.size(), 0u);  // 400 from its camera: farther than all the others
    EXPECT_EQ(f.point_lights.front().position.z, -300.0f + float(2 * cap - 1));  // the nearest first
    EXPECT_EQ(f.point_lights.back().position.z, -300.0f + float(cap));
  }
  {
    Scene s;  // under the cap nothing is dropped, even out of every view
    for (std::size_t i = 0; i < cap; ++i) light_at(s, glm::vec3(0, 0, float(i)), i == 0);
    const render::Frame f = s.frame();
    ASSERT_EQ(f.point_lights.size() + f.spot_lights.size(), cap);
    EXPECT_EQ(f.point_lights.front().position.z, 1.0f);
  }
}

TEST(Extract, ACameraLayersComponentReplacesItsRecordsLayers) {
  Scene s;
  s.app.world().spawn(engine::Camera{render::Camera{}}, math::Transform{}, ecs::GlobalTransform{}, engine::RenderLayers{2u});
  const render::Frame f = s.frame();
  ASSERT_EQ(f.cameras.size(), 1u);
  EXPECT_EQ(f.cameras[0].layers, 2u);
}

}  // namespace
