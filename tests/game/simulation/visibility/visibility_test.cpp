#include <gtest/gtest.h>

#include "game/simulation/visibility.h"

namespace visibility {
namespace {

using simulation::Fighter;

world::Arena open_arena() {
  world::Arena arena;
  arena.hx = 50.0f;
  arena.hz = 50.0f;
  return arena;
}

Fighter standing_at(glm::vec3 feet, float yaw = 0.0f) {
  Fighter f;
  f.feet = feet;
  f.yaw = yaw;
  return f;
}

TEST(Visibility, AnOpenTargetIsCertainlySeen) {
  const world::Arena arena = open_arena();
  const Fighter viewer = standing_at({0.0f, 0.0f, 10.0f});
  const Fighter target = standing_at({0.0f, 0.0f, -10.0f});
  const Sighting s = sees_fighter(arena, viewer, target, false);
  EXPECT_TRUE(s.seen);
  EXPECT_TRUE(s.certain);
}

TEST(Visibility, BehindAWideTallWallNothingIsSeenWithinBudget) {
  world::Arena arena = open_arena();
  arena.boxes.push_back({glm::vec3(-10.0f, 0.0f, -1.0f), glm::vec3(10.0f, 6.0f, 1.0f), false});
  const Fighter viewer = standing_at({0.0f, 0.0f, 10.0f});
  const Fighter target = standing_at({0.0f, 0.0f, -10.0f});
  for (const bool strict : {false, true}) {
    const Sighting s = sees_fighter(arena, viewer, target, strict);
    EXPECT_FALSE(s.seen) << strict;
  }
}

TEST(Visibility, AHeadAboveCoverIsSeen) {
  world::Arena arena = open_arena();
  // Cover up to 1.5 m at the target: the head point (1.66) shows over it.
  arena.boxes.push_back({glm::vec3(-3.0f, 0.0f, -9.2f), glm::vec3(3.0f, 1.5f, -8.8f), false});
  const Fighter viewer = standing_at({0.0f, 0.0f, 10.0f});
  const Fighter target = standing_at({0.0f, 0.0f, -10.0f});
  EXPECT_TRUE(sees_fighter(arena, viewer, target, true).seen);
}

TEST(Visibility, ACrouchedViewerSeesOverAWaistHighWallButNotCertainly) {
  world::Arena arena = open_arena();
  // A wall in front of the viewer, taller than its crouched eye and lower than its standing eye.
  arena.boxes.push_back({glm::vec3(-20.0f, 0.0f, 8.0f), glm::vec3(20.0f, 1.3f, 8.5f), false});
  Fighter viewer = standing_at({0.0f, 0.0f, 10.0f});
  viewer.crouched = true;
  // The target crouches behind a wall of its own that hides all but what the standing eye looks down on.
  const Fighter target = standing_at({0.0f, 0.0f, -10.0f});
  const Sighting s = sees_fighter(arena, viewer, target, false);
  EXPECT_TRUE(s.seen);
  EXPECT_FALSE(s.certain);
}

TEST(Visibility, AnExhaustedBudgetAnswersByStrictness) {
  world::Arena arena = open_arena();
  // The target stands inside a box, so its body is cramped: every face vertex is sampled at double cost.
  arena.boxes.push_back({glm::vec3(-0.5f, 0.0f, -10.5f), glm::vec3(0.5f, 2.0f, -9.5f), false});
  // Slabs under the floor along the sight line make every line test dear without blocking anything.
  for (int i = 0; i < 100; ++i) {
    const float z = -5.0f + 0.1f * static_cast<float>(i);
    arena.boxes.push_back({glm::vec3(-1.0f, -0.5f, z), glm::vec3(1.0f, 0.03f, z + 0.05f), false});
  }
  const Fighter viewer = standing_at({0.0f, 0.0f, 10.0f});
  const Fighter target = standing_at({0.0f, 0.0f, -10.0f});
  const VisibilityBody body = fighter_body(arena, target, glm::vec3(0.0f));
  ASSERT_EQ(body.cramped, 1);
  const Sighting loose = sees_fighter(arena, viewer, target, false);
  const Sighting strict = sees_fighter(arena, viewer, target, true);
  EXPECT_TRUE(loose.seen);
  EXPECT_FALSE(loose.certain);
  EXPECT_FALSE(strict.seen);
}

TEST(Visibility, ABodyUnderALowDeckHasItsBoxLowered) {
  world::Arena arena = open_arena();
  world::Ramp deck;
  deck.kind = world::RAMP_DECK;
  deck.thickness = 0.2f;
  deck.x0 = -5.0f;
  deck.x1 = 5.0f;
  deck.z0 = -5.0f;
  deck.z1 = 5.0f;
  deck.y0 = deck.y1 = 2.4f;  // underside at 2.2, above the body's 1.85 top
  arena.ramps.push_back(deck);
  const VisibilityBody body = fighter_body(arena, standing_at({0.0f, 0.0f, 0.0f}), glm::vec3(0.0f));
  EXPECT_NEAR(body.box_max.y, 2.15f, 1e-5f);
  EXPECT_EQ(body.cramped, 0);
  deck.y0 = deck.y1 = 1.9f;  // underside at 1.7, inside the body
  arena.ramps[0] = deck;
  EXPECT_EQ(fighter_body(arena, standing_at({0.0f, 0.0f, 0.0f}), glm::vec3(0.0f)).cramped, 1);
}

TEST(Visibility, PointBodyIsASmallBox) {
  const world::Arena arena = open_arena();
  const VisibilityBody body = point_body(arena, glm::vec3(1.0f, 3.0f, 2.0f), glm::vec3(0.0f));
  ASSERT_EQ(body.points.size(), 1u);
  EXPECT_EQ(body.anchor, glm::vec3(1.0f, 3.0f, 2.0f));
  EXPECT_NEAR(body.box_max.x - body.box_min.x, 0.9f + 0.5f, 1e-5f);
  EXPECT_NEAR(body.box_min.y, 3.0f - 0.45f, 1e-5f);
}

}  // namespace
}  // namespace visibility
