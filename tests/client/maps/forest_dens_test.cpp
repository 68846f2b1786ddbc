/*
 * Checks the den scenery from its smallest parts up to the full spawn: clipped ground triangles,
 * sampled cells, wing meshes, one bird's entity tree, its motion, and all dens together. Expected
 * values are mostly taken from the same layout, terrain height and pose functions the scenery
 * uses, so the tests follow a changed layout, apart from a few fixed numbers. Entities are made
 * through a command queue and can be read only after it is applied. Bird tests share one small
 * world, which spawns a root with its pieces as children, and they find pieces by their place in
 * the child list.
 */
#include "client/maps/forest_dens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

#include "client/maps/forest_ground_skin.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_queries.h"
#include "game/world/world_entity.h"

namespace maps::forest_dens {
namespace {

// ---- the ground skin

TEST(GroundSkin, TrianglesAreClippedToThePositiveSide) {
  // The triangle (0, 0) (1, 0) (0, 1) beside den 0, cut by shapes of x alone.
  const glm::vec3 site = forest_den_sites(MapId::LanternWilds)[0];
  struct Case {
    const char* what;
    std::function<float(float)> shape;  // of x - site.x
    std::size_t vertices, triangles;
  };
  // The corners lie at dx 0, 1 and 0. For 0.5 - dx the values are 0.5, -0.5 and 0.5, so one corner
  // is cut off and four vertices remain. For -dx they are 0, -1 and 0, which gives nothing because
  // only values above 0 are inside.
  const Case cases[] = {
      {"all three corners inside: one triangle", [](float dx) { return 2.0f - dx; }, 3, 1},
      {"two corners inside: a quadrilateral", [](float dx) { return 0.5f - dx; }, 4, 2},
      {"one corner inside: a triangle", [](float dx) { return dx - 0.5f; }, 3, 1},
      {"a shape exactly 0 at a corner counts as outside", [](float dx) { return -dx; }, 0, 0},
  };
  for (const Case& c : cases) {
    forest_life::MeshBuffers b;
    // The second function is the lift over the terrain, which is why 0.1 comes back in the height
    // check below.
    const forest::SkinShape skin{[&](float x, float) { return c.shape(x - site.x); }, [](float, float, float) { return 0.1f; },
                                 [](float, float, float) { return std::array<float, 4>{1, 0, 0, 1}; }};
    // In this order the corners wind clockwise seen from above: the y of their cross product is
    // -1. The upward winding checked below therefore has to come from emit_triangle.
    forest::emit_triangle(b, {site.x, site.z}, {site.x + 1, site.z}, {site.x, site.z + 1}, skin);
    EXPECT_EQ(b.positions.size(), c.vertices) << c.what;
    EXPECT_EQ(b.indices.size(), 3 * c.triangles) << c.what;
    // Lifted over the terrain at every corner, facing up, wound counter-clockwise seen from above.
    for (const glm::vec3& p : b.positions) EXPECT_NEAR(p.y, ground_height(p.x, p.z) + 0.1f, 1e-4f);
    for (const glm::vec3& n : b.normals) EXPECT_GT(n.y, 0.5f);
    for (std::size_t t = 0; t < b.indices.size(); t += 3) {
      const glm::vec3 p0 = b.positions[b.indices[t]], p1 = b.positions[b.indices[t + 1]], p2 = b.positions[b.indices[t + 2]];
      EXPECT_GT(glm::cross(p1 - p0, p2 - p0).y, 0.0f) << c.what;
    }
  }
}

TEST(GroundSkin, WetAndBorderCellsGiveNothing) {
  // The shape is positive everywhere, so clipping removes nothing and an empty result can only
  // come from the choice of cells.
  const forest::SkinShape everywhere{[](float, float) { return 1.0f; }, [](float, float, float) { return 0.0f; },
                                     [](float, float, float) { return std::array<float, 4>{1, 1, 1, 1}; }};
  forest_life::MeshBuffers border;
  forest::sample_grid(border, {196, 197, 0, 0}, everywhere);
  EXPECT_TRUE(border.positions.empty());
  forest_life::MeshBuffers empty;
  // The range is first x, last x, first z, last z with both ends included, so a first x of 3 and a
  // last of 2 hold no cell.
  forest::sample_grid(empty, {3, 2, 0, 0}, everywhere);
  EXPECT_TRUE(empty.positions.empty());
  // A dry cell gives 18 small triangles.
  const glm::vec3 site = forest_den_sites(MapId::LanternWilds)[0];
  // Floor comes before the cast because a cast alone rounds toward zero: -3.2 lies in cell -4, not
  // -3.
  const std::int32_t ix = static_cast<std::int32_t>(std::floor(site.x)), iz = static_cast<std::int32_t>(std::floor(site.z));
  // A wet cell would give no triangles, and the count below would then fail for a reason unrelated
  // to the sampling.
  ASSERT_FALSE(maps::forest::wet_cell(ix, iz));
  forest_life::MeshBuffers one;
  forest::sample_grid(one, {ix, ix, iz, iz}, everywhere);
  EXPECT_EQ(one.indices.size(), 18u * 3u);
}

// ---- bird pieces

TEST(DenBirdPieces, WingsMirrorEachOtherAndFaceUp) {
  const render::Mesh right = wing_mesh(1.0f), left = wing_mesh(-1.0f);
  ASSERT_EQ(right.positions.size(), 6u);
  ASSERT_EQ(left.positions.size(), 6u);
  EXPECT_EQ(right.indices.size(), 12u);
  float reach = 0.0f;
  for (std::size_t i = 0; i < 6; ++i) {
    // Compared vertex by vertex, so both wings must list their vertices in the same order, not
    // just cover mirrored outlines.
    EXPECT_EQ(left.positions[i], right.positions[i] * glm::vec3(-1, 1, 1));
    EXPECT_NEAR(right.normals[i].y, 1.0f, 1e-6f);
    EXPECT_NEAR(left.normals[i].y, 1.0f, 1e-6f);
    reach = std::max(reach, right.positions[i].x);
  }
  EXPECT_FLOAT_EQ(reach, 0.58f);
  // Mirroring x reverses a triangle's winding, so the two wings cannot share one index order. Both
  // are tested, since a wing with the wrong order would face down.
  for (const render::Mesh* m : {&right, &left})
    for (std::size_t t = 0; t < m->indices.size(); t += 3) {
      const glm::vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]], c = m->positions[m->indices[t + 2]];
      EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
    }
}

// One bird in a world of its own. The handles in the parts were made in the caller's assets, not
// in this member, so tests read components here and look up no mesh through them.
struct BirdWorld {
  ecs::App app;
  engine::Assets assets;
  ecs::Entity root;
  BirdWorld(const BirdParts& parts) {
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    root = commands.spawn(math::Transform{}, DenBird{parts.den, parts.bird})
               .with_children([&](ecs::ChildBuilder& b) { den_children(b, assets, parts); })
               .id();
    // The root's id is known before this, but the entity and its children have no components to
    // read until the queue is applied.
    queue.apply(app.world());
  }
  // Gives an empty list when the root has no children, so a size check fails cleanly instead of a
  // null pointer being read.
  std::vector<ecs::Entity> children() {
    const ecs::Children* c = app.world().get<ecs::Children>(root);
    return c ? c->list : std::vector<ecs::Entity>{};
  }
};

// Den and bird get different numbers so that swapping the two would show in the wing checks. The
// extras stay unset for each test to fill in.
BirdParts test_parts(engine::Assets& assets) {
  BirdParts parts;
  parts.body = engine::add_scene_asset(assets.meshes, render::cube(1.0f));
  parts.head = parts.body;
  parts.bird_material = engine::add_scene_asset(assets.materials, bird_body_material());
  parts.wing_material = engine::add_scene_asset(assets.materials, bird_wing_material());
  parts.wings = den_wing_meshes(assets.meshes);
  parts.den = 3;
  parts.bird = 5;
  return parts;
}

TEST(DenBirdPieces, ABirdIsBodyHeadExtrasAndTwoWings) {
  engine::Assets shared;
  BirdParts parts = test_parts(shared);
  struct Case {
    bool beak, tail;
    std::size_t children;
  };
  // Body, head and two wings make 4, and each extra adds one. Extras sit between head and wings,
  // so the wings are indexed from the end.
  for (const Case& c : {Case{false, false, 4}, Case{true, false, 5}, Case{true, true, 6}}) {
    BirdParts p = parts;
    const ExtraPiece piece{p.body, p.bird_material};
    p.extras = {c.beak ? std::optional(piece) : std::nullopt, c.tail ? std::optional(piece) : std::nullopt};
    BirdWorld world(p);
    const std::vector<ecs::Entity> kids = world.children();
    ASSERT_EQ(kids.size(), c.children);
    ecs::World& w = world.app.world();
    EXPECT_EQ(w.get<math::Transform>(kids[0])->scale, BODY_SCALE);
    EXPECT_EQ(w.get<math::Transform>(kids[1])->translation, HEAD_AT);
    EXPECT_EQ(w.get<math::Transform>(kids[1])->scale, HEAD_SCALE);
    // The wings come last: side +1 at x = +0.07 and side -1 at x = -0.07, 0.05 up and 0.03 toward the head.
    const DenWing* right = w.get<DenWing>(kids[c.children - 2]);
    const DenWing* left = w.get<DenWing>(kids[c.children - 1]);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(right->side, 1.0f);
    EXPECT_EQ(left->side, -1.0f);
    EXPECT_EQ(right->den, 3u);
    EXPECT_EQ(left->bird, 5u);
    EXPECT_EQ(w.get<math::Transform>(kids[c.children - 2])->translation, glm::vec3(0.07f, 0.05f, -0.03f));
    EXPECT_EQ(w.get<math::Transform>(kids[c.children - 1])->translation, glm::vec3(-0.07f, 0.05f, -0.03f));
    for (ecs::Entity e : kids) {
      const engine::Mesh3d* drawn = w.get<engine::Mesh3d>(e);
      const engine::VisibilityRange* range = w.get<engine::VisibilityRange>(e);
      ASSERT_NE(drawn, nullptr);
      ASSERT_NE(range, nullptr);
      EXPECT_FALSE(drawn->item.casts_shadows);
      EXPECT_EQ(range->fade_out_start, 175.0f);
      EXPECT_EQ(range->fade_out_end, 200.0f);
      EXPECT_FALSE(range->use_box);
    }
  }
}

TEST(DenFlock, BirdsFollowTheirPoseOnTheForestOnly) {
  engine::Assets assets;
  BirdParts parts = test_parts(assets);
  parts.den = 0;
  parts.bird = 1;
  BirdWorld world(parts);
  ecs::World& w = world.app.world();
  w.insert_resource(ecs::Time{});
  Settings settings;
  settings.map = MapId::Courtyard;
  w.insert_resource(settings);
  // Sets the total elapsed time rather than adding to it, so going from 2 back to 0 is valid and
  // the pose must depend on the elapsed time alone.
  const auto tick = [&](float seconds) {
    w.resource_mut<ecs::Time>().bypass().elapsed = std::chrono::duration_cast<ecs::Duration>(std::chrono::duration<float>(seconds));
    ecs::run_once(w, flock);
  };
  tick(2.0f);
  EXPECT_EQ(*w.get<math::Transform>(world.root), math::Transform{});  // another map: nothing written
  settings.map = MapId::LanternWilds;
  w.insert_resource(settings);
  tick(0.0f);
  const Den& den = den_layout().dens[0];
  const BirdPose start = bird_pose(den, 0, 1, 0.0f);
  EXPECT_EQ(w.get<math::Transform>(world.root)->translation, start.position);  // as the spawn placed it
  EXPECT_EQ(w.get<math::Transform>(world.root)->rotation, start.rotation);
  tick(3.5f);
  const BirdPose later = bird_pose(den, 0, 1, 3.5f);
  EXPECT_EQ(w.get<math::Transform>(world.root)->translation, later.position);
  const std::vector<ecs::Entity> kids = world.children();
  // With no extras, children 0 and 1 are body and head, leaving the wings at 2 and 3.
  for (ecs::Entity e : {kids[2], kids[3]}) {
    const float side = w.get<DenWing>(e)->side;
    const glm::quat q = w.get<math::Transform>(e)->rotation;
    // A turn by angle a about z has z = sin(a/2) and w = cos(a/2), so this recovers a. A flap of
    // 0.4 gives 0.4 on the right and -0.4 on the left, which lifts both tips together.
    EXPECT_NEAR(2.0f * std::atan2(q.z, q.w), later.flap * side, 1e-5f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
  }
}

TEST(DenFlock, ADenPastTheLayoutEndsTheProgram) {
  // The statement runs in a child process, since flock ends it. The map must be LanternWilds, as
  // flock leaves birds alone on another map. The message holds the layout's den count, so adding a
  // den means changing the 6.
  EXPECT_EXIT(
      {
        ecs::World w;
        w.insert_resource(ecs::Time{});
        Settings settings;
        settings.map = MapId::LanternWilds;
        w.insert_resource(settings);
        w.spawn(DenBird{99, 0}, math::Transform{});
        ecs::run_once(w, flock);
      },
      testing::ExitedWithCode(101), "den bird: den 99 past the layout's 6");
}

// ---- den ground and the whole spawn

TEST(DenGroundMeshes, TheRinglessDenHasNoFloorAndFloorsStayOffWater) {
  const DenLayout& layout = den_layout();
  const auto& obstacles = forest::manifest().obstacles;
  const DenGroundMeshes ringless = den_ground_meshes(layout, obstacles, RINGLESS_DEN);
  EXPECT_TRUE(ringless.floor.positions.empty());
  EXPECT_TRUE(ringless.floor_pebbles.positions.empty());
  EXPECT_FALSE(ringless.patches.indices.empty());  // its legs still lay patches
  const DenGroundMeshes first = den_ground_meshes(layout, obstacles, 0);
  // Stops here if the floor is empty; otherwise the loop below would pass without checking a
  // vertex.
  ASSERT_FALSE(first.floor.indices.empty());
  EXPECT_FALSE(first.floor_pebbles.indices.empty());
  for (const glm::vec3& p : first.floor.positions) {
    EXPECT_FALSE(maps::forest::wet_cell(static_cast<std::int32_t>(std::floor(p.x)), static_cast<std::int32_t>(std::floor(p.z))));
    EXPECT_GE(p.y, ground_height(p.x, p.z) + 0.025f - 1e-4f);
  }
}

TEST(DenSpawn, EveryDenSpawnsItsGroundAndBirds) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  spawn_dens(commands, assets, {});  // no manifest parts: spheres, no beak or tail
  queue.apply(app.world());
  ecs::World& w = app.world();
  const DenLayout& layout = den_layout();
  std::size_t birds = 0, expected = 0;
  for (const Den& d : layout.dens) expected += d.birds;
  // A bird lacking any of these components is not visited, so it shows up as a short count below.
  // Its place must match the pose at time 0, where flock also puts it on a first tick at 0.
  w.query<const DenBird, const math::Transform, const world::WorldEntity>().each(
      [&](const DenBird& b, const math::Transform& at, const world::WorldEntity&) {
        ++birds;
        EXPECT_EQ(at.scale, glm::vec3(BIRD_SCALE));
        EXPECT_EQ(at.translation, bird_pose(layout.dens[b.den], b.den, b.bird, 0.0f).position);
      });
  EXPECT_EQ(birds, expected);
  EXPECT_EQ(w.query<const DenWing>().count(), 2 * expected);
  // Ground: a floor for each ringed den and a patch group for each den with patches.
  std::size_t ground = 0;
  // Bird pieces have a mesh and a range too, but with use_box false, so requiring WorldEntity has
  // to keep them out of this count.
  w.query<const engine::Mesh3d, const world::WorldEntity, const engine::VisibilityRange>().each(
      [&](const engine::Mesh3d&, const world::WorldEntity&, const engine::VisibilityRange& r) {
        ++ground;
        EXPECT_TRUE(r.use_box);
      });
  // A set, because a den with several patches still gets only one patch group.
  std::set<std::uint64_t> with_patches;
  for (const DenPatch& p : layout.patches) with_patches.insert(p.den);
  // One den has no ring and so no floor: 6 dens give 5 floors, and if all 6 had patches the total
  // would be 11.
  EXPECT_EQ(ground, (layout.dens.size() - 1) + with_patches.size());
}

}  // namespace
}  // namespace maps::forest_dens
