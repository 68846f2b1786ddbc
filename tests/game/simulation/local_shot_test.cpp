#include <gtest/gtest.h>

#include <deque>

#include <glm/geometric.hpp>

#include "game/simulation/weapon.h"
#include "sim_fixture.h"

namespace {

using simulation::Fighter;
using simulation::MatchPhase;

Fighter ready() {
  Fighter f;
  f.health = 100;
  f.magazine = 3;
  f.reserve = 10;
  f.scope = 2;
  return f;
}

// A local shot is taken only from a live, ready fighter in a live round with a round in the magazine and no
// recent shot still waiting; an empty rifle with nothing in reserve is dry.
TEST(LocalShot, TheFireGateTakesAReadyShotRefusesTheRestAndIsDryWhenNothingIsLeft) {
  struct Case {
    const char* name;
    void (*change)(Fighter&, MatchPhase&, std::deque<float>&);
    int gate;
  };
  const Case cases[] = {
      {"ready", [](Fighter&, MatchPhase&, std::deque<float>&) {}, 1},
      {"an old shot forgotten", [](Fighter&, MatchPhase&, std::deque<float>& t) { t.push_back(0.4f); }, 1},
      {"a recent shot", [](Fighter&, MatchPhase&, std::deque<float>& t) { t.push_back(0.6f); }, 0},
      {"dead", [](Fighter& f, MatchPhase&, std::deque<float>&) { f.health = 0; }, 0},
      {"round over", [](Fighter&, MatchPhase& p, std::deque<float>&) { p = MatchPhase::RoundOver; }, 0},
      {"knife out", [](Fighter& f, MatchPhase&, std::deque<float>&) { f.knife_out = true; }, 0},
      {"swapping", [](Fighter& f, MatchPhase&, std::deque<float>&) { f.swap_timer = 0.1f; }, 0},
      {"bolt working", [](Fighter& f, MatchPhase&, std::deque<float>&) { f.bolt_timer = 0.1f; }, 0},
      {"reloading", [](Fighter& f, MatchPhase&, std::deque<float>&) { f.reload_timer = 0.1f; }, 0},
      {"empty with reserve", [](Fighter& f, MatchPhase&, std::deque<float>&) { f.magazine = 0; }, 0},
      {"empty and no reserve", [](Fighter& f, MatchPhase&, std::deque<float>&) { f.magazine = f.reserve = 0; }, 2},
  };
  const float now = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fighter f = ready();
    MatchPhase phase = MatchPhase::Active;
    std::deque<float> recent;
    c.change(f, phase, recent);
    const Fighter before = f;
    EXPECT_EQ(simulation::local_fire_gate(f, phase, recent, now, 0.5f), c.gate);
    if (c.gate == 1) {
      EXPECT_EQ(f.magazine, before.magazine - 1);
      EXPECT_GT(f.bolt_timer, 0.0f);
      EXPECT_EQ(f.scope, 0);
      EXPECT_EQ(f.scope_after_bolt, before.scope);
      EXPECT_EQ(recent, std::deque<float>{now});
    } else {
      EXPECT_EQ(f.magazine, before.magazine);
      EXPECT_EQ(f.bolt_timer, before.bolt_timer);
    }
  }
}

// A shot at a wall 2 m ahead is predicted to end on it; one that scopes, one that reaches nothing within
// the impact range and one that passes near the rival are not.
TEST(LocalShot, TheTraceEndsOnScenerySurelyStruckAndNowhereElse) {
  world::Arena walled = sim_test::open_arena();
  walled.boxes.push_back(sim_test::box(glm::vec3(-5.0f, 0.0f, -3.0f), glm::vec3(5.0f, 5.0f, -2.0f)));
  const world::Arena open = sim_test::open_arena();
  Fighter shooter = ready();
  shooter.scope = 0;
  Fighter far_rival = ready();
  far_rival.feet = glm::vec3(30.0f, 0.0f, 30.0f);
  Fighter near_rival = far_rival;
  near_rival.feet = glm::vec3(1.0f, 0.0f, -1.5f);
  const simulation::Drone no_drone;
  simulation::FighterInput in;
  in.yaw = 0.0f;  // along -z, at the wall 2 m off
  simulation::FighterInput scoped = in;
  scoped.scope = 1;

  const auto trace = simulation::predicted_trace(shooter, in, far_rival, no_drone, walled, 150.0f, 149.8f);
  ASSERT_TRUE(trace);
  EXPECT_NEAR(glm::distance(trace->first, simulation::eye_point(shooter)), 0.0f, 0.05f);
  EXPECT_NEAR(trace->second.z, -2.0f, 1e-3f);
  EXPECT_FALSE(simulation::predicted_trace(shooter, scoped, far_rival, no_drone, walled, 150.0f, 149.8f));
  EXPECT_FALSE(simulation::predicted_trace(shooter, in, far_rival, no_drone, open, 150.0f, 149.8f));
  EXPECT_FALSE(simulation::predicted_trace(shooter, in, near_rival, no_drone, walled, 150.0f, 149.8f));
}

}  // namespace
