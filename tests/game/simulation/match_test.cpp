/*
 * Plays whole matches one fixed step at a time and checks how they end. Each loop reads the
 * current state, works out the inputs and drone orders from it, and hands them to a single step,
 * so the test feeds in no clock or random source of its own. The loops stop at the MatchOver phase
 * or at a step cap, and a match that hits the cap fails the phase check instead of hanging the
 * run.
 */
#include <gtest/gtest.h>

#include "game/maps/assembly.h"
#include "sim_fixture.h"
#include "game/simulation/drones.h"

namespace simulation {
namespace {

using namespace sim_test;
constexpr float DT = STEP_SECONDS;
// 172800 steps, which is twenty minutes of play at 144 steps a second.
constexpr int MATCH_STEP_LIMIT = 144 * 60 * 20;

// A sharpshooter's script: looks at the opponent's chest, scopes in when ready, fires while it sees it.
FighterInput scripted_input(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  const Fighter& me = sim.fighters[side];
  const Fighter& opponent = sim.fighters[side ^ 1];
  FighterInput in = hold_still(me);
  const glm::vec3 eye = eye_point(me);
  const glm::vec3 target = chest_point(opponent);
  aim_at(in, eye, target);
  const glm::vec3 d = target - eye;
  const float l = std::sqrt(glm::dot(d, d));
  const bool sees = !arena.ray_cast(eye, d / l, l, true).has_value();
  // The scope is asked for only while it is down and both timers are at zero. The state read here
  // is the one before the step, so after a bolt cycle the shot comes at least one step later than
  // the request to scope.
  in.scope = me.scope == 0 && me.bolt_timer == 0.0f && me.reload_timer == 0.0f ? 1 : 0;
  in.fire = sees && me.scope != 0 ? 1 : 0;
  // Walks toward the opponent when it cannot see it, so that rounds end.
  if (!sees) in.move_forward = 1.0f;
  return in;
}

struct MatchResult {
  Simulation sim;
  int steps = 0;
};

MatchResult play_duel(const world::Arena& arena) {
  MatchResult r{Simulation::create(arena, false, MapId::Courtyard)};
  for (; r.steps < MATCH_STEP_LIMIT && r.sim.phase != MatchPhase::MatchOver; ++r.steps) {
    const FighterInput in0 = scripted_input(r.sim, arena, 0);
    FighterInput in1;
    in1.drone_mode = 1;
    for (std::size_t s = 0; s < 2; ++s) r.sim.drone_orders[s] = drone_decision(r.sim, arena, s);
    r.sim.step(arena, in0, in1, true, DT);
  }
  return r;
}

// Compares exactly, floats included: a last-bit difference in elapsed or in a fighter makes two
// runs unequal. A field added to Simulation is not covered until it is listed here.
bool same_state(const Simulation& a, const Simulation& b) {
  return a.fighters == b.fighters && a.drones == b.drones && a.scores == b.scores && a.kills == b.kills &&
         a.tick == b.tick && a.elapsed == b.elapsed && a.phase == b.phase && a.winner == b.winner &&
         a.sides_swapped == b.sides_swapped && a.marks == b.marks && a.knife_marks == b.knife_marks &&
         a.bot_aim_states == b.bot_aim_states && a.unseen == b.unseen;
}

TEST(WholeMatch, CourtyardDuelAgainstTheBuiltInBotEndsTheSameWayTwice) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  const MatchResult first = play_duel(arena);
  ASSERT_EQ(first.sim.phase, MatchPhase::MatchOver) << "scores " << int(first.sim.scores[0]) << ":"
                                                    << int(first.sim.scores[1]);
  EXPECT_TRUE(first.sim.scores[0] == 5 || first.sim.scores[1] == 5);
  EXPECT_TRUE(first.sim.sides_swapped);
  const MatchResult second = play_duel(arena);
  EXPECT_EQ(first.steps, second.steps);
  EXPECT_TRUE(same_state(first.sim, second.sim));
}

TEST(WholeMatch, TwoAgainstTwoWithScriptedDronesPlaysToTheEnd) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  Simulation sim = Simulation::create(arena, false, MapId::Courtyard, true);
  int drone_actions = 0;
  int steps = 0;
  for (; steps < MATCH_STEP_LIMIT && sim.phase != MatchPhase::MatchOver; ++steps) {
    const FighterInput in0 = scripted_input(sim, arena, 0);
    FighterInput in1;
    in1.drone_mode = 1;
    for (std::size_t s = 0; s < 2; ++s) {
      // A piloted drone keeps the order it has; only an unpiloted one takes the scripted decision.
      if (!sim.drones[s].piloted) sim.drone_orders[s] = drone_decision(sim, arena, s);
    }
    sim.step(arena, in0, in1, true, DT);
    drone_actions += count_events<event::DroneActed>(sim);
  }
  EXPECT_EQ(sim.phase, MatchPhase::MatchOver) << "scores " << int(sim.scores[0]) << ":" << int(sim.scores[1]);
  EXPECT_GT(drone_actions, 0);
}

TEST(WholeMatch, PayloadDronesHaulTheCaseToThreeDeliveries) {
  const world::Arena arena = maps::build_arena(MapId::Valley);
  Simulation sim = Simulation::create(arena, false, MapId::Valley);
  ASSERT_TRUE(sim.payload);
  int steps = 0;
  for (; steps < MATCH_STEP_LIMIT && sim.phase != MatchPhase::MatchOver; ++steps) {
    // Neither fighter follows the sharpshooter's script here, so it is the drones' hauling that
    // has to bring a side to three points.
    FighterInput in0 = hold_still(sim.fighters[0]);
    FighterInput in1 = hold_still(sim.fighters[1]);
    for (std::size_t s = 0; s < 2; ++s) sim.drone_orders[s] = drone_decision(sim, arena, s);
    sim.step(arena, in0, in1, false, DT);
  }
  EXPECT_EQ(sim.phase, MatchPhase::MatchOver);
  EXPECT_TRUE(sim.scores[0] >= 3 || sim.scores[1] >= 3);
}

}  // namespace
}  // namespace simulation
