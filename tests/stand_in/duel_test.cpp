/*
 * Plays whole matches between two automated seats by stepping the simulation in a plain loop, so
 * no wall clock paces them. One test points the seats at a closed port, the other at a local fake
 * service with a fixed reply. Both share one match loop, whose step limit turns a match that never
 * finishes into a failed expectation.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "dask/fake_service.h"
#include "maps/assembly.h"
#include "simulation/simulation.h"
#include "stand_in/stand_in.h"

namespace {

using simulation::FighterInput;
using simulation::MatchPhase;
using simulation::Simulation;
using stand_in::StandIn;

// 144 * 60 * 40 = 345600 steps.
constexpr std::uint64_t MATCH_STEP_LIMIT = 144ull * 60 * 40;  // forty simulated minutes

struct MatchRun {
  std::uint64_t steps = 0;
  std::array<std::uint8_t, 2> scores{};
  bool over = false;
  std::array<std::uint32_t, 2> shots{};
};

// Two stand-in seats play a whole match on the map, stepping the simulation directly at 144 Hz in simulated time.
MatchRun play_match(StandIn& stand_in, MapId map) {
  const world::Arena arena = maps::build_arena(map);
  Simulation sim = Simulation::create(arena, false, map);
  MatchRun run;
  while (sim.phase != MatchPhase::MatchOver && run.steps < MATCH_STEP_LIMIT) {
    std::array<FighterInput, 2> controls{};
    // Both seats' inputs are filled from the same state before the step, so neither reacts to the
    // other's current move.
    for (std::size_t seat = 0; seat < 2; ++seat) {
      // Inputs start afresh each step; copying the current aim holds the view still during warmup,
      // when drive is not called.
      controls[seat].yaw = sim.fighters[seat].yaw;
      controls[seat].pitch = sim.fighters[seat].pitch;
      controls[seat].drone_mode = 1;
      if (sim.phase != MatchPhase::Warmup) StandIn::drive(controls[seat], stand_in, seat, sim, arena);
    }
    sim.step(arena, controls[0], controls[1], false, simulation::STEP_SECONDS);
    ++run.steps;
  }
  // Read from the phase, not the step count, so a match ending on the very last allowed step still
  // counts.
  run.over = sim.phase == MatchPhase::MatchOver;
  run.scores = sim.scores;
  for (std::size_t seat = 0; seat < 2; ++seat) run.shots[seat] = static_cast<std::uint32_t>(sim.fighters[seat].shots);
  return run;
}

TEST(StandInDuel, BrainsPlayAWholeMatchWithTheServiceAbsent) {
  StandIn s = StandIn::from_config("http://127.0.0.1:" + std::to_string(fake::closed_port()) + "/d", "secret");
  ASSERT_TRUE(s.configured);
  s.seed_override = 1000;
  const MatchRun run = play_match(s, MapId::TheLock);
  EXPECT_TRUE(run.over) << run.steps;
  EXPECT_EQ(std::max(run.scores[0], run.scores[1]), 5);
  EXPECT_GT(run.shots[0] + run.shots[1], 5u);
}

TEST(StandInDuel, BrainsPlayAWholeMatchWithTheFakeService) {
  fake::Service service;
  service.set(fake::answer_with([](const std::string&) {
    return R"({"model":"fake","answers":{"tactic":{"choice":"peek","confidence":0.9},"scope":{"noul":0.9},)"
           R"("engage":{"noul":0.9},"reload":{"noul":0.7},"knife":{"noul":0.1}}})";
  }));
  // The space and newline around the address must not stop it from being accepted.
  StandIn s = StandIn::from_config(" " + service.url() + "\n", "secret");
  ASSERT_TRUE(s.configured);
  s.seed_override = 2000;
  const MatchRun run = play_match(s, MapId::TheLock);
  EXPECT_TRUE(run.over) << run.steps;
  EXPECT_EQ(std::max(run.scores[0], run.scores[1]), 5);
  EXPECT_GT(service.connections(), 0);
  std::uint64_t answered = 0;
  // A seat without a brain adds nothing to the sum.
  for (const auto& seat : s.seats) answered += seat.brain ? seat.brain->counters.answered : 0;
  EXPECT_GT(answered, 0u);
}

}  // namespace
