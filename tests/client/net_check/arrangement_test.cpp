/*
 * Pins down how the net check places its shooter, rival and three cameras in an arena. The search
 * takes the line between the two sides' starts, turns it by a list of angles and puts the rival at
 * a set distance along it. Rays then decide whether that spot is usable and whether each camera
 * sees its targets. A candidate that passes everything ends the search, and a fixed arrangement
 * along the start line stands in when no spot passes. The arenas here hold at most two boxes, so
 * it is plain which obstacle decides a case.
 */
#include "client/net_check/arrangement.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace {

using net_check::Candidate;

// Gives each side a single start, so the line from a to b is the direction the search begins with.
// The boxes are the only obstacles a case adds.
world::Arena arena_with_starts(glm::vec3 a, glm::vec3 b, std::vector<world::ColliderBox> boxes = {}) {
  world::Arena arena;
  arena.starts[0] = {a};
  arena.starts[1] = {b};
  arena.boxes = std::move(boxes);
  arena.hx = arena.hz = 100.0f;
  return arena;
}

// Compares axis by axis with a tolerance of 1e-4, since turned directions carry rounding errors
// that an exact comparison would trip over.
void expect_near(glm::vec3 got, glm::vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// An odd index i turns by -15 * (i + 1) / 2 degrees and an even one by 15 * i / 2, so 3 gives -30
// and 4 gives 30. Half a turn appears once, as -180 at index 23, because +180 would face the same
// way.
TEST(NetArrangement, TriesTheTurnsZeroThenAlternatelyRightAndLeftToMinus180) {
  const struct {
    std::size_t i;
    float degrees;
  } cases[] = {{0, 0.0f}, {1, -15.0f}, {2, 15.0f}, {3, -30.0f}, {4, 30.0f}, {21, -165.0f}, {22, 165.0f}, {23, -180.0f}};
  for (const auto& c : cases) EXPECT_EQ(net_check::turn_degrees(c.i), c.degrees) << c.i;
}

// With nothing in the way the rival stands 8.5 ahead, at z = 2 - 8.5 = -6.5. The expected values
// are written as start plus offset, so each camera's sideways, upward and backward distances can
// be read off. The caught camera, for example, is 3.3 back towards the shooter and 1.4 to the
// side.
TEST(NetArrangement, AnOpenArenaTakesTheFirstCandidateWithTheFirstCameraOfEachList) {
  const world::Arena arena = arena_with_starts({1, 0, 2}, {1, 0, -20});
  const net_check::Search found = net_check::arrange(arena);
  EXPECT_TRUE(found.clear);
  const net_check::Arrangement& a = found.arrangement;
  // Along -Z: the side is +X.
  expect_near(a.shooter, {1, 0, 2}, "shooter");
  expect_near(a.direction, {0, 0, -1}, "direction");
  expect_near(a.rival, {1, 0, 2 - 8.5f}, "rival");
  expect_near(a.flight_target, {1, 1.6f, 2 - 4.45f}, "flight target");
  expect_near(a.flight_eye, {1 + 6.5f, 1.6f + 0.5f, 2 - 4.45f}, "flight camera");
  expect_near(a.caught_eye, {1 + 1.4f, 1.55f, 2 - 8.5f + 3.3f}, "caught camera");
  expect_near(a.side_eye, {1 + 3.1f, 1.2f, 2 - 8.5f + 0.4f}, "side camera");
}

// Two equal starts give a zero vector, which has no direction to normalise, so the search needs a
// fixed one to turn from.
TEST(NetArrangement, CoincidentStartsSearchAroundMinusZ) {
  const world::Arena arena = arena_with_starts({3, 0, 3}, {3, 0, 3});
  const net_check::Search found = net_check::arrange(arena);
  EXPECT_TRUE(found.clear);
  expect_near(found.arrangement.direction, {0, 0, -1}, "direction");
  // Empty start lists stand on the sides' base points.
  world::Arena bases;
  // Only the base points are set here. They differ by 10 along X, so a direction of +X shows they
  // were used in place of the missing starts.
  bases.side_spawns = {glm::vec3(0, 0, 0), glm::vec3(10, 0, 0)};
  expect_near(net_check::arrange(bases).arrangement.direction, {1, 0, 0}, "from base A to base B");
}

// The wall reaches 0.4 to either side of the line at about z = -4. Turned by -15 degrees, the line
// passes there at x = 4 * tan(15) = 1.07 and misses it, and the rival ends up near (2.2, 0, -8.2).
TEST(NetArrangement, AWallStraightAheadMovesTheRivalToTheSecondCandidate) {
  // A thin tall wall across the line to the first spot only.
  const world::Arena arena = arena_with_starts({0, 0, 0}, {0, 0, -20}, {{{-0.4f, 0.0f, -4.2f}, {0.4f, 6.0f, -3.8f}, false}});
  const net_check::Search found = net_check::arrange(arena);
  EXPECT_TRUE(found.clear);
  const Candidate second = net_check::candidate({0, 0, 0}, {0, 0, -1}, 8.5f, -15.0f);
  expect_near(found.arrangement.rival, second.rival, "8.5 m turned -15 degrees");
  EXPECT_GT(found.arrangement.rival.x, 0.0f) << "a right-handed turn by -15 degrees about +Y goes to +X from -Z";
}

// Taking the last distance and the last turn pins both ends of the lists: half a turn from -Z is
// +Z, so the rival lands at z = 10.5.
TEST(NetArrangement, TheLastCandidateIs10point5TurnedMinus180) {
  const Candidate last = net_check::candidate({0, 0, 0}, {0, 0, -1}, net_check::RIVAL_DISTANCES.back(),
                                              net_check::turn_degrees(net_check::TURN_COUNT - 1));
  expect_near(last.rival, {0, 0, 10.5f}, "behind the shooter");
}

// The same spot is tried under different boxes. The head room is measured from 0.5 to 2.4 above
// the feet, so a beam at 1.8 blocks it and one at 2.5 does not.
TEST(NetArrangement, TheRivalsSpotNeedsFloorUnderItAndHeadRoomOverIt) {
  const Candidate c = net_check::candidate({0, 0, 0}, {0, 0, -1}, 8.5f, 0.0f);
  const auto open = [&](std::vector<world::ColliderBox> boxes) {
    const world::Arena arena = arena_with_starts({0, 0, 0}, {0, 0, -20}, std::move(boxes));
    return net_check::spot_open(arena.ray_probe(), c);
  };
  // No box lies under the spot, yet it has floor: the arena's own ground counts.
  EXPECT_TRUE(open({}));
  // A beam 1.8 above the floor over the spot: the 1.9 of head room above the point 0.5 up fails.
  EXPECT_FALSE(open({{{-0.1f, 1.8f, -8.6f}, {0.1f, 1.9f, -8.4f}, false}}));
  EXPECT_TRUE(open({{{-0.1f, 2.5f, -8.6f}, {0.1f, 2.6f, -8.4f}, false}})) << "a beam above the head room";
  // The shooter on a platform 2 m up: the spot off its edge has no floor within 1 m of its feet.
  world::Arena raised = arena_with_starts({0, 2, 0}, {0, 2, -20}, {{{-2.0f, 0.0f, -2.0f}, {2.0f, 2.0f, 2.0f}, false}});
  // The candidate keeps the shooter's height, so the rival's feet are at y = 2 while the ground
  // beyond the platform is at 0.
  const Candidate high = net_check::candidate({0, 2, 0}, {0, 0, -1}, 8.5f, 0.0f);
  EXPECT_FALSE(net_check::spot_open(raised.ray_probe(), high));
  // Thin cover blocks a line of sight like a wall.
  EXPECT_FALSE(open({{{-1.0f, 0.0f, -4.1f}, {1.0f, 3.0f, -4.0f}, true}}));
}

// The eye at 1.5 looks slightly down at a target at 1.0, so the sight line never reaches the
// ceiling at 1.8. Only the room above the camera can fail the view. A passing view returns the eye
// itself, a failing one an empty optional.
TEST(NetArrangement, ACameraUnderACeilingFailsEvenWithEveryLineClear) {
  const glm::vec3 eye(5, 1.5f, 0);
  const std::array<glm::vec3, 1> targets = {glm::vec3(0, 1, 0)};
  const world::Arena open = arena_with_starts({0, 0, 0}, {0, 0, -1});
  EXPECT_EQ(net_check::view_clear(open.ray_probe(), eye, targets), eye);
  const world::Arena ceiling =
      arena_with_starts({0, 0, 0}, {0, 0, -1}, {{{4.0f, 1.8f, -1.0f}, {6.0f, 2.0f, 1.0f}, false}});
  EXPECT_EQ(net_check::view_clear(ceiling.ray_probe(), eye, targets), std::nullopt);
  // A line shorter than the slack is always clear, even into a box.
  const world::Arena inside = arena_with_starts({0, 0, 0}, {0, 0, -1}, {{{-1, 0, -1}, {1, 1, 1}, false}});
  EXPECT_TRUE(net_check::line_clear(inside.ray_probe(), {0, 0.5f, 0}, {0, 0.5f, 0.04f}));
}

// The roof's underside at 2.2 cuts into the head room, which ends at 2.4. The result then has
// clear set to false but is still a complete arrangement, with default positions for all three
// cameras.
TEST(NetArrangement, WhenNoSpotPassesTheRivalStands8point5AlongTheStartLine) {
  // A low roof over the whole arena: no spot has its head room.
  const world::Arena arena =
      arena_with_starts({0, 0, 0}, {10, 0, 0}, {{{-50.0f, 2.2f, -50.0f}, {50.0f, 2.6f, 50.0f}, false}});
  const net_check::Search found = net_check::arrange(arena);
  EXPECT_FALSE(found.clear);
  const Candidate straight = net_check::candidate({0, 0, 0}, {1, 0, 0}, 8.5f, 0.0f);
  // Exact equality is possible because both sides build the arrangement from the same candidate by
  // the same arithmetic.
  EXPECT_EQ(found.arrangement, net_check::with_defaults(straight, std::nullopt, std::nullopt, std::nullopt));
  expect_near(found.arrangement.rival, {8.5f, 0, 0}, "rival");
  expect_near(found.arrangement.flight_target, {4.45f, 1.6f, 0}, "flight target");
  // The direction is now +X, so the side is +Z. The default flight camera stands 7.0 out, further
  // than the 6.5 of the first listed one.
  expect_near(found.arrangement.flight_eye, {4.45f, 2.1f, 7.0f}, "default flight camera");
  expect_near(found.arrangement.caught_eye, {8.5f - 3.3f, 1.55f, 1.4f}, "default caught camera");
  expect_near(found.arrangement.side_eye, {8.5f - 0.4f, 1.2f, 3.1f}, "default side camera");
}

// The walls stand 1.5 to either side of the rival, inside the 3.1 of the side camera, so they hide
// the rival from it while the flight line stays open.
TEST(NetArrangement, AFullyClearCandidateWinsOverAnEarlierRememberedOne) {
  // Walls on both sides of the first spot: the side camera finds no clear view there.
  const world::Arena arena = arena_with_starts({0, 0, 0}, {0, 0, -20},
                                               {{{1.5f, 0.0f, -9.5f}, {1.7f, 4.0f, -7.5f}, false},
                                                {{-1.7f, 0.0f, -9.5f}, {-1.5f, 4.0f, -7.5f}, false}});
  const world::RayProbe rays = arena.ray_probe();
  const Candidate first = net_check::candidate({0, 0, 0}, {0, 0, -1}, 8.5f, 0.0f);
  // These two conditions make the case meaningful: the first spot must be usable and lack just a
  // view, otherwise it would be rejected for another reason.
  ASSERT_TRUE(net_check::spot_open(rays, first));
  ASSERT_FALSE(net_check::find_side_view(rays, first));
  const net_check::Search found = net_check::arrange(arena);
  EXPECT_TRUE(found.clear);
  EXPECT_NE(found.arrangement.rival, first.rival);
  EXPECT_TRUE(net_check::find_side_view(rays, net_check::candidate({0, 0, 0}, {0, 0, -1}, 8.5f, -15.0f)));
}

TEST(NetArrangement, TheFlightLineRunsFromLaunchToAimInSixPoints) {
  const Candidate c = net_check::candidate({0, 0, 0}, {0, 0, -1}, 8.5f, 0.0f);
  const auto line = net_check::flight_line(c);
  expect_near(line.front(), {0, 2.4f, -0.8f}, "drone 0's launch point");
  expect_near(line.back(), {0, 1.25f, -8.5f}, "the rival's chest");
  expect_near(line[2], 0.6f * line.front() + 0.4f * line.back(), "two fifths along");
}

}  // namespace
