/*
 * Checks the parts of the impact check that can be judged without drawing: the names of the
 * stills, the verdict on a run, the point aimed at for a deliberate miss, and the search for a
 * place to put the rival. The verdict works on report records built by shot(), while the search
 * works on small arenas made of boxes. Player 0 is the local shooter and player 1 the rival.
 */
#include "client/impact_check/impact.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

namespace {

using report_json::Object;
using report_json::Value;

TEST(ImpactCheck, NamesTheStillsOfAFullRunInOrder) {
  std::vector<std::string> names;
  // The leading number is ten times the phase plus the still counted from one, so the first still
  // of phase 1 is 11.
  for (std::uint32_t phase = 0; phase < impact_check::PHASES; ++phase) {
    for (std::uint32_t still = 0; still < 5; ++still) names.push_back(impact_check::still_name(phase, still));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"1-miss-aim.png", "2-miss-016ms.png", "3-miss-050ms.png", "4-miss-100ms.png",
                                             "5-miss-200ms.png", "11-hit-aim.png", "12-hit-016ms.png", "13-hit-050ms.png",
                                             "14-hit-100ms.png", "15-hit-200ms.png"}));
}

// The player is passed as a Value so that a case can give it a floating-point number as well as an
// integer.
Value shot(Value player, bool hit) {
  Object o;
  o["player"] = std::move(player);
  o["hit"] = hit;
  return o;
}

TEST(ImpactCheck, PassesOnlyOnTheLocalMissThenHitWithParticlesInBothPhases) {
  const std::vector<std::uint64_t> both = {3, 5};
  // Other players' shots are dropped first, then exactly a miss and a hit must remain, with a
  // particle count above zero for each of the two phases. For example, local miss, rival hit,
  // local hit leaves miss, hit and passes; a third local shot fails.
  const struct {
    const char* name;
    std::vector<Value> shots;
    std::vector<std::uint64_t> particles;
    bool passed;
  } cases[] = {
      {"miss then hit", {shot(0, false), shot(0, true)}, both, true},
      {"the rival's shot does not count", {shot(0, false), shot(1, true), shot(0, true)}, both, true},
      {"no shot", {}, both, false},
      {"only the rival's", {shot(1, false), shot(1, true)}, both, false},
      {"the miss hit", {shot(0, true), shot(0, true)}, both, false},
      {"the hit missed", {shot(0, false), shot(0, false)}, both, false},
      {"three local shots", {shot(0, false), shot(0, true), shot(0, true)}, both, false},
      {"a phase without particles", {shot(0, false), shot(0, true)}, {3, 0}, false},
      {"one particle count", {shot(0, false), shot(0, true)}, {3}, false},
      {"a floating-point player never counts", {shot(0.0, false), shot(0, false), shot(0, true)}, both, true},
      {"a record without a player", {Value{Object{{"hit", false}}}, shot(0, true)}, both, false},
  };
  for (const auto& c : cases) EXPECT_EQ(impact_check::passed(c.shots, c.particles), c.passed) << c.name;
}

TEST(ImpactCheck, TheMissLandsToTheShootersRightOfTheRival) {
  // Looking along -z, the shooter's right is +x, so the aim moves 1.5 m that way and keeps the
  // rival's distance.
  const glm::vec3 t = impact_check::miss_point({0, 0, 0}, {0, 0, -10});
  EXPECT_NEAR(t.x, 1.5f, 1e-6f);
  EXPECT_NEAR(t.z, -10.0f, 1e-6f);
  // The two points differ in height alone, which leaves no direction to take a right-hand side
  // from. The rival's spot comes back unchanged instead of a division by zero.
  EXPECT_EQ(impact_check::miss_point({2, 0, 3}, {2, 5, 3}), glm::vec3(2, 5, 3)) << "no horizontal offset: the spot";
}

// The scan's own order over an open arena: the first candidate nearest 70 m that is at least 25 m away.
glm::vec3 first_nearest_seventy(glm::vec3 shooter) {
  glm::vec3 best{};
  float best_score = INFINITY;
  // The grid has 81 by 81 points 1.5 m apart, from -60 to 60 m on each axis.
  for (int i = -40; i <= 40; ++i) {
    for (int j = -40; j <= 40; ++j) {
      const glm::vec3 p(1.5f * float(i), 0.0f, 1.5f * float(j));
      const float d = glm::distance(shooter, p);
      // The strict comparison keeps the earliest of equally good points, so the loop order, x
      // outside and z inside, decides ties.
      if (d >= 25.0f && std::fabs(d - 70.0f) < best_score) best = p, best_score = std::fabs(d - 70.0f);
    }
  }
  return best;
}

TEST(ImpactCheck, FindsTheFirstOpenSpotNearestSeventyMetres) {
  world::Arena open;
  const glm::vec3 shooter(3, 0, 4);
  const std::optional<glm::vec3> spot = impact_check::find_spot(open, shooter);
  ASSERT_TRUE(spot);
  // The match is exact, so a change of scan order or tie rule in find_spot breaks it even when the
  // new spot is just as near to 70 m.
  EXPECT_EQ(*spot, first_nearest_seventy(shooter));

  // A crate on that spot (its top is not ground level) and the search moves on.
  world::Arena crate;
  // The crate reaches 0.2 m from the spot on each side, less than the 1.5 m grid step, so it
  // covers no other candidate.
  crate.boxes.push_back({*spot - glm::vec3(0.2f, 0.0f, 0.2f), *spot + glm::vec3(0.2f, 0.8f, 0.2f)});
  const std::optional<glm::vec3> other = impact_check::find_spot(crate, shooter);
  ASSERT_TRUE(other);
  EXPECT_NE(*other, *spot);
  // Compares how far each spot misses 70 m and not where it lies, because the next best may be on
  // another side of the shooter.
  EXPECT_NEAR(std::fabs(glm::distance(shooter, *other) - 70.0f), std::fabs(glm::distance(shooter, *spot) - 70.0f), 0.5f);
}

TEST(ImpactCheck, ABoxRoundTheShooterLeavesNoSpot) {
  world::Arena boxed;
  const glm::vec3 shooter(0, 0, 0);
  // Walls on four sides, taller than the eye; a thin (pass-through) wall blocks the sight lines too.
  boxed.boxes.push_back({{-3, 0, -3}, {3, 4, -2}});
  boxed.boxes.push_back({{-3, 0, 2}, {3, 4, 3}});
  boxed.boxes.push_back({{-3, 0, -2}, {-2, 4, 2}});
  boxed.boxes.push_back({{2, 0, -2}, {3, 4, 2}, true});
  EXPECT_FALSE(impact_check::find_spot(boxed, shooter));
  // The line towards x = 30 crosses the thin wall between x = 2 and 3. The same two points in an
  // empty arena are in view, so the wall is what blocks them.
  EXPECT_FALSE(impact_check::spot_in_view(boxed, {0, 1.6256f, 0}, {30, 0, 0}));
  EXPECT_TRUE(impact_check::spot_in_view(world::Arena{}, {0, 1.6256f, 0}, {30, 0, 0}));
}

}  // namespace
