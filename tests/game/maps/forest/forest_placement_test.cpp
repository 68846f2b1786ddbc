// The forest's obstacle test and the spot lists of its living features,
// on small hand-made manifests over the embedded terrain and on the embedded forest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/maps/forest_grids.h"
#include "game/maps/forest_placement.h"

namespace {

using maps::forest::ForestGround;
using maps::forest_life::ground_height;
using maps::forest_life::forest_unit;

// A small forest over the embedded terrain: the given obstacles and objects, every pixel grass, the
// start point far off unless set.
struct SmallForest {
  maps::forest::Manifest manifest;
  maps::forest_grid::IndexGrid buckets;
  maps::forest_life::AlbedoMasks masks{{~std::uint64_t{0}}, {0}, 1};
  float start_x = 180.0f, start_z = 180.0f;

  ForestGround ground() {
    buckets = maps::forest_grid::obstacle_grid(manifest, maps::forest_grid::COARSE_MARGIN);
    return {&manifest, &buckets, &masks, start_x, start_z};
  }
  void box(const char* kind, float x0, float y0, float z0, float x1, float y1, float z1) {
    manifest.obstacles.push_back({kind, {x0, y0, z0}, {x1, y1, z1}});
  }
};

TEST(ForestBlockedAt, BoxesStandingOnTheGround) {
  const float x = -10.0f, z = 58.0f, h = ground_height(x, z);
  SmallForest f;
  f.box("rock", x - 1, h - 0.2f, z - 1, x + 1, h + 1, z + 1);                  // 0: standing
  f.box("relic", x + 20, h + 1.5f, z - 1, x + 22, h + 3, z + 1);               // 1: starts 1.5 m up
  f.box("log", x + 40, ground_height(x + 41, z) + 1.49f, z - 1, x + 42, 50, z + 1);  // 2: just under 1.5 m
  const ForestGround g = f.ground();
  struct Case {
    float x, z, margin;
    bool blocked;
  };
  const Case cases[] = {
      {x, z, 0.0f, true},             {x + 1.0f, z, 0.0f, false},        // on the face: strict bounds
      {x + 1.2f, z, 0.3f, true},      {x + 1.3f, z, 0.3f, false},
      {x - 1.79f, z, 0.8f, true},     {x + 21, z, 0.0f, false},          // raised box never blocks
      {x + 41, z, 0.0f, true},        {x + 5, z, 0.8f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(maps::forest::blocked_at(g, c.x, c.z, c.margin), c.blocked) << c.x - x << " " << c.margin;
}

TEST(ForestPlacements, SeedClumpsCanopyTintsAndStandingTrunks) {
  SmallForest f;
  auto& m = f.manifest;
  m.materials = {{"Canopy / olive.011"}, {"Canopy / copper.011"}, {"Canopy / saffron.011"}, {"Lantern / living amber.011"}};
  m.meshes = {{"Crown a", 0}, {"Crown b", 1}, {"Crown c", 2}, {"Seed / faceted amber core.011", 3}};
  m.objects.push_back({0, {-10, 1, 40}});
  m.objects.push_back({1, {-12, 1, 40}});
  m.objects.push_back({2, {-14, 1, 40}});
  m.objects.push_back({1, {196, 1, 0}});  // on the bound: no canopy spot
  m.objects.push_back({3, {-10, 1, 58}});
  m.objects.push_back({3, {-30, 1, 58}});
  // One standing trunk and one whose box begins 0.8 m above the ground.
  const float h0 = ground_height(-20, 70), h1 = ground_height(-40, 70);
  f.box("trunk", -20.5f, h0 - 0.1f, 69.5f, -19.5f, h0 + 9, 70.5f);
  f.box("trunk", -40.5f, h1 + 0.8f, 69.5f, -39.5f, h1 + 9, 70.5f);
  const ForestGround g = f.ground();

  const auto trunks = maps::forest::standing_trunks(m);
  ASSERT_EQ(trunks.size(), 1u);
  EXPECT_FLOAT_EQ(trunks[0].x, -20.0f);

  const auto p = maps::forest_life::build_placements(g);
  ASSERT_EQ(p.canopy_spots.size(), 2u);
  EXPECT_EQ(p.canopy_spots[0].tint, 0);
  EXPECT_FLOAT_EQ(p.canopy_spots[0].x, -12.0f);
  EXPECT_EQ(p.canopy_spots[1].tint, 1);

  // Seed clumps come first, object 0 k 0, object 0 k 1, object 1 k 0, object 1 k 1, each 1 to 3.8 m
  // from its seed, when dry and unblocked.
  std::vector<std::array<float, 2>> expected;
  const float seeds[2][2] = {{-10, 58}, {-30, 58}};
  for (std::uint32_t i = 0; i < 2; ++i) {
    for (std::uint32_t k = 0; k < 2; ++k) {
      const float a = forest_unit(i, k + 1) * 2.0f * std::numbers::pi_v<float>, r = 1 + forest_unit(i, k + 3) * 2.8f;
      const float x = seeds[i][0] + r * std::cos(a), z = seeds[i][1] + r * std::sin(a);
      if (ground_height(x, z) >= 0.06f && !maps::forest::blocked_at(g, x, z, 0.3f)) expected.push_back({x, z});
    }
  }
  ASSERT_GE(p.clump_spots.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(p.clump_spots[i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(p.clump_spots[i].z, expected[i][1]);
  }
  for (const auto& s : p.clump_spots) EXPECT_GE(std::hypot(s.x - f.start_x, s.z - f.start_z), 14.0f);
  // No meadow spot within 2.5 m of the standing trunk; the raised trunk keeps none away.
  for (const auto& s : p.meadow_spots) EXPECT_GE(std::hypot(s.x + 20, s.z - 70), 2.5f);
}

TEST(ForestPlacements, StartRingAndClearanceFromTheStart) {
  SmallForest f;
  f.start_x = -10.0f, f.start_z = 58.0f;
  const float h = ground_height(-10.0f + 4.3f, 58.0f);
  (void)h;
  // A box over the first ring spot (angle 22.5 degrees) removes it.
  const float a = 0.5f * 2.0f * std::numbers::pi_v<float> / 8.0f;
  const float rx = -10.0f + 4.3f * std::cos(a), rz = 58.0f + 4.3f * std::sin(a);
  f.box("rock", rx - 0.2f, ground_height(rx, rz) - 0.1f, rz - 0.2f, rx + 0.2f, ground_height(rx, rz) + 1, rz + 0.2f);
  const auto p = maps::forest_life::build_placements(f.ground());
  EXPECT_EQ(p.start_ring.size(), 7u);
  for (const auto& s : p.start_ring) EXPECT_NEAR(std::hypot(s.x + 10, s.z - 58), 4.3f, 1e-4f);
  for (const auto& s : p.clump_spots) EXPECT_GE(std::hypot(s.x + 10, s.z - 58), 14.0f);
  for (const auto& s : p.meadow_spots) {
    EXPECT_GE(std::hypot(s.x + 10, s.z - 58), 4.8f);
    EXPECT_LT(std::max(std::abs(s.x), std::abs(s.z)), 196.0f);
    EXPECT_GE(ground_height(s.x, s.z), 0.3f);
    EXPECT_LE(s.variant, 3);
  }
  for (const auto& s : p.trunk_spots) EXPECT_GE(std::hypot(s.x + 10, s.z - 58), 4.8f);
  // The meadow's variant is one per 27 m patch.
  for (std::size_t i = 1; i < p.meadow_spots.size(); ++i) {
    const auto& a0 = p.meadow_spots[i - 1];
    const auto& a1 = p.meadow_spots[i];
    if (std::round(a0.x / 27) == std::round(a1.x / 27) && std::round(a0.z / 27) == std::round(a1.z / 27)) {
      EXPECT_EQ(a0.variant, a1.variant);
    }
  }
}

TEST(ForestPlacements, EmbeddedForestIsBuiltOnceAndFilled) {
  const auto& p = maps::forest_life::placements();
  EXPECT_EQ(&p, &maps::forest_life::placements());
  EXPECT_FALSE(p.clump_spots.empty());
  EXPECT_FALSE(p.start_ring.empty());
  EXPECT_FALSE(p.meadow_spots.empty());
  EXPECT_FALSE(p.trunk_spots.empty());
  EXPECT_FALSE(p.canopy_spots.empty());
  const auto again = maps::forest_life::build_placements(maps::forest::embedded_ground());
  ASSERT_EQ(again.meadow_spots.size(), p.meadow_spots.size());
  for (std::size_t i = 0; i < again.meadow_spots.size(); ++i) {
    EXPECT_EQ(again.meadow_spots[i].x, p.meadow_spots[i].x);
    EXPECT_EQ(again.meadow_spots[i].variant, p.meadow_spots[i].variant);
  }
  EXPECT_EQ(again.clump_spots.size(), p.clump_spots.size());
  EXPECT_EQ(again.trunk_spots.size(), p.trunk_spots.size());
}

}  // namespace
