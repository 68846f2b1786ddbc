#include "game/maps/forest_dens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/maps/forest_ground.h"
#include "game/maps/forest_queries.h"

namespace maps::forest_dens {
namespace {

using forest::ForestObstacle;

TEST(DenScatter, HashAndNoiseStayInTheUnitRangeAndRepeat) {
  for (std::uint32_t n : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    const float v = unit_hash(n, 0x1234u);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
    EXPECT_EQ(v, unit_hash(n, 0x1234u));
  }
  EXPECT_EQ(unit_hash(0, 0), 0.0f);  // every step of the hash keeps zero
  EXPECT_NE(unit_hash(1, 0), unit_hash(1, 1));
  // On a lattice corner the noise is the corner's hash; between corners it stays in the range.
  EXPECT_FLOAT_EQ(lattice_noise(0.0f, 0.0f, 0.45f, 9u), unit_hash(0, 9u));
  for (float x : {-3.7f, 0.2f, 150.0f}) {
    const float v = lattice_noise(x, x * 0.5f, 1.8f, 3u);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
}

TEST(DenGroundTests, BoxClearanceIsSignedAndInfiniteForNone) {
  const std::vector<Footprint> boxes{{0.0f, 0.0f, 2.0f, 2.0f}, {10.0f, 10.0f, 11.0f, 11.0f}};
  struct Case {
    float x, z, want;
  };
  for (const Case& c : {Case{1.0f, 1.0f, -1.0f}, Case{3.0f, 1.0f, 1.0f}, Case{5.0f, 6.0f, 5.0f}, Case{1.0f, -0.5f, 0.5f}}) {
    EXPECT_FLOAT_EQ(box_clearance(boxes, c.x, c.z), c.want) << c.x << ", " << c.z;
  }
  EXPECT_EQ(box_clearance({}, 0.0f, 0.0f), std::numeric_limits<float>::infinity());
}

TEST(DenGroundTests, NearbyBoxesAreStrictAndSkipRaisedBoxes) {
  const std::vector<ForestObstacle> obstacles{
      {"rock", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
      {"relic", {0.0f, 3.0f, 0.0f}, {1.0f, 4.0f, 1.0f}},  // bottom 3: above ground + 1.5
      {"trunk", {4.0f, 0.0f, 0.0f}, {5.0f, 9.0f, 1.0f}},
  };
  EXPECT_EQ(nearby_boxes(obstacles, 0.5f, 0.5f, 0.0f, 0.0f).size(), 1u);
  EXPECT_EQ(nearby_boxes(obstacles, 0.5f, 0.5f, 2.0f, 0.0f).size(), 2u);  // ground 2 reaches the raised one
  EXPECT_EQ(nearby_boxes(obstacles, 2.0f, 0.5f, 0.0f, 1.0f).size(), 0u);  // on the widened edge: strict
  const std::vector<Footprint> both = nearby_boxes(obstacles, 2.5f, 0.5f, 0.0f, 1.6f);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].min_x, 4.0f);
}

TEST(DenGroundTests, WetAreaLooksOneCellAroundAndAtTheBorder) {
  // The border band: cell 196 (centre 196.5) is outside, so 195.2 is wet however high the ground is.
  EXPECT_TRUE(den_area_wet(195.2f, 0.0f));
  EXPECT_TRUE(maps::forest::wet_cell(196, 0));
  EXPECT_FALSE(any_wet_cell(3, 2, 0, 0));  // an empty rectangle
  // A dry cell beside water: its own corners are dry, but the area of a point in it touches the water.
  bool found = false;
  for (std::int32_t ix = -190; ix < 190 && !found; ++ix)
    for (std::int32_t iz = -190; iz < 190 && !found; iz += 2) {
      if (maps::forest::wet_cell(ix, iz) || !maps::forest::wet_cell(ix + 1, iz) || maps::forest::wet_cell(ix - 1, iz)) continue;
      found = true;
      EXPECT_TRUE(den_area_wet(static_cast<float>(ix) + 0.3f, static_cast<float>(iz) + 0.5f));
    }
  EXPECT_TRUE(found);
  // Every den site stands on dry ground.
  for (const glm::vec3& site : forest_den_sites(MapId::LanternWilds)) EXPECT_FALSE(den_area_wet(site.x, site.z));
}

TEST(DenLayoutTests, AnEmptySiteListGivesEmptyLists) {
  const DenLayout layout = build_den_layout({}, {});
  EXPECT_TRUE(layout.dens.empty());
  EXPECT_TRUE(layout.patches.empty());
  EXPECT_TRUE(layout.pebbles.empty());
}

TEST(DenLayoutTests, TheEmbeddedDensFollowTheirRules) {
  const DenLayout& layout = den_layout();
  ASSERT_EQ(layout.dens.size(), 6u);
  const std::vector<glm::vec3> sites = forest_den_sites(MapId::LanternWilds);
  for (std::size_t i = 0; i < layout.dens.size(); ++i) {
    const Den& den = layout.dens[i];
    EXPECT_EQ(den.position, sites[i]);
    EXPECT_EQ(den.ring.has_value(), i != RINGLESS_DEN);
    if (den.ring) {
      EXPECT_GE(*den.ring, 6.2f);
      EXPECT_LE(*den.ring, 7.0f);
    } else {
      EXPECT_EQ(den_edge(den, i, den.position.x, den.position.z), -std::numeric_limits<float>::infinity());
    }
    EXPECT_GE(den.birds, 6u);
    EXPECT_LE(den.birds, 8u);
    EXPECT_TRUE(den.spin == 1.0f || den.spin == -1.0f);
    EXPECT_GE(den.top, forest::terrain_height(den.position.x, den.position.z));
  }
  // Ring pebbles first, den by den; none for the ringless den; at most 56 a den and 3 a patch.
  std::vector<int> ring_count(6, 0), patch_count(layout.patches.size(), 0);
  bool on_patch_seen = false;
  std::uint64_t last_den = 0;
  for (const DenPebble& p : layout.pebbles) {
    if (p.on_patch) {
      on_patch_seen = true;
      continue;
    }
    EXPECT_FALSE(on_patch_seen) << "a ring pebble after a patch pebble";
    EXPECT_GE(p.den, last_den);
    last_den = p.den;
    ++ring_count[p.den];
    EXPECT_GE(p.size, 0.04f);
    EXPECT_LE(p.size, 0.12f);
    EXPECT_GT(den_edge(layout.dens[p.den], p.den, p.x, p.z), 0.5f);
  }
  EXPECT_EQ(ring_count[RINGLESS_DEN], 0);
  for (int count : ring_count) EXPECT_LE(count, 56);
  EXPECT_GT(ring_count[0], 0);
  // Patches: more than 2.2 m apart, clear of every ring, headings unit, each den with some.
  std::vector<int> per_den(6, 0);
  for (std::size_t a = 0; a < layout.patches.size(); ++a) {
    const DenPatch& p = layout.patches[a];
    ++per_den[p.den];
    EXPECT_NEAR(std::hypot(p.heading[0], p.heading[1]), 1.0f, 1e-5f);
    for (std::size_t k = 0; k < layout.dens.size(); ++k) {
      if (layout.dens[k].ring) EXPECT_LT(den_edge(layout.dens[k], k, p.x, p.z), -1.2f);
    }
    for (std::size_t b = a + 1; b < layout.patches.size(); ++b) {
      EXPECT_GE(std::hypot(p.x - layout.patches[b].x, p.z - layout.patches[b].z), 2.2f);
    }
  }
  EXPECT_GT(per_den[RINGLESS_DEN], 0);  // the ringless den still lays its legs
  EXPECT_EQ(&den_layout(), &layout);    // built once
}

TEST(DenLayoutTests, PatchesKeepAwayFromBoxesAndSidesAlternate) {
  // Two dens 40 m apart on open ground: the forward leg of den 0 runs 35 m toward den 1.
  const glm::vec3 a = forest_den_sites(MapId::LanternWilds)[0];
  const std::vector<glm::vec3> sites{a, a + glm::vec3(40.0f, 0.0f, 0.0f)};
  const DenLayout open = build_den_layout(sites, {});
  std::vector<DenPatch> leg;
  for (const DenPatch& p : open.patches)
    if (p.den == 0 && p.forward) leg.push_back(p);
  ASSERT_GE(leg.size(), 2u);
  // A box over the first accepted patch of that leg refuses it; the rest of the leg keeps its places.
  const DenPatch first = leg[0];
  const std::vector<ForestObstacle> box{{"rock", {first.x - 0.5f, -5.0f, first.z - 0.5f}, {first.x + 0.5f, 5.0f, first.z + 0.5f}}};
  const DenLayout blocked = build_den_layout(sites, box);
  for (const DenPatch& p : blocked.patches) {
    EXPECT_FALSE(p.x == first.x && p.z == first.z);
    EXPECT_GT(box_clearance(nearby_boxes(box, p.x, p.z, 100.0f, 2.5f), p.x, p.z), 1.3f);
  }
  bool kept = false;
  for (const DenPatch& p : blocked.patches) kept |= p.x == leg[1].x && p.z == leg[1].z;
  EXPECT_TRUE(kept);
  for (const DenPebble& p : blocked.pebbles) EXPECT_GT(box_clearance(nearby_boxes(box, p.x, p.z, 100.0f, 2.5f), p.x, p.z), p.size + 0.15f);
}

TEST(DenFloor, LiftHoldsItsFloorAndGrowsWithTheShape) {
  const float n = lattice_noise(3.1f, -7.2f, 0.45f, 0x39CE3064u);
  EXPECT_EQ(floor_lift(3.1f, -7.2f, 0.0f), 0.025f);
  EXPECT_EQ(floor_lift(3.1f, -7.2f, 0.3f), 0.025f);
  EXPECT_FLOAT_EQ(floor_lift(3.1f, -7.2f, 1.5f), 0.025f + 0.03f * n);
  EXPECT_FLOAT_EQ(floor_lift(3.1f, -7.2f, 4.0f), 0.025f + 0.03f * n);
}

TEST(DenFloor, ColourRunsFromTheGroundAtTheRimToTheDenColour) {
  // A 4-pixel albedo with one tile: the last column of the first row.
  DenGround ground;
  ground.width = 4;
  ground.windows.push_back(DenWindow{{255, 0, 51}, 3, 0, 1});
  const auto ground_of = [](float r, float g, float b) {
    return std::array<float, 3>{0.5f * std::pow(r, 2.2f) + 0.021f, 0.5f * std::pow(g, 2.2f) + 0.015f, 0.5f * std::pow(b, 2.2f) + 0.01f};
  };
  struct Case {
    float x, z;
    std::array<float, 3> want;
  };
  for (const Case& c : {Case{150.0f, -190.0f, ground_of(1.0f, 0.0f, 0.2f)}, Case{200.0f, -190.0f, ground_of(1.0f, 0.0f, 0.2f)},
                        Case{400.0f, -190.0f, ground_of(1.0f, 0.0f, 0.2f)}, Case{0.0f, 0.0f, {0.071f, 0.115f, 0.035f}}}) {
    const std::array<float, 4> colour = floor_colour(ground, c.x, c.z, 0.0f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(colour[k], c.want[k]) << c.x << ", " << c.z;
    EXPECT_EQ(colour[3], 1.0f);
  }
  // From s = 0.7 on the ground no longer shows: the colour is the den's alone, whatever the tile.
  const std::array<float, 4> in_tile = floor_colour(ground, 150.0f, -190.0f, 0.7f);
  DenGround empty;
  empty.width = 4;
  const std::array<float, 4> no_tile = floor_colour(empty, 150.0f, -190.0f, 2.0f);
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(in_tile[k], no_tile[k]);
  EXPECT_LT(no_tile[0], 0.2f);
  EXPECT_GT(no_tile[0], no_tile[2]);  // a brown
}

TEST(DenFloor, TheFloorStopsShortOfBoxes) {
  Den den;
  den.ring = 6.5f;
  den.position = glm::vec3(0.0f);
  const std::vector<Footprint> boxes{{2.0f, -1.0f, 3.0f, 1.0f}};
  EXPECT_EQ(den_floor_shape(den, 0, {}, 1.0f, 0.0f), den_edge(den, 0, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(den_floor_shape(den, 0, boxes, 1.5f, 0.0f), 0.5f - 0.1f);  // the box is nearer than the rim
  EXPECT_LT(den_floor_shape(den, 0, boxes, 2.5f, 0.0f), 0.0f);              // inside the box: no floor
}

TEST(DenFloor, PatchesAreNoisyEllipsesWithARidgeAndTwoDarkMarks) {
  const DenPatch patch{0, 10.0f, 20.0f, {0.0f, 1.0f}, 1.0f, true};  // heading +z
  // Inside at the centre, outside well beyond the half-widths (0.7 across, 0.9 along).
  EXPECT_GT(patch_shape(patch, 10.0f, 20.0f), 0.7f);
  EXPECT_LT(patch_shape(patch, 10.0f, 21.2f), 0.0f);
  EXPECT_LT(patch_shape(patch, 11.0f, 20.0f), 0.0f);
  EXPECT_GT(patch_shape(patch, 10.0f, 20.7f), 0.0f);  // farther along than across
  struct Lift {
    float s, want;
  };
  for (const Lift& c : {Lift{0.0f, 0.035f}, Lift{0.12f, 0.075f}, Lift{0.24f, 0.035f}, Lift{0.8f, 0.035f}}) {
    EXPECT_FLOAT_EQ(patch_lift(c.s), c.want) << c.s;
  }
  // The first mark sits 0.23 along and 0.3 across (across = side x (h.x dz - h.z dx): -x for heading +z).
  const std::array<float, 4> mark = patch_colour(patch, 10.0f - 0.3f, 20.23f, 0.12f);
  EXPECT_FLOAT_EQ(mark[0], 0.01f);
  EXPECT_FLOAT_EQ(mark[1], 0.008f);
  EXPECT_FLOAT_EQ(mark[2], 0.006f);
  EXPECT_EQ(mark[3], 1.0f);
  // Far from both marks on the ridge the colour is the full copper patch colour times its grain.
  const std::array<float, 4> ridge = patch_colour(patch, 10.0f + 0.3f, 19.4f, 0.12f);
  const float grain = 0.8f + 0.4f * lattice_noise(10.3f, 19.4f, 0.3f, 0x98588417u);
  EXPECT_FLOAT_EQ(ridge[0], 0.14375f * grain);
  EXPECT_FLOAT_EQ(ridge[2], 0.0299f * grain);
}

TEST(DenBirds, PoseCirclesAboveTheDenAndFlaps) {
  Den den;
  den.position = glm::vec3(20.0f, 3.0f, -10.0f);
  den.top = 5.0f;
  for (float spin : {1.0f, -1.0f}) {
    den.spin = spin;
    for (float t : {0.0f, 1.0f, 17.5f, 300.0f}) {
      const BirdPose p = bird_pose(den, 2, 3, t);
      EXPECT_GE(p.position.y, den.top + 14.0f - 0.8f);
      EXPECT_LE(p.position.y, den.top + 26.0f + 0.8f);
      const float r = std::hypot(p.position.x - den.position.x, p.position.z - den.position.z);
      EXPECT_GT(r, 8.0f * 0.93f - 1.5f * std::sqrt(2.0f));
      EXPECT_LT(r, 14.0f * 1.07f + 1.5f * std::sqrt(2.0f));
      EXPECT_GE(p.flap, -0.52f - 1e-5f);
      EXPECT_LE(p.flap, 0.72f + 1e-5f);
      EXPECT_NEAR(glm::length(p.rotation), 1.0f, 1e-5f);
      // The bird's nose (-z) points along its flight, a little ahead in time, level with the turn.
      const glm::vec3 nose = p.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
      const BirdPose later = bird_pose(den, 2, 3, t + 0.01f);
      const glm::vec3 step = later.position - p.position;
      EXPECT_GT(glm::dot(glm::normalize(glm::vec3(step.x, 0.0f, step.z)), nose), 0.9f);
      EXPECT_NEAR(nose.y, 0.0f, 1e-5f);
    }
  }
  // The same bird at the same time is the same pose: birds do not jump on their first frame.
  den.spin = 1.0f;
  const BirdPose a = bird_pose(den, 1, 0, 0.0f), b = bird_pose(den, 1, 0, 0.0f);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.rotation, b.rotation);
}

TEST(DenBirds, TheOtherSpinBanksTheOtherWayAsSteeply) {
  Den den;
  den.top = 0.0f;
  den.spin = 1.0f;
  const glm::vec3 up_left = bird_pose(den, 0, 0, 0.0f).rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  den.spin = -1.0f;
  const BirdPose other = bird_pose(den, 0, 0, 0.0f);
  const glm::vec3 up_right = other.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(up_left.y, up_right.y, 1e-5f);  // the same bank angle
  // Banking into the turn: the bird's up leans toward the den's centre.
  for (float spin : {1.0f, -1.0f}) {
    den.spin = spin;
    const BirdPose p = bird_pose(den, 0, 0, 0.0f);
    const glm::vec3 up = p.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 inward = -glm::vec3(p.position.x, 0.0f, p.position.z);
    EXPECT_GT(glm::dot(up, inward), 0.0f) << spin;
    EXPECT_LT(up.y, 1.0f);
  }
}

}  // namespace
}  // namespace maps::forest_dens
