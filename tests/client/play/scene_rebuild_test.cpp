#include <gtest/gtest.h>

#include "client/maps/models.h"
#include "client/maps/scene.h"
#include "client/play/setup.h"

namespace {

// A map change rebuilds the drawn scene as the map's own (here gallery's kit with its model root and
// paints in the chosen theme), and the previous map's entities go.
TEST(SceneRebuild, AMapChangeBuildsTheNewMapsKit) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.init_resource<Controls>();
  Settings settings;
  settings.map = MapId::Gallery;
  settings.theme = Theme::Classic;
  app.insert_resource(settings);
  app.add_systems(ecs::Update, play::rebuild_map_scene);
  const ecs::Entity old = app.world().spawn(maps::MapScene{});
  app.update();
  EXPECT_TRUE(app.world().alive(old));  // nothing to do until the arena is rebuilt
  app.world().resource_mut<Controls>()->arena_rebuilt = true;
  app.update();
  EXPECT_FALSE(app.world().alive(old));
  EXPECT_FALSE(app.world().resource<Controls>().arena_rebuilt);
  std::size_t roots = 0;
  app.world().query<const maps::kit::MapKit>().each([&](const maps::kit::MapKit& kit) {
    ++roots;
    EXPECT_EQ(kit.map, MapId::Gallery);
  });
  EXPECT_EQ(roots, 1u);
  const maps::kit::KitPaint* paint = app.world().get_resource<maps::kit::KitPaint>();
  ASSERT_NE(paint, nullptr);
  // The classic theme: lit facades are the facades themselves.
  EXPECT_EQ(*paint->find("facade_brick_0_lit"), *paint->find("facade_brick_0"));
}

}  // namespace

#include "client/play/shuttle_drive.h"

namespace {

// The drawn car follows the collider's law: at rest with fixed spawns, else sweeping along z.
TEST(ShuttleDrive, TheCarriageStandsWhereTheColliderDoes) {
  const struct {
    std::uint64_t tick;
    bool fixed;
    glm::vec3 at;
  } cases[] = {
      {0, true, {-10, 1.8f, -22}}, {5000, true, {-10, 1.8f, -22}}, {0, false, {0, 1.8f, -56}},
      {2016, false, {0, 1.8f, 0}}, {4032, false, {0, 1.8f, 56}}, {6048, false, {0, 1.8f, 0}},
  };
  for (const auto& c : cases) {
    ecs::App app;
    simulation::Simulation sim;
    sim.tick = c.tick;
    sim.fixed_spawns = c.fixed;
    app.insert_resource(std::move(sim));
    app.add_systems(ecs::Update, play::drive_shuttle_car);
    const glm::quat turned = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
    const ecs::Entity car = app.world().spawn(maps::ShuttleCar{}, math::Transform{{5, 5, 5}, turned, glm::vec3(2.0f)});
    const ecs::Entity other = app.world().spawn(math::Transform{{5, 5, 5}, turned, glm::vec3(1.0f)});
    app.update();
    const math::Transform& moved = *app.world().get<math::Transform>(car);
    EXPECT_NEAR(glm::length(moved.translation - c.at), 0.0f, 1e-3f) << c.tick;
    EXPECT_EQ(moved.rotation, turned);
    EXPECT_EQ(moved.scale, glm::vec3(2.0f));
    EXPECT_EQ(app.world().get<math::Transform>(other)->translation, glm::vec3(5, 5, 5));
  }
}

}  // namespace
