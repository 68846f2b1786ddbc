// The trails' cairns and lanterns: their facing, their pieces, their cells and their hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "client/maps/forest_cairns.h"

namespace {

namespace ft = maps::forest_trails;
using ft::TrailMarker;

TEST(ForestCairns, HashFeedsTheDensUnitHash) {
  for (std::uint32_t n : {0u, 1u, 7u, 1007u, 0xFFFFFFFFu}) {
    for (std::uint32_t salt : {0xF3787F8Au, 0x6CC75048u, 0u}) {
      // The shift leaves 24 bits, which a float holds exactly, so exact equality is fair; the
      // largest result is 0xFFFFFF / 2^24, just under 1.
      EXPECT_EQ(static_cast<float>(ft::cairn_hash32(n, salt) >> 8) * 0x1.0p-24f, maps::forest_dens::unit_hash(n, salt));
    }
  }
}

// Marker 1 has no next, so it looks from (10, 30) to the start at (-10, 30), which is (-1, 0).
// Marker 2's next lies at its own position, where a zero-length difference has no direction and +x
// stands in.
TEST(ForestCairns, FacingRules) {
  const std::vector<TrailMarker> markers{
      {1, {10, 20}, 0},             // toward marker 1
      {std::nullopt, {10, 30}, 0},  // a chain's end faces the start point
      {3, {5, 5}, 1},               // its next stands on it: +x
      {std::nullopt, {5, 5}, 1},
  };
  const glm::vec2 start{-10, 30};
  const glm::vec2 expected[] = {{0, 1}, {-1, 0}, {1, 0}};
  // The fourth marker serves only as the third one's next, so its own facing is not checked.
  for (std::size_t i = 0; i < 3; ++i) {
    const glm::vec2 d = ft::cairn_direction(markers, i, start);
    EXPECT_FLOAT_EQ(d.x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(d.y, expected[i].y) << i;
  }
}

TEST(ForestCairns, PiecesOfOneCairn) {
  const std::vector<TrailMarker> markers{{std::nullopt, {-30, 60}, 0}};
  const glm::vec2 start{-30, 80};
  const ft::CairnCells cells = ft::build_cairns(markers, start);
  ASSERT_EQ(cells.stones.size(), 1u);
  ASSERT_EQ(cells.lanterns.size(), 1u);
  const auto& stones = cells.stones.begin()->second;
  const auto& lantern = cells.lanterns.begin()->second;
  // The key fits 16 m cells counted from -200: (-30 + 200) / 16 = 10.6 gives 10, and (60 + 200) /
  // 16 = 16.25 gives 16.
  EXPECT_EQ(cells.stones.begin()->first, (maps::forest_life::ChunkKey{10, 16}));
  // Stones of 10 to 12 sides in 5 rings, the 12-sided pointer, three 5-sided tubes of 2 rings.
  const std::uint32_t count = 2 + (ft::cairn_hash32(0, 0x6CC75048u) & 1u);
  std::uint32_t stone_vertices = 0;
  // Each stone draws its own side count from the hash, so it adds 50, 55 or 60 vertices.
  for (std::uint32_t j = 0; j < count; ++j) stone_vertices += 5 * (10 + ft::cairn_hash32(j, 0xBDEF6576u) % 3);
  EXPECT_EQ(stones.positions.size(), stone_vertices + 60 + 30);
  EXPECT_EQ(lantern.positions.size(), 30u);
  // The lantern's top ring hangs at the stalk's hook: 0.28 m toward the start, 0.98925 m over the ground.
  glm::vec3 top(0.0f);
  // The first six lantern vertices are the top ring, and their mean is its centre. Positions are
  // stored relative to the cell's origin, which is added back to compare in world space.
  for (int k = 0; k < 6; ++k) top += lantern.positions[static_cast<std::size_t>(k)] + lantern.origin;
  top /= 6.0f;
  EXPECT_NEAR(top.x, -30.0f, 1e-4f);
  EXPECT_NEAR(top.z, 60.28f, 1e-4f);
  EXPECT_NEAR(top.y, maps::forest_life::ground_height(-30, 60) + 0.98925f, 1e-4f);
  // The stalk's colour is fixed; the stones are moss-streaked wood-and-stone tints.
  EXPECT_EQ(stones.colours.back(), glm::vec4(0.06f, 0.045f, 0.03f, 1.0f));
  // This relies on build order: the piled stones come first in the buffer, the stalk last, so the
  // bound skips the pointer and the tubes.
  for (std::uint32_t v = 0; v < stone_vertices; ++v) EXPECT_LT(stones.colours[v].r, 0.4f);
}

TEST(ForestCairns, OutsideTheGridSamplesTheBorderAndBuildsAlike) {
  const std::vector<TrailMarker> markers{{std::nullopt, {205, 0}, 0}, {0, {-20, 61}, 1}, {std::nullopt, {-22, 75}, 1}};
  const ft::CairnCells a = ft::build_cairns(markers, {0, 0});
  const ft::CairnCells b = ft::build_cairns(markers, {0, 0});
  const auto& far = a.lanterns.at({25, 12});
  glm::vec3 top(0.0f);
  for (int k = 0; k < 6; ++k) top += far.positions[static_cast<std::size_t>(k)] + far.origin;
  top /= 6.0f;
  EXPECT_NEAR(top.x, 205.0f - 0.28f, 1e-3f);  // faces the start point at the centre
  // The marker at x = 205 takes its height from x = 199.5, while the lantern itself stays out at
  // 205.
  EXPECT_NEAR(top.y, maps::forest_life::ground_height(199.5f, 0) + 0.98925f, 1e-4f);
  ASSERT_EQ(a.stones.size(), b.stones.size());
  for (const auto& [key, cell] : a.stones) {
    const auto& other = b.stones.at(key);
    ASSERT_EQ(cell.positions.size(), other.positions.size());
    // Comparing bytes is stricter than comparing floats: even 0 against -0 would fail.
    EXPECT_EQ(std::memcmp(cell.positions.data(), other.positions.data(), cell.positions.size() * sizeof(glm::vec3)), 0);
    EXPECT_EQ(std::memcmp(cell.colours.data(), other.colours.data(), cell.colours.size() * sizeof(glm::vec4)), 0);
  }
}

TEST(ForestCairns, EveryEmbeddedMarkerGetsOne) {
  const auto& markers = ft::trail_grid();
  const ft::CairnCells cells = ft::build_cairns(markers, {-10, 58});
  std::size_t lanterns = 0;
  // Markers sharing a cell share one mesh, so lanterns are counted by their 30 vertices each: a
  // cell holding 60 counts as two.
  for (const auto& [key, cell] : cells.lanterns) lanterns += cell.positions.size() / 30;
  EXPECT_EQ(lanterns, markers.size());
}

}  // namespace

#include "client/maps/forest_seed_groups.h"

namespace {

TEST(ForestSeedGroups, EverySpawnSiteHangsItsLanterns) {
  const auto& groups = maps::forest_landmarks::embedded_seed_lanterns();
  // Equal addresses show that repeated calls return the same object, not a fresh copy.
  EXPECT_EQ(&groups, &maps::forest_landmarks::embedded_seed_lanterns());
  ASSERT_EQ(groups.size(), 8u);
  for (const auto& g : groups) {
    EXPECT_GE(g.lanterns.size(), 14u);
    EXPECT_LE(g.lanterns.size(), 20u);
  }
}

}  // namespace
