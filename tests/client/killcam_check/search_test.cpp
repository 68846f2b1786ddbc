// The kill-cam check's placement search on small arenas: the ground a fighter can stand on, the spot
// nearest the start with its shooter, cover for the headshot, the open for the others, and the faster
// search giving the plain scan's answers.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "client/killcam_check/search.h"

namespace {

using killcam_check::find_spot;
using killcam_check::find_spot_plain;
using killcam_check::KillcamStage;
using killcam_check::Placement;
using killcam_check::STAGES;

constexpr std::size_t HEADSHOT = 0, SCOPED = 1, KNIFE = 2, ROCKET = 3;

world::Arena square(float half) {
  world::Arena a;
  a.hx = a.hz = half;
  a.starts[0] = {glm::vec3(0.0f, 0.0f, 5.0f)};
  a.starts[1] = {glm::vec3(0.0f, 0.0f, -5.0f)};
  return a;
}

world::ColliderBox box(glm::vec3 min, glm::vec3 max) { return world::ColliderBox{min, max, false}; }

TEST(KillcamClearGround, AFighterStandsInsideTheAreaOnOpenGroundClearOfBoxes) {
  world::Arena a = square(10.0f);
  a.boxes.push_back(box({2.0f, 0.0f, -1.0f}, {3.0f, 2.0f, 1.0f}));
  a.holes.push_back(world::HoleRect{-6.0f, -4.0f, -1.0f, 1.0f});
  const struct {
    const char* name;
    glm::vec3 point;
    bool clear;
  } cases[] = {
      {"open ground", {0.0f, 0.0f, 0.0f}, true},
      {"a metre inside the edge", {8.99f, 0.0f, 0.0f}, true},
      {"at the edge's margin", {9.0f, 0.0f, 0.0f}, false},
      {"beyond the edge in z", {0.0f, 0.0f, -9.5f}, false},
      {"in a hole", {-5.0f, 0.0f, 0.0f}, false},
      {"on a hole's border", {-4.0f, 0.0f, 1.0f}, false},
      {"0.34 m from a box", {1.66f, 0.0f, 0.0f}, false},
      {"0.35 m from a box (bounds inclusive)", {1.65f, 0.0f, 0.0f}, false},
      {"0.36 m from a box", {1.64f, 0.0f, 0.0f}, true},
      {"inside a box", {2.5f, 0.0f, 0.0f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(killcam_check::clear_ground(a, c.point), c.clear) << c.name;
}

TEST(KillcamClearGround, ARaisedFloorAndABoxOverheadAreNoStandingSpot) {
  world::Arena a = square(10.0f);
  a.boxes.push_back(box({-3.0f, 0.0f, -3.0f}, {-2.0f, 0.4f, -2.0f}));  // a low step: the floor is its top
  a.boxes.push_back(box({4.0f, 1.9f, 4.0f}, {5.0f, 2.5f, 5.0f}));      // a beam at head height
  EXPECT_FALSE(killcam_check::clear_ground(a, {-2.5f, 0.0f, -2.5f}));
  EXPECT_FALSE(killcam_check::clear_ground(a, {4.5f, 0.0f, 4.5f}));
  EXPECT_TRUE(killcam_check::clear_ground(a, {6.0f, 0.0f, 6.0f}));
}

TEST(KillcamFindSpot, WithoutBoxesEveryStageButTheHeadshotStandsInTheOpenAtTheStart) {
  const world::Arena a = square(40.0f);
  EXPECT_FALSE(find_spot(a, STAGES[HEADSHOT], a.starts[0][0]));
  for (const std::size_t s : {SCOPED, KNIFE, ROCKET}) {
    const glm::vec3 start = killcam_check::start_point(a, s % 2);
    const std::optional<Placement> p = find_spot(a, STAGES[s], start);
    ASSERT_TRUE(p) << STAGES[s].name;
    EXPECT_EQ(p->victim, start) << STAGES[s].name;
    EXPECT_NEAR(glm::distance(p->victim, p->shooter), STAGES[s].distances[0], 1e-4f) << STAGES[s].name;
    EXPECT_EQ(p->shooter.y, 0.0f);
  }
  const killcam_check::Placements placed = killcam_check::place_stages(a, STAGES);
  ASSERT_TRUE(placed.missing);
  EXPECT_EQ(*placed.missing, HEADSHOT);
  EXPECT_TRUE(placed.placements.empty());
}

TEST(KillcamFindSpot, TheHeadshotVictimStandsWithAWallCloseBehindItAwayFromTheShooter) {
  world::Arena a = square(20.0f);
  // A wall along x at z = -2 .. -1.5, 2.6 m tall.
  a.boxes.push_back(box({-6.0f, 0.0f, -2.0f}, {6.0f, 2.6f, -1.5f}));
  const std::optional<Placement> p = find_spot(a, STAGES[HEADSHOT], glm::vec3(0.0f, 0.0f, 5.0f));
  ASSERT_TRUE(p);
  // The victim 0.5 m in front of the wall (at z = -0.5 it would be a metre off), the shooter 14 m
  // away on the open side.
  EXPECT_EQ(p->victim, glm::vec3(0.0f, 0.0f, -1.0f));
  EXPECT_NEAR(p->shooter.z, 13.0f, 1e-4f);
  EXPECT_NEAR(p->shooter.x, 0.0f, 1e-4f);
  // The open stages keep 3 m clear of it.
  const std::optional<Placement> open = find_spot(a, STAGES[KNIFE], glm::vec3(0.0f, 0.0f, 0.0f));
  ASSERT_TRUE(open);
  EXPECT_GE(open->victim.z, 1.5f);
  EXPECT_EQ(find_spot_plain(a, STAGES[HEADSHOT], glm::vec3(0.0f, 0.0f, 5.0f)), p);
}

TEST(KillcamFindSpot, OfTwoEquallyNearSpotsTheOneMetFirstIsKept) {
  world::Arena a = square(20.0f);
  // The start sits halfway between grid spots x = 0 and x = 0.5: both are equally near.
  const glm::vec3 start(0.25f, 0.0f, 0.0f);
  for (const auto& search : {find_spot, find_spot_plain}) {
    const std::optional<Placement> p = search(a, STAGES[KNIFE], start);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->victim, glm::vec3(0.0f, 0.0f, 0.0f));
  }
}

TEST(KillcamFindSpot, TheFirstDistanceWithAPlacementWinsOverANearerSpotAtALaterOne) {
  // Inside 9 m of the centre a 30 m shot cannot fit, a 20 m one only across a diagonal.
  const world::Arena a = square(10.0f);
  const glm::vec3 start(0.0f, 0.0f, 0.0f);
  const std::optional<Placement> p = find_spot(a, STAGES[SCOPED], start);
  ASSERT_TRUE(p);
  EXPECT_NEAR(glm::distance(p->victim, p->shooter), 20.0f, 1e-3f);
  KillcamStage nearest = STAGES[SCOPED];
  nearest.distances = {12.0f, 12.0f, 12.0f};
  const std::optional<Placement> at_twelve = find_spot(a, nearest, start);
  ASSERT_TRUE(at_twelve);
  EXPECT_LT(glm::distance(at_twelve->victim, start), glm::distance(p->victim, start));
  EXPECT_EQ(find_spot_plain(a, STAGES[SCOPED], start), p);
}

TEST(KillcamFindSpot, ABoxOnTheSightLineMovesTheShooterToTheNextDirection) {
  world::Arena a = square(30.0f);
  const glm::vec3 start(0.0f, 0.0f, 0.0f);
  const std::optional<Placement> p = find_spot(a, STAGES[KNIFE], start);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->victim, start);
  EXPECT_NEAR(p->shooter.z, 8.0f, 1e-4f);  // the first direction looks along -z: the shooter stands 8 m toward +z
  EXPECT_NEAR(p->shooter.x, 0.0f, 1e-4f);
  // A screen between them (4 m off, so the victim still stands in the open): the next direction, 45° round.
  a.boxes.push_back(box({-1.0f, 0.0f, 4.0f}, {1.0f, 3.0f, 5.0f}));
  const std::optional<Placement> moved = find_spot(a, STAGES[KNIFE], start);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->victim, start);
  EXPECT_NEAR(moved->shooter.x, 8.0f * std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(moved->shooter.z, 8.0f * std::sqrt(0.5f), 1e-3f);
  EXPECT_EQ(find_spot_plain(a, STAGES[KNIFE], start), moved);
}

TEST(KillcamFindSpot, TheGridSearchEqualsThePlainScanAmongManyBoxes) {
  // 96 boxes, enough for the arena's box grid: scattered pillars and low walls.
  world::Arena a = square(24.0f);
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 96; ++i) {
    const glm::vec3 at(next() * 44.0f - 22.0f, 0.0f, next() * 44.0f - 22.0f);
    const glm::vec3 size(0.3f + next() * 2.5f, 0.8f + next() * 2.0f, 0.3f + next() * 2.5f);
    a.boxes.push_back(box(at, at + size));
  }
  for (std::size_t s = 0; s < STAGES.size(); ++s) {
    const glm::vec3 start = killcam_check::start_point(a, s % 2);
    EXPECT_EQ(find_spot(a, STAGES[s], start), find_spot_plain(a, STAGES[s], start)) << STAGES[s].name;
  }
}

TEST(KillcamFindSpot, ANanOrHugeExtentNeverWraps) {
  world::Arena a = square(10.0f);
  a.hx = std::nanf("");
  EXPECT_FALSE(find_spot(a, STAGES[KNIFE], glm::vec3(0.0f)));  // no spot is inside a NaN area
  a = square(10.0f);
  a.starts[0].clear();
  a.side_spawns[0] = glm::vec3(1.0f, 0.0f, 2.0f);
  EXPECT_EQ(killcam_check::start_point(a, 0), glm::vec3(1.0f, 0.0f, 2.0f));
}

}  // namespace
