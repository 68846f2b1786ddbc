#include <gtest/gtest.h>

#include "client/maps/scene.h"
#include "game/maps/assembly.h"

namespace {

TEST(MapScene, MapsWithoutAKitSpawnTheirCollidersRampsAndGround) {
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (maps::has_kit(map)) continue;
    ecs::App app;
    engine::Assets assets;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    const world::Arena arena = maps::build_map_scene(commands, assets, false, map);
    queue.apply(app.world());
    const std::size_t pieces = app.world().query<const maps::MapScene, const engine::Mesh3d>().count();
    // The courtyard also shows its night backdrop: the sky dome, the moon and the stars.
    const std::size_t backdrop = map == MapId::Courtyard ? 3 : 0;
    EXPECT_EQ(pieces, arena.boxes.size() + arena.ramps.size() + 1 + backdrop) << maps::slug(map);
    EXPECT_EQ(arena.boxes, maps::build_arena(map).boxes) << maps::slug(map);
  }
}

TEST(MapScene, ARampPrismSpansItsFootprintUnderTheSlope) {
  world::Ramp wedge{world::RAMP_WEDGE, 0.0f, -1.0f, 3.0f, 0.0f, 2.0f, 0.5f, 2.5f};
  render::Aabb b = render::mesh_bounds(maps::ramp_mesh(wedge));
  EXPECT_EQ(b.min, glm::vec3(-1.0f, 0.0f, 0.0f));
  EXPECT_EQ(b.max, glm::vec3(3.0f, 2.5f, 2.0f));
  world::Ramp deck = wedge;
  deck.kind = world::RAMP_DECK;
  deck.thickness = 0.25f;
  b = render::mesh_bounds(maps::ramp_mesh(deck));
  EXPECT_FLOAT_EQ(b.min.y, 0.25f);
  // Every face's normal points away from the prism's middle.
  const render::Mesh m = maps::ramp_mesh(deck);
  const glm::vec3 middle(1.0f, 1.4f, 1.0f);
  for (std::size_t i = 0; i < m.positions.size(); ++i) EXPECT_GT(glm::dot(m.normals[i], m.positions[i] - middle), 0.0f) << i;
}

TEST(MapScene, TerrainGridFollowsTheHeightField) {
  const world::Arena& forest = maps::forest_arena();
  ASSERT_TRUE(forest.terrain);
  const render::Mesh m = maps::terrain_mesh(*forest.terrain, 16);
  EXPECT_EQ(m.positions.size(), 17u * 17u);
  EXPECT_EQ(m.indices.size(), 16u * 16u * 6u);
  for (const glm::vec3& p : m.positions) EXPECT_FLOAT_EQ(p.y, forest.terrain->height_at(p.x, p.z));
}

}  // namespace
