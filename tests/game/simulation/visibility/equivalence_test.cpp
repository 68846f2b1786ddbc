// The sight test against the earlier form of its inner loops: over random arenas and fighters, and over
// budgets that run out at every stage of a test, both give the same answers and leave the same work.

#include <gtest/gtest.h>

#include <random>

#include "game/maps/assembly.h"
#include "reference_visibility.h"

namespace visibility {
namespace {

using simulation::Fighter;

struct Case {
  world::Arena arena;
  Fighter viewer;
  Fighter target;
};

Fighter random_fighter(std::mt19937& rng, glm::vec3 feet) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  Fighter f;
  f.feet = feet;
  f.crouched = rng() % 3 == 0;
  f.yaw = unit(rng) * 3.1f;
  f.pitch = unit(rng) * 0.6f;
  if (rng() % 2 == 0) f.velocity = glm::vec3(unit(rng) * 6.0f, 0.0f, unit(rng) * 6.0f);
  return f;
}

// Cover scattered around the line between the two: walls, posts, thin slabs (sharp edges), thin cover,
// and now and then decks and wedges, so that targets are seen, half hidden, hidden and cramped.
Case random_case(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), along(0.0f, 1.0f), size(0.02f, 3.0f);
  Case c;
  c.arena.hx = 60.0f;
  c.arena.hz = 60.0f;
  const glm::vec3 viewer_feet(unit(rng) * 30.0f, 0.0f, unit(rng) * 30.0f);
  const glm::vec3 target_feet = viewer_feet + glm::vec3(unit(rng) * 25.0f, 0.0f, unit(rng) * 25.0f);
  c.viewer = random_fighter(rng, viewer_feet);
  c.target = random_fighter(rng, target_feet);
  const int boxes = static_cast<int>(rng() % 40);
  for (int i = 0; i < boxes; ++i) {
    const glm::vec3 at = viewer_feet + (target_feet - viewer_feet) * along(rng) +
                         glm::vec3(unit(rng) * 3.0f, 0.0f, unit(rng) * 3.0f);
    const glm::vec3 lo(at.x, rng() % 4 == 0 ? along(rng) * 1.5f : 0.0f, at.z);
    const float thin = rng() % 5 == 0 ? 0.03f : size(rng);
    c.arena.boxes.push_back({lo, lo + glm::vec3(size(rng), size(rng), thin), rng() % 10 == 0});
  }
  if (rng() % 4 == 0) {
    const bool deck = rng() % 2 == 0;
    const glm::vec3 at = target_feet + glm::vec3(unit(rng) * 3.0f, 0.0f, unit(rng) * 3.0f);
    c.arena.ramps.push_back({deck ? world::RAMP_DECK : world::RAMP_WEDGE, deck ? 0.2f : 0.0f, at.x - 3.0f, at.x + 3.0f,
                             at.z - 3.0f, at.z + 3.0f, along(rng) * 2.5f, along(rng) * 2.5f});
  }
  return c;
}

// Both forms over the budget given; the answers and the work left must match.
void expect_same(const world::Arena& arena, const Fighter& viewer, const VisibilityBody& now,
                 const VisibilityBody& later, WorkBudget budget, int round) {
  WorkBudget current = budget;
  WorkBudget earlier = budget;
  const Sighting a = sees_bodies_spending(arena, viewer, now, later, current);
  const Sighting b = visibility_reference::sees_bodies(arena, viewer, now, later, earlier);
  ASSERT_EQ(a.seen, b.seen) << round << " budget " << budget.remaining << " strict " << int{budget.strict};
  ASSERT_EQ(a.certain, b.certain) << round << " budget " << budget.remaining;
  ASSERT_EQ(current.remaining, earlier.remaining) << round << " budget " << budget.remaining;
}

void expect_same_over_budgets(const world::Arena& arena, const Fighter& viewer, const VisibilityBody& now,
                              const VisibilityBody& later, std::mt19937& rng, int round) {
  for (const std::uint8_t strict : {0, 1}) {
    WorkBudget full{WORK_PER_TEST, strict};
    expect_same(arena, viewer, now, later, full, round);
    // Budgets that run out part way: the whole spend of a full test, scaled down.
    WorkBudget probe = full;
    sees_bodies_spending(arena, viewer, now, later, probe);
    const std::uint64_t spent = WORK_PER_TEST - probe.remaining;
    if (spent > 0) expect_same(arena, viewer, now, later, {rng() % spent, strict}, round);
  }
}

TEST(VisibilityEquivalence, RandomArenasAndBudgets) {
  std::mt19937 rng(5);
  int seen = 0;
  int hidden = 0;
  for (int round = 0; round < 1500; ++round) {
    const Case c = random_case(rng);
    const VisibilityBody now = fighter_body(c.arena, c.target, glm::vec3(0.0f));
    const VisibilityBody later = fighter_body(c.arena, c.target, VELOCITY_LOOKAHEAD * c.target.velocity);
    expect_same_over_budgets(c.arena, c.viewer, now, later, rng, round);
    if (HasFatalFailure()) return;
    const glm::vec3 drone = c.target.feet + glm::vec3(0.0f, 2.5f, 0.0f);
    const VisibilityBody drone_now = point_body(c.arena, drone, glm::vec3(0.0f));
    const VisibilityBody drone_later = point_body(c.arena, drone, glm::vec3(1.0f, 0.0f, -0.5f));
    expect_same_over_budgets(c.arena, c.viewer, drone_now, drone_later, rng, round);
    if (HasFatalFailure()) return;
    (sees_bodies(c.arena, c.viewer, now, later, true).seen ? seen : hidden) += 1;
  }
  // The cases cover both answers.
  EXPECT_GT(seen, 100);
  EXPECT_GT(hidden, 100);
}

TEST(VisibilityEquivalence, CourtyardPlaces) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> x(-arena.hx, arena.hx), z(-arena.hz, arena.hz);
  for (int round = 0; round < 300; ++round) {
    const Fighter viewer = random_fighter(rng, {x(rng), 0.0f, z(rng)});
    const Fighter target = random_fighter(rng, {x(rng), 0.0f, z(rng)});
    const VisibilityBody now = fighter_body(arena, target, glm::vec3(0.0f));
    const VisibilityBody later = fighter_body(arena, target, VELOCITY_LOOKAHEAD * target.velocity);
    expect_same_over_budgets(arena, viewer, now, later, rng, round);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace visibility
