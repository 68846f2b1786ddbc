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
