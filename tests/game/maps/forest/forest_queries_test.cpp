#include "game/maps/forest_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/maps/forest_ground.h"
#include "game/world/heap.h"

namespace {

using maps::forest_life::ground_height;

// Three meshes (a saffron crown, a seed of olive, a copper crown) and four objects: crown, seed, crown, seed.
maps::forest::Manifest small_manifest() {
  maps::forest::Manifest m;
  for (const char* name : {"Canopy / saffron.011", "Canopy / copper.011", "Canopy / olive.011"}) {
    maps::forest::MaterialRecord r;
    r.name = name;
    m.materials.push_back(r);
  }
  const char* meshes[] = {"Ironwood 1 / crown 1.011", "Seed / faceted amber core.011", "Ironwood 2 / crown 2.011"};
  const std::uint64_t materials[] = {0, 2, 1};
  for (std::uint64_t i = 0; i < 3; ++i) {
    maps::forest::MeshRecord r;
    r.name = meshes[i];
    r.material = materials[i];
    m.meshes.push_back(r);
  }
  for (std::uint64_t mesh : {0u, 1u, 2u, 1u}) {
    maps::forest::ObjectRecord o;
    o.mesh = mesh;
    o.position = {static_cast<float>(mesh), 1.0f, 2.0f * static_cast<float>(m.objects.size())};
    m.objects.push_back(o);
  }
  return m;
}

TEST(ForestNames, CanopiesSeedsAndBirds) {
  const maps::forest::Manifest m = small_manifest();
  const auto canopies = maps::forest::canopy_sites(m);
  ASSERT_EQ(canopies.size(), 2u);  // saffron and copper; olive is no canopy site
  EXPECT_TRUE(canopies[0].saffron);
  EXPECT_FALSE(canopies[1].saffron);
  EXPECT_FALSE(maps::forest::canopy_site(m, m.objects[1]).has_value());
  const auto seeds = maps::forest::amber_seed_positions(m);
  ASSERT_EQ(seeds.size(), 2u);
  EXPECT_EQ(seeds[1][2], 6.0f);
  maps::forest::MeshRecord bird;
  bird.name = "Zizavuvoza / body.007";
  EXPECT_TRUE(maps::forest::is_zizavuvoza(bird));
  bird.name = "Zizavuvoza";
  EXPECT_FALSE(maps::forest::is_zizavuvoza(bird));
}

TEST(ForestNamesDeathTest, AnObjectsMeshOutOfRangeEndsTheProgram) {
  maps::forest::Manifest m = small_manifest();
  m.objects[0].mesh = 9;
  EXPECT_EXIT(maps::forest::canopy_sites(m), testing::ExitedWithCode(101), "out of range");
}

TEST(ForestGroundTests, WetCellsBordersAndHeights) {
  // The border band is wet without looking at the ground.
  EXPECT_TRUE(maps::forest::wet_cell(196, 0));
  EXPECT_TRUE(maps::forest::wet_cell(-197, 0));
  // A cell whose four corners are all high ground is dry; the creek's bed is wet.
  std::int32_t dry_found = 0, wet_found = 0;
  for (std::int32_t a = -150; a < 150; a += 7) {
    const bool high = ground_height(a, 0) >= 0.06f && ground_height(a + 1, 0) >= 0.06f && ground_height(a, 1) >= 0.06f &&
                      ground_height(a + 1, 1) >= 0.06f;
    EXPECT_EQ(maps::forest::wet_cell(a, 0), !high) << a;
    (high ? dry_found : wet_found) += 1;
  }
  EXPECT_GT(dry_found, 0);
}

// Open ground is inside the border, dry and under no standing box; the trunks' feet, the water and the
// border line itself are not.
TEST(ForestGroundTests, OpenGroundIsInsideDryAndClear) {
  EXPECT_FALSE(maps::forest::open_ground(196.0f, 0.0f));
  EXPECT_FALSE(maps::forest::open_ground(-10.0f, -196.0f));
  const auto trunks = maps::forest::standing_trunks(maps::forest::manifest());
  ASSERT_FALSE(trunks.empty());
  EXPECT_FALSE(maps::forest::open_ground(trunks.front().x, trunks.front().z));
  bool wet_seen = false, open_seen = false;
  for (float z = -60.0f; z <= 60.0f; z += 6.0f) {
    for (float x = -100.0f; x <= 100.0f; x += 0.5f) {
      if (ground_height(x, z) < 0.06f) {
        EXPECT_FALSE(maps::forest::open_ground(x, z)) << x << ", " << z;
        wet_seen = true;
      } else if (!maps::forest::blocked_at(x, z, 0.0f)) {
        EXPECT_TRUE(maps::forest::open_ground(x, z)) << x << ", " << z;
        open_seen = true;
      }
    }
  }
  EXPECT_TRUE(wet_seen && open_seen);
}

TEST(ForestGroundTests, GroundedLowAndNear) {
  const float x = 40.0f, z = -60.0f, g = ground_height(x, z);
  maps::forest::ForestObstacle box{"trunk", {x - 1, g + 0.5f, z - 1}, {x + 1, g + 4, z + 1}};
  EXPECT_EQ(maps::forest::grounded_obstacle_centre(box), glm::vec2(x, z));
  box.min[1] = g + 0.9f;
  EXPECT_EQ(maps::forest::grounded_obstacle_centre(box), std::nullopt);
  EXPECT_TRUE(maps::forest::low_point({x, g + 3.5f, z}));
  EXPECT_FALSE(maps::forest::low_point({x, g + 3.6f, z}));
  EXPECT_TRUE(maps::forest::near_point({0, 5.99f}, {0, 0}));
  EXPECT_FALSE(maps::forest::near_point({6, 0}, {0, 0}));
  EXPECT_TRUE(maps::forest::cedar_base_vertex({0, 1.04f, 0}, 1.0f));
  EXPECT_FALSE(maps::forest::cedar_base_vertex({0, 1.05f, 0}, 1.0f));
}

TEST(ForestGroundTests, FlightsSagAndCirclesReachDown) {
  const glm::vec3 a(10, ground_height(10, 10) + 10.0f, 10), b(12, ground_height(12, 10) + 10.0f, 10);
  EXPECT_FALSE(maps::forest::flight_too_low(a, b, 0.0f, 8, {}));
  EXPECT_FALSE(maps::forest::flight_too_low(a, b, 2.0f, 8, {}));  // 8 m over the ground at its middle
  EXPECT_TRUE(maps::forest::flight_too_low(a, b, 7.0f, 8, {}));   // 3 m: too low
  const maps::forest::FlightCircle high{{30, ground_height(30, 30) + 10.0f, 30}, 1.0f, 1.0f};
  const maps::forest::FlightCircle low{{30, ground_height(30, 30) + 6.0f, 30}, 1.0f, 1.0f};
  EXPECT_FALSE(maps::forest::flight_too_low(a, b, 0.0f, 4, std::span(&high, 1)));
  EXPECT_TRUE(maps::forest::flight_too_low(a, b, 0.0f, 4, std::span(&low, 1)));
}

TEST(ForestTrailCells, BitsCostsAndOrder) {
  const std::vector<std::uint64_t> bits{0b1010, 0};
  EXPECT_FALSE(maps::forest_trails::cell_clear(bits, 1));
  EXPECT_TRUE(maps::forest_trails::cell_clear(bits, 2));
  EXPECT_TRUE(maps::forest_trails::cell_clear(bits, 500));  // beyond the set: clear
  EXPECT_TRUE(maps::forest_trails::cell_marked(bits, 3));
  EXPECT_FALSE(maps::forest_trails::cell_marked(bits, 500));  // beyond the set: never marked
  const std::vector<float> costs{1.0f, std::numeric_limits<float>::infinity(), NAN};
  EXPECT_TRUE(maps::forest_trails::finite_cost(costs, 0));
  EXPECT_FALSE(maps::forest_trails::finite_cost(costs, 1));
  EXPECT_FALSE(maps::forest_trails::finite_cost(costs, 2));
  EXPECT_EQ(maps::forest_trails::cell_centre(0), glm::vec2(-195, -195));
  EXPECT_EQ(maps::forest_trails::cell_centre(196 + 3), glm::vec2(-189, -193));
  // Cells 0 and 2 lie at equal distance from the centre of cell 1: the smaller index first.
  const glm::vec2 p = maps::forest_trails::cell_centre(1);
  EXPECT_TRUE(maps::forest_trails::by_distance(p, 0, 2));
  EXPECT_FALSE(maps::forest_trails::by_distance(p, 2, 0));
  EXPECT_TRUE(maps::forest_trails::by_distance(p, 1, 0));
  // The open list pops by cost, then by cell; one entry leaves it empty.
  std::vector<world::HeapEntry> heap;
  world::heap_push(heap, {2.0f, 7});
  EXPECT_EQ(world::heap_pop_min(heap)->node, 7u);
  EXPECT_TRUE(heap.empty());
  EXPECT_FALSE(world::heap_pop_min(heap));
}

TEST(ForestTrailCellsDeathTest, ACostOutOfRangeEndsTheProgram) {
  const std::vector<float> costs{1.0f};
  EXPECT_EXIT(maps::forest_trails::finite_cost(costs, 1), testing::ExitedWithCode(101), "out of range");
}

}  // namespace
