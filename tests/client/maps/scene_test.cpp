/*
 * Checks what the scene builders put into the world and the shape of the meshes they generate. The
 * first two tests record spawns through a command queue, apply it, and compare the resulting
 * entities with the arena's colliders. The last two call the ramp and terrain mesh functions
 * directly and need no app.
 */
#include <gtest/gtest.h>

#include "client/effects/box_surface.h"
#include "client/maps/scene.h"
#include "game/maps/assembly.h"

namespace {

TEST(MapScene, ArenaBoxesSpawnTheCollidersRampsAndGround) {
  // Two maps go through the same counts, which allow for an arena with a terrain as well as one
  // without.
  for (const MapId map : {MapId::LanternWilds, static_cast<MapId>(0)}) {
    ecs::App app;
    engine::Assets assets;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    const world::Arena arena = maps::build_arena(map);
    maps::spawn_arena_boxes(commands, assets, arena);
    queue.apply(app.world());
    const std::size_t pieces = app.world().query<const maps::MapScene, const engine::Mesh3d>().count();
    // One mesh for each box and ramp, plus one for the ground: 10 boxes and 2 ramps would give 13.
    EXPECT_EQ(pieces, arena.boxes.size() + arena.ramps.size() + 1) << maps::slug(map);
    // Shots land on every box and on a ground slab; a terrain is no box.
    const std::size_t surfaces = app.world().query<const effects::BoxSurface>().count();
    EXPECT_EQ(surfaces, arena.boxes.size() + (arena.terrain ? 0 : 1)) << maps::slug(map);
  }
}

// The courtyard is drawn as the night city alone: none of its collider boxes stands as a drawn opaque
// box (the glass walls fill the wall colliders exactly), and its collision world is its own.
TEST(MapScene, CourtyardDrawsTheNightCityOverItsColliders) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  const world::Arena arena = maps::build_map_scene(commands, assets, false, MapId::Courtyard);
  queue.apply(app.world());
  EXPECT_EQ(arena.boxes, maps::build_arena(MapId::Courtyard).boxes);
  // The inner parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the comma between the template types.
  EXPECT_EQ((app.world().query<const maps::MapScene, const engine::SpotLight>().count()), 16u);
  app.world().query<const maps::MapScene, const engine::Mesh3d, const math::Transform>().each(
      [&](const maps::MapScene&, const engine::Mesh3d& drawn, const math::Transform& at) {
        const render::StandardMaterial* material = assets.materials.get(drawn.item.material);
        // Blended materials are skipped because the glass walls have exactly a collider's centre
        // and size and would be reported as placeholders.
        if (material && material->alpha_mode == render::AlphaMode::Blend) return;
        for (const world::ColliderBox& box : arena.boxes) {
          // A box from (0, 0, 0) to (2, 4, 2) would be drawn at (1, 2, 1) with scale (2, 4, 2).
          // Both must match exactly to count.
          const bool placeholder = at.translation == (box.min + box.max) * 0.5f && at.scale == box.max - box.min;
          EXPECT_FALSE(placeholder) << at.translation.x << " " << at.translation.y << " " << at.translation.z;
        }
      });
}

TEST(MapScene, ARampPrismSpansItsFootprintUnderTheSlope) {
  // The footprint runs from x = -1 to 3 and z = 0 to 2, with the slope between heights 0.5 and
  // 2.5. A wedge is solid down to y = 0, below its low edge.
  world::Ramp wedge{world::RAMP_WEDGE, 0.0f, -1.0f, 3.0f, 0.0f, 2.0f, 0.5f, 2.5f};
  render::Aabb b = render::mesh_bounds(maps::ramp_mesh(wedge));
  EXPECT_EQ(b.min, glm::vec3(-1.0f, 0.0f, 0.0f));
  EXPECT_EQ(b.max, glm::vec3(3.0f, 2.5f, 2.0f));
  world::Ramp deck = wedge;
  deck.kind = world::RAMP_DECK;
  deck.thickness = 0.25f;
  b = render::mesh_bounds(maps::ramp_mesh(deck));
  // A deck is only as thick as its thickness, so its lowest point is 0.5 - 0.25 = 0.25.
  EXPECT_FLOAT_EQ(b.min.y, 0.25f);
  // Every face's normal points away from the prism's middle.
  const render::Mesh m = maps::ramp_mesh(deck);
  // The point has to lie inside the thin deck: halfway along, the slab reaches from about 1.25 to
  // 1.5, so 1.4 fits.
  const glm::vec3 middle(1.0f, 1.4f, 1.0f);
  for (std::size_t i = 0; i < m.positions.size(); ++i) EXPECT_GT(glm::dot(m.normals[i], m.positions[i] - middle), 0.0f) << i;
}

TEST(MapScene, TerrainGridFollowsTheHeightField) {
  const world::Arena& forest = maps::forest_arena();
  ASSERT_TRUE(forest.terrain);
  const render::Mesh m = maps::terrain_mesh(*forest.terrain, 16);
  // 16 cells a side need 17 points a side, shared between neighbouring cells; each cell is two
  // triangles, so six indices.
  EXPECT_EQ(m.positions.size(), 17u * 17u);
  EXPECT_EQ(m.indices.size(), 16u * 16u * 6u);
  for (const glm::vec3& p : m.positions) EXPECT_FLOAT_EQ(p.y, forest.terrain->height_at(p.x, p.z));
}

}  // namespace
