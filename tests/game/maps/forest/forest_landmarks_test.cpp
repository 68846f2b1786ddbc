#include "game/maps/forest_landmarks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/maps/forest_ground.h"

namespace maps::forest_landmarks {
namespace {

using forest::ForestObstacle;

ForestObstacle box(const char* kind, glm::vec3 centre, glm::vec3 half) {
  return ForestObstacle{kind, {centre.x - half.x, centre.y - half.y, centre.z - half.z}, {centre.x + half.x, centre.y + half.y, centre.z + half.z}};
}

float ground(float x, float z) { return forest::terrain_height(x, z); }

// A trunk standing on the terrain at (x, z), 12 m tall.
ForestObstacle trunk(float x, float z) {
  const float g = ground(x, z);
  return ForestObstacle{"trunk", {x - 0.4f, g - 0.5f, z - 0.4f}, {x + 0.4f, g + 11.5f, z + 0.4f}};
}

TEST(LandmarkTests, NearListsAndBoxTestsAreStrict) {
  const std::vector<ForestObstacle> obstacles{box("rock", {0, 0, 0}, {1, 1, 1}), box("rock", {10, 0, 0}, {1, 1, 1})};
  struct Case {
    float x, z, w;
    std::vector<std::uint32_t> want;
  };
  for (const Case& c : {Case{0, 0, 0, {0}}, Case{2, 0, 1, {}}, Case{2.5f, 0, 1.6f, {0}}, Case{5, 0, 4.5f, {0, 1}}, Case{0, 5, 3.9f, {}}}) {
    EXPECT_EQ(near_list(obstacles, c.x, c.z, c.w), c.want) << c.x << ", " << c.z << " w " << c.w;
  }
  EXPECT_FALSE(inside_widened(obstacles[0], {1, 0, 0}, 0));
  EXPECT_TRUE(inside_widened(obstacles[0], {1, 0, 0}, 0.01f));
  EXPECT_FALSE(inside_widened(obstacles[0], {0, 1.5f, 0}, 0.5f));
}

TEST(LandmarkTests, LanternClearTestsCordAndBody) {
  // A stone at the anchor, and another box under it.
  const std::vector<ForestObstacle> obstacles{box("relic", {0, 10, 0}, {0.5f, 0.5f, 0.5f}), box("relic", {0, 7, 0}, {0.5f, 0.2f, 0.5f})};
  const std::vector<std::uint32_t> both{0, 1}, stone{0};
  struct Case {
    const char* what;
    HangingLantern lantern;
    std::vector<std::uint32_t> list;
    std::optional<std::uint32_t> skip;
    bool clear;
  };
  const Case cases[] = {
      {"an empty list is always clear", {{0, 10, 0}, 1.0f, 0.15f}, {}, std::nullopt, true},
      {"the cord may start in its own stone", {{0, 10, 0}, 1.0f, 0.15f}, stone, 0u, true},
      {"not when that stone is not skipped", {{0, 10, 0}, 1.0f, 0.15f}, stone, std::nullopt, false},
      {"the body tests include the skipped stone", {{0, 10, 0}, 0.3f, 0.15f}, stone, 0u, false},
      {"a cord through another box", {{0, 10, 0}, 2.9f, 0.1f}, both, 0u, false},
      {"a body reaching the box below", {{0, 10, 0}, 2.5f, 0.15f}, both, 0u, false},
      {"hanging short of the box below", {{0, 10, 0}, 1.2f, 0.15f}, both, 0u, true},
  };
  for (const Case& c : cases) EXPECT_EQ(lantern_clear(obstacles, c.lantern, c.list, c.skip), c.clear) << c.what;
}

TEST(LandmarkTests, HaloLanternsHangFromTheUpperStonesOnly) {
  // Stones on the ring at 30 and 90 degrees (upper half) and at -30 (lower half), plus a far relic.
  const auto on_ring = [](float degrees) {
    const float a = degrees / 57.29578f;
    return HALO_CENTRE + glm::vec3(HALO_RADIUS * std::cos(a), HALO_RADIUS * std::sin(a), 0.0f);
  };
  std::vector<ForestObstacle> obstacles{box("relic", on_ring(30), {0.5f, 0.5f, 0.5f}), box("relic", on_ring(-30), {0.5f, 0.5f, 0.5f}),
                                        box("relic", on_ring(60), {0.5f, 0.5f, 0.5f}), box("rock", on_ring(45), {0.5f, 0.5f, 0.5f}),
                                        box("relic", {60, 12, -35}, {0.5f, 0.5f, 0.5f})};
  EXPECT_EQ(halo_stones(obstacles), (std::vector<std::uint32_t>{0, 2}));
  std::vector<HangingLantern> lanterns = halo_lanterns(obstacles);
  ASSERT_EQ(lanterns.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    const glm::vec3 c = on_ring(k == 0 ? 30 : 60);
    EXPECT_NEAR(glm::length(lanterns[k].anchor - c), 0.72f, 1e-4f);
    EXPECT_LT(glm::length(lanterns[k].anchor - HALO_CENTRE), glm::length(c - HALO_CENTRE));  // on the inner side
    EXPECT_GE(lanterns[k].cord, 0.8f);
    EXPECT_LE(lanterns[k].cord, 2.8f);
    EXPECT_GE(lanterns[k].radius, 0.14f);
    EXPECT_LT(lanterns[k].radius, 0.18f);
  }
  // A slab under the first stone's anchor, 0.9 m down: every cord length (at least 0.8) hits it, so
  // that stone gets none and the other keeps its lantern, with no gap left.
  const glm::vec3 under = lanterns[0].anchor - glm::vec3(0, 1.6f, 0);
  obstacles.push_back(box("log", under, {0.8f, 0.75f, 0.8f}));
  lanterns = halo_lanterns(obstacles);
  ASSERT_EQ(lanterns.size(), 1u);
  EXPECT_NEAR(glm::length(lanterns[0].anchor - on_ring(60)), 0.72f, 1e-4f);
}

TEST(LandmarkTests, CrownLanternsStandOnTheFaceAndDropBlockedSpots) {
  const glm::vec3 half(0.6f, 1.0f, 1.0f);
  std::vector<ForestObstacle> obstacles{box("relic", CROWN_PROBE, half)};
  const std::vector<StandingLantern> all = crown_lanterns(obstacles);  // its own block never blocks
  ASSERT_EQ(all.size(), 4u);
  for (const StandingLantern& l : all) {
    EXPECT_EQ(l.up, CROWN_UP);  // along the face's normal, not the vertical
    EXPECT_GE(l.radius, 0.09f);
    EXPECT_LT(l.radius, 0.12f);
  }
  // Spot 0 lies at (u, v) = (0.9, 0.1), sunk a quarter radius into the stone.
  const auto& [g, j, k, l] = CROWN_FACE;
  const glm::vec3 f = 0.9f * (0.1f * g + 0.9f * j) + 0.1f * (0.1f * k + 0.9f * l);
  EXPECT_NEAR(glm::length(all[0].base - (f - 0.25f * all[0].radius * CROWN_UP)), 0.0f, 1e-5f);
  // A rock in its place is no crown block: none. A small stone over spot 1 drops that spot alone, and
  // the radius of spot 2 stays (it follows the try counter).
  EXPECT_TRUE(crown_lanterns(std::vector<ForestObstacle>{box("rock", CROWN_PROBE, half)}).empty());
  obstacles.push_back(box("relic", all[1].base + 0.2f * CROWN_UP, {0.05f, 0.05f, 0.05f}));
  const std::vector<StandingLantern> some = crown_lanterns(obstacles);
  ASSERT_EQ(some.size(), 3u);
  EXPECT_EQ(some[1].radius, all[2].radius);
  EXPECT_EQ(some[1].base, all[2].base);
}

TEST(LandmarkTests, TrunkColumnsStackOverlappingTrunksBottomFirst) {
  const std::vector<ForestObstacle> obstacles{
      {"trunk", {1.0f, 4.0f, 0.0f}, {2.0f, 8.0f, 1.0f}},   // 0: on top of 2
      {"trunk", {5.0f, 9.0f, 0.0f}, {6.0f, 12.0f, 1.0f}},  // 1: high up, beside the column
      {"trunk", {0.8f, 0.0f, 0.0f}, {1.8f, 5.0f, 1.0f}},   // 2: the base
      {"log", {1.0f, 2.0f, 0.0f}, {2.0f, 6.0f, 1.0f}},     // 3: not a trunk
      {"trunk", {2.2f, 7.0f, 0.0f}, {3.0f, 10.0f, 1.0f}},  // 4: on 0, within the 0.3 overlap
  };
  EXPECT_EQ(trunk_column(obstacles, 2), (std::vector<std::uint32_t>{2, 0, 4}));
  EXPECT_EQ(trunk_column(obstacles, 1), (std::vector<std::uint32_t>{1}));
}

TEST(LandmarkTests, TrunkPairsRingTheStartAndCrossOverIt) {
  const glm::vec2 s(-100.0f, 20.0f);
  const auto at = [&](float degrees, float d) {
    const float a = degrees / 57.29578f;
    return trunk(s.x + d * std::cos(a), s.y + d * std::sin(a));
  };
  // Fewer than two visible trunks: nothing; exactly two: one ring pair (not twice).
  EXPECT_TRUE(trunk_pairs(std::vector<ForestObstacle>{at(0, 10)}, s).empty());
  const std::vector<ForestObstacle> two{at(0, 10), at(90, 10)};
  EXPECT_EQ(trunk_pairs(two, s), (std::vector<TrunkPair>{{0, 1}}));
  // A trunk behind a nearer one within 15 degrees takes no part; one at the same distance stays.
  const std::vector<ForestObstacle> hidden{at(0, 10), at(10, 14), at(90, 10), at(100, 10)};
  for (const TrunkPair& p : trunk_pairs(hidden, s)) {
    EXPECT_NE(p.a, 1u);
    EXPECT_NE(p.b, 1u);
  }
  EXPECT_EQ(trunk_pairs(hidden, s).front(), (TrunkPair{0, 2}));
  // Opposite trunks: the ring pairs (when near enough), then the ropes over the start, none of them
  // repeating a ring pair and never more than two, no two within 30 degrees of each other.
  const std::vector<ForestObstacle> ring{at(-150, 12), at(-90, 12), at(-30, 12), at(30, 12), at(90, 12), at(150, 12)};
  const std::vector<TrunkPair> pairs = trunk_pairs(ring, s);
  ASSERT_EQ(pairs.size(), 8u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(pairs[i], (TrunkPair{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>((i + 1) % 6)}));
  for (std::size_t i = 6; i < pairs.size(); ++i) EXPECT_EQ((pairs[i].b - pairs[i].a), 3u);  // across the start
}

TEST(LandmarkTests, StringLanternCountFollowsTheRopeLength) {
  struct Case {
    float length;
    std::uint32_t want;
  };
  for (const Case& c : {Case{1.0f, 6}, Case{20.0f, 6}, Case{31.5f, 7}, Case{33.75f, 8}, Case{50.0f, 10}, Case{90.0f, 10}}) {
    EXPECT_EQ(string_lantern_count(c.length), c.want) << c.length;
  }
  EXPECT_EQ(rope_point({0, 10, 0}, {10, 10, 0}, 1.0f, 0.5f), glm::vec3(5, 9, 0));
  EXPECT_EQ(rope_point({0, 10, 0}, {10, 12, 0}, 1.0f, 1.0f), glm::vec3(10, 12, 0));
}

TEST(LandmarkTests, AStringHangsBetweenTwoTrunksClearOfTheGround) {
  const glm::vec2 s(-100.0f, 20.0f);
  const std::vector<ForestObstacle> obstacles{trunk(s.x - 8, s.y), trunk(s.x + 8, s.y)};
  const std::optional<LanternString> string = lantern_string(obstacles, {0, 1}, 0);
  ASSERT_TRUE(string.has_value());
  EXPECT_NEAR(string->end_a.x, s.x - 8 + 0.3f, 1e-4f);  // 0.3 m from the axis toward the other trunk
  EXPECT_NEAR(string->end_b.x, s.x + 8 - 0.3f, 1e-4f);
  EXPECT_EQ(string->lanterns.size(), 6u);
  for (const HangingLantern& l : string->lanterns) {
    EXPECT_GE(l.anchor.y - l.cord - 2.2f * l.radius, ground(l.anchor.x, l.anchor.z) + 3.6f);
    EXPECT_GE(l.cord, 0.1f);
    EXPECT_LT(l.cord, 0.25f);
  }
  // A branch box across the middle of the span: the rope must rise or give up, never pass through it.
  std::vector<ForestObstacle> blocked = obstacles;
  const glm::vec3 middle = rope_point(*string, 0.5f);
  blocked.push_back(box("log", middle, {0.5f, 0.2f, 0.5f}));
  if (const std::optional<LanternString> other = lantern_string(blocked, {0, 1}, 0)) {
    for (int i = 0; i <= 64; ++i) EXPECT_FALSE(inside_widened(blocked[2], rope_point(*other, static_cast<float>(i) / 64.0f), 0.02f));
  }
  // A stone just under one lantern's body: the rope tightens until the lantern clears it, the cords
  // and bodies unchanged, every lantern only risen.
  std::vector<ForestObstacle> under = obstacles;
  const HangingLantern& third = string->lanterns[2];
  const float bottom = third.anchor.y - third.cord - 2.2f * third.radius;
  under.push_back(box("rock", {third.anchor.x, bottom - 0.03f, third.anchor.z}, {0.05f, 0.05f, 0.05f}));
  EXPECT_FALSE(lantern_clear(under, third, std::vector<std::uint32_t>{2}));
  const std::optional<LanternString> tight = lantern_string(under, {0, 1}, 0);
  ASSERT_TRUE(tight.has_value());
  EXPECT_LT(tight->sag, string->sag);
  EXPECT_EQ(tight->end_a, string->end_a);
  ASSERT_EQ(tight->lanterns.size(), string->lanterns.size());
  for (std::size_t j = 0; j < tight->lanterns.size(); ++j) {
    EXPECT_EQ(tight->lanterns[j].cord, string->lanterns[j].cord);
    EXPECT_EQ(tight->lanterns[j].radius, string->lanterns[j].radius);
    EXPECT_GT(tight->lanterns[j].anchor.y, string->lanterns[j].anchor.y);
  }
  // Trunks too short for the rope's heights give it no ends: no rope.
  std::vector<ForestObstacle> stumps = obstacles;
  for (ForestObstacle& t : stumps) t.max[1] = t.min[1] + 3.0f;
  EXPECT_FALSE(lantern_string(stumps, {0, 1}, 0).has_value());
}

TEST(LandmarkTests, TheEmbeddedLandmarksAreFilled) {
  const LandmarkSet& set = landmarks();
  EXPECT_EQ(&landmarks(), &set);  // built once
  EXPECT_GE(set.halo_lanterns.size(), 10u);
  EXPECT_EQ(set.crown_lanterns.size(), 4u);
  EXPECT_GE(set.lantern_strings.size(), 3u);
  for (const HangingLantern& l : set.halo_lanterns) {
    EXPECT_GE(l.anchor.y, 9.0f);  // only the upper half carries lanterns
    EXPECT_NEAR(l.anchor.z, HALO_CENTRE.z, 2.0f);
  }
  for (const LanternString& s : set.lantern_strings) {
    EXPECT_GE(s.lanterns.size(), 6u);
    EXPECT_LE(s.lanterns.size(), 10u);
    EXPECT_GT(s.sag, 0.1f);
  }
}

}  // namespace
}  // namespace maps::forest_landmarks
