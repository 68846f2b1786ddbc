/*
 * Pins the numbers behind the forest's small scenery: lantern plants, mushrooms and drifting
 * motes. The first tests call the geometry passes directly on a LifeChunks and count vertices in
 * its stem, glow and ground maps, which are keyed by chunk. The later ones go through SpawnedLife,
 * then query the world for the entities and look up their mesh and material handles in the same
 * Assets. The last test needs no world, as the mote and fade functions are plain calculations.
 */
#include "client/maps/forest_life.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <set>
#include <vector>

#include "game/world/world_entity.h"

namespace {

using maps::forest_life::LifeChunks;
using maps::forest_life::Spot;

std::size_t vertices(const maps::forest_life::ChunkMap& map) {
  std::size_t n = 0;
  for (const auto& [key, b] : map) n += b.positions.size();
  return n;
}

TEST(LanternPlants, StemRadiusIsCapped) {
  // 0.0084 is 0.07 of 0.12. The same share of 0.15 would be 0.0105, past the cap, so 0.15 and 3.0
  // both give 0.008928572.
  EXPECT_FLOAT_EQ(maps::forest_life::stem_radius(0.12f), 0.0084f);
  EXPECT_FLOAT_EQ(maps::forest_life::stem_radius(0.15f), 0.008928572f);
  EXPECT_FLOAT_EQ(maps::forest_life::stem_radius(3.0f), 0.008928572f);
}

TEST(LanternPlants, AClumpGrowsTwoToFivePlantsInItsSpotsChunk) {
  // The four spots must fall in different chunks: the list for spot i also holds the spots before
  // it, and a shared chunk would add their bulbs to the count.
  const std::vector<Spot> spots{{-50.0f, 20.0f}, {100.0f, -100.0f}, {5.0f, 5.0f}, {-190.0f, 150.0f}};
  for (std::size_t i = 0; i < spots.size(); ++i) {
    LifeChunks chunks;
    // Only spot i, but with its own index: pad the list so the hash counters match.
    std::vector<Spot> one(spots.begin(), spots.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    maps::forest_life::clump_pass(chunks, one);
    const auto key = maps::forest_life::chunk_of(spots[i].x, spots[i].z);
    ASSERT_TRUE(chunks.stems.count(key));
    // One leaf of three vertices per plant, plus three 4-sided stem sections of 2 rings per stemmed one.
    const std::size_t leaves_and_stems = chunks.stems.at(key).positions.size();
    const std::size_t bulbs = chunks.glow.at(key).positions.size() / 30;  // 5 rings of 6
    EXPECT_GE(bulbs, 2u);
    EXPECT_LE(bulbs, 5u);
    // A leaf adds 3 vertices and a stem adds 3 * 2 * 4 = 24, so the sum divides by 3 whatever the
    // mix of stemmed and stemless plants.
    EXPECT_EQ(leaves_and_stems % 3, 0u);
    EXPECT_TRUE(chunks.ground.empty());
  }
}

TEST(LanternPlants, LeavesLieFlippedFacingUp) {
  LifeChunks chunks;
  const std::vector<Spot> spot{{-50.0f, 20.0f}};
  maps::forest_life::clump_pass(chunks, spot);
  const auto& stems = chunks.stems.begin()->second;
  // The first three vertices are the first plant's leaf, wound clockwise from above: stored flipped.
  EXPECT_EQ(stems.indices[0], 0u);
  EXPECT_EQ(stems.indices[1], 2u);
  EXPECT_EQ(stems.indices[2], 1u);
  EXPECT_GT(stems.normals[0].y, 0.0f);
}

TEST(LanternPlants, ARingLanternOnLevelGroundHangsItsBulbAtTheTip) {
  LifeChunks chunks;
  const glm::vec3 base(10.0f, 2.0f, 10.0f);
  maps::forest_life::stemmed_lantern_into(chunks, {10.0f, 10.0f}, base, {1.0f, 0.0f, 0.0f}, 1.3f, 0.07f);
  // Vertices are stored relative to the buffer's origin, so a world position needs glow.origin
  // subtracted before the two can be compared.
  const auto& glow = chunks.glow.begin()->second;
  ASSERT_EQ(glow.positions.size(), 30u);
  // The bulb's first ring lies at the tip: 0.93 H up and 0.48 H along the lean.
  const glm::vec3 tip = base + glm::vec3(0.48f * 1.3f, 0.93f * 1.3f, 0.0f) - glow.origin;
  // The mean of six evenly spaced ring vertices is the ring's centre, whatever angle the first one
  // starts at.
  glm::vec3 ring(0.0f);
  for (int j = 0; j < 6; ++j) ring += glow.positions[static_cast<std::size_t>(j)];
  ring /= 6.0f;
  EXPECT_NEAR(glm::length(ring - tip), 0.0f, 1e-4f);
  // The bulb hangs down from there.
  EXPECT_LT(glow.positions[29].y, glow.positions[0].y);
  EXPECT_EQ(chunks.stems.begin()->second.positions.size(), 3u * 2u * 4u);
}

TEST(LanternPlants, TheStartRingLeansTowardTheStart) {
  LifeChunks chunks;
  const glm::vec2 start(-10.0f, 58.0f);
  std::vector<Spot> ring;
  for (int k = 0; k < 8; ++k) {
    const float a = (static_cast<float>(k) + 0.5f) * 6.2831855f / 8.0f;
    ring.push_back({start.x + 4.3f * std::cos(a), start.y + 4.3f * std::sin(a)});
  }
  maps::forest_life::start_ring_pass(chunks, ring, start);
  // Each ring lantern: three stem sections, one hanging bulb and two foot bulbs.
  EXPECT_EQ(vertices(chunks.stems), 8u * 24u);
  // That is 720 vertices. The foot bulbs add nothing to the stems, or the count above would exceed
  // 24 a lantern.
  EXPECT_EQ(vertices(chunks.glow), 8u * 3u * 30u);
}

TEST(LanternPlants, TheSameSpotsAlwaysGrowTheSamePlants) {
  const std::vector<Spot> spots{{-50.0f, 20.0f}, {100.0f, -100.0f}};
  LifeChunks a, b;
  maps::forest_life::clump_pass(a, spots);
  maps::forest_life::clump_pass(b, spots);
  ASSERT_EQ(a.glow.size(), b.glow.size());
  // Equal sizes, with each key of a found in b, mean the same chunks; at() throws on a missing
  // key, which also fails the test. Positions compare exactly, without a tolerance.
  for (const auto& [key, buffers] : a.glow) EXPECT_EQ(buffers.positions, b.glow.at(key).positions);
}

// Runs spawn_life on a fresh world. The commands wait in the queue until apply(), without which
// the queries would find no entities. The assets stay a member, not a world resource, so tests
// resolve the spawned handles here.
struct SpawnedLife {
  ecs::App app;
  engine::Assets assets;
  maps::forest_life::LifeMaterials materials;
  explicit SpawnedLife(const maps::forest_life::LifePlacements& placements,
                       std::optional<render::Handle<render::StandardMaterial>> extra = std::nullopt) {
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    materials = maps::forest_life::spawn_life(commands, assets, placements, {-10.0f, 58.0f}, extra);
    queue.apply(app.world());
  }
};

TEST(ForestLife, NoSpotsStillGiveMotesAndTheGlow) {
  SpawnedLife life({});
  std::set<std::uint32_t> indices;
  life.app.world().query<const maps::forest_life::Mote, const math::Transform, const engine::Mesh3d>().each(
      [&](const maps::forest_life::Mote& m, const math::Transform& at, const engine::Mesh3d& drawn) {
        indices.insert(m.index);
        EXPECT_EQ(at.translation, glm::vec3(0.0f));
        EXPECT_EQ(at.scale, glm::vec3(0.0f));
        EXPECT_FALSE(drawn.item.casts_shadows);
      });
  // Ninety distinct unsigned indices with 89 as the largest can only be 0 to 89 without a gap.
  EXPECT_EQ(indices.size(), 90u);
  EXPECT_EQ(*indices.rbegin(), 89u);
  EXPECT_EQ((life.app.world().query<const engine::Mesh3d, const engine::VisibilityRange>().count()), 0u);
  const auto* glow = life.app.world().get_resource<maps::forest_life::LanternGlow>();
  ASSERT_NE(glow, nullptr);
  ASSERT_EQ(glow->entries.size(), 1u);
  EXPECT_EQ(glow->entries[0].material, life.materials.glow);
  EXPECT_EQ(glow->entries[0].base_emissive, glm::vec4(48, 10, 0.75f, 1));
  EXPECT_EQ(life.assets.materials.get(life.materials.vegetation)->perceptual_roughness, 0.9f);
  EXPECT_EQ(life.assets.materials.get(life.materials.glow)->emissive, (render::Color{48, 10, 0.75f, 1}));
}

TEST(ForestLife, ChunksAreCentredOnTheirContentsAndFadeByFamily) {
  maps::forest_life::LifePlacements placements;
  placements.clump_spots = {{-50.0f, 20.0f}, {100.0f, -100.0f}};
  const render::Handle<render::StandardMaterial> extra{7, 1};
  SpawnedLife life(placements, extra);
  const auto* glow = life.app.world().get_resource<maps::forest_life::LanternGlow>();
  ASSERT_EQ(glow->entries.size(), 2u);
  EXPECT_EQ(glow->entries[1].material, extra);
  std::size_t chunks = 0;
  life.app.world().query<const engine::Mesh3d, const engine::VisibilityRange, const math::Transform>().each(
      [&](const engine::Mesh3d& drawn, const engine::VisibilityRange& range, const math::Transform& at) {
        ++chunks;
        EXPECT_FALSE(drawn.item.casts_shadows);
        EXPECT_FALSE(range.use_box);
        EXPECT_EQ(range.fade_out_start, 84.0f);
        EXPECT_EQ(range.fade_out_end, 100.0f);
        const render::Mesh* mesh = life.assets.meshes.get(drawn.item.mesh);
        ASSERT_NE(mesh, nullptr);
        const render::Aabb box = render::mesh_bounds(*mesh);
        // min + max is twice the box's centre, so zero means that the vertices are centred on the
        // entity and its translation carries their place in the world.
        EXPECT_NEAR(glm::length(box.min + box.max), 0.0f, 1e-4f);
        // The chunk entity stands within its cell's chunk (plus the reach of a clump).
        const auto key = maps::forest_life::chunk_of(at.translation.x, at.translation.z);
        EXPECT_NEAR(glm::length(glm::vec2(at.translation.x, at.translation.z) -
                                glm::vec2(maps::forest_life::chunk_origin(key).x, maps::forest_life::chunk_origin(key).z)),
                    0.0f, 12.0f);
      });
  EXPECT_EQ(chunks, 4u);  // stems and glow of two clumps in two chunks
}

// Farther out a chunk of the ground keeps one in four of its mushrooms (their edges cannot collapse), and
// a lantern plant's chunk of its stems and leaves (a centimetre thick, less than a pixel from 30 m on),
// each picking its levels by 4 m blocks; the bulbs' chunk turns coarser by collapsing.
TEST(ForestLife, FartherOutTheGroundKeepsFewerOfItsPiecesAndThePlantsOfTheirStems) {
  maps::forest_life::LifePlacements placements;
  placements.clump_spots = {{-50.0f, 20.0f}};
  // Twelve trunk spots 0.7 m apart run from x = -54 to -46.3, close enough to share the one ground
  // chunk counted at the end.
  for (int i = 0; i < 12; ++i) placements.trunk_spots.push_back({-54.0f + 0.7f * static_cast<float>(i), 22.0f});
  SpawnedLife life(placements);
  std::size_t ground = 0, plants = 0, thinned = 0;
  life.app.world().query<const engine::Mesh3d, const engine::VisibilityRange>().each(
      [&](const engine::Mesh3d& drawn, const engine::VisibilityRange& range) {
        const render::Mesh* mesh = life.assets.meshes.get(drawn.item.mesh);
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(drawn.item.part);
        const std::size_t triangles = mesh->indices.size() / 3;
        // The fade start is what tells the families apart here. It works as long as
        // GROUND_FADE.start differs from the start used for stems and glow.
        if (range.fade_out_start == maps::forest_life::GROUND_FADE.start) {
          ++ground;
          ASSERT_EQ(mesh->triangle_levels.size(), triangles);
          // A triangle of level 1 or more is one that is kept farther out. With one mushroom in
          // four kept, the share stays below half but must not be zero.
          const auto far = std::count_if(mesh->triangle_levels.begin(), mesh->triangle_levels.end(), [](std::uint8_t l) { return l >= 1; });
          EXPECT_GT(far, 0);
          EXPECT_LT(static_cast<std::size_t>(far), triangles / 2);
          EXPECT_EQ(mesh->cluster_cell, maps::forest::PIECE_LEVEL_CELL);
        } else {
          ++plants;
          EXPECT_FALSE(mesh->lod_distances.empty());
          // The glow chunk has no triangle levels, as it coarsens by collapsing; just the stems
          // take this branch.
          if (!mesh->triangle_levels.empty()) {
            ++thinned;
            ASSERT_EQ(mesh->triangle_levels.size(), triangles);
            EXPECT_EQ(mesh->cluster_cell, maps::forest::PIECE_LEVEL_CELL);
          }
        }
      });
  EXPECT_EQ(ground, 1u);
  EXPECT_EQ(plants, 2u);   // the clump's stems and glow
  EXPECT_EQ(thinned, 1u);  // the stems
}

TEST(ForestLook, MotesHideInTheScopeAndAtTheBoxFaces) {
  EXPECT_EQ(maps::forest_life::scope_fade(render::Perspective{0.5f}), 0.0f);
  // The lower end of the fade belongs to the hidden side: 0.5329701 still gives exactly 0, the
  // same as a narrower view.
  EXPECT_EQ(maps::forest_life::scope_fade(render::Perspective{0.5329701f}), 0.0f);
  EXPECT_FLOAT_EQ(maps::forest_life::scope_fade(render::Perspective{1.2870022f}), 1.0f);
  EXPECT_EQ(maps::forest_life::scope_fade(render::Orthographic{}), 1.0f);
  for (std::uint32_t seed = 0; seed < 90; ++seed) {
    const maps::forest_life::MotePose narrow = maps::forest_life::mote_pose(seed, 12.0f, {3, 4, 5}, 0.0f);
    EXPECT_EQ(narrow.scale, 0.0f);
    const maps::forest_life::MotePose pose = maps::forest_life::mote_pose(seed, 12.0f, {3, 4, 5}, 1.0f);
    EXPECT_LT(std::abs(pose.position.x - 3.0f), 15.0f + 1e-4f);
    EXPECT_LT(std::abs(pose.position.z - 5.0f), 15.0f + 1e-4f);
    // Height is measured from the terrain under the mote and not from the eye, so the eye's y of 4
    // plays no part in these limits.
    const float ground = maps::forest_life::ground_height(pose.position.x, pose.position.z);
    EXPECT_GE(pose.position.y, ground + 0.35f - 1e-4f);
    EXPECT_LT(pose.position.y, ground + 0.35f + 7.0f);
    EXPECT_GE(pose.scale, 0.0f);
    EXPECT_LE(pose.scale, 1.0f * 1.6f * 0.014f);
  }
  EXPECT_FLOAT_EQ(maps::forest_life::breath(0.0f), 0.84f);
}

}  // namespace
