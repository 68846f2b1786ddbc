// The seed clusters and the lanterns hung around them ahead of each spawn site.
#include <gtest/gtest.h>

#include <cmath>

#include "game/maps/forest_ground.h"
#include "game/maps/forest_manifest.h"
#include "game/maps/forest_placement.h"
#include "game/maps/forest_queries.h"
#include "game/maps/forest_seed_lanterns.h"

namespace {

namespace fl = maps::forest_landmarks;

TEST(ForestSeedLanterns, ClustersJoinSeedsNearerThanThreeMetres) {
  struct Case {
    std::vector<glm::vec3> seeds;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {{{0, 1, 0}, {2.9f, 1, 0}}, {2}},                             // 2.9 m apart: one cluster
      {{{0, 1, 0}, {3.0f, 1, 0}}, {1, 1}},                          // exactly 3 m: two
      {{{0, 1, 0}, {10, 1, 0}, {2.5f, 1, 0}, {5, 1, 0}, {7.5f, 1, 0}}, {5}},  // a chain is one cluster
      {{{20, 1, 0}, {0, 1, 0}, {20.5f, 1, 0}}, {2, 1}},             // listed by their first seed
      {{}, {}},
  };
  for (const Case& c : cases) {
    const auto clusters = fl::seed_clusters(c.seeds);
    ASSERT_EQ(clusters.size(), c.sizes.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) EXPECT_EQ(clusters[i].members.size(), c.sizes[i]);
  }
  const auto two = fl::seed_clusters(std::vector<glm::vec3>{{20, 1, 0}, {0, 1, 0}, {20.5f, 1, 2}});
  EXPECT_FLOAT_EQ(two[0].centre.x, 20.25f);
  EXPECT_FLOAT_EQ(two[0].centre.y, 1.0f);
}

TEST(ForestSeedLanterns, TiersPickTheNearestClusterAhead) {
  const auto cluster = [](float x, float z) { return fl::SeedCluster{{{x, 1, z}}, {x, z}}; };
  const glm::vec2 site{0, 0}, forward{0, -1};
  const auto pick = [&](std::vector<fl::SeedCluster> clusters) { return fl::choose_cluster(clusters, site, forward); };
  // Exactly 15 m and exactly 60 m ahead are tier 0; the nearer wins.
  EXPECT_EQ(pick({cluster(0, -60), cluster(0, -15)})->cluster, 1u);
  EXPECT_EQ(pick({cluster(0, -60)})->tier, 0u);
  EXPECT_FALSE(pick({cluster(0, -14.9f)}));
  // 50 degrees off is tier 0, 60 degrees only tier 1, 80 m only tier 2, behind never.
  const float a50 = 50.0f / 57.29578f, a60 = 60.0f / 57.29578f;
  EXPECT_EQ(pick({cluster(30 * std::sin(a50) - 1e-4f, -30 * std::cos(a50))})->tier, 0u);
  EXPECT_EQ(pick({cluster(30 * std::sin(a60), -30 * std::cos(a60))})->tier, 1u);
  EXPECT_EQ(pick({cluster(0, -80)})->tier, 2u);
  EXPECT_FALSE(pick({cluster(0, 30)}));
  // A tier-0 cluster beats a nearer tier-1 one; equal distances go to the earlier.
  EXPECT_EQ(pick({cluster(30 * std::sin(a60), -30 * std::cos(a60)), cluster(0, -50)})->cluster, 1u);
  EXPECT_EQ(pick({cluster(20, -20), cluster(-20, -20)})->cluster, 0u);
  const glm::vec2 f = fl::forward_of(0.0f);
  EXPECT_FLOAT_EQ(f.y, -1.0f);
  EXPECT_NEAR(fl::forward_of(1.5707963f).x, -1.0f, 1e-6f);
}

TEST(ForestSeedLanterns, LanternsHangClearAroundTheirCluster) {
  // One seed 30 m ahead of a site at (-10, 40) facing -z, on open ground; a rock beside it.
  const float x = -10, z = 10, h = maps::forest_life::ground_height(x, z);
  const glm::vec3 seed{x, h + 1.8f, z};
  std::vector<maps::forest::ForestObstacle> obstacles{{"rock", {x + 1, h - 1, z - 1}, {x + 3, h + 8, z + 1}}};
  const std::vector<fl::SeedCluster> clusters = fl::seed_clusters(std::vector<glm::vec3>{seed});
  const std::vector<glm::vec3> sites{{-10, 0, 40}, {-10, 0, -60}};  // the second looks away from it
  const std::vector<float> yaws{0.0f, 0.0f};
  const auto groups = fl::seed_lanterns(obstacles, clusters, sites, yaws);
  ASSERT_EQ(groups.size(), 1u);
  const auto& lanterns = groups[0].lanterns;
  EXPECT_GE(lanterns.size(), 1u);
  EXPECT_LE(lanterns.size(), 14u + maps::forest_life::forest_hash(0, 81) % 7);
  const auto near = fl::near_list(obstacles, x, z, 8.0f);
  for (std::size_t i = 0; i < lanterns.size(); ++i) {
    const auto& l = lanterns[i];
    const glm::vec3 body{l.anchor.x, l.anchor.y - l.cord - 1.05f * l.radius, l.anchor.z};
    EXPECT_LE(glm::length(body - seed), 3.9f);
    EXPECT_GE(l.anchor.y - l.cord - 2.2f * l.radius, maps::forest_life::ground_height(l.anchor.x, l.anchor.z) + 3.5f);
    EXPECT_TRUE(fl::lantern_clear(obstacles, l, near));
    for (std::size_t k = 0; k < i; ++k) {
      const auto& o = lanterns[k];
      EXPECT_GT(glm::length(body - glm::vec3(o.anchor.x, o.anchor.y - o.cord - 1.05f * o.radius, o.anchor.z)), 0.8f);
    }
  }
  EXPECT_TRUE(fl::seed_lanterns(obstacles, {}, sites, yaws).empty());
}

TEST(ForestSeedLanterns, EmbeddedSeedsStandInClustersAheadOfEverySite) {
  const auto seeds = maps::forest::amber_seed_positions(maps::forest::manifest());
  ASSERT_EQ(seeds.size(), 339u);
  const auto clusters = fl::seed_clusters(seeds);
  for (const auto& c : clusters) {
    EXPECT_GE(c.members.size(), 2u);
    EXPECT_LE(c.members.size(), 6u);
    for (const glm::vec3& m : c.members) EXPECT_LE(glm::length(glm::vec2(m.x, m.z) - c.centre), 3.0f);
  }
  const auto sites = maps::forest_spawn_sites(MapId::LanternWilds);
  for (const glm::vec3& site : sites) {
    // Toward the map's centre, where a fighter starting there looks unless the way is blocked.
    const float yaw = std::atan2(site.x, site.z);
    const auto choice = fl::choose_cluster(clusters, {site.x, site.z}, fl::forward_of(yaw));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->tier, 0u);
  }
}

}  // namespace
