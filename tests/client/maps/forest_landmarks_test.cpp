/*
 * Checks how lantern landmarks become geometry and then entities. One hand-built set is used
 * twice: first landmark_groups turns it into bodies and cords whose vertices are measured
 * directly, then spawn_landmarks turns the same set into entities in a bare world. Those entities
 * are read back by query and compared by fade distance and material.
 */
#include "client/maps/forest_landmarks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/world/world_entity.h"

namespace maps::forest_landmarks {
namespace {

TEST(LandmarkMeshes, RopesAreCutEveryMetreAndAHalfAndBodiesFollowTheirAxis) {
  struct Case {
    float span;
    std::uint32_t segments;
  };
  for (const Case& c : {Case{1.4f, 1}, Case{1.6f, 2}, Case{15.0f, 10}}) {
    // The count is the span over 1.5 m, rounded up: 1.4 gives 1, 1.6 gives 2 and 15.0 exactly 10.
    EXPECT_EQ(rope_segments(LanternString{{0, 10, 0}, {c.span, 10, 0}, 0.5f, {}}), c.segments) << c.span;
  }
  LandmarkSet set;
  set.crown_lanterns.push_back({{0, 0, 0}, glm::normalize(glm::vec3(1, 1, 0)), 0.1f});
  set.halo_lanterns.push_back({{5, 10, 0}, 1.0f, 0.15f});
  set.seed_lanterns.push_back({{{{20, 10, 0}, 0.5f, 0.14f}}});
  const std::vector<LandmarkGroup> groups = landmark_groups(set);
  ASSERT_EQ(groups.size(), 3u);
  // Group 0: the standing body leans along its up; the hanging one hangs below its cord's end.
  float top_x = 0.0f;
  // Group 0 holds both the crown lantern at x = 0 and the halo lantern at x = 5, so x = 2 tells
  // their vertices apart.
  for (const glm::vec3& p : groups[0].bodies.positions)
    if (p.x < 2.0f) top_x = std::max(top_x, p.x);
  EXPECT_GT(top_x, 0.12f);
  // The cord starts at y = 10 and is 1 long, so the body may reach no higher than 9.
  for (const glm::vec3& p : groups[0].bodies.positions)
    if (p.x > 2.0f) EXPECT_LE(p.y, 9.0f + 1e-4f);
  EXPECT_EQ(groups[0].cords.positions.size(), 8u);  // one cord of two rings of four
  EXPECT_TRUE(groups[1].bodies.positions.empty());
  EXPECT_EQ(groups[2].cords.positions.size(), 8u);

  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  const auto veg = engine::add_scene_asset(assets.materials, render::StandardMaterial{});
  const auto glow = engine::add_scene_asset(assets.materials, render::StandardMaterial{});
  spawn_landmarks(commands, assets, set, veg, glow);
  // The spawns are queued commands, so they must be applied before the query can find the
  // entities.
  queue.apply(app.world());
  std::vector<std::pair<float, bool>> fades;
  app.world().query<const engine::Mesh3d, const engine::VisibilityRange, const math::Transform, const world::WorldEntity>().each(
      [&](const engine::Mesh3d& drawn, const engine::VisibilityRange& r, const math::Transform& at, const world::WorldEntity&) {
        EXPECT_FALSE(drawn.item.casts_shadows);
        EXPECT_TRUE(r.use_box);
        // Vertices already hold world positions, so any other transform would move them twice.
        EXPECT_EQ(at, math::Transform{});
        fades.emplace_back(r.fade_out_end, drawn.item.material == glow);
      });
  // A material's groups are parts of one mesh, spawned together: the order of the entities is the parts'.
  std::vector<std::pair<float, bool>> want{{300.0f, true}, {60.0f, false}, {260.0f, true}, {60.0f, false}, {260.0f, true}, {60.0f, false}};
  // Query order is not part of the check; sorting both lists compares them as multisets,
  // duplicates included.
  std::sort(fades.begin(), fades.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(fades, want);
}

}  // namespace
}  // namespace maps::forest_landmarks
