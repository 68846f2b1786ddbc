#include <gtest/gtest.h>

#include "game/simulation/weapon.h"
#include "sim_fixture.h"

namespace {

using simulation::Fighter;

// A snapshot's shot: the ends it carries win; without an end, a hit ends at the rival's chest and a miss
// where the view ray meets the scenery, or at the range when it meets none.
TEST(ShownShot, TheCarriedEndsElseTheChestOnAHitElseTheViewRay) {
  world::Arena walled = sim_test::open_arena();
  walled.boxes.push_back(sim_test::box(glm::vec3(-5.0f, 0.0f, -20.0f), glm::vec3(5.0f, 5.0f, -19.0f)));
  const world::Arena open = sim_test::open_arena();
  Fighter shooter;
  shooter.feet = glm::vec3(0.0f, 0.0f, 0.0f);
  shooter.yaw = 0.0f;  // looking along -z, at the wall 19 m off
  Fighter rival;
  rival.feet = glm::vec3(0.0f, 0.0f, -10.0f);
  const glm::vec3 eye = simulation::eye_point(shooter);
  const glm::vec3 ahead = simulation::view_forward(shooter);
  ASSERT_LT(ahead.z, -0.99f);

  struct Case {
    const char* name;
    glm::vec3 from, to;  // carried
    bool hit;
    const world::Arena* arena;
    glm::vec3 want_from, want_to;
  };
  const glm::vec3 carried_from(1.0f, 1.5f, 2.0f), carried_to(3.0f, 1.0f, -30.0f);
  const Case cases[] = {
      {"both ends carried", carried_from, carried_to, true, &walled, carried_from, carried_to},
      {"a hit without its end", glm::vec3(0.0f), glm::vec3(0.0f), true, &walled, eye, simulation::chest_point(rival)},
      {"a miss into the wall", glm::vec3(0.0f), glm::vec3(0.0f), false, &walled, eye, eye + ahead * (19.0f + eye.z)},
      {"a miss into nothing", carried_from, glm::vec3(0.0f), false, &open, carried_from, eye + ahead * 150.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shooter.last_shot_from = c.from;
    shooter.last_shot_to = c.to;
    const auto [from, to] = simulation::shown_shot_ends(shooter, rival, c.hit, *c.arena, 150.0f);
    EXPECT_EQ(from, c.want_from);
    EXPECT_NEAR(to.x, c.want_to.x, 1e-3f);
    EXPECT_NEAR(to.y, c.want_to.y, 1e-3f);
    EXPECT_NEAR(to.z, c.want_to.z, 1e-3f);
  }
}

}  // namespace
