#include <gtest/gtest.h>

#include "client/arena/courtyard.h"
#include "client/maps/scene.h"
#include "game/maps/assembly.h"

namespace {

void expect_same_arena(const world::Arena& a, const world::Arena& b) {
  EXPECT_EQ(a.boxes, b.boxes);
  EXPECT_EQ(a.ramps, b.ramps);
  EXPECT_EQ(a.holes, b.holes);
  EXPECT_EQ(a.starts, b.starts);
  EXPECT_EQ(a.side_spawns, b.side_spawns);
  EXPECT_EQ(a.hx, b.hx);
  EXPECT_EQ(a.hz, b.hz);
  EXPECT_EQ(a.terrain.has_value(), b.terrain.has_value());
}

// The night city's scene and the full courtyard arena, whichever look the player chose.
TEST(BuildCourtyard, TheNightCityOverTheFullArena) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  const world::Arena arena = arena::build_courtyard(commands, assets);
  queue.apply(app.world());
  EXPECT_EQ(arena.boxes.size(), 89u);
  expect_same_arena(arena, maps::build_arena(MapId::Courtyard));
  const std::size_t night_city = app.world().query<const engine::Mesh3d>().count();
  // Floor, 4 glass walls, 2 arches, 2 ramps, kiosk, 4 domes with 12 rings and 12 latitude rings, 16
  // shafts, the door field, 2 cupolas, 4 cover blocks, 8 batches, 3 level-surface batches, the
  // skyline's 10 meshes, and the backdrop's sky dome, moon and stars; the two billboards' 20 parts, the
  // hologram's 2 line meshes and the eight cars' 83 parts.
  EXPECT_EQ(night_city, 75u + 10u + 20u + 2u + 83u);

  for (const bool classic : {false, true}) {
    ecs::App scene;
    engine::Assets scene_assets;
    ecs::CommandQueue scene_queue;
    ecs::Commands scene_commands(scene.world(), scene_queue);
    const world::Arena built = maps::build_map_scene(scene_commands, scene_assets, classic, MapId::Courtyard);
    scene_queue.apply(scene.world());
    expect_same_arena(built, arena);
    // The city alone, in either look: no collider is drawn.
    EXPECT_EQ(scene.world().query<const engine::Mesh3d>().count(), night_city) << classic;
  }
}

}  // namespace
